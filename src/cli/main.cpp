// objtable: lists the objects of one container file as a comma-separated table.
#include "cli/driver.h"
#include "export/object_table.h"

int main(int argc, char** argv) { return objtable::runDriver(argc, argv, objtable::exportObjectTable, stdout); }
