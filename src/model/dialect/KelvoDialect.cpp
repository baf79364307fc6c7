#include "dialect/KelvoDialect.h"

#include "dialect/KelvoDialects.h"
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
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return -1;
    }
    int32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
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

int32_t TypeNumber(std::string_view DataTypeID) {
    try {
        return pax::ZoCLng(DataTypeID);
    } catch (...) {
        return -1;
    }
}

}  // namespace dialects

bool IsQuotedReservedWord(std::string_view name) {
    static constexpr std::string_view kList = "<SELECT><UPDATE><INSERT><DELETE><FROM><ORDER><BY><GROUP><GRANT>";
    if (name.empty()) return false;
    const std::string probe = "<" + pax::UCase(name) + ">";
    return kList.find(probe) != std::string_view::npos;
}

std::string QuoteIdentifier(std::string_view name, std::string_view LS, std::string_view RS) {
    std::string out(LS);
    out.reserve(LS.size() + name.size() + RS.size() + 2);
    if (RS.empty()) {
        out.append(name);
    } else {
        std::size_t i = 0;
        while (i < name.size()) {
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
        if (c < 0x80) {
            const bool ok = IsAsciiLetter(c) || (atStart ? In(static_cast<char>(c), first)
                                                         : (IsAsciiDigit(c) || In(static_cast<char>(c), rest)));
            if (!ok) return false;
            ++i;
        } else {
            const int32_t cp = NextCodePoint(name, i);
            if (cp < 0 || IsUnicodeBlank(cp)) return false;
        }
        atStart = false;
    }
    return true;
}

std::string Dialect::QuoteName(std::string_view name) const {
    if (!CanQuote()) return std::string(name);
    return QuoteIdentifier(name, LeftSign(), RightSign());
}

std::string Dialect::NamePart(std::string_view name, bool quoted, const NameSigns& s) const {
    const bool hasSigns = !s.ls.empty() || !s.rs.empty();
    if (quoted && hasSigns) return QuoteIdentifier(name, s.ls, s.rs);
    if (IsPlainIdentifier(name)) return std::string(name);
    if (hasSigns) return QuoteIdentifier(name, s.ls, s.rs);
    // A system we know no quoting for keeps the name as it is.
    return QuoteName(name);
}

bool Dialect::NeedQuoteTable(const TableNameParts& t, const NameSigns& s) const {
    if (CaseForcesTableQuotes(t)) return true;
    if (HasBlank(t.db) || HasBlank(t.owner) || HasBlank(t.name)) return true;
    if (IsQuotedReservedWord(t.db) || IsQuotedReservedWord(t.owner) || IsQuotedReservedWord(t.name)) return true;
    if (!WrittenPartsPlain(t)) return true;
    return s.isLeftRight;
}

std::string Dialect::ColName1(std::string_view col, const NameSigns& s) const {
    const bool quote = HasBlank(col) || IsQuotedReservedWord(col) || !Plain(col) || s.isLeftRight;
    return quote ? Q(col, s) : std::string(col);
}

std::string Dialect::OwnerDotProcedure(const TableNameParts& t, const NameSigns& s, bool splitNumber,
                                       bool lowerForces) const {
    const std::string_view sp = t.name, o = t.owner;
    std::string_view base = sp, number;
    if (splitNumber) {
        const std::size_t p = sp.rfind(';');
        if (p != std::string_view::npos && p + 1 < sp.size() &&
            sp.find_first_not_of("0123456789", p + 1) == std::string_view::npos) {
            base = sp.substr(0, p);
            number = sp.substr(p);
        }
    }
    const bool quote = HasBlank(o) || HasBlank(base) || (lowerForces && (pax::HasLCase(o) || pax::HasLCase(base))) ||
                       s.isLeftRight || !Plain(o) || !Plain(base);
    std::string out = quote ? Q(o, s) + "." + Q(base, s) : std::string(o) + "." + std::string(base);
    return out.append(number);
}

xpAdoDataTypeType Dialect::DataTypeType(std::string_view DataTypeID) const {
    using dialects::InList;
    // The platform's data-access type codes.
    const int32_t id = dialects::TypeNumber(DataTypeID);
    if (InRange(id, 2, 5) || id == 14 || InRange(id, 16, 21) || InList(id, {72, 131, 139}))
        return xpAdoDataTypeType_Number;
    if (InList(id, {129, 130}) || InRange(id, 200, 203)) return xpAdoDataTypeType_Char;
    if (id == 7 || id == 64 || InRange(id, 133, 135)) return xpAdoDataTypeType_Date;
    if (InList(id, {12, 128, 138, 204, 205, 8192})) return xpAdoDataTypeType_Bin;
    if (id == 6) return xpAdoDataTypeType_Money;
    if (id == 11) return xpAdoDataTypeType_Logic;
    return xpAdoDataTypeType_Other;
}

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

const Dialect& DialectOf(int32_t DBSType) {
    switch (DBSType) {
    case xpDBSType_SQLServer: return dialects::SQLServer();
    case xpDBSType_Oracle: return dialects::Oracle();
    case xpDBSType_Informix: return dialects::Informix();
    case xpDBSType_SyBase: return dialects::Sybase();
    case xpDBSType_Access: return dialects::Access();
    case xpDBSType_MySQL: return dialects::MySQL();
    case xpDBSType_DB2: return dialects::DB2();
    default: return dialects::Generic();
    }
}

}  // namespace kelvo
