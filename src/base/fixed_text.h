// Base: owns texts put together when the code is compiled, from constants
// that have their home elsewhere (a limit, a list of names), so that a text
// never repeats such a constant by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace objtable {

// Up to `Capacity` bytes; going past it does not compile where the text is
// made when compiled. Kept in a constexpr variable, its view lives as long.
template <std::size_t Capacity>
class FixedText {
 public:
  constexpr FixedText& operator<<(std::string_view text) {
    for (const char c : text) push(c);
    return *this;
  }
  constexpr FixedText& operator<<(std::uint64_t number) {
    std::array<char, 20> digits{};
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (n != 0) push(digits[--n]);
    return *this;
  }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr std::string_view view() const noexcept { return {bytes_.data(), size_}; }

 private:
  constexpr void push(char c) {
    if (size_ == Capacity) throw "FixedText: more than its capacity";
    bytes_[size_++] = c;
  }

  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace objtable
