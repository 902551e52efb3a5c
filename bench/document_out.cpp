// The document out, timed beside the floor: readDocumentFile takes the
// container's document whole into a buffer of its own, as the floor's one
// uncompress call does; nothing is written.
#include "objtable/objtable.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return objtable::readDocumentFile(argv[1]) ? 0 : 1;
}
