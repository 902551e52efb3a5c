// The check, timed beside the tool's read of the same file: checkFile on
// the file, its findings counted; nothing is written.
#include "objtable/check.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return objtable::checkFile(argv[1]) ? 0 : 1;
}
