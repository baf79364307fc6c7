// Fields of the line files this program keeps (the settings store, the
// query history): one record per line, fields separated by tabs. A field's
// backslash, tab, line breaks and NUL are written \\ \t \n \r \0, so that a
// field never spans a line or runs into the next field.
#pragma once

#include <string>
#include <string_view>

namespace pax {

std::string EscapeLineField(std::string_view s);
// False, with out undefined, for a lone trailing backslash or an unknown
// escape. With lenient (a file a user may have edited) neither is an
// error: the lone backslash stays and an unknown escape gives the
// character after the backslash.
bool UnescapeLineField(std::string_view s, std::string& out, bool lenient = false);

}  // namespace pax
