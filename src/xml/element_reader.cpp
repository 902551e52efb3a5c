// Elements: start tags with double-quoted attributes, nested elements, text
// runs and end tags. Comments, processing instructions, CDATA, references and
// empty-element tags are not recognised: their bytes are read by the same
// rules as anything else.
#include "xml/scanner.h"
#include "xml/xml.h"

namespace objtable {
namespace {

using xml_detail::isWhitespace;
using xml_detail::Scanner;

// From the space that ended the element name to the '>' that closes the tag.
void readAttributes(Scanner& scan, std::pmr::vector<XmlAttribute>& attributes, std::pmr::memory_resource* resource) {
  for (;;) {
    if (isWhitespace(scan.current())) {
      scan.step();
      if (scan.current() == '>') return;
      continue;
    }
    // The name runs to the next '=' and may hold spaces; the byte after the
    // '=' is taken to be the opening quote and is not checked.
    const std::string_view name = scan.tokenUntil('=');
    scan.step(2);
    const std::string_view value = scan.tokenUntil('"');
    scan.step();
    attributes.push_back({std::pmr::string(name, resource), std::pmr::string(value, resource)});
    if (scan.current() == '>') return;
  }
}

// At a '<' that opens an element; leaves the scan just past the tag's '>'.
XmlNode readStartTag(Scanner& scan, std::pmr::memory_resource* resource) {
  scan.step();
  if (scan.current() == '/' || scan.current() == '?') throw FormatError;
  // Only a space ends the name: tabs, line breaks, '/' and '=' belong to it.
  const std::string_view name = scan.tokenUntilEither('>', ' ');
  XmlNode element(NodeKind::Element, resource);
  element.name.emplace(name, resource);
  if (scan.current() == ' ') readAttributes(scan, element.attributes, resource);
  scan.step();
  return element;
}

// At the "</" of `name`'s end tag; leaves the scan just past its '>'. The tag
// must spell the name exactly, byte for byte. One cut off by the end of the
// text is accepted as far as it goes.
void readEndTag(Scanner& scan, std::string_view name) {
  scan.step(2);
  if (scan.left() <= name.size()) {
    if (!name.starts_with(std::string_view(scan.here(), scan.left()))) throw FormatError;
    scan.step(scan.left());
    return;
  }
  // The name holds no '>', so this is the same as comparing everything up to
  // the next '>'.
  if (std::string_view(scan.here(), name.size()) != name || scan.here()[name.size()] != '>') throw FormatError;
  scan.step(name.size() + 1);
}

}  // namespace

std::optional<XmlNode> parseElement(std::string_view text, std::uint32_t& cursor,
                                    std::pmr::memory_resource* resource) {
  Scanner scan(text, cursor);
  scan.skipToNextOpen();
  if (scan.atEnd()) return std::nullopt;

  // The elements whose end tag is still to come, innermost last: an explicit
  // stack, so that nesting depth costs heap, not call stack.
  std::pmr::vector<XmlNode> open(resource);
  open.push_back(readStartTag(scan, resource));
  // Whitespace right after a start tag or a child element is layout, not text.
  scan.skipWhitespace();
  for (;;) {
    XmlNode& element = open.back();
    if (scan.atEnd() || scan.startsWith("</")) {
      // The end of the text closes every open element, as if its end tag
      // had been read.
      if (!scan.atEnd()) readEndTag(scan, *element.name);
      XmlNode finished = std::move(element);
      open.pop_back();
      if (open.empty()) {
        cursor = scan.position();
        return finished;
      }
      open.back().children.push_back(std::move(finished));
      scan.skipWhitespace();
    } else if (scan.current() == '<') {
      open.push_back(readStartTag(scan, resource));
      scan.skipWhitespace();
    } else {
      // A text run keeps its inner and trailing whitespace; one that meets no
      // further '<' was cut off.
      element.texts.emplace_back(scan.tokenUntil('<'));
    }
  }
}

}  // namespace objtable
