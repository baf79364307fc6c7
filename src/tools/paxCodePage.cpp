#include "paxCodePage.h"

#include <cerrno>
#include <iconv.h>

namespace pax {
namespace {

// One iconv descriptor per direction and thread: opening one costs far more
// than a short conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in to out; on a sequence it cannot convert, calls
    // onBad(in, pos) which returns the number of input bytes to skip and
    // appends the replacement itself.
    template <class OnBad>
    void Run(std::string_view in, std::string& out, OnBad onBad) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            out.append(in.size(), '?');
            return;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::size_t pos = 0;
        char buf[8192];
        while (pos < in.size()) {
            char* src = const_cast<char*>(in.data() + pos);
            std::size_t srcLeft = in.size() - pos;
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            pos = static_cast<std::size_t>(src - in.data());
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: a sequence that cannot be converted.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            pos += onBad(in, pos, out);
        }
    }

private:
    iconv_t cd_;
};

Converter& ToGbk() {
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

Converter& FromGbk() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

bool IsGbkTrailByte(unsigned char c) noexcept {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

}  // namespace

bool IsAscii(std::string_view s) noexcept {
    for (unsigned char c : s)
        if (c & 0x80) return false;
    return true;
}

std::size_t Utf8CharLen(std::string_view s, std::size_t i) noexcept {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n == 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

bool IsValidUtf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = Utf8CharLen(s, i);
        if (n == 1) return false;
        // Refuse overlong forms and surrogates, as iconv does.
        unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
        if (c < 0xC2) return false;
        if (c == 0xE0 && c1 < 0xA0) return false;
        if (c == 0xED && c1 >= 0xA0) return false;
        if (c == 0xF0 && c1 < 0x90) return false;
        if (c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return false;
        i += n;
    }
    return true;
}

std::size_t Utf8CharCount(std::string_view s) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += Utf8CharLen(s, i)) ++n;
    return n;
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    ToGbk().Run(utf8, out, [](std::string_view in, std::size_t pos, std::string& o) {
        o.push_back('?');
        return Utf8CharLen(in, pos);
    });
    return out;
}

bool IsGbkLeadByte(unsigned char c) noexcept { return c >= 0x81 && c <= 0xFE; }

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    FromGbk().Run(gbk, out, [](std::string_view in, std::size_t pos, std::string& o) -> std::size_t {
        o.push_back('?');
        unsigned char c = static_cast<unsigned char>(in[pos]);
        if (IsGbkLeadByte(c) && pos + 1 < in.size() && IsGbkTrailByte(static_cast<unsigned char>(in[pos + 1])))
            return 2;
        return 1;
    });
    return out;
}

std::string GbkSliceToUtf8(std::string_view gbk, std::size_t begin, std::size_t end) {
    if (end > gbk.size()) end = gbk.size();
    if (begin >= end) return {};
    // Find the character boundaries around both edges by scanning from the
    // start: GBK cannot be scanned backwards.
    std::size_t i = 0;
    while (i < begin) i += (IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size()) ? 2 : 1;
    std::string out;
    std::size_t from = begin;
    if (i > begin) {  // begin falls on the second byte of a character
        out.push_back('?');
        from = i;
    }
    // Walk to the last character that fits entirely before end.
    std::size_t j = from;
    while (j < end) {
        std::size_t w = (IsGbkLeadByte(static_cast<unsigned char>(gbk[j])) && j + 1 < gbk.size()) ? 2 : 1;
        if (j + w > end) break;
        j += w;
    }
    if (from < j) out += GbkToUtf8(gbk.substr(from, j - from));
    if (j < end) out.push_back('?');  // the slice ends inside a character
    return out;
}

}  // namespace pax
