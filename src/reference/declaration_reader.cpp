// The XML declaration: "<?xml", then attributes name="value" separated by
// spaces, up to a '?'.
#include "reference/readers.h"

namespace objtable {

std::optional<XmlNode> parseDeclaration(TextCursor& cursor) {
  cursor.advanceToNextOpen();  // whatever precedes the first tag (a byte-order mark, blank lines) is passed over
  // Nothing is required after "xml", not even a space; a text that ends
  // within these five bytes holds no declaration.
  if (!cursor.startsWith(grammar::DeclarationStart)) return std::nullopt;
  cursor.step(grammar::DeclarationStart.size());

  XmlNode declaration(NodeKind::Declaration);
  // Only a '?' where an attribute could begin ends the declaration; one
  // inside a name or value belongs to it.
  while (cursor.current() != '?') {
    if (cursor.current() == ' ') {  // the only separator: a tab or line break starts a name
      cursor.step();
      continue;
    }
    XmlAttribute& attribute = declaration.attributes.emplace_back();
    cursor.tokenUntil('=', attribute.name);
    cursor.step(2);  // the '=' and the opening quote, which is not checked
    cursor.tokenUntil('"', attribute.value);
    cursor.step();
  }
  // The byte after the '?' should be '>'; it is stepped over unchecked, but
  // never past the end of the text.
  cursor.step();
  if (!cursor.atEnd()) cursor.step();
  return declaration;
}

}  // namespace objtable
