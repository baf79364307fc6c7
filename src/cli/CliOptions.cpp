/*
 * Turns the command-line arguments into a CliOptions, checks which options may go together, and
 * builds the help text. ParseArgs walks the arguments once, filling fields and recording at most
 * one action. It then runs the combination checks in a fixed order and returns false, with a
 * message in error, at the first one that fails. The help's format lists are filled in once from
 * the export library's formats, and the same list feeds the --format error message. Small helpers
 * sort actions into groups (every table action also counts as a model action), map --kind names to
 * model table kinds through kCliKinds, and number the --gen-sql forms.
 */
#include "CliOptions.h"

#include <charconv>
#include <string>
#include <vector>

#include "export/KelvoExport.h"
#include "paxText.h"

namespace kelvocli {

namespace {

// The forms of --format: tsv, the terminal's own (unless withTsv is
// false), then every export format (all, or those that also write the
// catalogue's tables), joined by sep and, before the last, by last.
std::string FormatNames(const char* sep, const char* last, bool tablesOnly, bool withTsv = true) {
    std::vector<std::string> names;
    if (withTsv) names.emplace_back("tsv");
    // An export format is kept when tablesOnly is false, or when its tablesToo flag is set;
    // withTsv only decides whether "tsv" leads the list.
    for (const kelvo::ExportFormatInfo& f : kelvo::ExportFormats())
        if (f.tablesToo || !tablesOnly) names.emplace_back(f.name);
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name gets no separator, the last gets last, and every other one gets sep. With
        // three names A, B and C and the separators ", " and " or ", the result is "A, B or C"; a
        // single name is returned bare.
        if (i) s += i + 1 == names.size() ? last : sep;
        s += names[i];
    }
    return s;
}

}  // namespace

// The help with the format lists as {formats}, {table-formats} and
// {export-formats}.
const char* UsageTemplate();

// Linear scan of kCliKinds. An empty or unknown name falls back to a user table rather than
// failing, so ParseArgs rejects unknown names through KindKnown before this is relied on.
xpTabType CliTabType(const std::string& kind) {
    for (const CliKind& k : kCliKinds)
        if (kind == k.name) return k.type;
    return xpTabType_Table;
}

// Returns "" rather than a null pointer, so the result can be printed or compared without a check.
const char* CliKindName(xpTabType type) {
    for (const CliKind& k : kCliKinds)
        if (k.type == type) return k.name;
    return "";
}

const char* UsageText() {
    // The text is built on the first call only; a function-local static is initialized once, and
    // because it lives for the rest of the program, the returned c_str() stays valid for every
    // caller.
    static const std::string text = [] {
        std::string s = UsageTemplate();
        // Every list is joined with "|" on both sides, matching the usage syntax such as --format
        // a|b|c; {formats} includes tsv and all export formats.
        s = pax::ReplaceAll(s, "{formats}", FormatNames("|", "|", false));
        s = pax::ReplaceAll(s, "{table-formats}", FormatNames("|", "|", true));
        // The export list leaves tsv out, since --format tsv writes nothing to a file.
        s = pax::ReplaceAll(s, "{export-formats}", FormatNames("|", "|", false, false));
        return s;
    }();
    return text.c_str();
}

// Still holds the {formats}, {table-formats} and {export-formats} placeholders; UsageText fills
// them, so callers that print the help should use UsageText.
const char* UsageTemplate() {
    return "usage: kelvo-cli --url URL --driver DRIVER [--conn TEXT] [--pwd PWD] [--handkey KEY]\n"
           "          [--rows-per-comm N] [--max-rows N] [--read-ahead N] [--conn-timeout S] [--cmd-timeout S]\n"
           "          [--proxy HOST:PORT [--proxy-user U] [--proxy-pwd P]] [--format {formats}] [--debug]\n"
           "          [--lang ID] [--cacert F]   (F: a certificate authority to trust besides the system's;\n"
           "          --ca-file is the same option)\n"
           "          ( -e SQL | -f FILE | --schema N [--rest LIST] | --script-version | --paths )\n"
           "       kelvo-cli --deploy FILE --to DIR|ftp://HOST[:PORT]/PATH|ftpes://...|ftps://...\n"
           "          [--handkey K] [--max-conn-err N] [--ftp-user U] [--ca-file F] [--data-path DIR] [--yes]\n"
           "       kelvo-cli --test-url URL [--ca-file F]\n"
           "       kelvo-cli --list [--data-path DIR] [--format {table-formats}]\n"
           "       kelvo-cli --connect NAME [--data-path DIR] [--format {formats}] ( -e SQL | -f FILE )\n"
           "       kelvo-cli ( --connect NAME | --url URL --driver DRIVER [--conn TEXT] ... ) [--data-path DIR]\n"
           "          (no -e/-f: a prompt on a terminal, statements end at \";\", \\q leaves; off a terminal\n"
           "          the statements are read from standard input; the prompt's history is kept in the data folder)\n"
           "       kelvo-cli ( --connect NAME [--data-path DIR] | --url URL --driver DRIVER --conn TEXT ... )\n"
           "          [--format {table-formats}] [--yes] [--verbose] ACTION\n"
           "    ACTION: --databases | --tables DB [--kind table|view|proc|systable] | --datatypes | --logins\n"
           "          | --db-users DB | --db-roles DB | --srv-roles | --rules DB | --defaults DB | --remote-servers\n"
           "          | --remark DB [--object OWNER.NAME --kind K [--column COL]]\n"
           "          | --set-remark TEXT DB [--object OWNER.NAME --kind K [--column COL]]   (TEXT - reads stdin)\n"
           "          | --export-remarks DB FILE | --import-remarks DB FILE\n"
           "          | TABLE-ACTION --db DB --table NAME [--owner O] [--kind table|view|proc]\n"
           "    TABLE-ACTION: --describe [--part columns|indexes|foreign-keys|triggers|checks|text]\n"
           "          | --gen-sql FORM [--for-browse] [--is-where] [--index NAME]   (FORM 1-15 or a name)\n"
           "          | --count | --browse [--where T] [--order-by T] [--limit T]\n"
           "          | --insert --set COL=V ... | --update --key COL=V ... --set COL=V ... | --delete --key COL=V ...\n"
           "            (with --set-null COL and --dry-run) | --drop\n"
           "    --set COL=V gives the text V as it stands (\"\" and NULL are texts); --set-null COL gives NULL;\n"
           "    a column not named keeps its value (an insert leaves it to its default). A binary column\n"
           "    takes its bytes as 0x and hex digits (0x00275CFF), a BIT column a number or 0x and hex digits;\n"
           "    --key values are given as --browse shows them. --where and --order-by are SQL, sent as they\n"
           "    stand (by design: any condition or order the server knows); --limit takes a number of rows\n"
           "    (on MySQL also OFFSET,COUNT) and nothing else.\n"
           "    --yes answers the model's questions with Yes (else they are printed and answered No);\n"
           "    --verbose prints the model's messages on standard error.\n"
           "    An ACTION prints a table: a header line, then one line per row. --remark prints one row,\n"
           "    Database [Object Kind] [Column] Remark, the remark NULL when none is stored. In tsv (the\n"
           "    default) fields are parted by tabs and escaped like mariadb --batch: a backslash, tab,\n"
           "    line feed and NUL byte inside a value are written \\\\, \\t, \\n and \\0, and NULL stands for\n"
           "    SQL NULL; -e and -f print their results the same way.\n"
           "Messages follow the user's locale; --lang ID picks a language (2052 Chinese, 1033 English).\n"
           "The password and the handshake may also come from KELVO_PWD and KELVO_HANDKEY\n"
           "(and the proxy password from KELVO_PROXY_PWD), which keeps them out of process lists.\n"
           "--deploy copies a shipped gateway script (kelvo_mysql.php ...) with the handshake (--handkey,\n"
           "else KELVO_HANDKEY, else a random one that is printed) and the limit of failed connections\n"
           "(10-100, default 30) written in; the FTP password comes from KELVO_FTP_PWD or is asked for.\n"
           "A script already there is replaced only with --yes (the old one is kept in the data folder,\n"
           "--data-path); an empty handshake, or one shorter than 16 characters, also needs --yes. In a\n"
           "folder whose group is the web server's (www-data ...) the script is written 0640 with that group.\n"
           "ftpes:// is FTP with TLS, ftps:// implicit TLS.\n"
           "--list and --connect read the user's connection file (never write it); --connect takes the\n"
           "saved password, else KELVO_PWD, else asks on the terminal.\n"
           "Export: --format {export-formats} [--output FILE] with -e, -f or --browse writes the whole result.\n"
           "  csv: RFC 4180, CRLF line ends; NULL is an empty field without quotes, empty text is \"\";\n"
           "  binary values as the gateway sends them (0x and hex digits).\n"
           "  json: one {\"fields\",\"rows\",\"rowsAffected\"} object per result; null is NULL; whole and\n"
           "  floating-point numbers are JSON numbers, decimal/numeric/currency values strings (every\n"
           "  digit kept); binary values base64.\n"
           "  sql: INSERT INTO NAME (...) VALUES (...); per row; --table NAME names the table (default: the\n"
           "  one table a simple SELECT reads); binary values as hex literals (X'..' on MySQL). MySQL writes\n"
           "  the FLOAT values of a result with six digits, so such a result is refused; --browse reads a\n"
           "  table's FLOAT values exactly.\n"
           "  --output FILE appears only when the whole result was written (never half a file).\n";
}

// Each comma ends one element, so n commas always give n+1 elements. An empty string gives one
// empty element, and "a,,b" gives "a", "" and "b".
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> out;
    std::size_t p = 0;
    for (;;) {
        std::size_t c = list.find(',', p);
        // c - p is the length of the element between the previous comma and this one; npos takes
        // the rest of the string.
        out.push_back(list.substr(p, c == std::string::npos ? std::string::npos : c - p));
        if (c == std::string::npos) break;
        p = c + 1;
    }
    return out;
}

// Any action not listed here falls through to IsTableAction, so the per-object actions count as
// model actions too. --yes, --verbose and the format and connection checks for model actions
// therefore apply to them as well.
bool IsModelAction(Action a) {
    switch (a) {
    case Action::Databases: case Action::Tables: case Action::DataTypes: case Action::Logins:
    case Action::DbUsers: case Action::DbRoles: case Action::SrvRoles: case Action::Rules:
    case Action::Defaults: case Action::RemoteServers: case Action::Remark: case Action::SetRemark:
    case Action::ExportRemarks: case Action::ImportRemarks:
        return true;
    default:
        return IsTableAction(a);
    }
}

// These are exactly the actions that ParseArgs requires --db and --table for, and the only ones
// --owner and --kind may go with besides --tables and the remark actions.
bool IsTableAction(Action a) {
    switch (a) {
    case Action::Describe: case Action::GenSql: case Action::Count: case Action::Browse: case Action::Insert:
    case Action::Update: case Action::Delete: case Action::Drop:
        return true;
    default:
        return false;
    }
}

int GenSqlFormNumber(const std::string& form) {
    // Each name at the position of its statement kind (xpWhatSQL): form
    // 1 writes the keys, 2 the table.
    static const char* const kNames[] = {"create-keys", "create-table", "delete", "drop-keys", "drop-table",
                                         "insert", "select", "update", "create-proc", "drop-proc",
                                         "max-identity", "create-view", "drop-view", "create-trigger",
                                         "drop-trigger"};
    // A form matches either its name or the exact decimal text of its 1-based position, so
    // "select" and "7" both give 7. "07" or " 7" match nothing and give 0.
    for (int i = 0; i < 15; ++i)
        if (form == kNames[i] || form == std::to_string(i + 1)) return i + 1;
    return 0;
}

namespace {

// The --format names; "sql" only for -e and -f (checked on its own).
bool FormatKnown(const std::string& f) { return f == "tsv" || kelvo::ExportFormatByName(f).has_value(); }

// A plain name match against kCliKinds; the empty string is handled by callers, which treat an
// empty --kind as not given.
bool KindKnown(const std::string& kind) {
    for (const CliKind& k : kCliKinds)
        if (kind == k.name) return true;
    return false;
}

// Joins the kCliKinds names with ", " and " or " before the last, giving "--kind must be table,
// view, proc or systable" for the four kinds listed.
std::string KindError() {
    std::string s = "--kind must be ";
    const std::size_t n = std::size(kCliKinds);
    for (std::size_t i = 0; i < n; ++i) s += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + kCliKinds[i].name;
    return s;
}

// Uses the full list, tsv included, so the message names every value FormatKnown accepts.
std::string FormatError() { return "--format must be " + FormatNames(", ", " or ", false); }

// std::from_chars accepts a leading minus but no plus sign or blanks. The whole text must be
// consumed, so "12x" fails, and a value outside int32_t gives result_out_of_range and fails too; v
// may hold anything on failure.
bool ToInt(const std::string& s, int32_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, v);
    return !s.empty() && r.ec == std::errc() && r.ptr == e;
}

}  // namespace

bool ParseArgs(const std::vector<std::string>& args, CliOptions& o, std::string& error) {
    // Refuses a second action and names the option that came second, so "-e X --count" reports
    // "(--count)".
    auto setAction = [&](Action a, const std::string& name) {
        if (o.action != Action::None) {
            error = "only one action may be given (" + name + ")";
            return false;
        }
        o.action = a;
        return true;
    };
    // o.db is also filled by --tables, --remark and the other database-taking actions, so this
    // flag is the only way to tell later whether --db itself was given.
    bool dbOption = false;  // --db, which names the database of an action on one object
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasInline = false;
        // Only long options of more than two characters may carry an inline value. The split is at
        // the first '=', so "--set=COL=V" gives the name --set and the value "COL=V".
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        // An inline value wins; otherwise the next argument is taken as the value even when it
        // begins with "-", and i moves past it so the loop does not parse it again.
        auto next = [&](std::string& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // On a bad number, error names the option and the text, and out is left untouched.
        auto nextInt = [&](std::optional<int32_t>& out) {
            std::string s;
            if (!next(s)) return false;
            int32_t v = 0;
            if (!ToInt(s, v)) {
                error = a + " needs a whole number, not \"" + s + "\"";
                return false;
            }
            out = v;
            return true;
        };
        auto nextText = [&](std::optional<std::string>& out) {
            std::string s;
            if (!next(s)) return false;
            out = s;
            return true;
        };
        bool ok = true;
        // urlGiven records that --url appeared even with an empty value, so "--url=" passes the
        // "--url is required" checks below.
        if (a == "--url") ok = o.urlGiven = next(o.url);
        else if (a == "--driver") ok = next(o.driver);
        else if (a == "--conn") ok = next(o.conn);
        else if (a == "--pwd") ok = nextText(o.pwd);
        else if (a == "--handkey") ok = nextText(o.handKey);
        else if (a == "--rows-per-comm") ok = nextInt(o.rowsPerComm);
        else if (a == "--max-rows") ok = nextInt(o.maxRows);
        else if (a == "--read-ahead") ok = nextInt(o.readAhead);
        else if (a == "--conn-timeout") ok = nextInt(o.connTimeout);
        else if (a == "--cmd-timeout") ok = nextInt(o.cmdTimeout);
        else if (a == "--proxy") ok = next(o.proxy);
        else if (a == "--proxy-user") ok = nextText(o.proxyUser);
        else if (a == "--proxy-pwd") ok = nextText(o.proxyPwd);
        else if (a == "--format") ok = next(o.format);
        else if (a == "--output") ok = next(o.output);
        else if (a == "--debug") o.debug = true;
        else if (a == "--lang") ok = nextInt(o.lang);
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "-e") ok = setAction(Action::Sql, a) && next(o.sql);
        else if (a == "-f") ok = setAction(Action::File, a) && next(o.file);
        else if (a == "--schema") {
            // *n is read only when nextInt succeeded, and a successful nextInt always sets n.
            std::optional<int32_t> n;
            ok = setAction(Action::Schema, a) && nextInt(n);
            if (ok) o.schema = *n;
        } else if (a == "--rest") ok = nextText(o.rest);
        else if (a == "--script-version") ok = setAction(Action::ScriptVersion, a);
        else if (a == "--paths") ok = setAction(Action::Paths, a);
        else if (a == "--list") ok = setAction(Action::List, a);
        else if (a == "--connect") ok = next(o.connect) && (!o.connect.empty() || (error = "--connect needs a name", false));
        else if (a == "--data-path") ok = next(o.dataPath);
        else if (a == "--databases") ok = setAction(Action::Databases, a);
        else if (a == "--tables") ok = setAction(Action::Tables, a) && next(o.db);
        else if (a == "--datatypes") ok = setAction(Action::DataTypes, a);
        else if (a == "--logins") ok = setAction(Action::Logins, a);
        else if (a == "--db-users") ok = setAction(Action::DbUsers, a) && next(o.db);
        else if (a == "--db-roles") ok = setAction(Action::DbRoles, a) && next(o.db);
        else if (a == "--srv-roles") ok = setAction(Action::SrvRoles, a);
        else if (a == "--rules") ok = setAction(Action::Rules, a) && next(o.db);
        else if (a == "--defaults") ok = setAction(Action::Defaults, a) && next(o.db);
        else if (a == "--remote-servers") ok = setAction(Action::RemoteServers, a);
        else if (a == "--remark") ok = setAction(Action::Remark, a) && next(o.db);
        else if (a == "--set-remark") ok = setAction(Action::SetRemark, a) && next(o.remarkText) && next(o.db);
        else if (a == "--export-remarks") ok = setAction(Action::ExportRemarks, a) && next(o.db) && next(o.file2);
        else if (a == "--import-remarks") ok = setAction(Action::ImportRemarks, a) && next(o.db) && next(o.file2);
        else if (a == "--kind") ok = next(o.kind);
        else if (a == "--object") ok = next(o.object);
        else if (a == "--column") ok = next(o.column);
        else if (a == "--db") ok = (dbOption = true) && next(o.db);
        else if (a == "--table") ok = next(o.table);
        else if (a == "--owner") ok = next(o.owner);
        else if (a == "--describe") ok = setAction(Action::Describe, a);
        else if (a == "--part") ok = next(o.part);
        else if (a == "--gen-sql") ok = setAction(Action::GenSql, a) && next(o.genForm);
        else if (a == "--for-browse") o.forBrowse = true;
        else if (a == "--is-where") o.isWhere = true;
        else if (a == "--index") ok = next(o.index);
        else if (a == "--count") ok = setAction(Action::Count, a);
        else if (a == "--browse") ok = setAction(Action::Browse, a);
        else if (a == "--where") ok = nextText(o.where);
        else if (a == "--order-by") ok = nextText(o.orderBy);
        else if (a == "--limit") ok = nextText(o.limit);
        else if (a == "--insert") ok = setAction(Action::Insert, a);
        else if (a == "--update") ok = setAction(Action::Update, a);
        else if (a == "--delete") ok = setAction(Action::Delete, a);
        else if (a == "--drop") ok = setAction(Action::Drop, a);
        else if (a == "--set" || a == "--key") {
            // The pair is split at the first '=', so a value may itself contain '=' and "COL="
            // gives an empty value. A pair with no '=' or an empty column name is refused.
            std::string pair;
            ok = next(pair);
            const std::size_t eq = pair.find('=');
            // Returns at once, since error is set here and ok is still true.
            if (ok && (eq == std::string::npos || eq == 0)) {
                error = a + " needs COL=VALUE, not \"" + pair + "\"";
                return false;
            }
            // Pairs are appended in the order given; the same column named twice is kept twice.
            if (ok) (a == "--set" ? o.sets : o.keys).emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        } else if (a == "--set-null") {
            std::string col;
            ok = next(col);
            // The column name is stored as given, even when empty.
            if (ok) o.setNull.push_back(col);
        } else if (a == "--dry-run") o.dryRun = true;
        else if (a == "--deploy") ok = setAction(Action::Deploy, a) && next(o.deployFile);
        else if (a == "--to") ok = next(o.deployTo);
        else if (a == "--max-conn-err") ok = nextText(o.maxConnErr);
        else if (a == "--ftp-user") ok = next(o.ftpUser);
        else if (a == "--ca-file" || a == "--cacert") ok = next(o.caFile);
        else if (a == "--test-url") ok = setAction(Action::TestUrl, a) && next(o.testUrl);
        else if (a == "--yes") o.yes = true;
        else if (a == "--verbose") o.verbose = true;
        else {
            // Any argument not matched above fails here, including bare words that follow no
            // option.
            error = "unknown option \"" + a + "\"";
            return false;
        }
        // The first failed option stops parsing, so error names only that option.
        if (!ok) return false;
    }
    // With --help every combination check is skipped, so help is shown even alongside conflicting
    // options.
    if (o.help) return true;
    // The export forms: INSERT statements need the table they fill.
    if (o.format == "sql") {
        // INSERT statements are written only for results of -e, -f or --browse.
        if (o.action != Action::Sql && o.action != Action::File && o.action != Action::Browse)
            return error = "--format sql goes with -e, -f or --browse", false;
        // Only -e has its statement text at hand, so only -e may guess the table; -f needs
        // --table, and --browse already requires it.
        if (o.table.empty() && o.action == Action::Sql) o.table = kelvo::SingleTableOf(o.sql);
        if (o.table.empty())
            return error = "--format sql needs --table NAME (the statement reads no single table)", false;
    }
    // This runs before o.prompt is set, so a bare connection with --output (the prompt) is also
    // refused.
    if (!o.output.empty() && (o.action == Action::Deploy || o.action == Action::TestUrl || o.action == Action::None))
        return error = "--output goes with -e, -f, --schema, --list or a catalogue action", false;
    // Without an action a connection opens the prompt (or reads statements
    // from standard input off a terminal).
    if (o.action == Action::None && (!o.connect.empty() || o.urlGiven)) o.prompt = true;
    // maxConnErr is an optional, so a given but empty --max-conn-err still counts as a deploy
    // option.
    const bool deployOption = !o.deployTo.empty() || o.maxConnErr || !o.ftpUser.empty();
    // Deploy and test-URL runs return here, so none of the format, kind or connection checks below
    // apply to them.
    if (o.action == Action::Deploy || o.action == Action::TestUrl) {
        if (o.urlGiven || !o.driver.empty() || !o.conn.empty() || o.pwd || !o.connect.empty() || !o.proxy.empty())
            return error = "the connection options go without --deploy and --test-url", false;
        if (o.action == Action::TestUrl) {
            // --test-url takes only --ca-file besides its URL; every other deploy option is
            // refused.
            if (deployOption || o.handKey || o.yes || !o.dataPath.empty())
                return error = "--to, --handkey, --max-conn-err, --ftp-user, --data-path and --yes go with --deploy",
                       false;
            return true;
        }
        // The target is required, but its form (folder or FTP URL) is not checked here.
        if (o.deployTo.empty()) return error = "--deploy needs --to DIR or --to ftp://HOST/PATH", false;
        return true;
    }
    // From here on no deploy or test run remains, so the deploy-only options are refused.
    if (deployOption) return error = "--to, --max-conn-err and --ftp-user go with --deploy", false;
    // An unknown --kind is refused before any action check, with the full list of names.
    if (!o.kind.empty() && !KindKnown(o.kind)) return error = KindError(), false;
    const bool remarkAction = o.action == Action::Remark || o.action == Action::SetRemark;
    const bool tableAction = IsTableAction(o.action);
    // --kind is only meaningful where an object kind is chosen: the table list, remarks, or one
    // object.
    if (!o.kind.empty() && o.action != Action::Tables && !remarkAction && !tableAction)
        return error = "--kind goes with --tables, --remark, --set-remark or an action on one object", false;
    // --owner stays optional; an empty owner is left for the action to resolve.
    if (tableAction && (o.db.empty() || o.table.empty())) return error = "this action needs --db and --table", false;
    // --table is also allowed with --format sql, where it names the table that the INSERT
    // statements fill.
    if (!tableAction && (dbOption || (!o.table.empty() && o.format != "sql") || !o.owner.empty()))
        return error = "--db, --table and --owner go with an action on one object", false;
    if (!o.part.empty() && o.action != Action::Describe) return error = "--part goes with --describe", false;
    // The empty part is accepted and means columns.
    if (!o.part.empty() && o.part != "columns" && o.part != "indexes" && o.part != "foreign-keys" &&
        o.part != "triggers" && o.part != "checks" && o.part != "text")
        return error = "--part must be columns, indexes, foreign-keys, triggers, checks or text", false;
    // GenSqlFormNumber returns 0 for anything that is neither a form name nor 1 to 15.
    if (o.action == Action::GenSql && GenSqlFormNumber(o.genForm) == 0)
        return error = "--gen-sql needs a form: 1-15 or create-table, delete, drop-table, insert, select, update, "
                       "create-keys, drop-keys, create-proc, drop-proc, max-identity, create-view, drop-view, "
                       "create-trigger, drop-trigger",
               false;
    // These three only shape the generated SQL, so they are refused with any other action.
    if ((o.forBrowse || o.isWhere || !o.index.empty()) && o.action != Action::GenSql)
        return error = "--for-browse, --is-where and --index go with --gen-sql", false;
    // The optionals count as given even when their text is empty.
    if ((o.where || o.orderBy || o.limit) && o.action != Action::Browse)
        return error = "--where, --order-by and --limit go with --browse", false;
    if (o.limit) {
        // A count of rows (MySQL: also OFFSET,COUNT), never SQL.
        const auto digits = [](std::string_view d) {
            while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
            while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
            // Blanks at either end are trimmed, and at most 18 digits keep the value below the
            // int64_t limit. "10" and " 5 " pass; "" and "-1" fail.
            return !d.empty() && d.size() <= 18 && d.find_first_not_of("0123456789") == std::string_view::npos;
        };
        const std::string& l = *o.limit;
        const std::size_t comma = l.find(',');
        // One comma splits OFFSET from COUNT, and both halves must be digits. "10,20" passes,
        // while "10,20,30" fails because "20,30" contains a comma.
        const bool ok = comma == std::string::npos ? digits(l)
                                                   : digits(std::string_view(l).substr(0, comma)) &&
                                                         digits(std::string_view(l).substr(comma + 1));
        if (!ok) return error = "--limit takes a number of rows (or OFFSET,COUNT), not \"" + l + "\"", false;
    }
    // The three actions that change rows; only these take --dry-run.
    const bool rowEdit = o.action == Action::Insert || o.action == Action::Update || o.action == Action::Delete;
    if (!o.sets.empty() && o.action != Action::Insert && o.action != Action::Update)
        return error = "--set goes with --insert or --update", false;
    if (!o.setNull.empty() && o.action != Action::Insert && o.action != Action::Update)
        return error = "--set-null goes with --insert or --update", false;
    if (!o.keys.empty() && o.action != Action::Update && o.action != Action::Delete)
        return error = "--key goes with --update or --delete", false;
    // Without --key, an update or delete would have no row to pick, so at least one is required.
    if ((o.action == Action::Update || o.action == Action::Delete) && o.keys.empty())
        return error = "--update and --delete need --key COL=VALUE", false;
    // An insert or update needs at least one column value, given either as text or as NULL.
    if ((o.action == Action::Update || o.action == Action::Insert) && o.sets.empty() && o.setNull.empty())
        return error = "--insert and --update need --set or --set-null", false;
    if (o.dryRun && !rowEdit) return error = "--dry-run goes with --insert, --update or --delete", false;
    if ((!o.object.empty() || !o.column.empty()) && !remarkAction)
        return error = "--object and --column go with --remark or --set-remark", false;
    if (!o.column.empty() && o.object.empty()) return error = "--column needs --object", false;
    // An object's kind decides what it is looked up as, so --object is refused without --kind.
    if (!o.object.empty() && o.kind.empty()) return error = "--object needs --kind", false;
    // Remarks are refused on system tables even though systable is otherwise a valid --kind.
    if (o.kind == "systable" && remarkAction) return error = "system tables carry no remarks", false;
    // Action::None is not a model action, so --yes or --verbose on the prompt is refused here too.
    if ((o.yes || o.verbose) && !IsModelAction(o.action))
        return error = "--yes and --verbose go with the catalogue and remarks actions", false;
    // The model actions settle their connection here. With --connect they return at once, so the
    // --rest and --proxy checks further down are never reached for them.
    if (IsModelAction(o.action)) {
        if (!FormatKnown(o.format))
            return error = FormatError(), false;
        if (!o.connect.empty()) {
            // A stored definition brings its own gateway and connection settings, so none may be
            // given beside it.
            if (o.urlGiven || !o.driver.empty() || !o.conn.empty() || o.pwd || o.handKey || !o.proxy.empty() ||
                o.rowsPerComm || o.maxRows || o.connTimeout || o.cmdTimeout)
                return error = "the connection options go without --connect", false;
            return true;
        }
        // Without --connect there is no connection file to look for, so --data-path is refused.
        if (!o.dataPath.empty()) return error = "--data-path goes with --list or --connect", false;
        if (!o.urlGiven) return error = "--url (or --connect) is required", false;
        if (o.driver.empty()) return error = "--driver is required", false;
    }
    // A stored definition brings its own gateway and connection.
    if (o.action == Action::List || !o.connect.empty()) {
        if (o.action == Action::List && !o.connect.empty()) return error = "--list and --connect go separately", false;
        // Model actions have already returned above, so this refuses --connect only with --schema,
        // --script-version or --paths.
        if (!o.connect.empty() && o.action != Action::Sql && o.action != Action::File && !o.prompt)
            return error = "--connect needs -e, -f or a catalogue or remarks action", false;
        if (o.urlGiven || !o.driver.empty() || !o.conn.empty() || o.pwd || o.handKey || !o.proxy.empty() ||
            o.rowsPerComm || o.maxRows || o.connTimeout || o.cmdTimeout)
            return error = "the connection options go without --list and --connect", false;
        // The --list path returns below, so its format is checked here; --format sql was already
        // refused for it above.
        if (!FormatKnown(o.format))
            return error = FormatError(), false;
        return true;
    }
    // The prompt keeps its history in the data folder, which is why --data-path is allowed with
    // it.
    if (!o.dataPath.empty() && !o.prompt)
        return error = "--data-path goes with --list, --connect or the prompt", false;
    // An empty URL is the gateway client's to refuse, in the user's language.
    if (!o.urlGiven) return error = "--url is required", false;
    if (o.driver.empty()) return error = "--driver is required", false;
    // With a URL given, o.prompt is already set when no action was named, so this fires only when
    // neither is present.
    if (o.action == Action::None && !o.prompt)
        return error = "one of -e, -f, --schema, --script-version, --paths or a catalogue or remarks action is required",
               false;
    if (!FormatKnown(o.format))
        return error = FormatError(), false;
    // --rest is an optional, so even an empty "--rest=" counts as given.
    if (o.rest && o.action != Action::Schema) return error = "--rest goes with --schema", false;
    if ((o.proxyUser || o.proxyPwd) && o.proxy.empty()) return error = "--proxy-user and --proxy-pwd go with --proxy", false;
    if (!o.proxy.empty()) {
        std::size_t c = o.proxy.rfind(':');
        int32_t port = 0;
        // The last ':' splits host from port, so the host may itself contain colons. "h:8080"
        // gives h and 8080, and ":80" is refused for its empty host.
        if (c == std::string::npos || c == 0 || !ToInt(o.proxy.substr(c + 1), port) || port < 1 || port > 65535)
            return error = "--proxy needs HOST:PORT", false;
        // The parsed host and port are stored beside the original text; only this path fills them,
        // which the model paths that returned above never reach.
        o.proxyHost = o.proxy.substr(0, c);
        o.proxyPort = port;
    }
    return true;
}

}  // namespace kelvocli
