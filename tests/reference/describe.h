// Test-only: a compact, exact rendering of a node tree for comparison.
//   element:     name(attr="value" ...){"text",...}[child,...]
//   declaration: ?(attr="value" ...)
// Each part appears only when its list has entries. Bytes outside printable
// ASCII, quotes and backslashes are escaped, so every byte shows.
#pragma once

#include <string>
#include <string_view>

#include "reference/readers.h"

namespace objtable::testing {

inline std::string escaped(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\\' || c == '"') (out += '\\') += c;
    else if (b < 0x20 || b >= 0x7F) (out += "\\x") += std::string{hex[b >> 4], hex[b & 15]};
    else out += c;
  }
  return out;
}

inline std::string describe(const XmlNode& node) {
  std::string out = node.kind == NodeKind::Declaration ? "?" : "";
  if (node.name) out += escaped(*node.name);
  if (!node.attributes.empty()) {
    out += '(';
    for (std::size_t i = 0; i < node.attributes.size(); ++i) {
      if (i) out += ' ';
      out += escaped(node.attributes[i].name);
      out += "=\"";
      out += escaped(node.attributes[i].value);
      out += '"';
    }
    out += ')';
  }
  if (!node.texts.empty()) {
    out += '{';
    for (std::size_t i = 0; i < node.texts.size(); ++i) {
      if (i) out += ',';
      out += '"';
      out += escaped(node.texts[i]);
      out += '"';
    }
    out += '}';
  }
  if (!node.children.empty()) {
    out += '[';
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i) out += ',';
      out += describe(node.children[i]);
    }
    out += ']';
  }
  return out;
}

}  // namespace objtable::testing
