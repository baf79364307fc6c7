// Message texts of the deployment: the placeholders of a text filled in one
// pass, so that a value that itself holds "%1" or "%2" (a folder name, say)
// stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::deploy {

inline std::string Format(std::string_view fmt, const std::string& a, const std::string& b = {}) {
    std::string out;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == '1' || fmt[i + 1] == '2')) {
            out += fmt[i + 1] == '1' ? a : b;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

}  // namespace kelvo::deploy
