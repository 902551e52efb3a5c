// The XML declaration: "<?xml", then attributes name="value" separated by
// spaces, up to a '?'.
#include "xml/scanner.h"
#include "xml/xml.h"

namespace objtable {

using xml_detail::Scanner;

std::optional<XmlNode> parseDeclaration(std::string_view text, std::uint32_t& cursor) {
  Scanner scan(text, cursor);
  scan.skipToNextOpen();  // whatever precedes the first tag (a byte-order mark, blank lines) is passed over
  cursor = scan.position();
  // Nothing is required after "xml", not even a space; a text that ends
  // within these five bytes holds no declaration.
  if (!scan.startsWith("<?xml")) return std::nullopt;
  scan.step(5);

  XmlNode declaration(NodeKind::Declaration);
  // Only a '?' where an attribute could begin ends the declaration; one
  // inside a name or value belongs to it.
  while (scan.current() != '?') {
    if (scan.current() == ' ') {  // the only separator: a tab or line break starts a name
      scan.step();
      continue;
    }
    const std::string_view name = scan.tokenUntil('=');
    scan.step(2);  // the '=' and the opening quote, which is not checked
    const std::string_view value = scan.tokenUntil('"');
    scan.step();
    declaration.attributes.push_back({std::string(name), std::string(value)});
  }
  // The byte after the '?' should be '>'; it is stepped over unchecked, but
  // never past the end of the text.
  scan.step();
  if (!scan.atEnd()) scan.step();
  cursor = scan.position();
  return declaration;
}

}  // namespace objtable
