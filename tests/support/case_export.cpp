/*
 * Writes each exported container to its own file in the directory OBJTABLE_CASE_DIR names; the
 * mutex keeps the per-table counters apart when tests run on several threads.
 */
#include "case_export.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace objtable::testing {

void exportCase(std::string_view table, std::string_view container, std::string_view) {
  const char* dir = std::getenv("OBJTABLE_CASE_DIR");
  if (dir == nullptr || *dir == '\0') return;
  static std::mutex lock;
  static std::map<std::string, int, std::less<>> counts;
  const std::scoped_lock held(lock);
  // The first case of a table is written as table-0.qzf, the next as table-1.qzf.
  const int number = counts[std::string(table)]++;
  const std::string path = std::string(dir) + "/" + std::string(table) + "-" + std::to_string(number) + ".qzf";
  std::ofstream(path, std::ios::binary).write(container.data(), static_cast<std::streamsize>(container.size()));
}

}  // namespace objtable::testing
