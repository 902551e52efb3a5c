// Writer, internal: owns the way into an Edit's changes and the making of
// WriteResults, which the public header keeps private.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <system_error>
#include <utility>

#include "objtable/objtable.h"

namespace objtable::detail {

struct WriterAccess {
  using Change = Edit::Change;
  using Kind = Edit::Kind;
  static std::span<const Change> changesOf(const Edit& edit) noexcept { return edit.changes_; }

  static WriteResult ofBytes(std::unique_ptr<std::byte[]> bytes, std::size_t size) noexcept {
    WriteResult result;
    result.bytes_ = std::move(bytes);
    result.size_ = size;
    return result;
  }
  static WriteResult ofSourceFailure(Result source) noexcept {
    WriteResult result;
    result.outcome_ = WriteOutcome::SourceFailed;
    result.source_ = std::move(source);
    return result;
  }
  static WriteResult ofRefusal(Refusal refusal) {
    WriteResult result;
    result.outcome_ = WriteOutcome::Refused;
    result.refusal_ = std::move(refusal);
    return result;
  }
  static WriteResult ofWriteFailure(std::error_code error) noexcept {
    WriteResult result;
    result.outcome_ = WriteOutcome::WriteFailed;
    result.error_ = error;
    return result;
  }
};

}  // namespace objtable::detail
