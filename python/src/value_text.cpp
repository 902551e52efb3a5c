#include "value_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "value_cursor.h"

namespace objtable::python {

namespace {

// The significant digits of a number as an integer while there are at
// most 15 of them (so that a double holds it exactly), taken as they are
// stepped over.
class Significand {
 public:
  bool add(int c) noexcept {
    if (!isDigit(c)) return false;
    if (digits_ != 0 || c != '0') {
      if (++count_ <= MostDigits) digits_ = digits_ * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
  }
  // The common case without a library call: the digits held exactly and a
  // power of ten within 10^22 (also exact), where one multiplication or
  // division is correctly rounded, as IEEE arithmetic rounds every
  // operation.
  std::optional<double> exactly(long long power) const noexcept {
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (count_ == 0) return 0.0;
    if (count_ > MostDigits || power < -22 || power > 22) return std::nullopt;
    const auto value = static_cast<double>(digits_);
    return power < 0 ? value / Powers[-power] : value * Powers[power];
  }

 private:
  static constexpr int MostDigits = 15;
  std::uint64_t digits_ = 0;
  int count_ = 0;
};

}  // namespace

double numberOf(std::string_view text) noexcept {
  constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
  ValueCursor cursor(text);
  const bool plus = cursor.take('+');
  const bool negative = !plus && cursor.take('-');
  Significand significand;
  const auto digit = [&significand](int c) { return significand.add(c); };
  const std::size_t integerStart = cursor.position();
  const std::size_t integerDigits = cursor.takeWhile(digit);
  const std::string_view integer = cursor.since(integerStart);
  std::string_view fraction;
  if (cursor.take('.')) {
    const std::size_t fractionStart = cursor.position();
    cursor.takeWhile(digit);
    fraction = cursor.since(fractionStart);
  }
  if (integerDigits == 0 && fraction.empty()) return NotANumber;
  long long exponent = 0;
  if (cursor.take('e') || cursor.take('E')) {
    const bool exponentNegative = !cursor.take('+') && cursor.take('-');
    const std::size_t exponentDigits = cursor.takeWhile([&exponent](int c) {
      if (!isDigit(c)) return false;
      exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);  // far past any double's range
      return true;
    });
    if (exponentDigits == 0) return NotANumber;
    if (exponentNegative) exponent = -exponent;
  }
  if (!cursor.atEnd()) return NotANumber;

  if (const std::optional<double> quick = significand.exactly(exponent - static_cast<long long>(fraction.size()))) {
    return negative ? -*quick : *quick;
  }
  const std::string_view number = text.substr(plus ? 1 : 0);  // from_chars takes no '+'
  double value = NotANumber;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Out of range one way or the other: the decimal exponent of the first
    // significant digit says which.
    const std::size_t significant = integer.find_first_not_of('0');
    const long long magnitude =
        significant != std::string_view::npos
            ? static_cast<long long>(integer.size() - significant) + exponent
            : exponent - static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    const double result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
  }
  if (error != std::errc() || end != number.data() + number.size()) return NotANumber;
  return value;
}

std::optional<std::int64_t> integerOf(std::string_view text) noexcept {
  ValueCursor cursor(text);
  const bool plus = cursor.take('+');
  if (!plus) cursor.take('-');
  if (cursor.takeWhile(isDigit) == 0 || !cursor.atEnd()) return std::nullopt;
  const std::string_view number = text.substr(plus ? 1 : 0);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

namespace {

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int digitValue(int c) noexcept {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The reference after a '&' (the cursor just past it), appended to `out`
// and stepped over; false, the cursor where it was, when there is none.
bool takeReference(ValueCursor& cursor, std::string& out) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> Named = {
      {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}}};
  const std::size_t start = cursor.position();
  for (const auto& [name, character] : Named) {
    if (cursor.takeBytes(name.size()) == name) {
      out += character;
      return true;
    }
    cursor.moveTo(start);
  }
  if (!cursor.take('#')) return false;
  const bool hex = cursor.take('x');
  const int base = hex ? 16 : 10;
  std::uint32_t code = 0;
  const std::size_t digits = cursor.takeWhile([&](int c) {
    if (!(hex ? isHexDigit(c) : isDigit(c))) return false;
    code = std::min<std::uint32_t>(code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digitValue(c)),
                                   0x110000);  // saturates: no overflow from a long run of digits
    return true;
  });
  const bool valid = code >= 1 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
  if (digits == 0 || !cursor.take(';') || !valid) {
    cursor.moveTo(start);
    return false;
  }
  appendUtf8(out, code);
  return true;
}

}  // namespace

std::string_view unescaped(std::string_view text, std::string& scratch) {
  if (text.find('&') == std::string_view::npos) return text;
  scratch.clear();
  ValueCursor cursor(text);
  std::size_t copied = 0;  // text before this is in scratch
  while (!cursor.atEnd()) {
    const std::size_t ampersand = cursor.position();
    if (!cursor.take('&')) {
      cursor.takeWhile([](int c) { return c != '&'; });
      continue;
    }
    const std::size_t before = scratch.size();
    scratch.append(text.substr(copied, ampersand - copied));
    if (takeReference(cursor, scratch)) {
      copied = cursor.position();
    } else {
      scratch.resize(before);
    }
  }
  scratch.append(text.substr(copied));
  return scratch;
}

}  // namespace objtable::python
