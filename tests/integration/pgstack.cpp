/*
 * Gives the tests the PostgreSQL side of the stack: the gateway URL per front, the request fields
 * a client sends to it, psql runs as the stack's login or as the superuser, fresh per-front
 * databases, and parsing of psql's CSV. PgFields starts from the MySQL statement fields of
 * ExecFields and overwrites the driver, connection and credentials in place. PsqlAs hands psql a
 * NULL text of its own, and CsvRows recognises only that text, unquoted, as NULL. ByteaGatewayForm
 * then reshapes psql's bytea cells so they can be held against gateway answers.
 */
#include "pgstack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvo_it {

// Any other front, "php" included, takes the plain KELVO_STACK_PG_URL; a missing setting fails the
// test through StackValue and gives an empty URL.
std::string PgUrlOf(const std::string& front) {
    if (front == "fpm") return StackValue("KELVO_STACK_PG_FPM_URL");
    if (front == "farm") return StackValue("KELVO_STACK_PG_FARM_URL");
    if (front == "jsp") return StackValue("KELVO_STACK_PG_JSP_URL");
    return StackValue("KELVO_STACK_PG_URL");
}

std::string PgUrl() { return PgUrlOf(Front()); }

std::string PgWireConn(bool jsp) {
    // "[PHP]PostgreSQL" and "[JSP]PostgreSQL" send the connection text without
    // its user: host (or server), port and database.
    return std::string(jsp ? "server=" : "host=") + "127.0.0.1;port=" + StackValue("KELVO_STACK_PG_PORT") + ";";
}

// SetField overwrites existing entries, so the fields keep ExecFields' order and only Driver,
// Conn, Uid and Pwd differ from a MySQL request.
Fields PgFields(const std::string& opt, const std::string& db, const std::string& sql, bool jsp) {
    Fields f = ExecFields(opt, db, sql);
    SetField(f, "Driver", "PostgreSQL");
    SetField(f, "Conn", PgWireConn(jsp));
    SetField(f, "Uid", StackValue("KELVO_STACK_PG_USER"));
    SetField(f, "Pwd", StackValue("KELVO_STACK_PG_PWD"));
    return f;
}

Fields PgFields(const std::string& opt, const std::string& db, const std::string& sql) {
    return PgFields(opt, db, sql, JspFront());
}

namespace {

// psql's CSV writes NULL and the empty text alike unless NULL has a text of its own.
const char* const kCsvNull = "\xE2\x88\x85NULL";

RunResult PsqlAs(const std::string& user, const std::string& pwd, const std::string& db, const std::string& sql,
                 const std::vector<std::string>& extra) {
    // -X skips the user's psqlrc, --csv with the null text lets CsvRows tell NULL from an empty
    // text, ON_ERROR_STOP=1 makes psql exit nonzero at the first failing statement, and -h is
    // given the socket setting.
    std::vector<std::string> argv = {StackValue("KELVO_STACK_PG_BIN") + "/psql", "-X", "-q", "--csv", "-P",
                                     std::string("null=") + kCsvNull, "-v", "ON_ERROR_STOP=1", "-h",
                                     StackValue("KELVO_STACK_PG_SOCKET"),
                                     "-p", StackValue("KELVO_STACK_PG_PORT"), "-U", user, "-d", db};
    // Extra arguments follow the connection options; the statements themselves come on standard
    // input.
    argv.insert(argv.end(), extra.begin(), extra.end());
    // The statements on standard input; the password by the environment.
    return RunCmd(argv, sql,
                  {"PGPASSWORD=" + pwd, "PGCLIENTENCODING=UTF8", "PGOPTIONS=-c client_min_messages=warning"});
}

}  // namespace

RunResult Psql(const std::string& db, const std::string& sql, const std::vector<std::string>& extra) {
    return PsqlAs(StackValue("KELVO_STACK_PG_USER"), StackValue("KELVO_STACK_PG_PWD"), db, sql, extra);
}

RunResult PsqlRoot(const std::string& db, const std::string& sql) {
    return PsqlAs("postgres", StackValue("KELVO_STACK_PG_ROOT_PWD"), db, sql, {});
}

std::string PgFreshDatabase(const std::string& name) {
    // The fronts' runs of a test share the one server and may run at once.
    const std::string db = "kelvo_pg_" + Front() + "_" + name;
    // WITH (FORCE) ends other sessions on the old database so the drop cannot be blocked; TEMPLATE
    // template0 lets the database take UTF8 whatever template1's encoding is. With ON_ERROR_STOP a
    // failed drop skips the create.
    RunResult r = Psql("postgres", "DROP DATABASE IF EXISTS " + db + " WITH (FORCE);\nCREATE DATABASE " + db +
                                       " ENCODING 'UTF8' TEMPLATE template0;\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return db;
}

// A quoted cell runs to its closing quote, a doubled quote giving one, so commas and line breaks
// inside it stay; an unquoted cell runs to a comma or line feed. Example: a,"b""c" followed by a
// line feed gives one row {"a", "b\"c"}. A quoted cell holding the NULL text stays text.
std::vector<std::vector<Cell>> CsvRows(const std::string& csv) {
    std::vector<std::vector<Cell>> rows;
    std::vector<Cell> row;
    std::size_t i = 0;
    const std::size_t n = csv.size();
    while (i < n) {
        std::string v;
        bool quoted = false;
        if (csv[i] == '"') {
            quoted = true;
            ++i;
            for (; i < n; ++i) {
                if (csv[i] == '"') {
                    if (i + 1 < n && csv[i + 1] == '"') {
                        v += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    v += csv[i];
                }
            }
        } else {
            while (i < n && csv[i] != ',' && csv[i] != '\n') v += csv[i++];
        }
        row.push_back(!quoted && v == kCsvNull ? std::nullopt : Cell(v));
        // After a cell, i is on its separator: a line feed or the end of input closes the row, and
        // the ++i below steps over the separator either way.
        if (i >= n || csv[i] == '\n') {
            rows.push_back(row);
            row.clear();
        }
        ++i;
    }
    return rows;
}

// NULL cells and cells not starting with \x come back unchanged; "\x0a1f" becomes "0x0A1F".
Cell ByteaGatewayForm(const Cell& c) {
    if (!c || c->rfind("\\x", 0) != 0) return c;
    std::string digits = c->substr(2);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return "0x" + digits;
}

}  // namespace kelvo_it
