#include "KelvoNames.h"

#include <initializer_list>

#include "KelvoClassify.h"
#include "paxText.h"

namespace pax {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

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

bool In(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

}  // namespace

bool IsPlainIdentifier(std::string_view name, int32_t DBSType) {
    if (name.empty()) return true;
    // Characters besides letters and digits, at the start and further on.
    std::string_view first, rest;
    switch (DBSType) {
    case xpDBSType_SQLServer:
    case xpDBSType_SyBase:
        first = "_";
        rest = "_@$#";
        break;
    case xpDBSType_Oracle:
        first = "";
        rest = "_$#";
        break;
    case xpDBSType_Informix:
        first = "_";
        rest = "_$";
        break;
    case xpDBSType_MySQL:
        first = "_$";
        rest = "_$";
        break;
    case xpDBSType_DB2:
        first = "";
        rest = "_";
        break;
    default:
        first = "_";
        rest = "_";
        break;
    }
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

bool IsQuotedReservedWord(std::string_view name) {
    static constexpr std::string_view kList = "<SELECT><UPDATE><INSERT><DELETE><FROM><ORDER><BY><GROUP><GRANT>";
    if (name.empty()) return false;
    std::string probe = "<" + UCase(name) + ">";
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

std::string DefaultLeftSign(int32_t DBSType) {
    switch (DBSType) {
    case xpDBSType_SQLServer:
    case xpDBSType_SyBase:
    case xpDBSType_Access:
        return "[";
    case xpDBSType_Oracle:
    case xpDBSType_Informix:
    case xpDBSType_DB2:
        return "\"";
    case xpDBSType_MySQL:
        return "`";
    default:
        return "";
    }
}

std::string DefaultRightSign(int32_t DBSType) {
    std::string l = DefaultLeftSign(DBSType);
    return l == "[" ? "]" : l;
}

std::string SQLNamePart(std::string_view name, bool quoted, std::string_view LS, std::string_view RS,
                        int32_t DBSType) {
    const bool plain = IsPlainIdentifier(name, DBSType);
    const bool hasSigns = !LS.empty() || !RS.empty();
    if (quoted && hasSigns) return QuoteIdentifier(name, LS, RS);
    if (plain) return std::string(name);
    if (hasSigns) return QuoteIdentifier(name, LS, RS);
    const std::string l = DefaultLeftSign(DBSType), r = DefaultRightSign(DBSType);
    if (l.empty()) return std::string(name);  // a system we know no quoting for
    return QuoteIdentifier(name, l, r);
}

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

namespace {

bool InList(int32_t v, std::initializer_list<int32_t> list) {
    for (int32_t x : list)
        if (x == v) return true;
    return false;
}
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool InNames(std::string_view v, std::initializer_list<std::string_view> list) {
    for (std::string_view x : list)
        if (x == v) return true;
    return false;
}

}  // namespace

xpAdoDataTypeType GetDataTypeType(std::string_view DataTypeID, int32_t DBSType) {
    try {
        if (DBSType == xpDBSType_Oracle) {
            const std::string n = UCase(DataTypeID);
            if (InNames(n, {"LONG", "NUMBER", "DECIMAL", "INTEGER", "FLOAT", "REAL"})) return xpAdoDataTypeType_Number;
            if (InNames(n, {"CHAR", "VARCHAR2", "NCHAR", "NVARCHAR2", "CLOB", "NCLOB", "ROWID", "NROWID"}))
                return xpAdoDataTypeType_Char;
            if (n == "DATE") return xpAdoDataTypeType_Date;
            if (InNames(n, {"RAW", "LONG RAW", "BLOB", "BFILE"})) return xpAdoDataTypeType_Bin;
            return xpAdoDataTypeType_Other;
        }
        if (DBSType == xpDBSType_MySQL) {
            const std::string n = LCase(DataTypeID);
            if (InNames(n, {"tinyint", "smallint", "mediumint", "int", "bigint", "float", "double", "decimal"}))
                return xpAdoDataTypeType_Number;
            if (InNames(n, {"varchar", "text", "char", "enum", "set", "longtext", "longblob", "mediumtext",
                            "mediumblob", "blob", "tinytext", "tinyblob"}))
                return xpAdoDataTypeType_Char;
            if (InNames(n, {"date", "datetime", "timestamp", "time", "year"})) return xpAdoDataTypeType_Date;
            return xpAdoDataTypeType_Other;
        }
        const int32_t id = ZoCLng(DataTypeID);
        switch (DBSType) {
        case xpDBSType_SQLServer:
            if (InList(id, {36, 48, 52, 56, 59, 62, 106, 108, 127})) return xpAdoDataTypeType_Number;
            if (InList(id, {35, 99, 167, 175, 231, 239, 256})) return xpAdoDataTypeType_Char;
            if (InList(id, {58, 61})) return xpAdoDataTypeType_Date;
            if (InList(id, {34, 98, 104, 165, 173})) return xpAdoDataTypeType_Bin;
            if (InList(id, {60, 122})) return xpAdoDataTypeType_Money;
            return xpAdoDataTypeType_Other;
        case xpDBSType_Informix:
            if (InRange(id, 1, 5) || id == 262) return xpAdoDataTypeType_Number;
            if (InList(id, {0, 12, 13, 15})) return xpAdoDataTypeType_Char;
            if (InList(id, {7, 10, 14})) return xpAdoDataTypeType_Date;
            if (id == 11) return xpAdoDataTypeType_Bin;
            if (id == 8) return xpAdoDataTypeType_Money;
            return xpAdoDataTypeType_Other;
        case xpDBSType_SyBase:
            if (InRange(id, 5, 8) || InList(id, {10, 13, 14, 23}) || InRange(id, 26, 28))
                return xpAdoDataTypeType_Number;
            if (InList(id, {1, 2, 18, 19, 24, 25})) return xpAdoDataTypeType_Char;
            if (InList(id, {12, 15, 22})) return xpAdoDataTypeType_Date;
            if (InList(id, {3, 4, 16, 20, 98})) return xpAdoDataTypeType_Bin;
            if (InList(id, {11, 17, 21})) return xpAdoDataTypeType_Money;
            return xpAdoDataTypeType_Other;
        default:
            if (InRange(id, 2, 5) || id == 14 || InRange(id, 16, 21) || InList(id, {72, 131, 139}))
                return xpAdoDataTypeType_Number;
            if (InList(id, {129, 130}) || InRange(id, 200, 203)) return xpAdoDataTypeType_Char;
            if (id == 7 || id == 64 || InRange(id, 133, 135)) return xpAdoDataTypeType_Date;
            if (InList(id, {12, 128, 138, 204, 205, 8192})) return xpAdoDataTypeType_Bin;
            if (id == 6) return xpAdoDataTypeType_Money;
            if (id == 11) return xpAdoDataTypeType_Logic;
            return xpAdoDataTypeType_Other;
        }
    } catch (...) {
        // A type id too large for a 32-bit number names no known type.
        return xpAdoDataTypeType_Other;
    }
}

}  // namespace pax
