#include "harness.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver.h"
#include "export/object_table.h"
#include "xml/xml.h"

namespace objtable::fuzz {
namespace {

std::FILE* sink() {
  static std::FILE* const devNull = std::fopen("/dev/null", "wb");
  return devNull;
}

// The header's inflated size is a capacity claim taken as it stands; the
// fuzzer's memory limit cannot tell a claim of 4 GiB (which costs nothing
// until written) from a leak, so claims are capped. Every check and every
// path behaves the same below the cap.
constexpr std::uint32_t InflatedSizeCap = 16u << 20;
constexpr std::size_t InflatedSizeAt = 44;

}  // namespace

int runContainer(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  if (file.size() >= InflatedSizeAt + 4) {
    std::uint32_t claim = 0;
    for (int i = 3; i >= 0; --i) claim = claim << 8 | file[InflatedSizeAt + static_cast<std::size_t>(i)];
    if (claim > InflatedSizeCap) {
      for (std::size_t i = 0; i < 4; ++i) file[InflatedSizeAt + i] = static_cast<std::uint8_t>(InflatedSizeCap >> (8 * i));
    }
  }
  // fmemopen refuses an empty buffer; /dev/null is the empty file.
  InputFile handle(file.empty() ? std::fopen("/dev/null", "rb") : fmemopen(file.data(), file.size(), "rb"));
  if (!handle) return -1;
  return runOnFile(std::move(handle), exportObjectTable, sink());
}

int runDocument(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The readers on their own, everywhere they could be asked to start.
  try {
    std::uint32_t cursor = 0;
    (void)parseDeclaration(text, cursor);
  } catch (const int) {
  }
  try {
    XmlNode element;
    for (std::uint32_t cursor = 0; parseElement(text, cursor, element);) {
    }
  } catch (const int) {
  }
  // And the whole document stage.
  DocumentText document{DocumentBuffer(std::make_unique_for_overwrite<char[]>(bytes.size()).release()),
                        static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(bytes.size())};
  if (!bytes.empty()) std::memcpy(document.bytes.get(), bytes.data(), bytes.size());
  try {
    exportObjectTable(std::move(document), sink());
  } catch (const int status) {
    return status;
  }
  return 0;
}

}  // namespace objtable::fuzz
