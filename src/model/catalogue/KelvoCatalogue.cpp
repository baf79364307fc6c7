/*
 * Reads the embedded catalogue files once, on first use, into a list of statements and a list of
 * problems. Each file is cut into sections by its "-- @statement" lines, and its "-- @param" lines
 * declare the kind of each placeholder. Each section's text is joined, parsed as a template and
 * checked against those declarations. A file with any problem adds only problems. Lookups scan the
 * statements in order by folder, kind and name, and CatalogueSQL fills the statement it finds for
 * a dialect.
 */
#include "catalogue/KelvoCatalogue.h"

#include <map>
#include <set>

#include "catalogue/KelvoCatalogueData.h"

namespace kelvo {

namespace {

// Only space, tab, CR and LF count as blank, so a form feed or other white space stays in the
// text.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// An empty name fails; "foreign_keys" passes, while "Tables" and "foreign-keys" fail.
bool IsFileName(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The folders that name a system: those of the dialects.
bool IsDialectFolder(std::string_view folder) {
    // Every system number from xpDBSType_Unknow to xpDBSType_PostgreSQL, both ends included, is
    // tried against the folder.
    for (int32_t sys = xpDBSType_Unknow; sys <= xpDBSType_PostgreSQL; ++sys)
        if (DialectOf(sys).Folder() == folder) return true;
    return false;
}

// A statement's lines: the blank lines around them dropped, the blanks at
// the end too.
std::string JoinBody(const std::vector<std::string_view>& lines) {
    // Only the outer blank lines go; inner ones stay. Lines {"", "select 1", "", "from t  ", ""}
    // give "select 1\n\nfrom t".
    std::size_t b = 0, e = lines.size();
    while (b < e && Trim(lines[b]).empty()) ++b;
    while (e > b && Trim(lines[e - 1]).empty()) --e;
    std::string out;
    for (std::size_t i = b; i < e; ++i) {
        if (i > b) out += '\n';
        out.append(lines[i]);
    }
    while (!out.empty() && IsBlank(out.back())) out.pop_back();
    return out;
}

struct Catalogue {
    std::vector<CatalogueStatement> statements;
    std::vector<std::string> problems;
};

const Catalogue& Embedded() {
    // The lambda runs once, on the first call; later calls return the same catalogue.
    static const Catalogue c = [] {
        Catalogue cat;
        for (std::size_t i = 0; i < kCatalogueFileCount; ++i) {
            const CatalogueFileData& f = kCatalogueFiles[i];
            // The view takes the explicit size, so a NUL byte inside a file is kept and reported
            // by ReadCatalogueFile.
            const std::string_view text(reinterpret_cast<const char*>(f.bytes), f.size);
            ReadCatalogueFile(f.folder, f.kind, text, cat.statements, cat.problems);
        }
        return cat;
    }();
    return c;
}

}  // namespace

void ReadCatalogueFile(std::string_view folder, std::string_view kind, std::string_view text,
                       std::vector<CatalogueStatement>& statements, std::vector<std::string>& problems) {
    const std::string where = std::string(folder) + "/" + std::string(kind) + ".sql: ";
    // This file's problems are gathered apart from the caller's list, so that at the end they
    // alone decide whether its statements are kept.
    std::vector<std::string> mine;
    auto problem = [&](const std::string& p) { mine.push_back(where + p); };

    if (!IsDialectFolder(folder)) problem("\"" + std::string(folder) + "\" is the folder of no database system");
    if (!IsFileName(kind)) problem("a kind is named with lower-case letters, digits and \"_\"");
    if (text.find('\0') != std::string_view::npos) problem("the file holds a NUL character");

    struct Section {
        std::string name;
        std::vector<std::string_view> lines;
        std::size_t line = 0;
    };
    // Text before any @statement line goes to the unnamed section. Empty text still yields one
    // empty line, so it is reported as an empty statement.
    std::vector<Section> sections(1);  // the unnamed one first
    bool named = false;
    std::map<std::string, SqlParamKind> declared;
    std::size_t lineNo = 0;
    // The bound includes text.size() so that a last line without a line feed is read; a final line
    // feed only adds one empty line, which JoinBody drops.
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a "--" in the first column makes a note; an indented "--" line stays in the
        // statement text.
        if (line.substr(0, 2) != "--") {
            sections.back().lines.push_back(line);
            continue;
        }
        const std::string_view note = Trim(line.substr(2));
        if (note.substr(0, 1) != "@") continue;  // a plain note
        const std::size_t sp = note.find_first_of(" \t");
        const std::string_view directive = note.substr(0, sp);
        // With no blank after the directive, arg is empty.
        const std::string_view arg = sp == std::string_view::npos ? std::string_view() : Trim(note.substr(sp));
        const std::string at = "line " + std::to_string(lineNo) + ": ";
        if (directive == "@statement") {
            const std::string name(arg);
            // A badly named @statement opens no section, so the lines after it join the previous
            // one.
            if (!IsFileName(name)) {
                problem(at + "a statement is named with lower-case letters, digits and \"_\"");
                continue;
            }
            if (!named && !JoinBody(sections.front().lines).empty())
                problem(at + "statement text before the first @statement");
            for (const auto& s : sections)
                if (named && s.name == name) problem(at + "statement \"" + name + "\" is there twice");
            // Dropping the unnamed section at the first @statement keeps it from being reported
            // later as an empty statement.
            if (!named) sections.clear();
            named = true;
            sections.push_back({name, {}, lineNo});
        } else if (directive == "@param") {
            // "kind:name", then a description.
            const std::string_view decl = arg.substr(0, arg.find_first_of(" \t"));
            const std::size_t colon = decl.find(':');
            std::vector<SqlPlaceholder> one;
            std::string err;
            if (colon == std::string_view::npos ||
                !ParseSqlTemplate("{{" + std::string(decl) + "}}", one, err) || one.size() != 1) {
                problem(at + "@param takes kind:name (id, text, int, texts or ints)");
                continue;
            }
            // A second declaration is reported, and its kind replaces the first.
            if (declared.count(one[0].name)) problem(at + "parameter \"" + one[0].name + "\" is declared twice");
            declared[one[0].name] = one[0].kind;
        } else {
            problem(at + "unknown directive " + std::string(directive));
        }
    }

    std::vector<CatalogueStatement> found;
    std::set<std::string> used;
    for (const auto& s : sections) {
        CatalogueStatement st{std::string(folder), std::string(kind), s.name, JoinBody(s.lines), {}};
        const std::string label = s.name.empty() ? std::string("the statement") : "statement \"" + s.name + "\"";
        // A named statement with no lines, or only blank ones, is reported here too.
        if (st.text.empty()) {
            problem(label + " is empty");
            continue;
        }
        std::string err;
        if (!ParseSqlTemplate(st.text, st.placeholders, err)) {
            problem(label + ": " + err);
            continue;
        }
        for (const auto& p : st.placeholders) {
            used.insert(p.name);
            auto d = declared.find(p.name);
            if (d == declared.end())
                problem(label + ": parameter \"" + p.name + "\" is not declared by an @param line");
            else if (d->second != p.kind)
                problem(label + ": parameter \"" + p.name + "\" is declared as " +
                        std::string(SqlParamKindName(d->second)) + " but used as " +
                        std::string(SqlParamKindName(p.kind)));
        }
        found.push_back(std::move(st));
    }
    // Only placeholders of statements that parsed are counted as uses, so a parse error can also
    // make a parameter look unused.
    for (const auto& [name, k] : declared)
        if (!used.count(name)) problem("parameter \"" + name + "\" is declared but used by no statement");

    // Any problem in the file, even an unused parameter, means the file adds no statement at all.
    if (!mine.empty()) {
        problems.insert(problems.end(), mine.begin(), mine.end());
        return;
    }
    for (auto& st : found) statements.push_back(std::move(st));
}

const std::vector<CatalogueStatement>& CatalogueStatements() { return Embedded().statements; }
const std::vector<std::string>& CatalogueProblems() { return Embedded().problems; }

const CatalogueStatement* FindCatalogueStatement(std::string_view folder, std::string_view kind,
                                                 std::string_view name) {
    // The first match is returned; the default empty name matches the statement of a file without
    // @statement lines.
    for (const auto& s : Embedded().statements)
        if (s.folder == folder && s.kind == kind && s.name == name) return &s;
    return nullptr;
}

bool CatalogueSQL(const Dialect& dialect, std::string_view kind, std::string_view name, const SqlParams& params,
                  std::string& sql, std::string& error) {
    // sql is cleared first, so it is empty when no statement is found.
    sql.clear();
    const CatalogueStatement* st = FindCatalogueStatement(dialect.Folder(), kind, name);
    // For example "oracle/tables:columns", or "oracle/tables" when the name is empty.
    const std::string label = std::string(dialect.Folder()) + "/" + std::string(kind) +
                              (name.empty() ? std::string() : ":" + std::string(name));
    if (!st) {
        error = "no catalogue statement " + label;
        return false;
    }
    if (!FillSqlTemplate(st->text, dialect, params, sql, error)) {
        error = "catalogue statement " + label + ": " + error;
        return false;
    }
    return true;
}

}  // namespace kelvo
