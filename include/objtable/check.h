// objtable's check: every place where this reader reads a map's document
// otherwise than a standard XML reader would, and the fault it meets.
//
//   objtable::CheckResult check = objtable::checkFile("harbour.qzf");
//   for (const objtable::Finding& f : check.findings())
//     std::cout << f.line << ':' << f.column << ": " << f.message << '\n';
//
// Not findings (documented reading rules): entity references kept as
// written, and leading whitespace dropped from a value; nor a declaration
// both readers read alike (runs of spaces between its pairs). The findings
// stop at the reader's fault: an object lacking a child a row needs is a
// document error at its start, with nothing found inside it.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "objtable/findings.h"
#include "objtable/objtable.h"

namespace objtable {

// A container's check: true when the container inflated whole and passed
// its checksum, with the findings of its document; otherwise outcome() and
// message() say why, as a read's Result does (Outcome::OpenFailed with
// openError(), or Outcome::ContainerRejected).
class CheckResult {
 public:
  bool ok() const noexcept { return ok_; }
  explicit operator bool() const noexcept { return ok_; }
  // Outcome::Table when checked (whatever the findings).
  Outcome outcome() const noexcept { return outcome_; }
  std::error_code openError() const noexcept { return openError_; }
  const std::string& message() const noexcept { return message_; }
  // In document order; a document error, when there is one, is the last.
  const std::vector<Finding>& findings() const noexcept { return findings_; }

 private:
  friend struct detail::Access;
  bool ok_ = false;
  Outcome outcome_{};
  std::error_code openError_;
  std::string message_;
  std::vector<Finding> findings_;
};

CheckResult checkFile(const std::filesystem::path& path);
CheckResult checkBytes(std::span<const std::byte> container);

// The findings of a document's text (as the container holds it inflated).
std::vector<Finding> checkDocument(std::string_view document);

}  // namespace objtable
