// Document: owns the one vocabulary of the faults raised while a container
// is read. Each is a Fault whose kind travels with it: a handler catches
// Fault and reads the kind, never guessing what happened from which type of
// exception reached it first. Memory running out stays std::bad_alloc.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace objtable {

enum class FaultKind : std::uint8_t {
  Stream,     // StreamRejected: the payload does not inflate; the container is rejected whole
  Document,   // FormatError: the document is malformed
  TableFull,  // RowsOverflow: the sink can hold no more rows
  Internal,   // InternalFault: a fault of the readers' own, not of the input
};

// Fault itself is no std::exception, nor is StreamRejected: a handler of
// those is for what the standard library raises, and must never take a
// rejected stream for rows and a message.
struct Fault {
  FaultKind kind;

 protected:
  explicit Fault(FaultKind k) noexcept : kind(k) {}
};

// A limit of the readers' own exceeded: also a std::length_error, saying which.
struct InternalFault final : std::length_error, Fault {
  explicit InternalFault(const char* what) : std::length_error(what), Fault(FaultKind::Internal) {}
};

}  // namespace objtable
