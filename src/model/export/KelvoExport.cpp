/*
 * Query results are written out here as CSV, JSON or INSERT statements. For each result a writer
 * gets a Header with the columns, then one Row per row, then a Footer, and appends its text to the
 * out_ of its ExportWriter base. Row depends on what Header set up: the JSON value kinds and the
 * SQL statement head. A writer reports a problem through Fail and returns false. The helpers
 * around the writers classify the data-access type codes, quote CSV fields, turn hex values into
 * bytes and Base64, and find the one table that a simple SELECT reads.
 */
#include "export/KelvoExport.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "KelvoMainText.h"
#include "dialect/KelvoDialect.h"
#include "paxText.h"

namespace kelvo {

// Built once. The name is both the key of ExportFormatByName and the file extension; the fourth
// field is the default text of the dictionary key in the third, and the last field is false only
// for SQL.
const std::vector<ExportFormatInfo>& ExportFormats() {
    static const std::vector<ExportFormatInfo> formats = {
        {ExportFormat::Csv, "csv", "_ExportCsvFiles", "CSV 文件", true},
        {ExportFormat::Json, "json", "_ExportJsonFiles", "JSON 文件", true},
        // INSERT statements name one table: a statement's result only.
        {ExportFormat::Sql, "sql", "_ExportSqlFiles", "SQL 插入语句", false},
    };
    return formats;
}

// Exact and case-sensitive: "CSV" finds nothing.
std::optional<ExportFormat> ExportFormatByName(std::string_view name) {
    for (const ExportFormatInfo& f : ExportFormats())
        if (name == f.name) return f.format;
    return std::nullopt;
}

// "" for a format missing from the table.
const char* ExportFormatExtension(ExportFormat f) {
    for (const ExportFormatInfo& i : ExportFormats())
        if (i.format == f) return i.name;
    return "";
}

// After trimming, the code must be a whole decimal int32: " 131 " is Decimal, while "131x", "+3",
// "" and any number the switch does not list fall to Text.
ExportValueKind ExportKindOf(std::string_view typeCode) {
    int32_t id = -1;
    const std::string t = pax::TrimWhite(typeCode);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
    if (ec != std::errc() || p != t.data() + t.size()) return ExportValueKind::Text;
    switch (id) {
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21:
        return ExportValueKind::Integer;
    case 4: case 5:
        return ExportValueKind::Float;
    case 6: case 14: case 131: case 139:
        return ExportValueKind::Decimal;
    case 11:
        return ExportValueKind::Logic;
    case 7: case 64: case 133: case 134: case 135:
        return ExportValueKind::Date;
    case 128: case 204: case 205:
        return ExportValueKind::Binary;
    default:
        return ExportValueKind::Text;
    }
}

// Each quote inside is doubled, so a"b is written "a""b"; leading or trailing blanks alone do not
// cause quoting.
void AppendCsvField(std::string& out, std::string_view v) {
    // Quoted when it holds a separator, a quote or a line break, and when it
    // is empty: an empty field without quotes is NULL.
    const bool quote = v.empty() || v.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quote) {
        out.append(v);
        return;
    }
    out.push_back('"');
    for (char c : v) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Base64 with "=" padding: every 3 bytes give 4 characters, and 1 or 2 leftover bytes give 4
// ending in "==" or "=". Example "Ma": n = 0x4D6100 splits into 19, 22, 4, giving "TWE=".
std::string Base64Text(std::string_view bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // (n + 2) / 3 * 4 is the exact output length, e.g. 4 bytes give 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Bytes are read through uint8_t so that a char above 0x7F does not sign-extend into the
        // high bits.
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint32_t(uint8_t(bytes[i + 2]));
        out += abc[n >> 18];
        out += abc[(n >> 12) & 63];
        out += abc[(n >> 6) & 63];
        out += abc[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += abc[n >> 18];
        out += abc[(n >> 12) & 63];
        out += rest == 2 ? abc[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Needs "0x" or "0X" and an even length, i.e. whole bytes. "0x4D61" gives the bytes 0x4D 0x61 and
// "0x" gives an empty string, while "0x4D6", "4D61" or any non-hex digit give nullopt.
std::optional<std::string> HexValueBytes(std::string_view value) {
    if (value.size() < 2 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X') || value.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    // One byte per two digits after the prefix.
    out.reserve(value.size() / 2 - 1);
    for (std::size_t i = 2; i < value.size(); i += 2) {
        const int hi = digit(value[i]), lo = digit(value[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

namespace {

// All results go into one CSV text. A NULL is an empty field and an empty text is a quoted "", so
// the two stay apart.
class CsvExportWriter final : public ExportWriter {
public:
    bool Header(const std::vector<ExportColumn>& columns) override {
        // Several results follow one another, an empty line between them.
        if (results_++ > 0) out_ += "\r\n";
        // rows_ counts the rows of the current result only.
        rows_ = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) out_.push_back(',');
            AppendCsvField(out_, columns[i].name);
        }
        out_ += "\r\n";
        return true;
    }
    // nulls is read at each index of values; a NULL writes nothing between its commas.
    bool Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out_.push_back(',');
            if (!nulls[i]) AppendCsvField(out_, values[i]);
        }
        out_ += "\r\n";
        ++rows_;
        return true;
    }
    // CSV has no closing part, and the affected-row count is not written.
    bool Footer(int32_t) override { return true; }
};

// The JSON text itself (escaping, numbers, UTF-8 checks) is the library's;
// this writer only frames the rows, so that a result is never held whole.
class JsonExportWriter final : public ExportWriter {
public:
    // Each result becomes one object {"fields":[…],"rows":[…],"rowsAffected":n} on its own line;
    // the rows array stays open until Footer.
    bool Header(const std::vector<ExportColumn>& columns) override {
        ++results_;
        rows_ = 0;
        kinds_.clear();
        nlohmann::ordered_json fields = nlohmann::ordered_json::array();
        for (const ExportColumn& c : columns) {
            fields.push_back({{"name", c.name}, {"type", c.type}, {"size", c.size}});
            // The kind of each column decides in Row how its texts become JSON values.
            kinds_.push_back(ExportKindOf(c.type));
        }
        std::string text;
        if (!Dump(fields, text)) return false;
        out_ += "{\"fields\":" + text + ",\"rows\":[";
        return true;
    }
    bool Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        nlohmann::json row = nlohmann::json::array();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (nulls[i]) {
                row.push_back(nullptr);
                continue;
            }
            // A column beyond the header's count is written as text.
            row.push_back(Value(i < kinds_.size() ? kinds_[i] : ExportValueKind::Text, values[i]));
        }
        std::string text;
        if (!Dump(row, text)) return false;
        // The comma comes before every row but the first; rows_ goes up only after the row was
        // dumped.
        if (rows_++) out_.push_back(',');
        out_ += text;
        return true;
    }
    bool Footer(int32_t rowsAffected) override {
        // Closes the rows array and the object, e.g. ],"rowsAffected":3} and a line break.
        out_ += "],\"rowsAffected\":" + std::to_string(rowsAffected) + "}\n";
        return true;
    }

private:
    // A value that does not read as its kind stays a JSON string. Integer tries int64 and then
    // uint64, so "18446744073709551615" is a number and "12.5" a string. Float needs a strict,
    // finite number. Logic takes "1", "-1" and True as true and "0" and False as false. Decimal,
    // Date and Text always stay strings, so a decimal keeps every digit.
    static nlohmann::json Value(ExportValueKind k, std::string_view v) {
        switch (k) {
        case ExportValueKind::Integer: {
            const std::string t = pax::TrimWhite(v);
            const char* b = t.data();
            const char* e = b + t.size();
            int64_t n = 0;
            if (auto r = std::from_chars(b, e, n); r.ec == std::errc() && r.ptr == e) return n;
            uint64_t u = 0;
            if (auto r = std::from_chars(b, e, u); r.ec == std::errc() && r.ptr == e) return u;
            break;
        }
        case ExportValueKind::Float: {
            if (!IsStrictNumber(v)) break;
            const std::string t = pax::TrimWhite(v);
            double d = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), d);
            if (r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(d)) return d;
            break;
        }
        case ExportValueKind::Logic: {
            const std::string t = pax::TrimWhite(v);
            if (t == "1" || pax::IEquals(t, "True") || t == "-1") return true;
            if (t == "0" || pax::IEquals(t, "False")) return false;
            break;
        }
        case ExportValueKind::Binary:
            // Hex with the "0x" prefix is decoded first, so "0x4D61" becomes "TWE="; any other
            // text is encoded as it is.
            if (std::optional<std::string> bytes = HexValueBytes(v)) return Base64Text(*bytes);
            // A gateway that sends the bytes themselves.
            return Base64Text(v);
        default:
            break;
        }
        return std::string(v);
    }

    // dump throws on a string that is not valid UTF-8. Fail's message then carries rows_ + 1, the
    // number of the row being written, which is also 1 while the header is written.
    template <class J>
    bool Dump(const J& j, std::string& text) {
        try {
            text = j.dump();
            return true;
        } catch (const nlohmann::json::exception&) {
            return Fail(KelvoMainText("Main", "_ExportNotUtf8", "结果中有不是 UTF-8 的文本，不能写成 JSON") +
                        " (" + std::to_string(rows_ + 1) + ")");
        }
    }

    std::vector<ExportValueKind> kinds_;
};

class SqlExportWriter final : public ExportWriter {
public:
    // o_ holds the options by value; d_ is the dialect of o.dbsType, used for every name and
    // literal.
    explicit SqlExportWriter(const ExportOptions& o) : o_(o), d_(DialectOf(o.dbsType)) {}

    // Every result needs a non-blank table name, and each result builds its own statement head.
    bool Header(const std::vector<ExportColumn>& columns) override {
        ++results_;
        rows_ = 0;
        types_.clear();
        head_.clear();
        // The trimmed name only decides emptiness; Name gets the table as given.
        if (pax::Trim(o_.table).empty())
            return Fail(KelvoMainText("Main", "_ExportNeedTable", "导出为 SQL 语句需要指定表名"));
        const std::string table = Name(o_.table);
        if (table.empty()) return false;
        head_ = "INSERT INTO " + table + " (";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string col = Name(columns[i].name);
            if (col.empty()) return false;
            if (i) head_ += ", ";
            head_ += col;
            // Each column's type code is kept for ResultValueLiteral in Row.
            types_.push_back(columns[i].type);
            // INSERT statements are read back: a value that is not the
            // stored one would be stored altered.
            if (const std::string why = d_.InexactResultType(columns[i].type); !why.empty())
                return Fail(columns[i].name + ": " + why);
        }
        // The head now reads INSERT INTO <t> (<a>, <b>) VALUES ( with each name as QuoteName wrote
        // it.
        head_ += ") VALUES (";
        return true;
    }
    // One statement per row, each on its own line. With the head above, the row (1, NULL) gives
    // INSERT INTO <t> (<a>, <b>) VALUES (<literal of 1>, NULL);
    bool Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        out_ += head_;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out_ += ", ";
            if (nulls[i]) out_ += "NULL";
            else out_ += d_.ResultValueLiteral(i < types_.size() ? types_[i] : std::string(), values[i]);
        }
        out_ += ");\n";
        ++rows_;
        return true;
    }
    bool Footer(int32_t) override { return true; }

private:
    // A name between the system's quote characters; a system without them
    // takes only a plain name (one that cannot change the statement).
    std::string Name(const std::string& name) {
        // An empty name is always refused. Header reads the empty result as failure, and Fail has
        // recorded why.
        if (!name.empty() && (d_.CanQuote() || d_.IsPlainIdentifier(name))) return d_.QuoteName(name);
        Fail(KelvoMainText("Main", "_ExportBadName", "这个名称不能写进 SQL 语句") + ": " + name);
        return {};
    }

    ExportOptions o_;
    const Dialect& d_;
    std::vector<std::string> types_;
    // The INSERT head of the current result, written again before every row.
    std::string head_;
};

// ---- the single table of a simple statement ----

bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Skips blanks and comments ("-- ..." to the line end, "/* ... */").
std::size_t SkipSpace(std::string_view s, std::size_t i) {
    for (;;) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (s.substr(i, 2) == "--" || (i < s.size() && s[i] == '#')) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.substr(i, 2) == "/*") {
            const std::size_t e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? s.size() : e + 2;
        } else {
            return i;
        }
    }
}

// One part of a name at i: quoted (`..`, "..", [..]) or plain; empty when
// there is none.
std::string NamePartAt(std::string_view s, std::size_t& i) {
    if (i >= s.size()) return {};
    const char open = s[i];
    // "`" and "\"" close with themselves and "[" closes with "]"; any other character starts a
    // plain word.
    const char close = open == '`' ? '`' : open == '"' ? '"' : open == '[' ? ']' : 0;
    std::string out;
    if (close) {
        for (++i; i < s.size(); ++i) {
            if (s[i] == close) {
                // Inside ` or " a doubled closing character stands for one, so "a""b" gives a"b;
                // in brackets the first "]" closes.
                if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                    out += close;
                    ++i;
                    continue;
                }
                ++i;
                return out;
            }
            out += s[i];
        }
        return {};  // unterminated
    }
    while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) out += s[i++];
    return out;
}

// The lower-cased run of word characters at i. i is not moved, so callers only peek at a keyword
// with it.
std::string WordAt(std::string_view s, std::size_t i) {
    std::string w;
    while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) w += s[i++];
    return pax::LCase(w);
}

}  // namespace

// Gives the table of a statement of the form SELECT … FROM name [[AS] alias] [clause …], or "" for
// anything else. Of a dotted name only the last part is returned: "SELECT a FROM db.t AS x WHERE a
// > 1" gives "t". A join, a comma list, a UNION, a quoted alias without AS or a second statement
// after ";" give "".
std::string SingleTableOf(std::string_view sql) {
    // The statement must begin with SELECT, in any case, after blanks and comments.
    std::size_t i = SkipSpace(sql, 0);
    if (WordAt(sql, i) != "select") return {};
    // The first FROM outside quotes and brackets at the outer level.
    int depth = 0;
    std::size_t from = std::string_view::npos;
    for (; i < sql.size(); ++i) {
        const char c = sql[i];
        // A quoted run is jumped over whole, so a FROM inside a string or a quoted name does not
        // count, and an unclosed quote gives "". Brackets and comments are not jumped.
        if (c == '\'' || c == '"' || c == '`') {
            const std::size_t e = sql.find(c, i + 1);
            if (e == std::string_view::npos) return {};
            i = e;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == 'f' || c == 'F') && (i == 0 || !IsWordChar(static_cast<unsigned char>(sql[i - 1]))) &&
                   WordAt(sql, i) == "from") {
            // The word must stand alone: the character before it is no word character, and WordAt
            // reads the whole word, so "fromage" or "x_from" does not match.
            from = i + 4;
            break;
        }
    }
    if (from == std::string_view::npos) return {};
    i = SkipSpace(sql, from);
    // Each "." moves on to the next part, and only the last part is kept.
    std::string name = NamePartAt(sql, i);
    while (!name.empty() && i < sql.size() && sql[i] == '.') {
        ++i;
        name = NamePartAt(sql, i);
    }
    if (name.empty()) return {};
    // Then an alias at most, and only clauses of the same table: no second
    // table, join or sub-select.
    i = SkipSpace(sql, i);
    std::string w = WordAt(sql, i);
    static const char* ends[] = {"where", "order", "group", "having", "limit", "union", "for", "lock", "into", "window"};
    auto isEnd = [&](const std::string& word) {
        for (const char* e : ends)
            if (word == e) return true;
        return false;
    };
    // A word that is no clause keyword is either a join keyword, which refuses the statement, or
    // the alias.
    if (!w.empty() && !isEnd(w)) {
        if (w == "join" || w == "inner" || w == "left" || w == "right" || w == "cross" || w == "natural" ||
            w == "straight_join" || w == "full")
            return {};
        if (w == "as") i = SkipSpace(sql, i + 2);
        std::string alias = NamePartAt(sql, i);
        if (alias.empty()) return {};
        i = SkipSpace(sql, i);
        w = WordAt(sql, i);
        if (!w.empty() && !isEnd(w)) return {};
    }
    // No word follows here. Anything but ";" or the end, such as the "," of "FROM a, b", refuses
    // the statement.
    if (w.empty() && i < sql.size() && sql[i] != ';') return {};
    // After ";" only blanks and comments may follow.
    if (w.empty() && i < sql.size() && SkipSpace(sql, i + 1) < sql.size()) return {};  // a second statement
    // "union" ends the name part above, but it still refuses the statement.
    if (isEnd(w) && w == "union") return {};
    return name;
}

// Makes a new writer on each call, and only the SQL writer takes the options. nullptr comes back
// only for a value outside the enum.
std::unique_ptr<ExportWriter> MakeExportWriter(ExportFormat f, const ExportOptions& o) {
    switch (f) {
    case ExportFormat::Csv: return std::make_unique<CsvExportWriter>();
    case ExportFormat::Json: return std::make_unique<JsonExportWriter>();
    case ExportFormat::Sql: return std::make_unique<SqlExportWriter>(o);
    }
    return nullptr;
}

}  // namespace kelvo
