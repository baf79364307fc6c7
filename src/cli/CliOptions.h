// Command line of kelvo-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KelvoModelTypes.h"

namespace kelvocli {

// The object kinds that --kind names, with the model's table kind of each.
struct CliKind {
    const char* name;
    xpTabType type;
};
inline constexpr CliKind kCliKinds[] = {
    {"table", xpTabType_Table}, {"view", xpTabType_View}, {"proc", xpTabType_SP}, {"systable", xpTabType_SysTable}};
// The table kind of a --kind name; a user table for none or another name.
xpTabType CliTabType(const std::string& kind);
// The --kind name of a table kind; empty for a kind it does not name.
const char* CliKindName(xpTabType type);

enum class Action {
    None, Sql, File, Schema, ScriptVersion, Paths, List,
    // Catalogue and remarks through the object model (a connection definition).
    Databases, Tables, DataTypes, Logins, DbUsers, DbRoles, SrvRoles, Rules, Defaults, RemoteServers,
    Remark, SetRemark, ExportRemarks, ImportRemarks,
    // One table, view or procedure named by --db, --table, --owner and --kind.
    Describe, GenSql, Count, Browse, Insert, Update, Delete, Drop,
    // Deploying a shipped gateway script and testing a gateway URL.
    Deploy, TestUrl
};

// True for the actions on one object named by --db and --table.
bool IsTableAction(Action a);

// True for the actions that run through the object model's connection.
bool IsModelAction(Action a);

struct CliOptions {
    std::string url;
    std::string driver;
    std::string conn;
    std::optional<std::string> pwd;      // else KELVO_PWD
    std::optional<std::string> handKey;  // else KELVO_HANDKEY
    std::optional<int32_t> rowsPerComm;
    std::optional<int32_t> maxRows;
    std::optional<int32_t> readAhead;  // slices asked for ahead of the one printed
    std::optional<int32_t> connTimeout;
    std::optional<int32_t> cmdTimeout;
    std::string proxy;  // HOST:PORT
    std::string proxyHost;
    int32_t proxyPort = 0;
    std::optional<std::string> proxyUser;
    std::optional<std::string> proxyPwd;  // else KELVO_PROXY_PWD
    std::string format = "tsv";
    bool debug = false;
    std::optional<int32_t> lang;  // language id of the messages; else the user's locale
    bool urlGiven = false;
    bool help = false;
    Action action = Action::None;
    std::string sql;   // -e
    std::string file;  // -f
    int32_t schema = 0;
    std::optional<std::string> rest;
    std::string connect;   // --connect: a stored connection definition
    std::string dataPath;  // --data-path: folder of the connection file
    // Catalogue and remarks actions.
    std::string db;          // the database an action is about
    std::string kind;        // --kind: table, view, proc or systable (empty: table)
    std::string object;      // --object OWNER.NAME
    std::string column;      // --column
    std::string remarkText;  // --set-remark TEXT ("-": standard input)
    std::string file2;       // --export-remarks / --import-remarks FILE
    bool yes = false;        // --yes: the model's questions are answered Yes
    bool verbose = false;    // --verbose: the model's messages go to standard error
    // Actions on one object (--db DB --table NAME [--owner O] [--kind K]).
    std::string table;                                       // --table
    std::string owner;                                       // --owner
    std::string part;                                        // --describe --part (empty: columns)
    std::string genForm;                                     // --gen-sql FORM: a number 1-15 or a form name
    bool forBrowse = false;                                  // --for-browse
    bool isWhere = false;                                    // --is-where
    std::string index;                                       // --index NAME
    std::optional<std::string> where, orderBy, limit;       // --browse
    std::vector<std::pair<std::string, std::string>> sets;  // --set COL=V, in order
    std::vector<std::pair<std::string, std::string>> keys;  // --key COL=V, in order
    std::vector<std::string> setNull;                        // --set-null COL
    bool dryRun = false;                                     // --dry-run
    // --deploy FILE --to DIR|ftp://HOST[:PORT]/PATH [--max-conn-err N] [--ftp-user U] [--ca-file F]
    std::string deployFile;
    std::string deployTo;
    std::optional<std::string> maxConnErr;
    std::string ftpUser;
    std::string caFile;
    std::string testUrl;  // --test-url URL

    // ---- the interactive prompt ----
    // --connect NAME or --url ... without an action: a prompt on a terminal,
    // else statements read from standard input. --cacert is --ca-file's
    // other name.
    bool prompt = false;

    // ---- export of a result ----
    // --format sql writes INSERT statements into --table NAME (else the one
    // table a simple -e statement reads); --output FILE writes the result
    // to FILE, which appears only when the whole run succeeded.
    std::string output;
};

// The form number (1-15) of a --gen-sql FORM; 0 when unknown.
int GenSqlFormNumber(const std::string& form);

// Parses argv[1..]; false with a message on a usage error.
bool ParseArgs(const std::vector<std::string>& args, CliOptions& o, std::string& error);

// Splits at commas, keeping empty elements (",,T1," is four).
std::vector<std::string> SplitList(const std::string& list);

const char* UsageText();

}  // namespace kelvocli
