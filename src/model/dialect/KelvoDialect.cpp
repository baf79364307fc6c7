/*
 * Implements the base dialect's shared mechanics: checking and quoting identifiers, writing SQL
 * literals for typed values, sorting data-access type codes into value classes, and building index
 * statements, plus the empty defaults for catalogue reads. Name quoting flows through NamePart,
 * which the protected Q and P wrappers call; it chooses between a bare name and QuoteIdentifier
 * using IsPlainIdentifier, whose UTF-8 walk relies on NextCodePoint and IsUnicodeBlank. Literals
 * flow from the free SQLValueText through DialectForDriver to Dialect::SQLValueText, which turns
 * NULL markers into NULL before the virtual TypedLiteral picks a number, logic, time, date or text
 * form. A refusal carries a localized message in Literal::error. DialectOf maps a system number to
 * its dialect and falls back to the generic one.
 */
#include "dialect/KelvoDialect.h"

#include <cstdio>

#include "dialect/KelvoDialects.h"
#include "KelvoMainText.h"
#include "KelvoSqlText.h"
#include "paxText.h"

namespace kelvo {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool HasBlank(std::string_view s) { return s.find(' ') != std::string_view::npos; }
bool In(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Decodes one UTF-8 character at s[i]; -1 for a malformed sequence.
int32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; any other lead byte gives 0 and is malformed.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // A truncated sequence consumes only its lead byte, so the caller resumes at the next byte.
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return -1;
    }
    // Keeps the payload bits of the lead byte; each continuation byte then adds six bits, e.g. C3
    // A9 gives (0x03 << 6) | 0x29 = 0xE9.
    int32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // A byte that is not 10xxxxxx ends the sequence early, and again only one byte is
        // consumed.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The index moves past the whole sequence before the range checks, so an overlong or surrogate
    // form is skipped as a unit.
    i += static_cast<std::size_t>(len);
    // Overlong forms and surrogates are malformed too.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return cp;
}

// Blanks and invisible separators beyond ASCII: they never count as letters.
bool IsUnicodeBlank(int32_t cp) {
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

namespace dialects {

bool InList(int32_t v, std::initializer_list<int32_t> list) {
    for (int32_t x : list)
        if (x == v) return true;
    return false;
}

bool InNames(std::string_view v, std::initializer_list<std::string_view> list) {
    for (std::string_view x : list)
        if (x == v) return true;
    return false;
}

// Any exception from pax::ZoCLng yields -1, which lies in none of the type ranges, so such a code
// ends up as Other or as a quoted text.
int32_t TypeNumber(std::string_view DataTypeID) {
    try {
        return pax::ZoCLng(DataTypeID);
    } catch (...) {
        return -1;
    }
}

// ---- pieces of the typed literal writers ----

Literal Refuse(const char* key, const char* defaultText) {
    // The text stays empty and error holds the localized message for key, or defaultText when the
    // lookup gives an empty string, so ok() is false for every call in this file.
    Literal l;
    l.error = KelvoMainText("Main", key, defaultText);
    if (l.error.empty()) l.error = defaultText;
    return l;
}

Literal NumberLiteral(std::string_view Value) {
    // Only a strict number may stand unquoted; the emitted text is the value passed through
    // TrimWhite and Trim.
    if (!IsStrictNumber(Value)) return Refuse("_ThisColNeedSpecifyNumeric", "这一列需要指定数字值");
    return Lit(pax::Trim(pax::TrimWhite(Value)));
}

Literal LogicLiteral(std::string_view Value, const char* trueText) {
    const std::string v = pax::TrimWhite(Value);
    // True and False are matched case-insensitively after trimming; True writes trueText (the
    // caller's -1 or 1), False writes 0, and anything else must be a strict number.
    if (pax::IEquals(v, "True")) return Lit(trueText);
    if (pax::IEquals(v, "False")) return Lit("0");
    return NumberLiteral(Value);
}

bool IsHexValue(std::string_view Value) {
    std::string_view v = Value;
    // The 0x prefix is optional; every remaining character must be a hex digit.
    if (v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v.remove_prefix(2);
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

Literal HexLiteral(std::string_view Value) {
    if (!IsHexValue(Value)) return Refuse("_ThisColNeedSpecifyHex", "这一列需要指定十六进制值（如 0x1A2B）");
    // A value without the prefix gets one, so 1A2B and 0x1A2B both write 0x1A2B.
    if (Value.size() >= 2 && Value[0] == '0' && (Value[1] == 'x' || Value[1] == 'X')) return Lit(std::string(Value));
    return Lit("0x" + std::string(Value));
}

Literal DateLiteral(std::string_view Value, bool dayFirst) {
    pax::paxDate d;
    // The parsed date is rewritten as a quoted MM/DD/YYYY hh:mm:ss, so every accepted input form
    // reaches the server in one layout, month before day whatever dayFirst was.
    if (!ReadDateValue(Value, dayFirst, d)) return Refuse("_ThisColNeedSpecifyDate", "这一列需要指定日期时间值");
    return Lit("'" + MonthDayYearText(d) + "'");
}

bool IsDateTimeText(std::string_view Value, std::string_view separators) {
    bool digit = false;
    // True only when the value holds at least one digit and nothing but digits and the given
    // separators; an empty value gives false.
    for (char c : Value) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (separators.find(c) == std::string_view::npos)
            return false;
    }
    return digit;
}

}  // namespace dialects

bool IsQuotedReservedWord(std::string_view name) {
    static constexpr std::string_view kList = "<SELECT><UPDATE><INSERT><DELETE><FROM><ORDER><BY><GROUP><GRANT>";
    if (name.empty()) return false;
    // The angle brackets make the match whole-word: OR becomes <OR>, which is not found even
    // though ORDER contains OR.
    const std::string probe = "<" + pax::UCase(name) + ">";
    return kList.find(probe) != std::string_view::npos;
}

std::string QuoteIdentifier(std::string_view name, std::string_view LS, std::string_view RS) {
    std::string out(LS);
    out.reserve(LS.size() + name.size() + RS.size() + 2);
    // With no closing sign there is nothing to double, so the name is copied unchanged after LS.
    if (RS.empty()) {
        out.append(name);
    } else {
        std::size_t i = 0;
        while (i < name.size()) {
            // Each occurrence of the whole closing sign, even a multi-character one, is written
            // twice: with [ and ], a]b becomes [a]]b].
            if (name.compare(i, RS.size(), RS) == 0) {
                out.append(RS).append(RS);
                i += RS.size();
            } else {
                out += name[i++];
            }
        }
    }
    out.append(RS);
    return out;
}

bool Dialect::IsPlainIdentifier(std::string_view name) const {
    if (name.empty()) return true;
    const std::string_view first = t_.firstChars, rest = t_.restChars;
    std::size_t i = 0;
    bool atStart = true;
    while (i < name.size()) {
        const auto c = static_cast<unsigned char>(name[i]);
        // ASCII letters always pass; any other ASCII character must be in firstChars at the first
        // position, or be a digit or in restChars after it.
        if (c < 0x80) {
            const bool ok = IsAsciiLetter(c) || (atStart ? In(static_cast<char>(c), first)
                                                         : (IsAsciiDigit(c) || In(static_cast<char>(c), rest)));
            if (!ok) return false;
            ++i;
        } else {
            // Any non-ASCII code point counts as a letter, even at the start, unless it is
            // malformed UTF-8 or one of the Unicode blanks.
            const int32_t cp = NextCodePoint(name, i);
            if (cp < 0 || IsUnicodeBlank(cp)) return false;
        }
        atStart = false;
    }
    return true;
}

bool Dialect::IsReservedWord(std::string_view name) const {
    if (name.empty()) return false;
    if (IsQuotedReservedWord(name)) return true;
    std::u16string w;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Every word of the lists is ASCII.
        if (u >= 0x80) return false;
        w += static_cast<char16_t>(u);
    }
    // The ASCII bytes are widened to UTF-16 for the lexicon of this dialect's DBSType, which makes
    // the keyword decision.
    return sql::LexiconOf(DBSType()).IsReserved(w);
}

std::string Dialect::QuoteName(std::string_view name) const {
    // Without a left sign the name comes back unchanged, even when it is no plain identifier.
    if (!CanQuote()) return std::string(name);
    return QuoteIdentifier(name, LeftSign(), RightSign());
}

std::string Dialect::NamePart(std::string_view name, bool quoted, const NameSigns& s) const {
    const bool hasSigns = !s.ls.empty() || !s.rs.empty();
    // An explicit quote request applies only when the record has a sign; otherwise a plain name
    // stays bare.
    if (quoted && hasSigns) return QuoteIdentifier(name, s.ls, s.rs);
    if (IsPlainIdentifier(name)) return std::string(name);
    if (hasSigns) return QuoteIdentifier(name, s.ls, s.rs);
    // A system we know no quoting for keeps the name as it is.
    return QuoteName(name);
}

bool Dialect::NeedQuoteTable(const TableNameParts& t, const NameSigns& s) const {
    // The checks run from the system's case rule through blanks, reserved words and plainness in
    // any part; only when all pass does the record's IsLeftRight switch decide.
    if (CaseForcesTableQuotes(t)) return true;
    if (HasBlank(t.db) || HasBlank(t.owner) || HasBlank(t.name)) return true;
    if (IsReservedWord(t.db) || IsReservedWord(t.owner) || IsReservedWord(t.name)) return true;
    if (!WrittenPartsPlain(t)) return true;
    return s.isLeftRight;
}

std::string Dialect::ColName1(std::string_view col, const NameSigns& s) const {
    // A column is quoted for a blank, a reserved word, a non-plain name or the IsLeftRight switch;
    // Q then uses the record's signs, or the dialect's own.
    const bool quote = HasBlank(col) || IsReservedWord(col) || !Plain(col) || s.isLeftRight;
    return quote ? Q(col, s) : std::string(col);
}

std::string Dialect::OwnerDotProcedure(const TableNameParts& t, const NameSigns& s, bool splitNumber,
                                       bool lowerForces) const {
    const std::string_view sp = t.name, o = t.owner;
    std::string_view base = sp, number;
    if (splitNumber) {
        // The number is split off only when the text after the last ';' is one or more digits:
        // proc;1 gives base proc and number ;1, while proc; and proc;x stay whole.
        const std::size_t p = sp.rfind(';');
        if (p != std::string_view::npos && p + 1 < sp.size() &&
            sp.find_first_not_of("0123456789", p + 1) == std::string_view::npos) {
            base = sp.substr(0, p);
            number = sp.substr(p);
        }
    }
    const bool quote = HasBlank(o) || HasBlank(base) || (lowerForces && (pax::HasLCase(o) || pax::HasLCase(base))) ||
                       s.isLeftRight || !Plain(o) || !Plain(base);
    // The number is appended after the quoted base, e.g. [dbo].[proc];1, so it never sits inside
    // the quotes.
    std::string out = quote ? Q(o, s) + "." + Q(base, s) : std::string(o) + "." + std::string(base);
    return out.append(number);
}

xpAdoDataTypeType Dialect::DataTypeType(std::string_view DataTypeID) const {
    using dialects::InList;
    // The platform's data-access type codes.
    const int32_t id = dialects::TypeNumber(DataTypeID);
    // Ranges of type codes map to value classes; any code in no list, including -1, is Other.
    if (InRange(id, 2, 5) || id == 14 || InRange(id, 16, 21) || InList(id, {72, 131, 139}))
        return xpAdoDataTypeType_Number;
    if (InList(id, {129, 130}) || InRange(id, 200, 203)) return xpAdoDataTypeType_Char;
    if (id == 7 || id == 64 || InRange(id, 133, 135)) return xpAdoDataTypeType_Date;
    if (InList(id, {12, 128, 138, 204, 205, 8192})) return xpAdoDataTypeType_Bin;
    if (id == 6) return xpAdoDataTypeType_Money;
    if (id == 11) return xpAdoDataTypeType_Logic;
    return xpAdoDataTypeType_Other;
}

// Single quotes are doubled and nothing else is escaped: O'Neil becomes 'O''Neil'.
std::string Dialect::TextLiteral(std::string_view value) const {
    std::string out = "'";
    out.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string Dialect::BinaryLiteral(std::string_view hexDigits) const {
    // The digits are written as given; ResultValueLiteral calls this only after IsHexValue has
    // checked them.
    return "X'" + std::string(hexDigits) + "'";
}

std::string Dialect::ResultValueLiteral(std::string_view TypeCode, std::string_view Value) const {
    using dialects::InList;
    using dialects::IsHexValue;
    // The codes the gateways write into a field description.
    const int32_t id = dialects::TypeNumber(TypeCode);
    // Unlike DataTypeType, code 6 counts as a number here and code 72 does not.
    const bool number = InRange(id, 2, 6) || id == 14 || InRange(id, 16, 21) || InList(id, {131, 139});
    if (number && IsStrictNumber(Value)) return pax::Trim(pax::TrimWhite(Value));
    // X'..' is written only for a 0x value of even total length, so the digits pair into bytes:
    // 0x1A2B gives X'1A2B', while 0x1A2 stays a text literal.
    if (InList(id, {128, 204, 205}) && Value.size() >= 2 && Value[0] == '0' && (Value[1] == 'x' || Value[1] == 'X') &&
        Value.size() % 2 == 0 && IsHexValue(Value))
        return BinaryLiteral(Value.substr(2));
    // Everything else, including numbers that are not strict, is quoted, so this method never
    // refuses.
    return TextLiteral(Value);
}

// ===================== typed literals =====================

bool IsNullValue(std::string_view Value) { return Value == "NULL" || Value == "<Null>"; }

bool IsStrictNumber(std::string_view Value) {
    std::string_view v = Value;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    // Only spaces and tabs around the number have been skipped at this point.
    std::size_t i = 0;
    // One optional sign, then digits with an optional point; digits counts both sides, so .5 and
    // 5. pass while a lone point or sign fails.
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < v.size() && IsAsciiDigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && IsAsciiDigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    // An exponent needs at least one digit after its optional sign: 1e5 and 1E-5 pass, 1e fails.
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
        std::size_t e = 0;
        while (i < v.size() && IsAsciiDigit(static_cast<unsigned char>(v[i]))) ++i, ++e;
        if (e == 0) return false;
    }
    // Any text left over, such as in 1,000 or 0x10, makes the value fail.
    return i == v.size();
}

namespace {

// Reads 1 to maxDigits digits at s[i]; the count read, 0 for none.
std::size_t Digits(std::string_view s, std::size_t& i, std::size_t maxDigits, int& out) {
    // Stops at maxDigits, so with a limit of 2 the text 123 reads 12 and leaves i on the 3; out is
    // 0 when nothing was read.
    const std::size_t start = i;
    int v = 0;
    while (i < s.size() && i - start < maxDigits && IsAsciiDigit(static_cast<unsigned char>(s[i])))
        v = v * 10 + (s[i++] - '0');
    out = v;
    return i - start;
}

}  // namespace

bool ReadDateValue(std::string_view Value, bool dayFirst, pax::paxDate& out) {
    std::string t = pax::TrimWhite(Value);
    // A value wrapped in # is unwrapped and trimmed again before parsing.
    if (t.size() >= 2 && t.front() == '#' && t.back() == '#') t = pax::TrimWhite(std::string_view(t).substr(1, t.size() - 2));
    const std::string_view s = t;
    std::size_t i = 0;
    int a = 0, b = 0, c = 0, y = 0, mo = 0, d = 0;
    // The length of the first digit run picks the form: eight is yyyymmdd, four a leading year,
    // one or two a leading month or day; any other count fails.
    const std::size_t la = Digits(s, i, 8, a);
    if (la == 8) {
        // Eight digits split arithmetically: 12345678 gives year 1234, month 56, day 78, which
        // IsValid later rejects.
        y = a / 10000, mo = a / 100 % 100, d = a % 100;
    } else if (la == 4 || la == 1 || la == 2) {
        if (i >= s.size() || (s[i] != '-' && s[i] != '/' && s[i] != '.')) return false;
        // The second separator must repeat the first, so mixing - and / fails.
        const char sep = s[i++];
        if (Digits(s, i, 2, b) == 0 || i >= s.size() || s[i] != sep) return false;
        ++i;
        const std::size_t lc = Digits(s, i, 4, c);
        if (la == 4) {
            // After a four-digit year the day must have one or two digits.
            if (lc == 0 || lc > 2) return false;
            y = a, mo = b, d = c;
        } else {
            // After a leading month or day the year must have exactly four digits; dayFirst only
            // decides which of the first two parts is the month.
            if (lc != 4) return false;
            y = c;
            mo = dayFirst ? b : a;
            d = dayFirst ? a : b;
        }
    } else {
        return false;
    }
    int h = 0, mi = 0, sec = 0;
    if (i < s.size()) {
        // A time must start with a blank or T, then hours of one or two digits and minutes of
        // exactly two.
        if (s[i] != ' ' && s[i] != 'T') return false;
        ++i;
        while (i < s.size() && s[i] == ' ') ++i;
        if (Digits(s, i, 2, h) == 0 || i >= s.size() || s[i] != ':') return false;
        ++i;
        if (Digits(s, i, 2, mi) != 2) return false;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (Digits(s, i, 2, sec) != 2) return false;
            if (i < s.size() && s[i] == '.') {
                ++i;
                int frac = 0;
                // Up to nine fraction digits are read and discarded; the result keeps whole
                // seconds.
                if (Digits(s, i, 9, frac) == 0) return false;
            }
        }
        while (i < s.size() && s[i] == ' ') ++i;
        if (i < s.size()) {
            const std::string ampm = pax::UCase(s.substr(i));
            // AM or PM needs an hour from 1 to 12: 12 AM becomes hour 0, 1 PM hour 13, 12 PM stays
            // 12; any other trailing text fails.
            if ((ampm != "AM" && ampm != "PM") || h < 1 || h > 12) return false;
            if (ampm == "AM" && h == 12) h = 0;
            if (ampm == "PM" && h != 12) h += 12;
        }
    }
    // out is written only when IsValid accepts the values.
    if (!pax::paxDate::IsValid(y, mo, d, h, mi, sec)) return false;
    out = pax::paxDate{y, mo, d, h, mi, sec};
    return true;
}

std::string MonthDayYearText(const pax::paxDate& d) {
    char b[48];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d", d.Month, d.Day, d.Year, d.Hour, d.Minute, d.Second);
    return b;
}

std::string SQLValueText(std::string_view DataTypeID, std::string_view Value, std::string_view Driver,
                         std::string_view AppValue) {
    // A refusal from the driver's dialect collapses to the marker ~ERROR~.
    const Dialect::Literal l = DialectForDriver(Driver).SQLValueText(DataTypeID, Value, AppValue);
    return l.ok() ? l.text : std::string("~ERROR~");
}

Dialect::Literal Dialect::SQLValueText(std::string_view DataTypeID, std::string_view Value,
                                       std::string_view AppValue) const {
    // NULL markers become NULL before the type is consulted, so they work for every type.
    if (IsNullValue(Value)) return dialects::Lit("NULL");
    return TypedLiteral(DataTypeID, Value, AppValue);
}

// The platform's data-access type codes (and, for drivers that name their
// types, the usual number type names).
Dialect::Literal Dialect::TypedLiteral(std::string_view DataTypeID, std::string_view Value,
                                       std::string_view AppValue) const {
    using namespace dialects;
    (void)AppValue;
    // A non-empty id that is no number is a type name: the number names write a checked number,
    // every other name a quoted text.
    const bool named = !DataTypeID.empty() && !IsStrictNumber(DataTypeID);
    if (named) {
        if (InNames(pax::UCase(pax::Trim(DataTypeID)),
                    {"INT", "INTEGER", "SMALLINT", "BIGINT", "DEC", "DECIMAL", "NUMERIC", "FLOAT", "REAL", "DOUBLE",
                     "DOUBLE PRECISION"}))
            return NumberLiteral(Value);
        return Lit(TextLiteral(Value));
    }
    const int32_t id = TypeNumber(DataTypeID);
    // Access writes a true Yes/No value as -1.
    if (id == 11) return LogicLiteral(Value, DBSType() == xpDBSType_Access ? "-1" : "1");
    // A value that is not a strict number is refused here, not quoted.
    if (InRange(id, 2, 6) || id == 14 || InRange(id, 16, 21) || InList(id, {131, 139})) return NumberLiteral(Value);
    // A time column holds a time of day without a date.
    if (id == 134) {
        int h = 0, m = 0, sec = 0, used = 0;
        const std::string v = pax::TrimWhite(Value);
        // The second %n updates used only when seconds are read; used must cover the whole value,
        // IsDateTimeText rejects the signs and blanks %d would accept, and the fields must form a
        // real time: 9:05 writes '09:05:00'.
        if (std::sscanf(v.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &used, &sec, &used) >= 2 &&
            static_cast<std::size_t>(used) == v.size() && IsDateTimeText(v, ":") && h < 24 && m < 60 && sec < 60) {
            char b[48];
            std::snprintf(b, sizeof b, "'%02d:%02d:%02d'", h, m, sec);
            return Lit(b);
        }
    }
    // A time value that did not match above reaches this line with the date codes and is parsed as
    // a full date, month first.
    if (id == 7 || id == 64 || InRange(id, 133, 135)) return DateLiteral(Value, false);
    // Text, binary, GUID and every type not listed: a quoted text, which
    // the driver converts.
    return Lit(TextLiteral(Value));
}

// ===================== key and index statements =====================

std::string Dialect::CreateKeyStatement(const KeyParts& k) const {
    // Full-text and foreign keys get an empty statement; other kinds become CREATE [UNIQUE] INDEX
    // name ON table(columns).
    if (k.type == xpIdxType_FullText || k.type == xpIdxType_ForeignKey) return {};
    return "CREATE " + std::string(k.isUnique ? "UNIQUE " : "") + "INDEX " + k.name + " ON " + k.table + "(" +
           k.columns + ")";
}

std::string Dialect::DropKeyStatement(const KeyParts& k) const {
    if (k.type == xpIdxType_FullText || k.type == xpIdxType_ForeignKey) return {};
    // FoxPro, dBase and Visual FoxPro name the table of the index.
    if (k.system == xpDBSType_FoxPro || k.system == xpDBSType_dBase3 || k.system == xpDBSType_VFP)
        return "DROP INDEX " + k.name + " ON " + k.table;
    return "DROP INDEX " + k.name;
}

const Dialect& DialectOf(int32_t DBSType) {
    // System numbers without a dialect of their own get the generic dialect.
    switch (DBSType) {
    case xpDBSType_SQLServer: return dialects::SQLServer();
    case xpDBSType_Oracle: return dialects::Oracle();
    case xpDBSType_Informix: return dialects::Informix();
    case xpDBSType_SyBase: return dialects::Sybase();
    case xpDBSType_Access: return dialects::Access();
    case xpDBSType_MySQL: return dialects::MySQL();
    case xpDBSType_DB2: return dialects::DB2();
    case xpDBSType_PostgreSQL: return dialects::PostgreSQL();
    default: return dialects::Generic();
    }
}

// objects and catalogue

Dialect::DatabaseListRead Dialect::DatabaseList(bool includeSystem, bool showOthers, std::string_view Driver) const {
    (void)includeSystem;
    (void)showOthers;
    (void)Driver;
    // Access and the other file databases are named by their file.
    DatabaseListRead r;
    // The database is named by the first of these connection-text keys that has a value, tried in
    // this order.
    r.keys = {"dbq", "database", "sourcedb", "Data Source"};
    return r;
}

Dialect::ObjectListRead Dialect::ObjectList(xpTabType type, bool includeSystem, const ObjectListContext& c,
                                            SqlParams& params) const {
    (void)type;
    (void)includeSystem;
    (void)c;
    (void)params;
    // The default ObjectListRead has From::Nothing, so a dialect that does not override this reads
    // no object lists.
    return {};
}

std::optional<Dialect::NewObjectRead> Dialect::NewObject(xpTabType type, std::string_view db, std::string_view owner,
                                                         std::string_view name, SqlParams& params) const {
    (void)type;
    (void)db;
    (void)owner;
    (void)name;
    (void)params;
    // nullopt: objects made by script are not looked up on this dialect.
    return std::nullopt;
}

Dialect::ObjectTextSave Dialect::SaveObjectText(xpTabType type, std::string_view db, std::string_view owner,
                                                std::string_view name, const std::string& name2,
                                                const std::string& text, SqlParams& params) const {
    (void)type;
    (void)db;
    (void)owner;
    (void)name;
    (void)name2;
    (void)text;
    (void)params;
    // The default Way::None means a changed text is not saved.
    return {};
}

Dialect::NewTriggerRead Dialect::NewTrigger(std::string_view db, std::string_view table, int32_t tableId,
                                            std::string_view trigger, SqlParams& params) const {
    (void)db;
    (void)table;
    (void)tableId;
    (void)trigger;
    (void)params;
    // Every field of the default NewTriggerRead has no name and position -1, so no field counts as
    // Given.
    return {};
}

namespace dialects {

const char* SysObjectsType(xpTabType t) {
    // Tables and every type not listed get U.
    switch (t) {
    case xpTabType_SysTable: return "S";
    case xpTabType_View: return "V";
    case xpTabType_SP: return "P";
    default: return "U";
    }
}

const char* NewObjectStatement(xpTabType t) {
    // Anything but a view or procedure uses new_table.
    return t == xpTabType_View ? "new_view" : t == xpTabType_SP ? "new_procedure" : "new_table";
}

const char* ListVariant(xpTabType t, bool includeSystem, const char* sys, const char* table, const char* viewAll,
                        const char* view, const char* spAll, const char* sp) {
    // Views and procedures take their all-objects variant when system objects are included; every
    // other type takes the table variant.
    switch (t) {
    case xpTabType_SysTable: return sys;
    case xpTabType_View: return includeSystem ? viewAll : view;
    case xpTabType_SP: return includeSystem ? spAll : sp;
    default: return table;
    }
}

}  // namespace dialects

}  // namespace kelvo
