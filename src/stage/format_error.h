// Document stage: owns the signal for a malformed document and why it was raised.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/fault.h"
#include "objtable/faults.h"

namespace objtable {

// Raised by the document readers and the export, caught only by whoever
// runs the document stage. `offset` is where in the document the fault was
// found: the byte that could not be read (the text's length when it ended
// too soon), the '<' of an unexpected or mismatched tag, the byte past
// grammar::TokenLimit of an overlong token, the '<' of an object that lacks a child or
// a value.
struct FormatError final : Fault {
  FormatError(DocumentFault f, std::uint64_t at) noexcept : Fault(FaultKind::Document), fault(f), offset(at) {}
  DocumentFault fault;
  std::uint64_t offset = 0;
};

}  // namespace objtable
