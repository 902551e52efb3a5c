// The check behind the API: the container's payload inflated a window at a
// time, the reader and the findings' scan over the same pieces.
#include <cerrno>
#include <system_error>

#include "check/document_check.h"
#include "container/container.h"
#include "library/access.h"
#include "library/reading.h"
#include "objtable/check.h"

namespace objtable {
namespace {

using detail::Access;

// A container whose document does not come out is the read's failure, as
// a Result gives it.
CheckResult checkPayload(PayloadRead payload) {
  if (!payload.source) {
    if (payload.readError != 0) {
      return Access::checkFailure(Access::ofOpenFailure(std::error_code(payload.readError, std::generic_category())));
    }
    return Access::checkFailure(Access::ofHeaderFailure(payload.failed));
  }
  return Access::checkOf(check::checkSource(std::move(payload.source)));
}

// Every failure of the stream, and memory running out, as the reads give
// them.
template <typename Check>
CheckResult guardedCheck(Check check) noexcept {
  CheckResult checked;
  const Result status = detail::guarded([&] {
    checked = check();
    return Access::ofTable(Table());
  });
  if (!status) return Access::checkFailure(status);
  return checked;
}

}  // namespace

CheckResult checkFile(const std::filesystem::path& path) {
  return guardedCheck([&] {
    std::error_code error;
    const InputFile file = detail::openContainerFile(path, error);
    if (!file) return Access::checkFailure(Access::ofOpenFailure(error));
    return checkPayload(readPayload(file.get()));
  });
}

CheckResult checkBytes(std::span<const std::byte> container) {
  return guardedCheck([&] {
    return checkPayload(readPayload(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(container.data()), container.size())));
  });
}

std::vector<Finding> checkDocument(std::string_view document) { return check::checkText(document); }

}  // namespace objtable
