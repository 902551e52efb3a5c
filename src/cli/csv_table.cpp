// Writing a table as comma-separated text, through a buffer of fixed size.
#include "cli/csv_table.h"

#include <array>
#include <cstring>

#include "library/access.h"

namespace objtable {
namespace {

// Collects small writes into whole blocks for the stream.
class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* out) noexcept : out_(out) {}
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter() { flush(); }

  void append(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
      flush();
      if (bytes.size() > buffer_.size()) {
        std::fwrite(bytes.data(), 1, bytes.size(), out_);
        return;
      }
    }
    if (bytes.empty()) return;  // its data may be null, which memcpy must not see
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

 private:
  void flush() {
    if (used_ != 0) std::fwrite(buffer_.data(), 1, used_, out_);
    used_ = 0;
  }

  std::FILE* out_;
  std::array<char, 64 * 1024> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

void writeCsv(const Table& table, bool headed, std::FILE* out) {
  BlockWriter writer(out);
  if (headed) writer.append(CsvHeaderLine);
  const detail::Access::Storage* rows = detail::Access::storageOf(table);
  if (rows == nullptr) return;
  for (std::size_t i = 0; i < rows->size(); ++i) writer.append(rows->csvRow(i));  // the arena holds it as written
}

}  // namespace objtable
