// Writer, internal: owns the way into an Edit's changes and the making of
// WriteResults, which the public header keeps private.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "objtable/objtable.h"

namespace objtable::detail {

struct WriterAccess {
  using Change = Edit::Change;
  using Kind = Edit::Kind;
  static std::span<const Change> changesOf(const Edit& edit) noexcept { return edit.changes_; }
  // Per source object, whether its Name element holds a run after its first
  // (rewrite.cpp, which holds the places).
  static std::vector<bool> laterNamesOf(const EditSource& source);
  // A source for one rewrite (rewriteBytes): checked, its table not kept.
  static EditSource sourceWithoutTable(std::span<const std::byte> container) {
    return EditSource(container, EditSource::WithoutTable{});
  }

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
