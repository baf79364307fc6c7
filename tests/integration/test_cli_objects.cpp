// kelvo-cli --drop against the private stack: without --yes the question
// is answered No and nothing is dropped; with --yes the named table, view
// or procedure goes, from its own database only. What the server holds is
// read back with the mariadb client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

RunResult Cli(const std::string& db, const std::vector<std::string>& args) { return StackCli(KELVO_CLI, db, args); }

// The objects of a database as the server lists them: "name:kind" sorted.
std::string Objects(const std::string& db) {
    RunResult r = RootSql("SELECT GROUP_CONCAT(n ORDER BY n SEPARATOR '|') FROM ("
                       "SELECT CONCAT(table_name, ':', table_type) n FROM information_schema.tables WHERE table_schema = '" +
                       db + "' UNION ALL SELECT CONCAT(routine_name, ':', routine_type) FROM information_schema.routines "
                            "WHERE routine_schema = '" + db + "') x;");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

class CliObjects : public ::testing::Test {
protected:
    CliObjects() {
        db = FreshDatabase("cli_objects_" + TestTag());
        other = FreshDatabase("cli_objects_o_" + TestTag());
        RunResult r = RootSql("CREATE TABLE `" + db + "`.`it's``表` (a int);"
                           "CREATE TABLE `" + other + "`.`it's``表` (a int);"
                           "CREATE VIEW `" + db + "`.`v'视图` AS SELECT 1 AS one;"
                           "CREATE PROCEDURE `" + db + "`.`p``过程`() SELECT 1;");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    ~CliObjects() override { RootSql("DROP DATABASE IF EXISTS `" + other + "`;"); }

    std::string db, other;
};

TEST_F(CliObjects, WithoutYesNothingIsDropped) {
    const std::string before = Objects(db);
    ASSERT_EQ(before, "it's`表:BASE TABLE|p`过程:PROCEDURE|v'视图:VIEW");
    RunResult r = Cli(db, {"--drop", "--db", db, "--table", "it's`表"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("nothing dropped"), std::string::npos) << r.err;
    // The window's question, titled with the object's name.
    EXPECT_NE((r.out + r.err).find("`it's``表`"), std::string::npos) << r.out << r.err;
    r = Cli(db, {"--drop", "--db", db, "--table", "v'视图", "--kind", "view"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(Objects(db), before);
}

TEST_F(CliObjects, WithYesEachKindIsDroppedFromItsOwnDatabase) {
    // The connection's database is db; the table of the same name in other
    // is the one named, and the only one that goes.
    RunResult r = Cli(db, {"--drop", "--db", other, "--table", "it's`表", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Database\tOwner\tName\tKind\tDropped\n" + other + "\tdbo\tit's`表\ttable\tTrue\n");
    EXPECT_EQ(Objects(other), "NULL");
    EXPECT_EQ(Objects(db), "it's`表:BASE TABLE|p`过程:PROCEDURE|v'视图:VIEW");

    r = Cli(db, {"--drop", "--db", db, "--table", "v'视图", "--kind", "view", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Cli(db, {"--drop", "--db", db, "--table", "p`过程", "--kind", "proc", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Objects(db), "it's`表:BASE TABLE");
    r = Cli(db, {"--drop", "--db", db, "--table", "it's`表", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Objects(db), "NULL");

    // What is not there: a failure, nothing else touched.
    r = Cli(db, {"--drop", "--db", db, "--table", "it's`表", "--yes"});
    EXPECT_NE(r.exitCode, 0);
    r = Cli(db, {"--drop", "--db", db, "--table", "v'视图", "--kind", "view", "--yes"});
    EXPECT_NE(r.exitCode, 0);
    r = Cli(db, {"--drop", "--db", db, "--table", "x", "--kind", "index", "--yes"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--kind"), std::string::npos) << r.err;
}

}  // namespace
