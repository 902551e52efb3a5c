// objtable: why a container or a document could not be read. Part of the
// public API, and the vocabulary the readers themselves report in.
#pragma once

#include <cstddef>
#include <string_view>

namespace objtable {

// The container header's checks in file order; the first that fails rejects
// the container. `HeaderCutShort`: the file ended after every checked field
// but before the header's 52nd byte.
enum class HeaderCheck {
  Passed,
  FirstMagic,
  FirstVersion,
  SecondMagic,
  SecondVersion,
  SecondBlockFirstValue,
  SecondBlockSecondValue,
  SecondBlockThirdValue,
  ThirdMagic,
  ThirdVersion,
  FormatMagic,
  SectionLength,
  HeaderCutShort,
};
inline constexpr std::size_t HeaderCheckCount = 13;
static_assert(static_cast<std::size_t>(HeaderCheck::HeaderCutShort) + 1 == HeaderCheckCount);

// Why a payload did not inflate.
enum class StreamFault {
  Corrupt,            // not a zlib stream, or invalid deflate data
  CutShort,           // the input ended before the stream did
  LargerThanClaimed,  // more output than the header's inflated size
  ChecksumFailed,     // the Adler-32 at the stream's end does not match
  PresetDictionary,   // the stream asks for a dictionary no container supplies
  ReadFailed,         // the file could not be read
};
inline constexpr std::size_t StreamFaultCount = 6;
static_assert(static_cast<std::size_t>(StreamFault::ReadFailed) + 1 == StreamFaultCount);

// What made a document unreadable.
enum class DocumentFault {
  NoDeclaration,     // no "<?xml" as the first tag
  WrongDeclaration,  // not exactly version="1.0" encoding="utf-8"
  ListNotFound,      // the text ended before the seventh '<' after the declaration
  ListCutOff,        // the text ended inside the object list
  UnexpectedTag,     // "</" or "<?" where an element's start tag should be
  EndTagMismatch,    // an end tag that does not spell its element's name
  TokenTooLong,      // a name, attribute value or text run over 4096 bytes
  TextCutOff,        // the text ended inside a tag or a token
  MissingChild,      // an object without the child elements its row needs
  MissingText,       // a value element without text
};
inline constexpr std::size_t DocumentFaultCount = 10;
static_assert(static_cast<std::size_t>(DocumentFault::MissingText) + 1 == DocumentFaultCount);

// Short lower-case texts for messages: "first block magic", "checksum
// failed", "an end tag that does not match its element".
std::string_view describe(HeaderCheck check) noexcept;
std::string_view describe(StreamFault fault) noexcept;
std::string_view describe(DocumentFault fault) noexcept;

}  // namespace objtable
