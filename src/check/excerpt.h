// Check: owns the excerpt a finding shows of the document's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace objtable::check {

inline constexpr std::size_t ExcerptCharacters = 40;
// The bytes an excerpt can look at: its characters at four bytes at most,
// and one more to tell whether the line goes on.
inline constexpr std::size_t ExcerptBytes = 4 * ExcerptCharacters + 1;

// Up to ExcerptCharacters characters of `text` from its start, up to the line's end, for
// display: well-formed UTF-8 as it is, a backslash, tab and carriage return
// as \\, \t and \r, any other control byte or byte outside a well-formed
// sequence as \xNN; "..." where the line goes on.
std::string excerptOf(std::string_view text);

}  // namespace objtable::check
