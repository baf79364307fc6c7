// kelvo-cli --gen-sql against the private stack: the script forms that
// kelvo-cli prints for tables with hostile names run on MariaDB as they
// are. The create skeleton recreates the table in another database with
// the same columns; the insert, select, update and delete skeletons run
// against it; the key scripts drop and restore the table's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

RunResult Cli(const std::string& db, const std::vector<std::string>& args) { return StackCli(KELVO_CLI, db, args); }

// The script of one form for a table, as kelvo-cli prints it.
std::string Gen(const std::string& db, const std::string& table, const std::string& form,
                const std::string& index = "") {
    std::vector<std::string> args = {"--db", db, "--table", table, "--gen-sql", form};
    if (!index.empty()) args.insert(args.end(), {"--index", index});
    RunResult r = Cli(db, args);
    EXPECT_EQ(r.exitCode, 0) << form << ": " << r.err;
    return r.out;
}

// Runs a script on the database; the client's output.
std::string Exec(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    EXPECT_EQ(r.exitCode, 0) << sql << "\n" << r.err;
    return r.out;
}

// The columns of a table as the server describes them.
std::string Columns(const std::string& db, const std::string& table) {
    return Exec("", "SELECT column_name, column_type, is_nullable, column_default FROM information_schema.columns "
                   "WHERE table_schema = '" + db + "' AND table_name = '" + table + "' ORDER BY ordinal_position;");
}

// A script of one statement per line, as the client runs it.
std::string Statements(std::string script) {
    for (std::size_t p; (p = script.find("\r\n")) != std::string::npos;) script.replace(p, 2, ";\n");
    return script;
}

// The keys of a table as the server describes them.
std::string Keys(const std::string& db, const std::string& table) {
    return Exec("", "SELECT index_name, non_unique, seq_in_index, column_name FROM information_schema.statistics "
                   "WHERE table_schema = '" + db + "' AND table_name = '" + table +
                   "' ORDER BY index_name, seq_in_index;");
}

// The tables of this test: a reserved word, a back quote in the name, a
// quote and a backslash in column names and defaults, an index named with
// two blanks and a back quote.
class SqlGenStack : public ::testing::Test {
protected:
    SqlGenStack() {
        db = FreshDatabase("sqlgen_" + TestTag());
        other = FreshDatabase("sqlgen2_" + TestTag());
        Exec(db,
            "CREATE TABLE `order` (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
            " `a'b` VARCHAR(20) NOT NULL DEFAULT 'x''y\\\\z', note TEXT NULL, n INT NOT NULL DEFAULT 7,"
            " `中文` VARCHAR(10) NULL DEFAULT '值', UNIQUE KEY `u  k``` (n));"
            "CREATE TABLE `a``b` (k INT NOT NULL PRIMARY KEY, `c'd` VARCHAR(10) NULL, `e f` INT NOT NULL,"
            " KEY `i  x` (`c'd`, `e f`));");
    }
    std::string db, other;
};

TEST_F(SqlGenStack, CreateSkeletonRecreatesTheTableElsewhere) {
    for (const std::string table : {"order", "a`b"}) {
        const std::string create = Gen(db, table, "create-table");
        ASSERT_EQ(create.rfind("CREATE TABLE\t", 0), 0u) << create;
        // The skeleton names the table with its database; the same table in
        // the other database.
        const std::string from = "`" + db + "`.`";
        const std::size_t at = create.find(from);
        ASSERT_NE(at, std::string::npos) << create;
        std::string elsewhere = create;
        elsewhere.replace(at, from.size(), "`" + other + "`.`");
        Exec(other, elsewhere + ";");
        EXPECT_EQ(Columns(other, table), Columns(db, table)) << elsewhere;
    }
}

TEST_F(SqlGenStack, RowSkeletonsRun) {
    for (const std::string table : {"order", "a`b"}) {
        Exec(db, Gen(db, table, "insert") + ";");
        // A header and the row.
        const std::string rows = Exec(db, Gen(db, table, "select") + ";");
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << rows;
        Exec(db, Gen(db, table, "update") + ";");
        const std::string quoted = table == "order" ? "`order`" : "`a``b`";
        EXPECT_EQ(Exec(db, "SELECT COUNT(*) FROM " + quoted + ";"), "COUNT(*)\n1\n") << table;
        Exec(db, Gen(db, table, "delete") + ";");
        EXPECT_EQ(Exec(db, "SELECT COUNT(*) FROM " + quoted + ";"), "COUNT(*)\n0\n") << table;
    }
    // The identity probe of this session's insert.
    EXPECT_EQ(Gen(db, "order", "max-identity"), "select LAST_INSERT_ID()");
    // The drop removes exactly the named table.
    Exec(db, Gen(db, "a`b", "drop-table") + ";");
    EXPECT_EQ(Exec("", "SELECT table_name FROM information_schema.tables WHERE table_schema = '" + db + "';"),
              "table_name\norder\n");
}

TEST_F(SqlGenStack, KeyScriptsDropAndRestoreTheKeys) {
    const std::string table = "a`b";
    const std::string before = Keys(db, table);
    const std::string drop = Gen(db, table, "drop-keys");
    const std::string create = Gen(db, table, "create-keys");
    Exec(db, Statements(drop));
    EXPECT_EQ(Keys(db, table), "") << drop;
    Exec(db, Statements(create));
    EXPECT_EQ(Keys(db, table), before) << create;
    // One index by its name: quoted as written, blanks and all.
    EXPECT_EQ(Gen(db, "order", "create-keys", "u  k`"),
              "ALTER TABLE `" + db + "`.`order` ADD UNIQUE `u  k```(n)\r\n");
}

}  // namespace
