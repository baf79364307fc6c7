#include "paxCodePage.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

Converter& ToGb18030() {
    thread_local Converter c("GB18030", "UTF-8");
    return c;
}

Converter& FromGb18030() {
    thread_local Converter c("UTF-8", "GB18030");
    return c;
}

bool IsLead(unsigned char c) noexcept { return c >= 0x81 && c <= 0xFE; }
bool IsDigitByte(unsigned char c) noexcept { return c >= 0x30 && c <= 0x39; }
bool IsTwoByteTrail(unsigned char c) noexcept { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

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

long Utf8CodePoint(std::string_view s, std::size_t i, std::size_t len) noexcept {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (len == 1) return c < 0x80 ? static_cast<long>(c) : -1;
    long cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    // Refuse overlong forms, surrogates and values beyond U+10FFFF, as iconv does.
    static const long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return -1;
    return cp;
}

void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = Utf8CharLen(s, i);
        if (n == 1 || Utf8CodePoint(s, i, n) < 0) return false;
        i += n;
    }
    return true;
}

std::size_t Utf8CharCount(std::string_view s) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += Utf8CharLen(s, i)) ++n;
    return n;
}

std::string Utf8ToGb18030(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 4);
    ToGb18030().Run(utf8, out, [](std::string_view in, std::size_t pos, std::string& o) {
        o.push_back('?');
        return Utf8CharLen(in, pos);
    });
    return out;
}

std::size_t Gb18030CharLen(std::string_view gb, std::size_t i) noexcept {
    const unsigned char c = static_cast<unsigned char>(gb[i]);
    if (!IsLead(c) || i + 1 >= gb.size()) return 1;
    const unsigned char c1 = static_cast<unsigned char>(gb[i + 1]);
    if (IsDigitByte(c1)) {
        if (i + 3 < gb.size() && IsLead(static_cast<unsigned char>(gb[i + 2])) &&
            IsDigitByte(static_cast<unsigned char>(gb[i + 3])))
            return 4;
        return 1;
    }
    return IsTwoByteTrail(c1) ? 2 : 1;
}

namespace {

// The converter's own reading, with the euro sign of older GBK writers.
void ConvertFromGb18030(std::string_view gb, std::string& out) {
    FromGb18030().Run(gb, out, [](std::string_view in, std::size_t pos, std::string& o) -> std::size_t {
        // GBK as Windows writes it holds the euro sign in the single byte
        // 0x80, which GB18030 leaves unassigned: old files read as before.
        if (static_cast<unsigned char>(in[pos]) == 0x80) {
            o.append("\xE2\x82\xAC");
            return 1;
        }
        o.push_back('?');
        return Gb18030CharLen(in, pos);
    });
}

// Every two-byte character as UTF-8, read once per process by the converter
// itself (one call over all of them), so that answers of mostly ASCII and
// Chinese text are read without a converter call per character.
struct TwoByteUtf8 {
    unsigned char len = 0;  // 0: leave it to the converter
    char bytes[4] = {};
};
constexpr int kTrails = 0xFF - 0x40;  // trail bytes 0x40 … 0xFE

const std::array<TwoByteUtf8, 126 * kTrails>& TwoByteTable() {
    static const auto table = [] {
        std::array<TwoByteUtf8, 126 * kTrails> t{};
        std::string in;
        in.reserve(126 * kTrails * 3);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (trail != 0x7F) {
                    in.push_back(static_cast<char>(lead));
                    in.push_back(static_cast<char>(trail));
                    in.push_back('\n');
                }
        std::string out;
        ConvertFromGb18030(in, out);
        std::size_t pos = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                std::size_t nl = out.find('\n', pos);
                if (nl == std::string::npos) return std::array<TwoByteUtf8, 126 * kTrails>{};
                std::string_view ch(out.data() + pos, nl - pos);
                pos = nl + 1;
                // A character the converter could not read stays with it.
                if (ch.empty() || ch.size() > 4 || ch == "?") continue;
                TwoByteUtf8& e = t[static_cast<std::size_t>((lead - 0x81) * kTrails + (trail - 0x40))];
                e.len = static_cast<unsigned char>(ch.size());
                std::memcpy(e.bytes, ch.data(), ch.size());
            }
        return t;
    }();
    return table;
}

}  // namespace

std::string Gb18030ToUtf8(std::string_view gb) {
    if (IsAscii(gb)) return std::string(gb);
    const auto& table = TwoByteTable();
    const auto* p = reinterpret_cast<const unsigned char*>(gb.data());
    const std::size_t n = gb.size();
    std::string out;
    out.reserve(n + n / 2);
    std::size_t i = 0;
    while (i < n) {
        // A run of ASCII, eight bytes at a time.
        std::size_t j = i;
        for (std::uint64_t w; j + 8 <= n; j += 8) {
            std::memcpy(&w, p + j, 8);
            if (w & 0x8080808080808080ULL) break;
        }
        while (j < n && p[j] < 0x80) ++j;
        out.append(gb.data() + i, j - i);
        i = j;
        if (i >= n) break;
        if (IsLead(p[i]) && i + 1 < n && IsTwoByteTrail(p[i + 1])) {
            const TwoByteUtf8& e = table[static_cast<std::size_t>((p[i] - 0x81) * kTrails + (p[i + 1] - 0x40))];
            if (e.len) {
                out.append(e.bytes, e.len);
                i += 2;
                continue;
            }
        }
        // Four-byte characters, the euro byte and anything malformed.
        const std::size_t w = Gb18030CharLen(gb, i);
        ConvertFromGb18030(gb.substr(i, w), out);
        i += w;
    }
    return out;
}

std::string Gb18030SliceToUtf8(std::string_view gb, std::size_t begin, std::size_t end) {
    if (end > gb.size()) end = gb.size();
    if (begin >= end) return {};
    // Find the character boundaries around both edges by scanning from the
    // start: GB18030 cannot be scanned backwards.
    std::size_t i = 0;
    while (i < begin) i += Gb18030CharLen(gb, i);
    std::string out;
    std::size_t from = begin;
    if (i > begin) {  // begin falls inside a character
        const std::size_t cut = (i < end ? i : end) - begin;
        out.append(cut, '?');
        if (i >= end) return out;
        from = i;
    }
    // Walk to the last character that fits entirely before end.
    std::size_t j = from;
    while (j < end) {
        std::size_t w = Gb18030CharLen(gb, j);
        if (j + w > end) break;
        j += w;
    }
    if (from < j) out += Gb18030ToUtf8(gb.substr(from, j - from));
    if (j < end) out.append(end - j, '?');  // the slice ends inside a character
    return out;
}

}  // namespace pax
