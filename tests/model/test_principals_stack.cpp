// Data types, logins and database users of the private stack's MariaDB
// through the real PHP gateway: a user defined for two hosts is listed
// once, no password hash crosses the gateway, a database name with a quote
// reaches its grants, a decimal(10,2) keeps its scale when a table is made
// from the name, and what MySQL does not have reads as an empty list.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "catalogue/KelvoCatalogue.h"
#include "StackConnection.h"
#include "stack.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvo_it::RunCmd;
using kelvo_it::RootSql;
using kelvo_it::RunResult;
using kelvo_it::StackValue;

namespace {

class Host : public AppHost {
public:
    void EventFrmMainTvLeftChgChildrenText(std::string& key, int32_t& n) override {
        Events.push_back("TvLeftChgChildrenText(" + key + "," + std::to_string(n) + ")");
    }
};

class StackPrincipals : public ::testing::Test {
protected:
    StackPrincipals() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        // Both web fronts run these tests against the one server at once:
        // each gets accounts and databases of its own.
        // and so do the tests of this fixture.
        const std::string t = kelvo_it::TestTag();
        db = kelvo_it::FreshDatabase("principals_" + t);
        tag = (db.find("_fpm_") != std::string::npos ? "f" : db.find("_jsp_") != std::string::npos ? "j" : "p") + t;
        user = "kpri_" + tag;
        odd = "kpri_" + tag + "_it's";
        RunResult r = RootSql("DROP USER IF EXISTS '" + user + "'@'localhost', '" + user +
                           "'@'127.0.0.1';"
                           "DROP DATABASE IF EXISTS `" + odd + "`; CREATE DATABASE `" + odd + "`;"
                           "CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'Pw-one-1';"
                           "CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'Pw-two-2';"
                           "GRANT SELECT ON `" + db + "`.* TO '" + user + "'@'localhost';"
                           "GRANT SELECT, INSERT ON `" + db + "`.* TO '" + user + "'@'127.0.0.1';"
                           "GRANT UPDATE ON `" + odd + "`.* TO '" + user + "'@'localhost';");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    ~StackPrincipals() override {
        RootSql("DROP USER IF EXISTS '" + user + "'@'localhost', '" + user + "'@'127.0.0.1'; DROP DATABASE IF EXISTS `" +
             odd + "`;");
    }

    std::shared_ptr<DCItem> Open(const std::string& rowsPerComm = "3") {
        // the lists page through several answers
        auto c = kelvo_it::OpenStackConnection(app, "stack", db, {{"RowsPerComm", rowsPerComm}});
        host.Events.clear();
        return c;
    }
    std::shared_ptr<DBItem> Db(const std::shared_ptr<DCItem>& c, const std::string& name) {
        return c->KelvoItems()->Add(name, 0, false, "", {}, "", c);
    }

    TempHome home;
    Host host;
    DBApp app;
    std::string db, tag, user, odd;
};

TEST_F(StackPrincipals, DataTypesAndADecimalThatKeepsItsScale) {
    auto c = Open();
    c->GetDTItems();
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_EQ(c->DTItems()->Count(), 25);
    EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), 1u);

    // A column named from the list: a table made from that name keeps the
    // column's values.
    auto tab = std::make_shared<TabItem>();
    tab->Driver = c->Driver;
    ColItems cols;
    auto col = cols.Add("amount", "decimal", 12, 10, 2, true, "", "", false, tab);
    col->SetDataTypeName("decimal");
    const std::string type = c->FindDataTypeName(col);
    EXPECT_EQ(type, "decimal(10,2)");
    RunResult r = kelvo_it::Sql(db, "CREATE TABLE t (amount " + type + "); INSERT INTO t VALUES (12.34);"
                                    "SELECT amount FROM t;");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "amount\n12.34\n");
}

TEST_F(StackPrincipals, AUserOfTwoHostsIsListedOnceAndNoPasswordHashTravels) {
    // The list of every login on the server, read in one answer: tests
    // running at the same time make and drop accounts, which would shift the
    // rows between the slices of a paged read.
    auto c = Open("1000");
    c->GetSrvLogins(true, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    const DBUserItems& logins = *c->SrvLogins();
    auto u = logins.Item(user);
    ASSERT_TRUE(u);
    // Rows come sorted by user and host: the first host is kept.
    EXPECT_EQ(SubStrField(u->ssMySQL, "Host"), "127.0.0.1");
    EXPECT_EQ(SubStrField(u->ssMySQL, "Select_priv"), "N");
    EXPECT_EQ(SubStrField(logins.Item(StackValue("KELVO_STACK_DB_USER"))->ssMySQL, "Select_priv"), "Y");
    int nodes = 0;
    for (const auto& e : host.Of("TvLeftNodesAdd("))
        if (e.find("," + user + ",User1,") != std::string::npos) ++nodes;
    EXPECT_EQ(nodes, 1);

    // What the logins statement answers holds no hash of either password.
    RunResult h = RootSql("SELECT authentication_string FROM mysql.user WHERE User = '" + user + "' ORDER BY Host;");
    ASSERT_EQ(h.exitCode, 0) << h.err;
    std::vector<std::string> hashes;
    for (std::size_t p = 0, e; (e = h.out.find('\n', p)) != std::string::npos; p = e + 1)
        hashes.push_back(h.out.substr(p, e - p));
    ASSERT_EQ(hashes.size(), 2u);
    ASSERT_EQ(hashes[0].size(), 41u) << hashes[0];
    std::string sql, error;
    ASSERT_TRUE(kelvo::CatalogueSQL(kelvo::DialectOf(xpDBSType_MySQL), "logins", "", {}, sql, error)) << error;
    auto rs = c->ExecSQL(sql, "", 0, "");
    ASSERT_TRUE(rs) << c->OptString();
    for (const auto& f : rs->Fields()) {
        EXPECT_EQ(f->Name().find("assword"), std::string::npos) << f->Name();
        EXPECT_EQ(f->Name().find("authentication"), std::string::npos) << f->Name();
    }
    int rows = 0;
    for (; !rs->IsEOF(); rs->MoveNext(), ++rows)
        for (const auto& f : rs->Fields())
            for (const auto& hash : hashes) EXPECT_EQ(f->Value().find(hash.substr(1)), std::string::npos);
    EXPECT_GE(rows, 4);
}

TEST_F(StackPrincipals, DatabaseUsersOfTheirOwnDatabase) {
    auto c = Open();
    auto mine = Db(c, db), quoted = Db(c, odd);
    c->GetDBUsers(mine, true, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_EQ(mine->DBUsers()->Count(), 1);
    auto u = mine->DBUsers()->Item(user);
    EXPECT_EQ(SubStrField(u->ssMySQL, "Host"), "127.0.0.1");
    EXPECT_EQ(SubStrField(u->ssMySQL, "Insert_priv"), "Y");
    EXPECT_TRUE(u->IsDBUser);

    // A name with a quote goes in escaped and finds its grant.
    c->GetDBUsers(quoted, true, true);
    ASSERT_EQ(c->OptStatus(), 0) << c->OptString();
    ASSERT_EQ(quoted->DBUsers()->Count(), 1);
    EXPECT_EQ(SubStrField(quoted->DBUsers()->Item(user)->ssMySQL, "Update_priv"), "Y");
    EXPECT_EQ(SubStrField(quoted->DBUsers()->Item(user)->ssMySQL, "Host"), "localhost");
}

TEST_F(StackPrincipals, WhatMySQLDoesNotHaveIsAnEmptyListAndSuccess) {
    auto c = Open();
    auto mine = Db(c, db);
    c->GetSrvRoles(true, true);
    c->GetDBRoles(mine, true, true);
    c->GetRulesAndDefaults(mine, true, true, true);
    c->GetRulesAndDefaults(mine, false, true, true);
    c->GetRemoteSrvs(true, true);
    EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
    EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), 5u);
    EXPECT_TRUE(host.Of("TvLeftNodesAdd(").empty());
    for (const auto& e : host.Of("TvLeftChgChildrenText(")) EXPECT_EQ(e.substr(e.size() - 3), ",0)") << e;
    EXPECT_EQ(host.Of("TvLeftChgChildrenText(").size(), 5u);
    EXPECT_EQ(c->SrvRoles()->Count() + mine->DBRoles()->Count() + mine->DBRules()->Count() +
                  mine->DBDefaults()->Count() + c->RemoteSrvs()->Count(),
              0);
}

}  // namespace
