/*
 * Builds test inputs with zlib and the scenario layout: deflate streams in one call or in flushed
 * pieces, containers wrapping a payload behind a little-endian header whose every field a test can
 * override, and scenario documents with the comma-joined table their objects should give.
 * documentOf feeds objectXml's elements into documentWith, containerOf compresses such a document
 * and wraps it, and tableOf gives the expected rows for the same objects.
 */
#include "container_builder.h"

#include "base/byte_order.h"
#include "expected_output.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace objtable::testing {
namespace {

// Always writes exactly three bytes: a longer magic is cut to its first three, a shorter one
// padded with NULs, so "AB" becomes 'A', 'B', '\0'.
void putMagic(std::string& out, const std::string& magic) {
  std::string three = magic.substr(0, 3);
  three.resize(3, '\0');
  out += three;
}
void putByte(std::string& out, std::uint8_t value) { out += static_cast<char>(value); }
// Least significant byte first, so 1 is written as 01 00 00 00.
void putU32(std::string& out, std::uint32_t value) {
  const std::array<char, 4> bytes = littleEndian32(value);
  out.append(bytes.data(), bytes.size());
}

}  // namespace

// Compresses in one deflate call; windowBits picks zlib's framing as in deflateInit2, 15 giving a
// zlib header and a negative value raw deflate.
std::string compressBytes(std::string_view data, int level, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound is the largest the whole input can compress to, so a single Z_FINISH call must
  // end the stream; any other result throws rather than returning a partial stream.
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

// Feeds the input in pieces of flushEvery bytes, all at once when it is zero, ending each piece
// with options.flush and the last with Z_FINISH, so streams carry flush points at chosen places.
std::string compressStream(std::string_view data, const StreamOptions& options) {
  z_stream stream{};
  if (deflateInit2(&stream, options.level, Z_DEFLATED, 15, 8, options.strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // Set before any data; inflating then needs the same dictionary.
  if (!options.dictionary.empty()) {
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(options.dictionary.data()),
                         static_cast<uInt>(options.dictionary.size()));
  }
  std::string out;
  char chunk[16384];
  // Keeps calling deflate while it fills the whole 16 KiB chunk, since a full chunk may mean more
  // output is waiting for this flush.
  const auto pump = [&](int flush) {
    int rc;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk);
      stream.avail_out = sizeof chunk;
      rc = deflate(&stream, flush);
      out.append(chunk, sizeof chunk - stream.avail_out);
    } while (stream.avail_out == 0 && rc != Z_STREAM_END);
  };
  // Empty input still runs the loop once with n of zero and Z_FINISH, giving a complete empty
  // stream.
  const std::size_t step = options.flushEvery ? options.flushEvery : data.size();
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(step, data.size() - at);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    stream.avail_in = static_cast<uInt>(n);
    at += n;
    pump(at == data.size() ? Z_FINISH : options.flush);
  } while (at < data.size());
  deflateEnd(&stream);
  return out;
}

// Unset fields default to consistent values: the compressed size is the payload's length, the
// section length is that plus 12, the inflated size is the argument, so a 100-byte payload gets
// section length 112. Setting them writes headers that disagree with the payload.
std::string containerWithPayload(std::string_view payload, std::uint32_t inflatedSize, const HeaderFields& f) {
  const std::uint32_t compressed = f.compressedSize.value_or(static_cast<std::uint32_t>(payload.size()));
  std::string out;
  putMagic(out, f.firstMagic);
  putByte(out, f.firstVersion);
  putU32(out, f.firstUninterpreted);
  putMagic(out, f.secondMagic);
  putByte(out, f.secondVersion);
  for (const std::uint32_t value : f.secondValues) putU32(out, value);
  putMagic(out, f.thirdMagic);
  putByte(out, f.thirdVersion);
  putU32(out, f.thirdUninterpreted);
  putU32(out, f.formatMagic);
  putU32(out, f.sectionLength.value_or(compressed + 12));
  putU32(out, compressed);
  putU32(out, f.inflatedSize.value_or(inflatedSize));
  putU32(out, f.lastUninterpreted);
  out += payload;
  return out;
}

std::string containerOf(std::string_view document, const HeaderFields& fields, int level) {
  return containerWithPayload(compressBytes(document, level), static_cast<std::uint32_t>(document.size()), fields);
}

// Values are spliced in unescaped, so a value holding markup changes the document's structure.
std::string objectXml(const ObjectValues& o) {
  return "    <Object kind=\"unit\">\n"
         "      <Type>" +
         o.type +
         "</Type>\n"
         "      <Position>\n"
         "        <X>" +
         o.posX +
         "</X>\n"
         "        <Y>" +
         o.posY +
         "</Y>\n"
         "      </Position>\n"
         "      <Orientation>" +
         o.orientation +
         "</Orientation>\n"
         "      <Health>100</Health>\n"
         "      <Player>" +
         o.player +
         "</Player>\n"
         "      <Flags visible=\"true\" locked=\"false\"></Flags>\n"
         "      <Name>" +
         o.name +
         "</Name>\n"
         "    </Object>\n";
}

std::string documentWith(std::string_view objectsXml) {
  // Six tags stand between the declaration and the list's first '<'.
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Scenario>\n"
      "  <Info>\n"
      "    <Title>Test scenario</Title>\n"
      "  </Info>\n"
      "  <Objects>\n";
  doc += objectsXml;
  doc += "  </Objects>\n</Scenario>\n";
  return doc;
}

std::string documentOf(const std::vector<ObjectValues>& objects) {
  std::string list;
  for (const ObjectValues& o : objects) list += objectXml(o);
  return documentWith(list);
}

// HeaderLine, then one line per object with its six values comma-joined in objectXml's order,
// unquoted, with no final line feed.
std::string tableOf(const std::vector<ObjectValues>& objects) {
  std::string table = HeaderLine;
  for (const ObjectValues& o : objects) {
    table += "\n" + o.type + "," + o.posX + "," + o.posY + "," + o.orientation + "," + o.player + "," + o.name;
  }
  return table;
}

}  // namespace objtable::testing
