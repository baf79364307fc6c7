/*
 * Converts a field to and from its escaped form one character at a time. EscapeLineField replaces
 * each special byte with a two-character escape, and UnescapeLineField reverses it, so unescaping
 * an escaped field gives the original back for any input.
 */
#include "paxEscape.h"

namespace pax {

std::string EscapeLineField(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool UnescapeLineField(std::string_view s, std::string& out, bool lenient) {
    out.clear();
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has no escape letter after it.
        if (i + 1 >= s.size()) {
            if (!lenient) return false;
            out.push_back(c);
            continue;
        }
        // The ++i consumes the escape letter, so a doubled backslash followed by n decodes to a
        // backslash and a plain 'n', not to a line break.
        switch (const char n = s[++i]) {
        case '\\': out.push_back('\\'); break;
        case 't': out.push_back('\t'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case '0': out.push_back('\0'); break;
        default:
            if (!lenient) return false;
            out.push_back(n);
        }
    }
    return true;
}

}  // namespace pax
