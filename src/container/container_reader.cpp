// Reads and checks the container header, reads the payload and inflates it.
#include "container/container.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace objtable {
namespace {

namespace H = ContainerHeader;

// The header as far as the file supplied it. A field the file ended before
// counts as failing its check.
class HeaderBytes {
 public:
  explicit HeaderBytes(std::FILE* file) : supplied_(std::fread(bytes_, 1, H::Size, file)) {}

  bool magicIs(std::size_t at, std::string_view magic) const {
    return has(at, magic.size()) && std::memcmp(bytes_ + at, magic.data(), magic.size()) == 0;
  }
  bool byteIs(std::size_t at, std::uint8_t expected) const { return has(at, 1) && bytes_[at] == expected; }
  std::optional<std::uint32_t> u32(std::size_t at) const {
    if (!has(at, 4)) return std::nullopt;
    const unsigned char* p = bytes_ + at;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  bool u32Is(std::size_t at, std::uint32_t expected) const { return u32(at) == expected; }

 private:
  bool has(std::size_t at, std::size_t n) const { return supplied_ >= at && supplied_ - at >= n; }

  unsigned char bytes_[H::Size] = {};
  std::size_t supplied_;
};

struct PayloadSizes {
  std::uint32_t compressed;
  std::uint32_t inflated;
};

// The checks in file order, stopping at the first failure.
std::optional<PayloadSizes> checkHeader(const HeaderBytes& h) {
  if (!h.magicIs(H::FirstMagicAt, H::FirstMagic)) return std::nullopt;
  if (!h.byteIs(H::FirstVersionAt, H::BlockVersion)) return std::nullopt;
  if (!h.magicIs(H::SecondMagicAt, H::SecondMagic)) return std::nullopt;
  if (!h.byteIs(H::SecondVersionAt, H::BlockVersion)) return std::nullopt;
  if (!h.u32Is(H::SecondValuesAt + 0, H::SecondBlockValues[0])) return std::nullopt;
  if (!h.u32Is(H::SecondValuesAt + 4, H::SecondBlockValues[1])) return std::nullopt;
  if (!h.u32Is(H::SecondValuesAt + 8, H::SecondBlockValues[2])) return std::nullopt;
  if (!h.magicIs(H::ThirdMagicAt, H::ThirdMagic)) return std::nullopt;
  if (!h.byteIs(H::ThirdVersionAt, H::BlockVersion)) return std::nullopt;
  if (!h.u32Is(H::FormatMagicAt, H::FormatMagic)) return std::nullopt;
  const auto sectionLength = h.u32(H::SectionLengthAt);
  const auto compressed = h.u32(H::CompressedSizeAt);
  const auto inflated = h.u32(H::InflatedSizeAt);
  if (!sectionLength || !compressed || !inflated) return std::nullopt;
  // In 64 bits, so that a compressed size near 4 GiB cannot wrap the sum.
  if (std::uint64_t{*sectionLength} < std::uint64_t{*compressed} + H::SectionOverhead) return std::nullopt;
  return PayloadSizes{*compressed, *inflated};
}

struct Payload {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t length = 0;
};

// What a regular file can still supply from its current position; nothing for
// pipes and in-memory streams, whose length is unknown.
std::optional<std::size_t> bytesLeftInFile(std::FILE* file) {
  const int fd = fileno(file);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const long at = std::ftell(file);
  if (at < 0 || info.st_size < at) return std::size_t{0};
  return static_cast<std::size_t>(info.st_size - at);
}

// Reads up to `claimed` bytes, never holding more memory than the file has
// actually supplied (doubling as it goes where the file's length is unknown),
// so that a header claiming 4 GiB over a short file costs nothing.
Payload readPayload(std::FILE* file, std::uint32_t claimed) {
  constexpr std::size_t FirstChunk = 64 * 1024;
  const auto left = bytesLeftInFile(file);
  std::size_t capacity = left ? std::min<std::size_t>(claimed, *left) : std::min<std::size_t>(claimed, FirstChunk);
  Payload payload{std::make_unique_for_overwrite<unsigned char[]>(capacity), 0};
  for (;;) {
    payload.length += std::fread(payload.bytes.get() + payload.length, 1, capacity - payload.length, file);
    if (payload.length < capacity || capacity == claimed || left) return payload;
    const std::size_t grown = std::min<std::size_t>(claimed, capacity * 2);
    auto bigger = std::make_unique_for_overwrite<unsigned char[]>(grown);
    std::memcpy(bigger.get(), payload.bytes.get(), payload.length);
    payload.bytes = std::move(bigger);
    capacity = grown;
  }
}

// Large documents get a mapping of their own that reserves nothing: a header
// may claim up to 4 GiB, and only the pages inflation writes are ever backed,
// even where the allocator would refuse a claim larger than memory. Nothing is
// written to the buffer before inflation. No huge-page hint is given: on a
// machine whose memory is still fresh, faulting in huge pages was measured to
// cost more than it saves.
constexpr std::size_t MappedFrom = std::size_t{8} << 20;

DocumentBuffer allocateDocument(std::uint32_t capacity) {
  if (capacity < MappedFrom) {
    return DocumentBuffer(std::make_unique_for_overwrite<char[]>(capacity).release(), DocumentBufferRelease{});
  }
  void* mapped = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return DocumentBuffer(static_cast<char*>(mapped), DocumentBufferRelease{capacity});
}

}  // namespace

void DocumentBufferRelease::operator()(char* bytes) const noexcept {
  if (mappedBytes != 0) {
    munmap(bytes, mappedBytes);
  } else {
    std::default_delete<char[]>{}(bytes);
  }
}

std::optional<DocumentText> readContainerPayload(std::FILE* file) {
  const auto sizes = checkHeader(HeaderBytes(file));
  if (!sizes) return std::nullopt;

  // Only the bytes the file supplied go to zlib: a stream that ends within
  // them inflates, one cut short is rejected like any corrupt stream.
  const Payload payload = readPayload(file, sizes->compressed);
  DocumentText document{allocateDocument(sizes->inflated), sizes->inflated, 0};
  uLongf produced = sizes->inflated;
  static const unsigned char noInput = 0;  // zlib wants a valid pointer even for no input
  const Bytef* input = payload.length != 0 ? payload.bytes.get() : &noInput;
  if (uncompress(reinterpret_cast<Bytef*>(document.bytes.get()), &produced, input, payload.length) != Z_OK) {
    return std::nullopt;
  }
  document.length = static_cast<std::uint32_t>(produced);
  return document;
}

}  // namespace objtable
