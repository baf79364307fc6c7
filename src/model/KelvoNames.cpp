/*
 * Converts remarks between their plain text and the stored form, in which "&", "<" and ">" are
 * written as entities. Encoding then decoding gives back any text unchanged, because every "&" in
 * the encoded text begins one of the three entities.
 */
#include "KelvoNames.h"

namespace pax {

std::string EncodeRemark(std::string_view remark) {
    std::string out;
    out.reserve(remark.size());
    for (char c : remark) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string DecodeRemark(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    // A single left-to-right pass: a decoded "&" is never read again, so "&amp;lt;" gives "&lt;",
    // not "<". An "&" that starts none of the three entities is copied unchanged.
    for (std::size_t i = 0; i < stored.size();) {
        if (stored[i] == '&') {
            if (stored.compare(i, 4, "&lt;") == 0) {
                out += '<';
                i += 4;
                continue;
            }
            if (stored.compare(i, 4, "&gt;") == 0) {
                out += '>';
                i += 4;
                continue;
            }
            if (stored.compare(i, 5, "&amp;") == 0) {
                out += '&';
                i += 5;
                continue;
            }
        }
        out += stored[i++];
    }
    return out;
}

}  // namespace pax
