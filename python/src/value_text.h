// What the Python columns read from a value's text: numbers, integers and
// the entity references decoded on request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace objtable::python {

// The float64 of `text` when the whole of it is
// [+-]?(digits[.digits?]|.digits)([eE][+-]?digits)?, correctly rounded, with
// overflow giving an infinity and underflow a zero of the text's sign (what
// Python's float() gives); NaN for any other text.
double numberOf(std::string_view text) noexcept;

// The integer of `text` when the whole of it is [+-]?digits within int64.
std::optional<std::int64_t> integerOf(std::string_view text) noexcept;

// `text` with &lt; &gt; &amp; &quot; &apos; and the references &#N; and
// &#xH; (code points 1 to 0x10FFFF, surrogates excepted) decoded to UTF-8
// in one pass from the left; anything else as written. The result views
// either `text` (nothing to decode) or `scratch`.
std::string_view unescaped(std::string_view text, std::string& scratch);

}  // namespace objtable::python
