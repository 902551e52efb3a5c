// The check behind the API: the container's document out whole, as
// readDocumentFile gives it (one buffer of the header's size, inflated
// once), then the document's scan.
#include <new>

#include "check/document_check.h"
#include "library/access.h"
#include "objtable/check.h"

namespace objtable {
namespace {

using detail::Access;

// A document that did not come out is the read's failure, as a Result
// gives it.
CheckResult checkWhole(const DocumentResult& whole) noexcept {
  if (!whole) return Access::checkFailure(Access::statusOf(whole));
  try {
    return Access::checkOf(check::checkText(whole.document()));
  } catch (const std::bad_alloc&) {
    return Access::checkFailure(Access::ofRejection(Rejection::OutOfMemory));
  } catch (...) {
    return Access::checkFailure(Access::ofRejection(Rejection::InternalFault));
  }
}

}  // namespace

CheckResult checkFile(const std::filesystem::path& path) { return checkWhole(readDocumentFile(path)); }

CheckResult checkBytes(std::span<const std::byte> container) { return checkWhole(readDocumentBytes(container)); }

std::vector<Finding> checkDocument(std::string_view document) { return check::checkText(document); }

}  // namespace objtable
