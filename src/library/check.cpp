// The check behind the API: the container inflated whole, then the
// document's scan.
#include <cerrno>
#include <new>
#include <string>

#include "check/document_check.h"
#include "container/container.h"
#include "library/access.h"
#include "objtable/check.h"

namespace objtable {
namespace {

using detail::Access;

// The document of a container whose header has been read, whole; a failure
// as a read's Result gives it.
CheckResult checkContainer(ContainerRead read) noexcept {
  try {
    if (!read.document) {
      if (read.readError != 0) {
        return Access::checkFailure(Access::ofOpenFailure(std::error_code(read.readError, std::generic_category())));
      }
      return Access::checkFailure(Access::ofHeaderFailure(read.failed));
    }
    std::string text;
    DocumentText& document = *read.document;
    while (document.slide(document.windowEnd())) text.append(document.windowBegin(), document.windowEnd());
    return Access::checkOf(check::checkText(text));
  } catch (const StreamRejected& rejected) {
    return Access::checkFailure(Access::ofStreamFailure(rejected.fault));
  } catch (const std::bad_alloc&) {
    return Access::checkFailure(Access::ofRejection(Rejection::OutOfMemory));
  } catch (...) {
    return Access::checkFailure(Access::ofRejection(Rejection::InternalFault));
  }
}

}  // namespace

CheckResult checkFile(const std::filesystem::path& path) {
  try {
    errno = 0;
    InputFile file = openInputFile(path.c_str());
    if (!file) {
      return Access::checkFailure(
          Access::ofOpenFailure(std::error_code(errno != 0 ? errno : ENOENT, std::generic_category())));
    }
    return checkContainer(readContainer(file.get()));
  } catch (const std::bad_alloc&) {
    return Access::checkFailure(Access::ofRejection(Rejection::OutOfMemory));
  }
}

CheckResult checkBytes(std::span<const std::byte> container) {
  try {
    return checkContainer(readContainer(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(container.data()), container.size())));
  } catch (const std::bad_alloc&) {
    return Access::checkFailure(Access::ofRejection(Rejection::OutOfMemory));
  }
}

std::vector<Finding> checkDocument(std::string_view document) { return check::checkText(document); }

}  // namespace objtable
