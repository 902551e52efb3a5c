// A document in: checked by the reader (unless told not to), deflated as one
// zlib stream, behind a header that passes every check.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "base/uninitialised_buffer.h"
#include "container/header.h"
#include "document/document_text.h"
#include "library/access.h"
#include "library/text_position.h"
#include "objtable/objtable.h"
#include "stage/document_stage.h"
#include "structural/object_scan.h"

namespace objtable {
namespace {

using detail::Access;
namespace H = ContainerHeader;

// zlib's compression levels; pack refuses anything outside them, zlib's default of -1 included.
constexpr int LowestLevel = 0;
constexpr int HighestLevel = 9;
// Raw bytes taken before escaping, so an excerpt can reach four times this length when every byte
// becomes \xHH.
constexpr std::size_t ExcerptBytes = 32;

// The reader's verdict needs only where the list starts and how many
// objects came before a fault: nothing is kept.
class CountingSink final : public RowSink {
 public:
  void beginTable() override { listFound_ = true; }
  void addRow(const Row&) override { ++rows_; }
  // None when the fault came before the list began; otherwise the rows added before it, so a fault
  // after two whole objects gives 2.
  std::optional<std::size_t> objectBeingRead() const noexcept {
    return listFound_ ? std::optional<std::size_t>(rows_) : std::nullopt;
  }

 private:
  bool listFound_ = false;
  std::size_t rows_ = 0;
};

// The bytes from `offset` up to the line's end, at most ExcerptBytes, for
// display: printable ASCII and well-formed UTF-8 as they stand, every other
// byte as \xHH.
std::string excerptAt(std::string_view document, std::uint64_t offset) {
  std::string excerpt;
  // A fault offset at or past the end gives an empty excerpt.
  if (offset >= document.size()) return excerpt;
  std::string_view rest = document.substr(static_cast<std::size_t>(offset));
  rest = rest.substr(0, std::min(rest.size(), ExcerptBytes));
  // Cut to 32 bytes before looking for the newline, so the search stays short; npos from find
  // leaves the length as it is.
  rest = rest.substr(0, std::min(rest.size(), rest.find('\n')));
  while (!rest.empty()) {
    const auto byte = static_cast<unsigned char>(rest.front());
    // Only bytes from 0x80 up can open a multi-byte sequence; a length of 0 sends the byte to the
    // printable test and escaping below.
    const std::size_t sequence = byte >= 0x80 ? detail::utf8SequenceLength(rest) : 0;
    if (sequence != 0) {
      excerpt.append(rest.substr(0, sequence));
      rest.remove_prefix(sequence);
      continue;
    }
    // Printable ASCII is 0x20 to 0x7E, so control bytes and DEL are escaped: a tab becomes \x09.
    if (byte >= 0x20 && byte < 0x7F) {
      excerpt += static_cast<char>(byte);
    } else {
      static constexpr char Hex[] = "0123456789abcdef";
      // High nibble first: 0x1B becomes \x1b.
      excerpt += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
    }
    rest.remove_prefix(1);
  }
  return excerpt;
}

// The reader's fault in `document`, or none when it reads whole.
std::optional<Finding> documentErrorOf(std::string_view document) {
  DocumentText text(document);
  CountingSink rows;
  const StageEnd end = runWholeDocument(scanObjectTable, text, rows);
  // Any stage failure becomes std::bad_alloc, which packDocument turns into an OutOfMemory
  // refusal.
  if (end.failure != StageFailure::None) throw std::bad_alloc();  // memory: the counting sink never overflows
  if (!end.formatError) return std::nullopt;
  // Line and column come from the byte offset, for the message PackResult builds.
  const detail::TextPosition position = detail::textPositionAt(document, end.formatError->offset);
  Finding error;
  error.severity = Severity::Error;
  error.kind = FindingKind::DocumentError;
  error.offset = end.formatError->offset;
  error.line = position.line;
  error.column = position.column;
  error.object = rows.objectBeingRead();
  error.excerpt = excerptAt(document, end.formatError->offset);
  error.message = std::string(describe(end.formatError->fault));
  return error;
}

// Least significant byte first: 0x11223344 is stored as 44 33 22 11.
void storeLittleEndian32(std::byte* at, std::uint32_t value) noexcept {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

// The header every check passes, sizes still to be set, uninterpreted
// fields zero.
void writeFreshHeader(std::byte* at) noexcept {
  // Zeroing first leaves every field not set below at zero, the three sizes pack writes afterwards
  // included.
  std::memset(at, 0, H::Size);
  const auto magic = [&](std::size_t offset, std::string_view text) { std::memcpy(at + offset, text.data(), text.size()); };
  magic(H::FirstMagicAt, H::FirstMagic);
  at[H::FirstVersionAt] = std::byte{H::BlockVersion};
  magic(H::SecondMagicAt, H::SecondMagic);
  at[H::SecondVersionAt] = std::byte{H::BlockVersion};
  for (std::size_t i = 0; i < 3; ++i) storeLittleEndian32(at + H::SecondValuesAt + 4 * i, H::SecondBlockValues[i]);
  magic(H::ThirdMagicAt, H::ThirdMagic);
  at[H::ThirdVersionAt] = std::byte{H::BlockVersion};
  storeLittleEndian32(at + H::FormatMagicAt, H::FormatMagic);
}

struct Deflated {
  Access::PackedBytes packed;
  // Set when the compressed size plus the section overhead passes 32 bits; the bytes are still
  // returned, and pack refuses them.
  bool tooLarge = false;
};

// The header's room, then `document` deflated as one zlib stream.
Deflated deflateBehindHeader(std::string_view document, int level) {
  // Value-initialised so zalloc, zfree and opaque are null, which zlib takes as its default
  // allocator.
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) throw std::bad_alloc();  // the level is known good: only memory fails
  // Calls deflateEnd on every way out, exceptions included, so zlib's state is freed.
  struct End {
    z_stream& stream;
    ~End() { deflateEnd(&stream); }
  } end{stream};
  // deflateBound gives the most output this input can take at this level, so one buffer of header
  // plus bound holds the whole stream and is never grown.
  const std::uint64_t bound = deflateBound(&stream, static_cast<uLong>(document.size()));
  Deflated out;
  out.packed.bytes = makeUninitialisedBuffer<std::byte>(static_cast<std::size_t>(H::Size + bound));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(document.data()));  // zlib's interface; never written
  // Fits: pack refuses documents over 32 bits before calling here.
  stream.avail_in = static_cast<uInt>(document.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.packed.bytes.get() + H::Size);
  std::uint64_t room = bound;
  for (;;) {
    // zlib counts its output in 32 bits: the room a piece at a time.
    const uInt piece = static_cast<uInt>(std::min<std::uint64_t>(room, std::numeric_limits<uInt>::max()));
    stream.avail_out = piece;
    const int rc = deflate(&stream, Z_FINISH);
    // zlib advances next_out itself; room shrinks by what this call wrote, e.g. by 4,294,967,295
    // when a full piece comes back with avail_out at 0.
    room -= piece - stream.avail_out;
    // With Z_FINISH, Z_OK and Z_BUF_ERROR mean output is still pending; the loop offers the next
    // piece.
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();  // not with the bound's room: treat as memory
  }
  const std::uint64_t compressed = bound - room;
  if (compressed + H::SectionOverhead > std::numeric_limits<std::uint32_t>::max()) out.tooLarge = true;
  // The buffer stays bound bytes long after the header; size marks how much of it holds the
  // stream.
  out.packed.size = static_cast<std::size_t>(H::Size + compressed);
  return out;
}

PackResult pack(std::string_view document, const PackOptions& options) {
  if (options.level < LowestLevel || options.level > HighestLevel) {
    return Access::ofPackRefusal(PackOutcome::BadLevel, options.level);
  }
  // How far a template's section length exceeds its compressed size plus the overhead, kept so the
  // new header has the same surplus: a section length of 1,000 with 900 compressed bytes and an
  // overhead of 40 gives 60.
  std::uint32_t sectionExcess = 0;
  const unsigned char* like = nullptr;
  if (options.like) {
    const std::span<const unsigned char> template_(reinterpret_cast<const unsigned char*>(options.like->data()),
                                                   options.like->size());
    // Only the first H::Size bytes are judged; a shorter template is passed whole.
    const HeaderVerdict verdict = checkHeader(template_.first(std::min(template_.size(), H::Size)));
    if (verdict.failed != HeaderCheck::Passed) return Access::ofPackRefusal(PackOutcome::BadTemplate, 0, verdict.failed);
    like = template_.data();
    const auto sectionLength = loadLittleEndian32(template_.subspan(H::SectionLengthAt).first<4>());
    sectionExcess = static_cast<std::uint32_t>(sectionLength - (std::uint64_t{verdict.compressedSize} + H::SectionOverhead));
  }
  // Refused before the check and the deflate, as the inflated size field is 32 bits.
  if (document.size() > std::numeric_limits<std::uint32_t>::max()) return Access::ofPackRefusal(PackOutcome::TooLarge);
  if (options.checkDocument) {
    if (std::optional<Finding> error = documentErrorOf(document)) {
      return Access::ofPackRefusal(PackOutcome::DocumentRejected, 0, std::nullopt, std::move(error));
    }
  }
  Deflated deflated = deflateBehindHeader(document, options.level);
  const std::uint64_t compressed = deflated.packed.size - H::Size;
  // The template's surplus is added back; with no template it is 0.
  const std::uint64_t sectionLength = compressed + H::SectionOverhead + sectionExcess;
  if (deflated.tooLarge || sectionLength > std::numeric_limits<std::uint32_t>::max()) {
    return Access::ofPackRefusal(PackOutcome::TooLarge);
  }
  std::byte* header = deflated.packed.bytes.get();
  if (like != nullptr) {
    // A template's header is copied whole, keeping its other fields; only the three sizes below
    // replace its own.
    std::memcpy(header, like, H::Size);
  } else {
    writeFreshHeader(header);
  }
  storeLittleEndian32(header + H::SectionLengthAt, static_cast<std::uint32_t>(sectionLength));
  storeLittleEndian32(header + H::CompressedSizeAt, static_cast<std::uint32_t>(compressed));
  storeLittleEndian32(header + H::InflatedSizeAt, static_cast<std::uint32_t>(document.size()));
  return Access::ofPacked(std::move(deflated.packed), document.size());
}

}  // namespace

PackResult packDocument(std::string_view document, PackOptions options) {
  try {
    return pack(document, options);
  } catch (const StreamRejected&) {
    // Not from text in memory; never an exception through the API.
  } catch (const std::exception&) {
    // Memory, whatever form its running out took.
  }
  return Access::ofPackRefusal(PackOutcome::OutOfMemory);
}

std::string PackResult::message() const {
  switch (outcome_) {
    case PackOutcome::Packed:
      return "packed a document of " + std::to_string(documentSize_) + " bytes into " + std::to_string(size_);
    case PackOutcome::TooLarge:
      return "not packed: a document of 4 GiB or more (the container's sizes are 32-bit)";
    case PackOutcome::BadLevel:
      return "not packed: the level " + std::to_string(level_) + " is not one of 0 to 9";
    case PackOutcome::BadTemplate:
      return "not packed: the template is not a container: header check failed: " +
             std::string(describe(templateCheck_.value_or(HeaderCheck::HeaderCutShort)));
    case PackOutcome::DocumentRejected:
      if (error_) {
        std::string text = "not packed: document error at line " + std::to_string(error_->line) + ", column " +
                           std::to_string(error_->column);
        // The object is named only when the fault fell after the list began.
        if (error_->object) text += ", object " + std::to_string(*error_->object);
        return text + ": " + error_->message;
      }
      // A rejection without a finding falls to the plain text below.
      break;
    case PackOutcome::OutOfMemory:
      return "not packed: out of memory";
  }
  return "not packed";
}

}  // namespace objtable
