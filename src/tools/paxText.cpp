/*
 * Text helpers for UTF-8 strings: byte-oriented slicing measured in the GB18030 encoding, marker
 * and tag extraction, case mapping that does not depend on the process locale, and conversions
 * from text to numbers, currency amounts and dates. The numeric conversions share ParseNumber,
 * which turns decimal, exponent and &H/&O texts into an exactly scaled 128-bit integer, so ZoCLng,
 * ZoCCur, ZoCBool and IsNumericText agree on what a number is. GetStr, GetStrB and XmlGetStr share
 * GetStrImpl and can cut the found part out of the source, while XmlCursor walks forward through a
 * text without changing it. Bad arguments raise paxRunError through RaiseRunError.
 */
#include "paxText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <wctype.h>

#include "paxCodePage.h"

namespace pax {

// Positions are counted from the start of hay, not from from. An empty needle matches at from
// itself, and a from past the end gives npos.
std::size_t FindBytes(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
    if (from > hay.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    // Also keeps memmem away from the null data of an empty view.
    if (hay.size() - from < needle.size()) return std::string_view::npos;
    const void* p = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - hay.data()) : std::string_view::npos;
}

namespace {

// Shared by GetStr (characters) and GetStrB (bytes).
std::string GetStrImpl(std::string& src, std::string_view b, std::string_view e, bool cut, bool bytes) {
    std::size_t p = FindBytes(src, b, 0);
    if (p == std::string_view::npos) return {};
    std::size_t valueStart = p + b.size();
    std::size_t endPos;
    if (!e.empty()) {
        // The end marker is searched from one character beyond the end of
        // the begin marker, so it never counts directly after it.
        if (valueStart >= src.size()) return {};
        // Example: src "a<b>x</b>c" with markers "<b>" and "</b>": p 1, valueStart 4, end searched
        // from 5 and found at 5, value "x"; a cut erases positions 1 to 8 and leaves "ac". With an
        // empty end marker the value runs to the end of src, and a cut removes everything from the
        // begin marker on.
        std::size_t from = valueStart + (bytes ? 1 : Utf8CharLen(src, valueStart));
        endPos = FindBytes(src, e, from);
        if (endPos == std::string_view::npos) return {};
    } else {
        endPos = src.size();
    }
    std::string value = src.substr(valueStart, endPos - valueStart);
    if (cut) src.erase(p, endPos + e.size() - p);
    return value;
}

// ---- exact decimal parsing of numeric texts ----

struct ParsedNumber {
    // The default, not numeric, is what the conversions turn into 0 or an empty result.
    bool numeric = false;
    bool zero = true;
    bool overflow = false;
    __int128 scaled = 0;  // value * 10^scale, rounded half to even
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims blanks, then reads &H hex, &O octal, or decimal with an optional sign, "," grouping, one
// "." and an exponent led by e, E, d or D; any other character left over makes the text
// non-numeric. Digits are kept as text and scaled by a power of ten, so rounding (half to even)
// happens only once.
ParsedNumber ParseNumber(std::string_view t, int scale) {
    ParsedNumber r;
    std::size_t i = 0, n = t.size();
    while (i < n && IsBlank(t[i])) ++i;
    while (n > i && IsBlank(t[n - 1])) --n;
    t = t.substr(i, n - i);
    if (t.empty()) return r;
    // limit is 2^100, a bound well inside the range of __int128.
    const __int128 limit = (static_cast<__int128>(1) << 100);

    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        unsigned base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
        uint64_t v = 0;
        std::size_t digits = 0;
        for (std::size_t k = 2; k < t.size(); ++k) {
            char c = t[k];
            unsigned d;
            if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
            else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
            else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
            else return r;
            if (d >= base) return r;
            v = v * base + d;
            // At most 16 digits fit 64 bits; a 17th rejects the text. Example: "&HFFFF" stays
            // 65535, "&HFFFFFFFF" becomes -1 and "&H80000000" becomes -2147483648, while 9 to 16
            // digits are read as a 64-bit pattern.
            if (++digits > 16) return r;
        }
        // Like the platform, 8 hex digits are a 32-bit pattern (&HFFFFFFFF = -1).
        int64_t sv = static_cast<int64_t>(v);
        if (base == 16 && digits > 4 && digits <= 8 && v >= 0x80000000ULL) sv = static_cast<int64_t>(v) - 0x100000000LL;
        r.numeric = true;
        r.zero = sv == 0;
        r.scaled = static_cast<__int128>(sv);
        for (int k = 0; k < scale; ++k) r.scaled *= 10;
        return r;
    }

    std::size_t k = 0;
    bool neg = false;
    if (t[k] == '+' || t[k] == '-') neg = t[k++] == '-';
    std::string digits;  // mantissa digits without leading zeros
    long exp10 = 0;      // value = digits * 10^exp10
    bool anyDigit = false, seenPoint = false;
    for (; k < t.size(); ++k) {
        char c = t[k];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            // Leading zeros are dropped from digits but still count after the point: "0.05" keeps
            // digits "5" with exp10 -2.
            if (!(digits.empty() && c == '0')) digits.push_back(c);
            if (seenPoint) --exp10;
        } else if (c == ',' && !seenPoint && anyDigit) {
            // grouping separator
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return r;
    if (k < t.size()) {
        char c = t[k];
        if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return r;
        ++k;
        bool eneg = false;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) eneg = t[k++] == '-';
        if (k >= t.size()) return r;
        long ev = 0;
        for (; k < t.size(); ++k) {
            if (t[k] < '0' || t[k] > '9') return r;
            // The exponent stops growing once it reaches 100000, so a huge exponent cannot
            // overflow long and still leads to overflow or to rounding to zero below.
            if (ev < 100000) ev = ev * 10 + (t[k] - '0');
        }
        exp10 += eneg ? -ev : ev;
    }
    r.numeric = true;
    // A text of zeros only, such as "-0.00", is numeric and zero, with scaled 0.
    r.zero = digits.empty();
    if (r.zero) return r;

    // Example, ZoCCur("1.23456") with scale 4: digits "123456" and exp10 -5 give shift -1 and keep
    // 5, so v is 12345; the dropped digit 6 rounds it up to 12346, that is 1.2346.
    long shift = exp10 + scale;  // result = round(digits * 10^shift)
    __int128 v = 0;
    if (shift >= 0) {
        // More than 30 digits before the point are flagged as overflow instead of being computed.
        if (static_cast<long>(digits.size()) + shift > 30) {
            r.overflow = true;
            return r;
        }
        for (char c : digits) v = v * 10 + (c - '0');
        for (long s = 0; s < shift; ++s) v *= 10;
    } else {
        long keep = static_cast<long>(digits.size()) + shift;  // digits before the point
        if (keep > 30) {
            r.overflow = true;
            return r;
        }
        for (long s = 0; s < keep; ++s) v = v * 10 + (digits[static_cast<std::size_t>(s)] - '0');
        // Round the dropped digits half to even.
        int first = keep >= 0 ? digits[static_cast<std::size_t>(keep)] - '0' : 0;
        bool restNonZero = false;
        for (long s = (keep >= 0 ? keep + 1 : 0); s < static_cast<long>(digits.size()); ++s)
            if (digits[static_cast<std::size_t>(s)] != '0') restNonZero = true;
        if (keep < 0) {  // every digit lies below the first dropped position
            first = 0;
            restNonZero = true;
        }
        // Example with scale 0: "2.5" keeps 2 (half, even), "3.5" becomes 4, "2.51" becomes 3.
        // When keep is below zero, first is 0 and the result is 0, so "0.06" gives 0.
        if (first > 5 || (first == 5 && (restNonZero || (v & 1)))) ++v;
    }
    if (v > limit) r.overflow = true;
    r.scaled = neg ? -v : v;
    return r;
}

// Gregorian leap rule. m must be 1 to 12; IsValid checks the month before it calls this.
int DaysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return d[m - 1];
}

// Reads up to maxDigits digits at i and moves i past them; it fails without moving i when no digit
// is there. Any further digits are left for the caller, which then finds a digit where it expects
// a separator.
bool ReadInt(std::string_view s, std::size_t& i, int maxDigits, int& out) {
    std::size_t start = i;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits) v = v * 10 + (s[i++] - '0');
    if (i == start) return false;
    out = v;
    return true;
}

}  // namespace

// ---- paxDate / paxCurrency ----

bool paxDate::IsValid(int y, int mo, int d, int h, int mi, int s) noexcept {
    // Years run from 100 to 9999 and seconds stop at 59, so a leap second is rejected.
    return y >= 100 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 && h <= 23 &&
           mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

std::string paxDate::ToString() const {
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
    return b;
}

// Fixed 14-digit form without separators, the form ZoCDate reads back.
std::string paxDate::To14() const {
    char b[40];
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", Year, Month, Day, Hour, Minute, Second);
    return b;
}

std::string paxCurrency::ToString() const {
    // Scaled is the amount times 10000. The magnitude is computed as -(Scaled+1)+1 in unsigned
    // arithmetic so that INT64_MIN does not overflow on negation. Trailing fraction zeros are
    // dropped: 12345 gives "1.2345", 15000 gives "1.5", 20000 gives "2", -5000 gives "-0.5".
    uint64_t a = Scaled < 0 ? static_cast<uint64_t>(-(Scaled + 1)) + 1 : static_cast<uint64_t>(Scaled);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        char b[8];
        std::snprintf(b, sizeof b, ".%04u", static_cast<unsigned>(frac));
        std::string f = b;
        while (f.back() == '0') f.pop_back();
        s += f;
    }
    return Scaled < 0 ? "-" + s : s;
}

// ---- byte-oriented texts ----

int32_t LenA(std::string_view strData) {
    // Length in bytes of the GB18030 form, where most Chinese characters take two bytes; ASCII
    // text is measured directly because both encodings agree on it.
    if (IsAscii(strData)) return static_cast<int32_t>(strData.size());
    return static_cast<int32_t>(Utf8ToGb18030(strData).size());
}

std::string LeftA(std::string_view strData, int32_t lngLength) {
    if (lngLength < 0) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
    // lngLength counts GB18030 bytes, and Gb18030SliceToUtf8 turns the slice back into UTF-8.
    if (IsAscii(strData)) return std::string(strData.substr(0, static_cast<std::size_t>(lngLength)));
    std::string g = Utf8ToGb18030(strData);
    return Gb18030SliceToUtf8(g, 0, static_cast<std::size_t>(lngLength));
}

std::string RightA(std::string_view strData, int32_t lngLength) {
    if (lngLength < 0) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
    std::size_t n = static_cast<std::size_t>(lngLength);
    // A length at or above the text's size gives the whole text.
    if (IsAscii(strData)) return std::string(n >= strData.size() ? strData : strData.substr(strData.size() - n));
    std::string g = Utf8ToGb18030(strData);
    return Gb18030SliceToUtf8(g, n >= g.size() ? 0 : g.size() - n, g.size());
}

std::string MidA(std::string_view strData, int32_t lngStart, int32_t lngLength) {
    if (lngStart < 1) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
    // lngStart is 1-based. A start past the end gives the empty text, and a length of zero or less
    // means up to the end.
    std::size_t b = static_cast<std::size_t>(lngStart - 1);
    if (IsAscii(strData)) {
        if (b >= strData.size()) return {};
        return std::string(lngLength <= 0 ? strData.substr(b) : strData.substr(b, static_cast<std::size_t>(lngLength)));
    }
    std::string g = Utf8ToGb18030(strData);
    if (b >= g.size()) return {};
    std::size_t e = lngLength <= 0 ? g.size() : std::min(g.size(), b + static_cast<std::size_t>(lngLength));
    return Gb18030SliceToUtf8(g, b, e);
}

std::string InStrA1(int32_t Start, std::string_view Source, std::string_view Compare) {
    if (Start < 1) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
    std::string g = Utf8ToGb18030(Source);
    std::string c = Utf8ToGb18030(Compare);
    std::size_t from = static_cast<std::size_t>(Start - 1);
    // The result is the 1-based GB18030 byte position as decimal text, or "0" when nothing
    // matches; an empty Compare matches at Start when Start lies inside the text.
    if (g.empty() || from >= g.size()) return "0";
    if (c.empty()) return std::to_string(Start);
    // Only matches that start a character count: a trail byte of a Chinese
    // character, and the second and fourth byte of a four-byte one, can
    // equal an ASCII byte.
    for (std::size_t i = 0; i + c.size() <= g.size(); i += Gb18030CharLen(g, i)) {
        // Stepping starts at 0, not at from, so character boundaries are tracked from the text's
        // start; a from that falls inside a character starts matching at the next character.
        if (i < from) continue;
        if (std::memcmp(g.data() + i, c.data(), c.size()) == 0) return std::to_string(i + 1);
    }
    return "0";
}

std::string InStrA(std::string_view strSourse, std::string_view strCompare) {
    return InStrA1(1, strSourse, strCompare);
}

std::string StrAlign(std::string_view strData, int32_t intLen, int32_t intStyle) {
    // The result is intLen GB18030 bytes. Right pads first and keeps the last intLen bytes. Center
    // puts half the spare width, counted in characters and rounded half to even, on the left:
    // intLen 7 and "abcd" give 2 spaces, then "abcd", then 1 space. Any other style aligns left.
    if (intLen < 0) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
    std::string pad(static_cast<std::size_t>(intLen), ' ');
    if (intStyle == xpAlign_Right) return RightA(pad + std::string(strData), intLen);
    if (intStyle == xpAlign_Center) {
        long chars = static_cast<long>(Utf8CharCount(strData));
        if (chars > intLen) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
        long n = static_cast<long>(RoundHalfEven((intLen - chars) / 2.0L));
        return LeftA(std::string(static_cast<std::size_t>(n), ' ') + std::string(strData) + pad, intLen);
    }
    return LeftA(std::string(strData) + pad, intLen);
}

// ---- tag and marker texts ----

void XMLAddStr(std::string& MainStr, std::string_view XMLSign, std::string_view XMLValue, int32_t AddWhere,
               bool IsCrlf, int32_t LeftTab) {
    // Appends the tabs, then a full element, only the closing tag for xpXMLAddWhere_Right, or only
    // the opening tag for any other AddWhere. IsCrlf ends the line with CR LF. Neither the name
    // nor the value is escaped.
    if (LeftTab > 0) MainStr.append(static_cast<std::size_t>(LeftTab), '\t');
    if (AddWhere == xpXMLAddWhere_Both) {
        MainStr.push_back('<');
        MainStr.append(XMLSign);
        MainStr.push_back('>');
        MainStr.append(XMLValue);
        MainStr.append("</");
        MainStr.append(XMLSign);
        MainStr.push_back('>');
    } else if (AddWhere == xpXMLAddWhere_Right) {
        MainStr.append("</");
        MainStr.append(XMLSign);
        MainStr.push_back('>');
    } else {
        MainStr.push_back('<');
        MainStr.append(XMLSign);
        MainStr.push_back('>');
    }
    if (IsCrlf) MainStr.append("\r\n");
}

// The empty text stands both for no match and for any exception thrown inside, such as a failed
// allocation. GetStr starts the end search one UTF-8 character after the begin marker, GetStrB one
// byte after it.
std::string GetStr(std::string& SourceStr, std::string_view strBegin, std::string_view strEnd, bool IsCut) {
    try {
        return GetStrImpl(SourceStr, strBegin, strEnd, IsCut, false);
    } catch (...) {
        return {};
    }
}

std::string GetStrB(std::string& SourceStr, std::string_view strBegin, std::string_view strEnd, bool IsCut) {
    try {
        return GetStrImpl(SourceStr, strBegin, strEnd, IsCut, true);
    } catch (...) {
        return {};
    }
}

// Always cuts, so each call removes the first element with that tag, and repeated calls read
// successive elements.
std::string XmlGetStr(std::string& SourceStr, std::string_view XMLSign) {
    try {
        std::string b, e;
        b.reserve(XMLSign.size() + 2);
        b.append("<").append(XMLSign).append(">");
        e.reserve(XMLSign.size() + 3);
        e.append("</").append(XMLSign).append(">");
        return GetStrImpl(SourceStr, b, e, true, false);
    } catch (...) {
        return {};
    }
}

// Works like GetStrImpl without cutting. It searches from pos_, and on success moves pos_ past the
// end marker (to the end of the text when there is none), so the next call continues after it.
// pos_ stays where it was on a miss, and found tells an empty value from a miss. The returned view
// points into text_.
std::string_view XmlCursor::NextBetween(std::string_view begin, std::string_view end, bool* found) {
    if (found) *found = false;
    std::size_t p = FindBytes(text_, begin, pos_);
    if (p == std::string_view::npos) return {};
    std::size_t valueStart = p + begin.size();
    std::size_t e;
    if (!end.empty()) {
        if (valueStart >= text_.size()) return {};
        e = FindBytes(text_, end, valueStart + Utf8CharLen(text_, valueStart));
        if (e == std::string_view::npos) return {};
    } else {
        e = text_.size();
    }
    pos_ = e + end.size();
    if (found) *found = true;
    return text_.substr(valueStart, e - valueStart);
}

std::string_view XmlCursor::Next(std::string_view sign, bool* found) {
    // Tag names are short; these stay in the strings' inline buffers.
    std::string b, e;
    b.reserve(sign.size() + 2);
    b.append("<").append(sign).append(">");
    e.reserve(sign.size() + 3);
    e.append("</").append(sign).append(">");
    return NextBetween(b, e, found);
}

// ---- conversions ----

bool IsNumericText(std::string_view text) { return ParseNumber(text, 0).numeric; }

// A non-numeric text gives 0, and a number outside int32 raises Overflow. Fractions round half to
// even: "2.5" gives 2 and "-1.5" gives -2.
int32_t ZoCLng(std::string_view vData) {
    ParsedNumber n = ParseNumber(vData, 0);
    if (!n.numeric) return 0;
    if (n.overflow || n.scaled > INT32_MAX || n.scaled < INT32_MIN) RaiseRunError(paxErr_Overflow, "Overflow");
    return static_cast<int32_t>(n.scaled);
}

paxCurrency ZoCCur(std::string_view vData) {
    // Scale 4, so the result holds the amount times 10000, for example "1.5" becomes 15000.
    ParsedNumber n = ParseNumber(vData, 4);
    if (!n.numeric) return {};
    if (n.overflow || n.scaled > INT64_MAX || n.scaled < INT64_MIN) RaiseRunError(paxErr_Overflow, "Overflow");
    return paxCurrency{static_cast<int64_t>(n.scaled)};
}

paxDate ZoCDate(std::string_view vData) {
    // Reads the first 14 characters as digits in the To14 layout and ignores any text after them.
    // A non-digit or an impossible date gives a default paxDate.
    if (vData.size() < 14) return {};
    int f[6];
    static const int width[6] = {4, 2, 2, 2, 2, 2};
    std::size_t at = 0;
    for (int k = 0; k < 6; ++k) {
        int v = 0;
        for (int j = 0; j < width[k]; ++j, ++at) {
            char c = vData[at];
            if (c < '0' || c > '9') return {};
            v = v * 10 + (c - '0');
        }
        f[k] = v;
    }
    if (!paxDate::IsValid(f[0], f[1], f[2], f[3], f[4], f[5])) return {};
    return paxDate{f[0], f[1], f[2], f[3], f[4], f[5]};
}

paxDate ZoCDate1(std::string_view vData) {
    // Accepts a year-first date or a month/day/year date, with "-", "/" or "." used for both
    // separators. An optional time may follow after spaces or "T", with optional seconds, a
    // fraction that is read and dropped, and AM or PM.
    std::string t = TrimWhite(vData);
    std::string_view s = t;
    std::size_t i = 0;
    int a, b, c;
    char sep;
    if (!ReadInt(s, i, 4, a) || i >= s.size()) return {};
    sep = s[i];
    if (sep != '-' && sep != '/' && sep != '.') return {};
    ++i;
    if (!ReadInt(s, i, 2, b) || i >= s.size() || s[i] != sep) return {};
    ++i;
    if (!ReadInt(s, i, 4, c)) return {};
    int y, mo, d;
    // The date is read year first when the first number is at least 100 or had four digits before
    // the separator.
    if (a >= 100 || (i > 0 && s.find(sep) == 4)) {  // year first
        y = a, mo = b, d = c;
    } else {  // month/day/year
        mo = a, d = b, y = c;
        // A two-digit year below 30 gets 2000 added; any other year below 100 gets 1900.
        if (y < 100) y += y < 30 ? 2000 : 1900;
    }
    int h = 0, mi = 0, sec = 0;
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T') return {};
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) ++i;
        if (!ReadInt(s, i, 2, h) || i >= s.size() || s[i] != ':') return {};
        ++i;
        if (!ReadInt(s, i, 2, mi)) return {};
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!ReadInt(s, i, 2, sec)) return {};
            if (i < s.size() && s[i] == '.') {  // fraction of a second is dropped
                ++i;
                int frac;
                if (!ReadInt(s, i, 9, frac)) return {};
            }
        }
        while (i < s.size() && s[i] == ' ') ++i;
        if (i < s.size()) {
            std::string ampm = UCase(s.substr(i));
            if (ampm != "AM" && ampm != "PM") return {};
            // With AM or PM the hour must be 1 to 12: 12 AM becomes 0 and 1 PM becomes 13.
            if (h < 1 || h > 12) return {};
            if (ampm == "AM" && h == 12) h = 0;
            if (ampm == "PM" && h != 12) h += 12;
        }
    }
    if (!paxDate::IsValid(y, mo, d, h, mi, sec)) return {};
    return paxDate{y, mo, d, h, mi, sec};
}

// A numeric text is true unless it is zero. Otherwise only "TRUE", in any letter case, is true, so
// "yes" and "" are false.
bool ZoCBool(std::string_view vData) {
    ParsedNumber n = ParseNumber(vData, 0);
    if (n.numeric) return !n.zero;
    return IEquals(vData, "TRUE");
}

std::string ZoHex(int32_t Number) {
    char b[16];
    // Prints the unsigned 32-bit pattern: -1 gives "&HFFFFFFFF", which ParseNumber reads back as
    // -1.
    std::snprintf(b, sizeof b, "&H%X", static_cast<uint32_t>(Number));
    return b;
}

std::string ZoNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm lt{};
    localtime_r(&ts.tv_sec, &lt);
    int ms = static_cast<int>(std::lround(ts.tv_nsec / 1e6));
    // Milliseconds are rounded and then capped at 999 rather than carried into the seconds.
    if (ms > 999) ms = 999;
    char b[64];
    std::snprintf(b, sizeof b, "%d/%d/%04d %02d:%02d:%02d.%03d", lt.tm_mon + 1, lt.tm_mday, lt.tm_year + 1900, lt.tm_hour,
                  lt.tm_min, lt.tm_sec, ms);
    return b;
}

std::string UnicodeStrToHexStr(std::string_view UnicodeString) {
    static const char hex[] = "0123456789ABCDEF";
    // Two uppercase hex digits per GB18030 byte; HexStrToUniCodeStr reverses it.
    std::string g = Utf8ToGb18030(UnicodeString);
    std::string out;
    out.reserve(g.size() * 2);
    for (unsigned char c : g) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

std::string HexStrToUniCodeStr(std::string_view HexString) {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(HexString.size() / 2 + 1);
    // Each pair of digits makes one byte, and an odd last digit makes a byte on its own: "ABC"
    // gives 0xAB then 0x0C. Any non-hex character gives the empty text.
    for (std::size_t i = 0; i < HexString.size(); i += 2) {
        int v = 0;
        for (std::size_t k = i; k < i + 2 && k < HexString.size(); ++k) {
            int d = val(HexString[k]);
            if (d < 0) return {};
            v = v * 16 + d;
        }
        bytes.push_back(static_cast<char>(v));
    }
    return Gb18030ToUtf8(bytes);
}

// In DisableHTML the angle brackets are escaped before CR LF becomes "<br>", and "&lt;br&gt;" is
// then turned back, so both new and existing "<br>" tags stay tags. In EnableHTML the run of four
// "&nbsp;" becomes a tab before single ones become spaces.
std::string ChangeHTML(std::string_view strInput, int32_t lngOpt) {
    std::string s(strInput);
    switch (lngOpt) {
    case xpChangeHTML_DisableHTML:
        s = ReplaceAll(s, "<", "&lt;");
        s = ReplaceAll(s, ">", "&gt;");
        s = ReplaceAll(s, " ", "&nbsp;");
        s = ReplaceAll(s, "\t", "&nbsp;&nbsp;&nbsp;&nbsp;");
        s = ReplaceAll(s, "\r\n", "<br>");
        s = ReplaceAll(s, "&lt;br&gt;", "<br>");
        break;
    case xpChangeHTML_EnableHTML:
        s = ReplaceAll(s, "&lt;", "<");
        s = ReplaceAll(s, "&gt;", ">");
        s = ReplaceAll(s, "&nbsp;&nbsp;&nbsp;&nbsp;", "\t");
        s = ReplaceAll(s, "&nbsp;", " ");
        s = ReplaceAll(s, "&lt;br&gt;", "<br>");
        break;
    case xpChangeHTML_DisableHTMLOnlySymbol:
        s = ReplaceAll(s, "<", "&lt;");
        s = ReplaceAll(s, ">", "&gt;");
        break;
    case xpChangeHTML_EnableHTMLOnlySymbol:
        s = ReplaceAll(s, "&lt;", "<");
        s = ReplaceAll(s, "&gt;", ">");
        break;
    default:
        break;
    }
    return s;
}

// Escapes the four characters that matter in a double-quoted attribute; single quotes are kept.
std::string XmlEscapeAttr(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string XmlUnescapeAttr(std::string_view value) {
    // One pass: each entity is replaced where it starts, so the "&" that
    // "&amp;" gives never begins another entity.
    static const struct {
        std::string_view from;
        char to;
    } kEntities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        bool done = false;
        if (value[i] == '&') {
            for (const auto& e : kEntities) {
                // Other entities and a lone "&" are copied as they are, so "&apos;" stays
                // "&apos;".
                if (value.compare(i, e.from.size(), e.from) == 0) {
                    out += e.to;
                    i += e.from.size();
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += value[i++];
    }
    return out;
}

// ---- helpers ----

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty from returns s unchanged instead of looping. Matches do not overlap and inserted
    // text is not searched again: "aaa" with "aa" to "b" gives "ba".
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    for (;;) {
        std::size_t p = FindBytes(s, from, i);
        if (p == std::string_view::npos) break;
        out.append(s.substr(i, p - i));
        out.append(to);
        i = p + from.size();
    }
    out.append(s.substr(i));
    return out;
}

std::string Trim(std::string_view s) {
    // Strips spaces only; TrimWhite also strips tab, CR and LF.
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string TrimWhite(std::string_view s) {
    static const char ws[] = " \t\r\n";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

namespace {

// Letter case beyond ASCII comes from the C library's wide-character
// tables of a locale made for that purpose, whatever the process locale is.
// Without it (a C library that has no C.UTF-8) only ASCII letters fold.
locale_t CaseLocale() {
    // The function-local static is set up once, and the locale is kept for the life of the
    // process.
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8"})
            if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
        return static_cast<locale_t>(nullptr);
    }();
    return loc;
}

char AsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Maps every character of UTF-8 text: ASCII through ascii, other code points
// through wide. Bytes that are not well-formed UTF-8 stay as they are.
template <class Ascii, class Wide>
std::string MapChars(std::string_view s, Ascii ascii, Wide wide) {
    std::string r;
    // A mapped character can take a different number of bytes, so a little extra room is reserved.
    r.reserve(s.size() + s.size() / 8);
    const locale_t loc = CaseLocale();
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r.push_back(ascii(static_cast<char>(c)));
            ++i;
            continue;
        }
        const std::size_t n = Utf8CharLen(s, i);
        // cp is -1 for a lone byte of 0x80 or more, when no case locale exists, or when
        // Utf8CodePoint gives a negative result; those bytes are copied unchanged.
        const long cp = n > 1 && loc ? Utf8CodePoint(s, i, n) : -1;
        if (cp < 0) {
            r.append(s.substr(i, n));
        } else {
            AppendUtf8(r, static_cast<unsigned long>(wide(static_cast<wint_t>(cp), loc)));
        }
        i += n;
    }
    return r;
}

}  // namespace

std::string LCase(std::string_view s) {
    if (IsAscii(s)) {
        std::string r(s);
        for (char& c : r) c = AsciiLower(c);
        return r;
    }
    return MapChars(s, AsciiLower, [](wint_t c, locale_t l) { return ::towlower_l(c, l); });
}

std::string UCase(std::string_view s) {
    if (IsAscii(s)) {
        std::string r(s);
        for (char& c : r) c = AsciiUpper(c);
        return r;
    }
    return MapChars(s, AsciiUpper, [](wint_t c, locale_t l) { return ::towupper_l(c, l); });
}

std::string LCaseAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

// Gives a form in which names that differ only in letter case are equal, used as a lookup key.
// ASCII text takes the plain lower-case path.
std::string FoldCase(std::string_view s) {
    if (IsAscii(s)) return LCaseAscii(s);
    return MapChars(s, AsciiLower, [](wint_t c, locale_t l) -> wint_t {
        // The Turkish dotted capital I and dotless small i have no case
        // partner of their own; upper then lower would make both "i".
        if (c == 0x130 || c == 0x131) return c;
        // Upper first, so that "ς" and "σ", "ſ" and "s", "µ" and "μ" meet.
        return ::towlower_l(::towupper_l(c, l), l);
    });
}

bool IEquals(std::string_view a, std::string_view b) {
    // Lengths are compared only on the ASCII path, because folding can change the byte length of
    // other text.
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
        return true;
    }
    return FoldCase(a) == FoldCase(b);
}

long double RoundHalfEven(long double v) noexcept {
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    long double f = std::floor(v);
    long double d = v - f;
    if (d > 0.5L) return f + 1;
    if (d < 0.5L) return f;
    return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

}  // namespace pax
