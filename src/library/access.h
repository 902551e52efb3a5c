// Library, internal: owns the construction of tables and results, which the
// public header keeps private, for the library, the tool and the tests.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <system_error>

#include "document/text_position.h"
#include "library/table_storage.h"
#include "objtable/objtable.h"

namespace objtable::detail {

struct Access {
  using Storage = Table::Storage;
  static Table tableOf(std::unique_ptr<Table::Storage> storage) noexcept { return Table(std::move(storage)); }
  // Whether the reader found the object list (a table to head), and the
  // rows kept whatever the outcome.
  static bool listFound(const Table& table) noexcept { return table.storage_ && table.storage_->listFound(); }
  static const Table& heldTable(const Result& result) noexcept { return result.table_; }
  // The table's rows, or null for a table without any.
  static const Storage* storageOf(const Table& table) noexcept { return table.storage_.get(); }

  static Result ofTable(Table table) {
    Result result;
    result.outcome_ = Outcome::Table;
    result.table_ = std::move(table);
    return result;
  }
  static Result ofOpenFailure(std::error_code error) {
    Result result;
    result.outcome_ = Outcome::OpenFailed;
    result.openError_ = error;
    return result;
  }
  // `rowsBefore`: what the document stage had read when it failed.
  static Result ofRejection(Rejection rejection, Table rowsBefore = {}) {
    Result result;
    result.outcome_ = Outcome::ContainerRejected;
    result.rejection_ = rejection;
    result.table_ = std::move(rowsBefore);
    return result;
  }
  static Result ofHeaderFailure(HeaderCheck check) {
    Result result = ofRejection(Rejection::HeaderCheckFailed);
    result.headerCheck_ = check;
    return result;
  }
  static Result ofStreamFailure(StreamFault fault) {
    Result result = ofRejection(Rejection::StreamFailed);
    result.streamFault_ = fault;
    return result;
  }
  // A check that could not read the document: the read's outcome and message.
  static CheckResult checkFailure(const Result& failure) {
    CheckResult check;
    check.outcome_ = failure.outcome();
    check.openError_ = failure.openError();
    check.message_ = failure.message();
    return check;
  }
  static CheckResult checkOf(std::vector<Finding> findings) {
    CheckResult check;
    check.ok_ = true;
    check.outcome_ = Outcome::Table;
    check.message_ = "checked: " + std::to_string(findings.size()) + (findings.size() == 1 ? " finding" : " findings");
    check.findings_ = std::move(findings);
    return check;
  }

  // `position`: the fault's line and column, where the reader could tell
  // them; `object`: the object being read, none before the list.
  static Result ofDocumentError(Table objectsBefore, DocumentFault fault, std::uint64_t offset,
                                std::optional<TextPosition> position = std::nullopt,
                                std::optional<std::size_t> object = std::nullopt) {
    Result result;
    result.outcome_ = Outcome::DocumentError;
    result.table_ = std::move(objectsBefore);
    result.documentFault_ = fault;
    result.documentOffset_ = offset;
    if (position) {
      result.documentLine_ = position->line;
      result.documentColumn_ = position->column;
    }
    result.documentObject_ = object;
    return result;
  }

  // The whole document's results.
  static DocumentResult ofDocumentText(std::unique_ptr<char[]> text, std::size_t size) {
    DocumentResult result;
    result.status_ = ofTable(Table());
    result.text_ = std::move(text);
    result.size_ = size;
    return result;
  }
  static const Result& statusOf(const DocumentResult& whole) noexcept { return whole.status_; }
  static DocumentResult ofDocumentFailure(Result status) {
    DocumentResult result;
    result.status_ = std::move(status);
    return result;
  }
  struct PackedBytes {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size = 0;
  };
  static PackResult ofPacked(PackedBytes packed, std::uint64_t documentSize) {
    PackResult result;
    result.bytes_ = std::move(packed.bytes);
    result.size_ = packed.size;
    result.documentSize_ = documentSize;
    return result;
  }
  static PackResult ofPackRefusal(PackOutcome outcome, int level = 0, std::optional<HeaderCheck> templateCheck = {},
                                  std::optional<Finding> error = {}) {
    PackResult result;
    result.outcome_ = outcome;
    result.level_ = level;
    result.templateCheck_ = templateCheck;
    result.error_ = std::move(error);
    return result;
  }
};

}  // namespace objtable::detail
