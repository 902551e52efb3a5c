// A program that uses the installed objtable library: reads the container
// files it is given and prints each object's name, type and position.
#include <objtable/objtable.h>

#include <iostream>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const objtable::Result result = objtable::readFile(argv[i]);
    if (!result) {
      std::cerr << argv[i] << ": " << result.message() << '\n';
      status = 1;
    }
    // After a document error the table still holds the objects before it.
    for (const objtable::Object& object : result.table()) {
      std::cout << object.name << " (" << object.type << ") at " << object.posX << ',' << object.posY << '\n';
    }
  }
  return status;
}
