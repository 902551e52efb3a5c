// The object table. Everything is selected by position: the seventh '<'
// after the declaration, the n-th child element, the first text run. No name
// inside the document body is ever compared.
#include "export/object_table.h"

#include <cstring>
#include <string>
#include <string_view>

#include "xml/xml.h"

namespace objtable {
namespace {

constexpr std::string_view HeaderLine = "Type,PosX,PosY,Orientation,Player,Name";

// A string as its users see it: up to its first NUL byte.
std::string_view upToNul(std::string_view s) noexcept {
  const void* nul = std::memchr(s.data(), '\0', s.size());
  return nul ? s.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - s.data())) : s;
}

void checkDeclaration(std::string_view text, std::uint32_t& cursor) {
  const auto declaration = parseDeclaration(text, cursor);
  if (!declaration) throw FormatError;
  const auto& attributes = declaration->attributes;
  if (attributes.size() != 2 || upToNul(attributes[0].name) != "version" || upToNul(attributes[0].value) != "1.0" ||
      upToNul(attributes[1].name) != "encoding" || upToNul(attributes[1].value) != "utf-8") {
    throw FormatError;
  }
}

// The next '<' at least `skip` bytes past `at`; a text that ends first was
// cut off before the list.
std::uint32_t nextOpenPast(std::string_view text, std::uint32_t at, std::uint32_t skip) {
  if (text.size() - at <= skip) throw FormatError;
  const std::uint32_t found = advanceToNextOpen(text, at + skip);
  if (found == text.size()) throw FormatError;
  return found;
}

// The list starts at the seventh '<' after the declaration. A '<' right after
// the fourth is not counted: the search for the fifth starts two past it.
std::uint32_t locateObjectList(std::string_view text, std::uint32_t cursor) {
  std::uint32_t at = nextOpenPast(text, cursor, 0);
  for (const std::uint32_t skip : {1, 1, 1, 2, 1, 1}) at = nextOpenPast(text, at, skip);
  return at;
}

// Whether the tag at `at` (a '<') is an end tag, which closes the list. A
// '<' that is the text's last byte means the list was cut off.
bool isEndTag(std::string_view text, std::uint32_t at) {
  if (text.size() - at < 2) throw FormatError;
  return text[at + 1] == '/';
}

struct Row {
  std::string_view type, posX, posY, orientation, player, name;
};

const XmlNode& child(const XmlNode& parent, std::size_t index) {
  if (parent.children.size() <= index) throw FormatError;
  return parent.children[index];
}

std::string_view firstText(const XmlNode& element) {
  if (element.texts.empty()) throw FormatError;
  return upToNul(element.texts.front());
}

// Children by position from 1: Type 1st, the position's x and y in the 2nd's
// first two children, Orientation 3rd, Player 5th, Name 7th (which alone may
// be without text). The 4th, 6th and any later children are not read.
Row rowOf(const XmlNode& object) {
  const XmlNode& position = child(object, 1);
  const XmlNode& name = child(object, 6);
  return Row{firstText(child(object, 0)),
             firstText(child(position, 0)),
             firstText(child(position, 1)),
             firstText(child(object, 2)),
             firstText(child(object, 4)),
             name.texts.empty() ? std::string_view() : upToNul(name.texts.front())};
}

// Gathers the table in large pieces; whatever it holds reaches the stream
// when it goes out of scope, on success or error alike, so the rows already
// written stand before the driver's message.
class TableWriter {
 public:
  explicit TableWriter(std::FILE* out) : out_(out) { pending_.reserve(2 * FlushAt); }
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;
  ~TableWriter() { flush(); }

  void write(std::string_view piece) { pending_.append(piece); }
  // A row begins with its line break, so the table never ends with one.
  void writeRow(const Row& row) {
    pending_.push_back('\n');
    for (const std::string_view field : {row.type, row.posX, row.posY, row.orientation, row.player}) {
      pending_.append(field);
      pending_.push_back(',');
    }
    pending_.append(row.name);
    if (pending_.size() >= FlushAt) flush();
  }

 private:
  static constexpr std::size_t FlushAt = 1 << 16;
  void flush() noexcept {
    std::fwrite(pending_.data(), 1, pending_.size(), out_);
    pending_.clear();
  }

  std::FILE* out_;
  std::string pending_;
};

}  // namespace

void exportObjectTable(DocumentText document, std::FILE* out) {
  const std::string_view text = document.text();
  std::uint32_t cursor = 0;
  checkDeclaration(text, cursor);
  cursor = locateObjectList(text, cursor);

  TableWriter table(out);
  table.write(HeaderLine);
  if (isEndTag(text, cursor)) return;

  // One node is read into for every object in turn: its strings and lists
  // keep their room, so the steady state allocates nothing.
  XmlNode object;
  for (;;) {
    if (!parseElement(text, cursor, object)) throw FormatError;
    table.writeRow(rowOf(object));  // checked whole before any of it is written
    const std::uint32_t next = advanceToNextOpen(text, cursor);
    if (next == text.size()) throw FormatError;  // the list was cut off after this object
    if (isEndTag(text, next)) return;
    cursor = next;
  }
}

}  // namespace objtable
