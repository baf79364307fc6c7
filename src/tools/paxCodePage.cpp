#include "paxCodePage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace pax {
namespace {

// The converter works from tables, built once per process:
//   - two-byte codes (lead 0x81-0xFE, trail 0x40-0xFE but 0x7F): the C
//     library's own GB18030 reading of each, with the corrections below;
//   - four-byte codes 81 30 81 30 … 84 31 A4 39: every other character of
//     the basic plane after ASCII, in Unicode order (the surrogates left
//     out), as GB18030-2000 gives them; 2005 moved U+1E3F to the two-byte
//     code A8BC and gave its old four-byte code to U+E7C7;
//   - four-byte codes 90 30 81 30 … E3 32 9A 35: U+10000 … U+10FFFF, in order.
// The C library's converter is not GB18030-2005 for 24 characters: it
// gives the two-byte codes of the 24 private-use characters below to their
// later Unicode characters (which have four-byte codes of their own) and
// leaves the private-use ones without a code. Java's converter, the other
// gateway's, differs for 18 of them the other way round. The corrections
// put every one back where GB18030-2005 has it, whatever the platform
// converter did, so that all edges of the system read and write the same
// bytes; the tools' tests check both directions for every scalar value.

struct TwoByteFix {
    uint16_t code;  // lead << 8 | trail
    uint16_t cp;
};
constexpr TwoByteFix kTwoByteFixes[] = {
    // Vertical punctuation, later U+FE10 … U+FE19.
    {0xA6D9, 0xE78D}, {0xA6DA, 0xE78E}, {0xA6DB, 0xE78F}, {0xA6DC, 0xE790}, {0xA6DD, 0xE791},
    {0xA6DE, 0xE792}, {0xA6DF, 0xE793}, {0xA6EC, 0xE794}, {0xA6ED, 0xE795}, {0xA6F3, 0xE796},
    // Characters later given CJK Extension B code points (U+20087 …).
    {0xFE51, 0xE816}, {0xFE52, 0xE817}, {0xFE53, 0xE818}, {0xFE6C, 0xE831}, {0xFE76, 0xE83B}, {0xFE91, 0xE855},
    // Characters later given U+9FB4 … U+9FBB.
    {0xFE59, 0xE81E}, {0xFE61, 0xE826}, {0xFE66, 0xE82B}, {0xFE67, 0xE82C}, {0xFE6D, 0xE832},
    {0xFE7E, 0xE843}, {0xFE90, 0xE854}, {0xFEA0, 0xE864},
    // The one change from GB18030-2000 to 2005, for converters of 2000.
    {0xA8BC, 0x1E3F},
};

constexpr int kTrails = 0xFF - 0x40;           // trail bytes 0x40 … 0xFE (0x7F left unused)
constexpr std::size_t kTwoByteCodes = 126 * kTrails;
constexpr uint32_t kBmpFourByteCodes = 39420;  // 81 30 81 30 … 84 31 A4 39
constexpr uint32_t kSupplementaryBase = 189000;  // linear number of 90 30 81 30

bool IsLead(unsigned char c) noexcept { return c >= 0x81 && c <= 0xFE; }
bool IsDigitByte(unsigned char c) noexcept { return c >= 0x30 && c <= 0x39; }
bool IsTwoByteTrail(unsigned char c) noexcept { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

std::size_t TwoByteIndex(unsigned char lead, unsigned char trail) noexcept {
    return static_cast<std::size_t>((lead - 0x81) * kTrails + (trail - 0x40));
}

uint32_t FourByteLinear(const unsigned char* p) noexcept {
    return ((static_cast<uint32_t>(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
}

// The UTF-8 form of a code point in b; returns its length.
std::size_t Utf8Form(unsigned long cp, char* b) noexcept {
    if (cp < 0x80) {
        b[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        b[0] = static_cast<char>(0xC0 | (cp >> 6));
        b[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        b[0] = static_cast<char>(0xE0 | (cp >> 12));
        b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// The four bytes of the four-byte code with that linear number.
void FourByteCode(uint32_t linear, char* b) noexcept {
    b[3] = static_cast<char>(0x30 + linear % 10);
    linear /= 10;
    b[2] = static_cast<char>(0x81 + linear % 126);
    linear /= 126;
    b[1] = static_cast<char>(0x30 + linear % 10);
    b[0] = static_cast<char>(0x81 + linear / 10);
}

// The C library's reading of GB18030 text as UTF-8; a sequence it cannot
// read becomes one "?" (every sequence the tables ask about stands alone
// between line breaks, so "?" marks exactly that one).
std::string LibcGb18030ToUtf8(std::string_view in) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    out.reserve(in.size() * 2);
    std::size_t pos = 0;
    char buf[8192];
    while (pos < in.size()) {
        char* src = const_cast<char*>(in.data() + pos);
        std::size_t srcLeft = in.size() - pos;
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        pos = static_cast<std::size_t>(src - in.data());
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out.push_back('?');
        const std::size_t nl = in.find('\n', pos);
        pos = nl == std::string_view::npos ? in.size() : nl;
    }
    iconv_close(cd);
    return out;
}

// Reads the code point of each line of UTF-8 text, in order; a line that is
// not exactly one character gives 0.
template <class Put>
void EachLineCodePoint(const std::string& utf8, std::size_t lines, Put put) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < lines; ++k) {
        std::size_t nl = utf8.find('\n', pos);
        if (nl == std::string::npos) return;
        std::string_view ch(utf8.data() + pos, nl - pos);
        pos = nl + 1;
        long cp = 0;
        if (!ch.empty() && Utf8CharLen(ch, 0) == ch.size()) cp = Utf8CodePoint(ch, 0, ch.size());
        put(k, cp > 0x7F && cp <= 0xFFFF ? static_cast<uint16_t>(cp) : uint16_t{0});
    }
}

struct Tables {
    // Code point of each four-byte code of the basic plane (0: no
    // character).
    std::array<uint16_t, kBmpFourByteCodes> fourByte{};
    // The UTF-8 bytes of each two-byte code, for reading without a lookup
    // of the code point's form.
    struct TwoByteUtf8 {
        char bytes[3] = {};     // first: the whole entry is copied as 4 bytes
        unsigned char len = 0;
    };
    std::array<TwoByteUtf8, kTwoByteCodes> twoByteUtf8{};
    // GB18030 code of each character of the basic plane: the two bytes of a
    // two-byte code, or 0x80000000 | the linear number of a four-byte code
    // (0: none, ASCII and the surrogates).
    std::array<uint32_t, 0x10000> fromBmp{};
};

std::unique_ptr<Tables> BuildTables() {
    auto t = std::make_unique<Tables>();
    // Code point of each two-byte code (0: no character); only the tables
    // built from it are kept.
    std::vector<uint16_t> twoByte(kTwoByteCodes);
    // Every two-byte code, one per line.
    std::string in;
    in.reserve(kTwoByteCodes * 3);
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            in.push_back(static_cast<char>(lead));
            in.push_back(static_cast<char>(trail == 0x7F ? 0x40 : trail));
            in.push_back('\n');
        }
    EachLineCodePoint(LibcGb18030ToUtf8(in), kTwoByteCodes, [&](std::size_t k, uint16_t cp) {
        if (k % kTrails != 0x7F - 0x40) twoByte[k] = cp;
    });
    for (const auto& f : kTwoByteFixes) twoByte[TwoByteIndex(f.code >> 8, f.code & 0xFF)] = f.cp;
    // Without the C library's reading of every two-byte code (no converter
    // modules installed) the order of the four-byte codes is unknown too:
    // then no character beyond ASCII converts, rather than a wrong one.
    std::array<bool, 0x10000> twoByteChar{};
    std::size_t twoByteChars = 0;
    for (uint16_t cp : twoByte)
        if (cp && !twoByteChar[cp]) {
            twoByteChar[cp] = true;
            ++twoByteChars;
        }
    if (twoByteChars != 126 * 190) return t;
    // The four-byte codes of the basic plane: the characters without a
    // two-byte code in order, U+E7C7 in the place of U+1E3F.
    uint32_t linear = 0;
    for (uint32_t cp = 0x80; cp <= 0xFFFF && linear < kBmpFourByteCodes; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xE7C7 || (twoByteChar[cp] && cp != 0x1E3F)) continue;
        t->fourByte[linear++] = static_cast<uint16_t>(cp == 0x1E3F ? 0xE7C7 : cp);
    }
    // Writing is the inverse of reading.
    for (uint32_t k = 0; k < kBmpFourByteCodes; ++k)
        if (uint16_t cp = t->fourByte[k]) t->fromBmp[cp] = 0x80000000u | k;
    for (std::size_t k = 0; k < kTwoByteCodes; ++k) {
        const uint16_t cp = twoByte[k];
        if (!cp) continue;
        t->fromBmp[cp] = static_cast<uint32_t>((0x81 + k / kTrails) << 8 | (0x40 + k % kTrails));
        char u[4];
        auto& f = t->twoByteUtf8[k];
        f.len = static_cast<unsigned char>(Utf8Form(cp, u));
        std::memcpy(f.bytes, u, f.len);
    }
    return t;
}

const Tables& CodeTables() {
    static const std::unique_ptr<Tables> tables = BuildTables();
    return *tables;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";   // U+FFFD
constexpr std::string_view kReplacementGb = "\x84\x31\xA4\x37";  // U+FFFD in GB18030

// The output of a conversion, written straight into the string's storage
// (sized for the usual growth up front, doubled when it runs short), so
// that each character costs a copy of a few bytes and no append.
class Writer {
public:
    Writer(std::string& out, std::size_t expect) : out_(out) { out_.resize(expect + 8); }
    ~Writer() { out_.resize(n_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void Put(const char* p, std::size_t k) {
        Room(k);
        std::memcpy(out_.data() + n_, p, k);
        n_ += k;
    }
    void Put(std::string_view v) { Put(v.data(), v.size()); }
    // Copies 4 bytes and keeps k of them (k <= 4): one fixed-size copy.
    void Put4(const char* p, std::size_t k) {
        Room(4);
        std::memcpy(out_.data() + n_, p, 4);
        n_ += k;
    }
    void PutUtf8(uint32_t cp) {
        char b[4];
        Put(b, Utf8Form(cp, b));
    }
    void PutFourByte(uint32_t linear) {
        char b[4];
        FourByteCode(linear, b);
        Put(b, 4);
    }

private:
    void Room(std::size_t k) {
        if (n_ + k > out_.size()) out_.resize(std::max(out_.size() * 2, n_ + k + 64));
    }
    std::string& out_;
    std::size_t n_ = 0;
};

// Where the ASCII bytes from p[i] on end.
std::size_t AsciiEnd(const unsigned char* p, std::size_t i, std::size_t n) noexcept {
    for (std::uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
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

long Utf8CodePoint(std::string_view s, std::size_t i, std::size_t len) noexcept {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (len == 1) return c < 0x80 ? static_cast<long>(c) : -1;
    long cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    // Refuse overlong forms, surrogates and values beyond U+10FFFF.
    static const long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return -1;
    return cp;
}

void AppendUtf8(std::string& out, unsigned long cp) {
    char b[4];
    out.append(b, Utf8Form(cp, b));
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

bool CanTravelExactly(std::string_view utf8) noexcept {
    return IsValidUtf8(utf8) && utf8.find(kReplacementUtf8) == std::string_view::npos;
}

std::size_t Utf8CharCount(std::string_view s) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += Utf8CharLen(s, i)) ++n;
    return n;
}

std::string Utf8ToGb18030(std::string_view utf8, paxBadInput bad) {
    if (IsAscii(utf8)) return std::string(utf8);
    const Tables& t = CodeTables();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::string out;
    {
        Writer w(out, n + n / 4);
        std::size_t i = 0;
        while (i < n) {
            const std::size_t j = AsciiEnd(p, i, n);
            w.Put(utf8.data() + i, j - i);
            i = j;
            if (i >= n) break;
            // Three-byte characters (Chinese text) take the short way.
            if ((p[i] & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
                const uint32_t c3 = (p[i] & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
                const uint32_t code = t.fromBmp[c3];  // 0 for overlong forms and surrogates
                if (code && !(code & 0x80000000u)) {
                    const char b[4] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0, 0};
                    w.Put4(b, 2);
                    i += 3;
                    continue;
                }
            }
            const std::size_t len = Utf8CharLen(utf8, i);
            const long cp = len == 1 ? -1 : Utf8CodePoint(utf8, i, len);
            uint32_t code = 0;
            if (cp >= 0x10000) {
                w.PutFourByte(kSupplementaryBase + static_cast<uint32_t>(cp - 0x10000));
            } else if (cp > 0 && (code = t.fromBmp[static_cast<std::size_t>(cp)]) != 0) {
                if (code & 0x80000000u) {
                    w.PutFourByte(code & 0xFFFF);
                } else {
                    const char b[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
                    w.Put(b, 2);
                }
            } else {
                w.Put(bad == paxBadInput_Replacement ? kReplacementGb : std::string_view("?"));
            }
            i += len;
        }
    }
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

std::string Gb18030ToUtf8(std::string_view gb, paxBadInput bad) {
    if (IsAscii(gb)) return std::string(gb);
    const Tables& t = CodeTables();
    const auto* p = reinterpret_cast<const unsigned char*>(gb.data());
    const std::size_t n = gb.size();
    const std::string_view lost = bad == paxBadInput_Replacement ? kReplacementUtf8 : std::string_view("?");
    std::string out;
    {
        Writer w(out, n + n / 2);
        std::size_t i = 0;
        while (i < n) {
            const std::size_t j = AsciiEnd(p, i, n);
            w.Put(gb.data() + i, j - i);
            i = j;
            if (i >= n) break;
            // Two-byte characters (Chinese text) take the short way.
            if (i + 1 < n && IsLead(p[i]) && IsTwoByteTrail(p[i + 1])) {
                const auto& f = t.twoByteUtf8[TwoByteIndex(p[i], p[i + 1])];
                if (f.len) w.Put4(reinterpret_cast<const char*>(&f), f.len);
                else w.Put(lost);
                i += 2;
                continue;
            }
            const std::size_t k = Gb18030CharLen(gb, i);
            if (k == 4) {
                const uint32_t linear = FourByteLinear(p + i);
                uint32_t cp = 0;
                if (linear < kBmpFourByteCodes) cp = t.fourByte[linear];
                else if (linear >= kSupplementaryBase && linear - kSupplementaryBase <= 0xFFFFF)
                    cp = 0x10000 + (linear - kSupplementaryBase);
                if (cp) w.PutUtf8(cp);
                else w.Put(lost);
            } else if (p[i] == 0x80) {
                // GBK as Windows writes it holds the euro sign in the single
                // byte 0x80, which GB18030 leaves unassigned: old files read
                // as before.
                w.Put("\xE2\x82\xAC", 3);
            } else {
                w.Put(lost);
            }
            i += k;
        }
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
