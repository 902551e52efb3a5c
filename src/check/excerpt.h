// Check: owns the excerpt a finding shows of the document's bytes.
#pragma once

#include <string>
#include <string_view>

namespace objtable::check {

// Up to 40 characters of `text` from its start, up to the line's end, for
// display: well-formed UTF-8 as it is, a backslash, tab and carriage return
// as \\, \t and \r, any other control byte or byte outside a well-formed
// sequence as \xNN; "..." where the line goes on.
std::string excerptOf(std::string_view text);

}  // namespace objtable::check
