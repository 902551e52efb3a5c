// Elements: start tags with double-quoted attributes, nested elements, text
// runs and end tags. Comments, processing instructions, CDATA, references and
// empty-element tags are not recognised: their bytes are read by the same
// rules as anything else.
#include <array>

#include "xml/scanner.h"
#include "xml/xml.h"

namespace objtable {
namespace {

using xml_detail::isWhitespace;
using xml_detail::Scanner;

// Drops the entries of `list` from `used` on: what a reused node held beyond
// what this element has.
template <typename T>
void keepFirst(std::vector<T>& list, std::size_t used) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(used), list.end());
}

// From the space that ended the element name to the '>' that closes the tag.
void readAttributes(Scanner& scan, std::vector<XmlAttribute>& attributes) {
  std::size_t used = 0;
  for (;;) {
    if (isWhitespace(scan.current())) {
      scan.step();
      if (scan.current() == '>') break;
      continue;
    }
    // The name runs to the next '=' and may hold spaces; the byte after the
    // '=' is taken to be the opening quote and is not checked.
    const std::string_view name = scan.tokenUntil('=');
    scan.step(2);
    const std::string_view value = scan.tokenUntil('"');
    scan.step();
    if (used < attributes.size()) {
      attributes[used].name.assign(name);
      attributes[used].value.assign(value);
    } else {
      attributes.push_back({std::string(name), std::string(value)});
    }
    ++used;
    if (scan.current() == '>') break;
  }
  keepFirst(attributes, used);
}

// At a '<' that opens an element; reads its start tag into `element` and
// leaves the scan just past the tag's '>'.
void readStartTag(Scanner& scan, XmlNode& element) {
  scan.step();
  if (scan.current() == '/' || scan.current() == '?') throw FormatError;
  // Only a space ends the name: tabs, line breaks, '/' and '=' belong to it.
  const std::string_view name = scan.tokenUntilEither('>', ' ');
  if (element.name) {
    element.name->assign(name);
  } else {
    element.name.emplace(name);
  }
  if (scan.current() == ' ') {
    readAttributes(scan, element.attributes);
  } else {
    element.attributes.clear();
  }
  scan.step();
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

// An element whose end tag is still to come, with how many children and
// texts it has so far.
struct OpenElement {
  XmlNode* node;
  std::size_t children;
  std::size_t texts;
};

// The path from the outermost element to the one being read: an explicit
// stack, so that nesting depth costs heap, not call stack. The first levels
// live inline, so an ordinary element allocates nothing for its path.
class OpenPath {
 public:
  OpenPath() = default;
  OpenPath(const OpenPath&) = delete;
  OpenPath& operator=(const OpenPath&) = delete;

  void push(XmlNode& node) {
    if (depth_ < Inline) {
      shallow_[depth_] = {&node, 0, 0};
    } else {
      deep_.push_back({&node, 0, 0});
    }
    ++depth_;
  }
  OpenElement& top() noexcept { return depth_ <= Inline ? shallow_[depth_ - 1] : deep_.back(); }
  void pop() noexcept {
    if (depth_ > Inline) deep_.pop_back();
    --depth_;
  }
  bool empty() const noexcept { return depth_ == 0; }

 private:
  static constexpr std::size_t Inline = 32;
  std::array<OpenElement, Inline> shallow_;  // filled as it is pushed
  std::vector<OpenElement> deep_;
  std::size_t depth_ = 0;
};

}  // namespace

bool parseElement(std::string_view text, std::uint32_t& cursor, XmlNode& element) {
  Scanner scan(text, cursor);
  scan.skipToNextOpen();
  if (scan.atEnd()) return false;

  // Each element is read where it stays, in its parent's list, reusing the
  // node that stood there. The path's pointers stay valid because a list
  // only grows while none of its entries is open.
  element.kind = NodeKind::Element;
  readStartTag(scan, element);
  OpenPath path;
  path.push(element);
  // Whitespace right after a start tag or a child element is layout, not text.
  scan.skipWhitespace();
  for (;;) {
    OpenElement& open = path.top();
    if (scan.atEnd() || scan.startsWith("</")) {
      // The end of the text closes every open element, as if its end tag
      // had been read.
      if (!scan.atEnd()) readEndTag(scan, *open.node->name);
      keepFirst(open.node->children, open.children);
      keepFirst(open.node->texts, open.texts);
      path.pop();
      if (path.empty()) break;
      scan.skipWhitespace();
    } else if (scan.current() == '<') {
      auto& children = open.node->children;
      XmlNode& child = open.children < children.size() ? children[open.children] : children.emplace_back();
      ++open.children;
      readStartTag(scan, child);
      path.push(child);
      scan.skipWhitespace();
    } else {
      // A text run keeps its inner and trailing whitespace; one that meets no
      // further '<' was cut off.
      const std::string_view run = scan.tokenUntil('<');
      auto& texts = open.node->texts;
      if (open.texts < texts.size()) {
        texts[open.texts].assign(run);
      } else {
        texts.emplace_back(run);
      }
      ++open.texts;
    }
  }
  cursor = scan.position();
  return true;
}

std::optional<XmlNode> parseElement(std::string_view text, std::uint32_t& cursor) {
  XmlNode element;
  if (!parseElement(text, cursor, element)) return std::nullopt;
  return element;
}

}  // namespace objtable
