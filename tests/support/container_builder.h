// Test support: builds containers and documents in memory, with every header
// field open to override, so a malformed case is one changed field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace objtable::testing {

// Every field of the 52-byte header in file order; the defaults are valid.
// The sizes default to what the payload and document actually are.
struct HeaderFields {
  std::string firstMagic = "QZF";
  std::uint8_t firstVersion = 2;
  std::uint32_t firstUninterpreted = 0;
  std::string secondMagic = "QZH";
  std::uint8_t secondVersion = 2;
  std::uint32_t secondValues[3] = {8, 3, 1};
  std::string thirdMagic = "QZf";
  std::uint8_t thirdVersion = 2;
  std::uint32_t thirdUninterpreted = 0;
  std::uint32_t formatMagic = 0x0637F2BD;
  std::optional<std::uint32_t> sectionLength;   // default: compressed size + 12
  std::optional<std::uint32_t> compressedSize;  // default: the payload's size
  std::optional<std::uint32_t> inflatedSize;    // default: the document's size
  std::uint32_t lastUninterpreted = 0;
};

// A zlib-format stream (or, with windowBits, raw deflate or gzip) of `data`.
std::string compressBytes(std::string_view data, int level = -1, int windowBits = 15);

// How compressStream makes a stream: the block kinds come from the level
// (0: stored) and the strategy (Z_FIXED: fixed Huffman codes); a flush every
// `flushEvery` bytes puts sync or full flush points in; a dictionary makes a
// stream that asks for it.
struct StreamOptions {
  int level = -1;
  int strategy = 0;  // Z_DEFAULT_STRATEGY
  std::size_t flushEvery = 0;
  int flush = 2;  // Z_SYNC_FLUSH; 3 is Z_FULL_FLUSH
  std::string dictionary;
};
std::string compressStream(std::string_view data, const StreamOptions& options);

// The header followed by `payload` as it stands. `inflatedSize` is the default
// for the header's inflated size.
std::string containerWithPayload(std::string_view payload, std::uint32_t inflatedSize, const HeaderFields& fields = {});

// A complete container holding `document` as a zlib stream.
std::string containerOf(std::string_view document, const HeaderFields& fields = {}, int level = -1);

// One object's values, as they appear in the table.
struct ObjectValues {
  std::string type, posX, posY, orientation, player, name;
};

// The XML of one object: seven children in the order the table reads them,
// with names and indentation as a real document has them.
std::string objectXml(const ObjectValues& object);

// A whole document: declaration, a header section, and `objectsXml` as the
// contents of the object list (so the list's first '<' is the seventh after
// the declaration).
std::string documentWith(std::string_view objectsXml);
std::string documentOf(const std::vector<ObjectValues>& objects);

// The table the tool writes for `objects` (values free of NUL bytes).
std::string tableOf(const std::vector<ObjectValues>& objects);

}  // namespace objtable::testing
