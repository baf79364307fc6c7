// kelvo-cli's data types, logins, users, roles, rules, defaults and remote
// servers against the private stack: a header row of the record's field
// names (the name first), one row per member, a user of two hosts once,
// and for what MySQL does not have a header alone and "成功".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

RunResult Cli(const std::string& db, const std::vector<std::string>& args) { return StackCli(KELVO_CLI, db, args); }

class CliPrincipals : public ::testing::Test {
protected:
    CliPrincipals() {
        // Each test (on each front) has a database and accounts of its own:
        // CTest runs them at once.
        const std::string t = kelvo_it::TestTag();
        db = FreshDatabase("cli_principals_" + t);
        user = std::string("kcli_") + (db.find("_fpm_") != std::string::npos ? "f" : db.find("_jsp_") != std::string::npos ? "j" : "p") + t;
        RunResult r = RootSql("DROP USER IF EXISTS '" + user + "'@'localhost', '" + user + "'@'127.0.0.1';"
                           "CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'Pw-1';"
                           "CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'Pw-2';"
                           "GRANT SELECT ON `" + db + "`.* TO '" + user + "'@'localhost';"
                           "GRANT DELETE ON `" + db + "`.* TO '" + user + "'@'127.0.0.1';");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    ~CliPrincipals() override { RootSql("DROP USER IF EXISTS '" + user + "'@'localhost', '" + user + "'@'127.0.0.1';"); }

    std::string db, user;
};

TEST_F(CliPrincipals, DataTypes) {
    RunResult r = Cli(db, {"--datatypes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto l = Lines(r.out);
    ASSERT_EQ(l.size(), 26u) << r.out;
    EXPECT_EQ(l[0], "Name\tID\tCreateParasType\tMaxSize\tMinSize\tIsNullable\tIsLong\tAppParaValue\tOtherDBTypeName\tDTType");
    EXPECT_EQ(l[1], "varchar\tvarchar\tLength\t255\t0\tTrue\tFalse\t<BINARY>\t\t1");
    EXPECT_EQ(l[11], "decimal\tdecimal\tOptionalPrecisionScale\t255\t0\tTrue\tFalse\t<UNSIGNED><UNSIGNED ZEROFILL>\t\t1");
    EXPECT_EQ(Cells(l[25])[0], "set");
}

TEST_F(CliPrincipals, LoginsAndDatabaseUsersOncePerUser) {
    RunResult r = Cli(db, {"--logins"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto l = Lines(r.out);
    ASSERT_FALSE(l.empty());
    const auto head = Cells(l[0]);
    ASSERT_GE(head.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 4),
              (std::vector<std::string>{"Name", "ID", "Host", "Select_priv"}));
    EXPECT_EQ(head.back(), "max_connections");
    for (const auto& h : head) EXPECT_EQ(h.find("assword"), std::string::npos) << h;
    int mine = 0;
    for (const auto& line : l)
        if (Cells(line)[0] == user) {
            ++mine;
            EXPECT_EQ(Cells(line)[2], "127.0.0.1");
        }
    EXPECT_EQ(mine, 1) << r.out;

    r = Cli(db, {"--db-users", db});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    l = Lines(r.out);
    ASSERT_EQ(l.size(), 2u) << r.out;
    // The same columns as a login; a database grant fills thirteen of them.
    EXPECT_EQ(l[0], Lines(Cli(db, {"--logins"}).out)[0]);
    EXPECT_EQ(Cells(l[1])[0], user);
    EXPECT_EQ(Cells(l[1])[2], "127.0.0.1");
    EXPECT_EQ(Cells(l[1])[6], "Y");  // Delete_priv of that host
    EXPECT_EQ(Cells(l[1])[16], "");  // Reload_priv: no database right
}

TEST_F(CliPrincipals, WhatMySQLLacksPrintsTheHeaderAndSucceeds) {
    struct {
        std::vector<std::string> args;
        const char* head;
    } cases[] = {
        {{"--srv-roles"}, "Name\tID\tRemark\tRoleType\tCrDate\tRefDate\tMembers\tPermissions"},
        {{"--db-roles", ""}, "Name\tID\tRemark\tRoleType\tCrDate\tRefDate\tMembers"},
        {{"--rules", ""}, "Name\tDBUser\tID\tRuleText\tCrDate\tRefDate"},
        {{"--defaults", ""}, "Name\tDBUser\tID\tRuleText\tCrDate\tRefDate"},
        {{"--remote-servers"}, "Name\tID\tNetworkName\tCollationName\tConnectTimeout\tQueryTimeout"},
    };
    for (auto& c : cases) {
        if (c.args.size() == 2) c.args[1] = db;
        for (const char* a : {"--verbose", "--lang", "2052"}) c.args.push_back(a);
        RunResult r = Cli(db, c.args);
        ASSERT_EQ(r.exitCode, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, std::string(c.head) + "\n") << c.args[0];
        EXPECT_NE(r.err.find("成功"), std::string::npos) << c.args[0] << ": " << r.err;
    }
}

TEST_F(CliPrincipals, UnknownDatabaseFails) {
    RunResult r = Cli(db, {"--db-users", db + "_none"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(db + "_none"), std::string::npos) << r.err;
}

}  // namespace
