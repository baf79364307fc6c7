// Access to the private gateway stack that the CTest fixture "kelvo_stack"
// starts (scripts/stack/kelvo_stack.sh): its settings, child processes for
// kelvo-cli, the mariadb client and curl, and form posts in GB18030.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvo_it {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Settings of the running stack (stack.env named by KELVO_STACK_ENV).
// Fails the calling test when the stack is not there. With
// KELVO_STACK_WEB=fpm the URL settings (KELVO_STACK_URL, _LIMIT_URL,
// _LIMIT2_URL, _OPEN_URL) and KELVO_STACK_WEB_ROOT are those of the
// nginx + php-fpm front; with KELVO_STACK_WEB=jsp those of the JSP gateway
// on Tomcat, and KELVO_STACK_DRIVER, _CONN and _DEMO_CONN its client texts.
const std::map<std::string, std::string>& Stack();
std::string StackValue(const std::string& key);

// The web front of this run: "php" (php -S), "fpm", "farm" (the web farm's
// balancer) or "jsp".
std::string Front();
bool JspFront();
// The gateway's file name on this front ("kelvo_mysql.php" or ".jsp").
std::string GatewayFile();
// The client's connection text for database db on this front's gateway
// (the stack's user; no password), and the "Conn" field it sends.
std::string ConnText(const std::string& db);
std::string WireConn();

// Runs a program with an argument list (no shell), optional standard input
// and extra environment entries ("NAME=value").
RunResult RunCmd(const std::vector<std::string>& argv, const std::string& input = {},
              const std::vector<std::string>& env = {});

// The mariadb client as the stack's "kelvo" user over TCP, on database db.
RunResult Sql(const std::string& db, const std::string& sql, bool batch = true);

// kelvo-cli (the program cli) on the stack's gateway, its connection's
// database db; the password and the handshake travel in the environment.
RunResult StackCli(const std::string& cli, const std::string& db, const std::vector<std::string>& args,
                   const std::string& input = {});

// The mariadb client as root over the stack's socket (accounts, grants, and
// reading back exactly what is stored): batch, no column names, --raw,
// utf8mb4.
RunResult RootSql(const std::string& sql, const std::string& db = {});
// The same; the calling test fails when the statements fail. Their output.
std::string MustRootSql(const std::string& sql, const std::string& db = {});

// The lines of a text (each ended by a line feed), and the cells of a line
// split at tabs.
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Cells(const std::string& line);

// A fresh database for one test; dropped first when it exists. Its name
// differs per web front.
std::string FreshDatabase(const std::string& name);

// A short tag of the running test (six hex digits of its full name): CTest
// runs the tests of one fixture at once, so accounts and databases that a
// fixture makes carry it to stay apart.
std::string TestTag();

// The body of a form post: values (UTF-8) in GB18030, every byte that is
// not a letter or digit percent-encoded.
std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields);

// The text of the first element <tag>…</tag> of an answer, or "(none)".
std::string Tag(const std::string& text, const std::string& tag);

// One form post to a gateway URL. Values are UTF-8; they travel in GB18030,
// every byte that is not a letter or digit percent-encoded. The answer is
// returned converted from GB18030 to UTF-8.
std::string Post(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields);

// The fields of a statement request ("Opt=E" layout) for database db,
// with the stack's user, password and handshake.
std::vector<std::pair<std::string, std::string>> ExecFields(const std::string& opt, const std::string& db,
                                                           const std::string& sql);
void SetField(std::vector<std::pair<std::string, std::string>>& fields, const std::string& name,
              const std::string& value);

// The fields of a schema request over the statement request's: "Schema",
// "TotalRest" and "Rest0" ... (the restrictions as given, "Empty" for none).
std::vector<std::pair<std::string, std::string>> SchemaFields(int schema, const std::vector<std::string>& rest);

// A gateway answer taken apart: the failure text (empty on success), the
// head, the field descriptions and the rows ("<Null>" as no value), and
// anything after the rows.
using Cell = std::optional<std::string>;
struct ParsedAnswer {
    std::string failure;
    std::string head;
    std::vector<std::string> fields;
    std::vector<std::vector<Cell>> rows;
    std::string rest;
};
ParsedAnswer ParseAnswer(const std::string& text);

}  // namespace kelvo_it
