// A peer written as a skilled C++ user would: zlib, then pugixml over the
// whole document, walking the objects by position and writing the same table.
#include <zlib.h>

#include "container_file.h"

#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <vector>

// Returns the nth element child (counting from 1) and skips text and other non-element nodes. It
// returns a null node when there are fewer than n elements or when n is not positive.
static pugi::xml_node nthElement(pugi::xml_node parent, int n) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && --n == 0) return child;
  }
  return {};
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ContainerSizes sizes{};
  std::FILE* file = openContainer(argv[1], sizes);
  if (!file) return 1;
  std::vector<unsigned char> input(sizes.compressed);
  const std::size_t got = std::fread(input.data(), 1, input.size(), file);
  std::fclose(file);
  uLongf produced = sizes.inflated;
  // The buffer comes from pugixml's allocator because load_buffer_inplace_own takes ownership of
  // it and frees it the same way.
  void* output = pugi::get_memory_allocation_function()(produced);
  if (!output || uncompress(static_cast<Bytef*>(output), &produced, input.data(), got) != Z_OK) return 1;
  // Frees the compressed bytes before parsing, so both buffers are not held at the peak.
  input = {};

  pugi::xml_document doc;
  // References stay as written, as objtable writes them.
  const unsigned options = pugi::parse_default & ~pugi::parse_escapes;
  if (!doc.load_buffer_inplace_own(output, produced, options, pugi::encoding_utf8)) return 1;
  // The Objects list is the root's second element, after Info.
  const pugi::xml_node list = nthElement(doc.document_element(), 2);
  // No trailing newline here: each row writes its own leading newline.
  std::fputs("Type,PosX,PosY,Orientation,Player,Name", stdout);
  for (pugi::xml_node object = list.first_child(); object; object = object.next_sibling()) {
    if (object.type() != pugi::node_element) continue;
    const pugi::xml_node position = nthElement(object, 2);
    // Reads children by position: 1 Type, 2 Position (X, Y), 3 Orientation, 5 Player and 7 Name.
    // Health (4) and Flags (6) are skipped, so a renamed fourth child does not matter. child_value
    // yields an empty string for a null node.
    std::printf("\n%s,%s,%s,%s,%s,%s", nthElement(object, 1).child_value(), nthElement(position, 1).child_value(),
                nthElement(position, 2).child_value(), nthElement(object, 3).child_value(),
                nthElement(object, 5).child_value(), nthElement(object, 7).child_value());
  }
  return 0;
}
