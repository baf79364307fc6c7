// The window's row edits on the hostile tables (tests/integration/
// HostileCases.h), through the model as the window drives it: the table's
// content is browsed (DBApp.GetTabContent), the row meant is taken from the
// result as the grid shows it, its cells are edited as a user types them
// ("<Null>" for NULL, an empty cell of a new row left out) and the
// connection inserts, updates or deletes it. A reference statement makes
// the same edit on a twin database by the row number "rid"; the two must
// then be equal byte for byte. With the server's default escaping and with
// NO_BACKSLASH_ESCAPES.
//
// Then the statements the table writes about itself: the create form makes
// a table whose SHOW CREATE TABLE is the original's (its name aside), and
// the select, insert, update and delete forms are statements the server
// reads, naming every column as it is.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "HostileCases.h"
#include "KelvoRecords.h"
#include "StackConnection.h"
#include "WebRecordset.h"
#include "stack.h"

using apptest::AppHost;
using apptest::TempHome;

namespace {

using hostile::Mode;

using Rows = std::vector<std::vector<std::string>>;

class HostileWindowEdits : public hostile::TwinTables {
protected:
    HostileWindowEdits() : TwinTables("hostile-window-edits") {}

    // The window's path is the model's: one front shows it (the command
    // line's suite meets every front); the JSP gateway's sessions too, for
    // the default mode.
    bool Runs() const {
        const std::string f = kelvo_it::Front();
        return f == "php" || (f == "jsp" && !Nbe());
    }

    void SetUp() override {
        if (!Runs()) GTEST_SKIP() << "the php -S run shows the window's path";
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        MakeTwins("hw");
        std::map<std::string, std::string> account;
        if (Nbe())
            account = {{"Uid", hostile::kNbeUser}, {"Pwd", hostile::kNbePwd}, {"ConnUrl", hostile::NbeGatewayUrl()}};
        conn = kelvo_it::OpenStackConnection(app, "stack", dbA, account);
        conn->GetDatabases(true, false, false);
        ASSERT_EQ(conn->OptStatus(), 0) << conn->OptString();
        const auto d = conn->KelvoItems()->Item(dbA);
        ASSERT_TRUE(d);
        conn->GetTables(d, xpTabType_Table, true, false);
        ASSERT_EQ(conn->OptStatus(), 0) << conn->OptString();
        tab = d->Tables()->Item("dbo." + T().name);
        ASSERT_TRUE(tab) << T().name;
        conn->GetTableInf(tab, true, false, xpTreeViewKeyType_Unknow);
        ASSERT_EQ(conn->OptStatus(), 0) << conn->OptString();
    }
    // The table's content as the grid shows it: one text per cell, "<Null>"
    // for NULL.
    Rows Browse() {
        app.CurrRightWebDCItemKey = conn->DBConnName;
        app.CurrRightKelvoItemKey = dbA;
        app.CurrRightKelvoTabItemKey = tab->Key();
        app.CurrRightView = xpRightView_TabContent;
        app.GetTabContent("", false, false);
        EXPECT_EQ(app.OptStatus(), 0) << app.OptString();
        Rows rows;
        if (!app.RsExecSQL) return rows;
        for (auto& rs = *app.RsExecSQL; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<std::string> cells;
            for (const auto& f : rs.Fields()) cells.push_back(f->Value());
            rows.push_back(std::move(cells));
        }
        return rows;
    }
    int32_t Column(const std::string& name) const {
        int32_t i = 0;
        for (const auto& c : *tab->ColItems()) {
            if (c->ColName() == name) return i;
            ++i;
        }
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // The row of the grid whose "rid" is rid.
    std::vector<std::string> Row(int rid) {
        const int32_t r = Column("rid");
        for (auto& row : Browse())
            if (row[static_cast<std::size_t>(r)] == std::to_string(rid)) return row;
        ADD_FAILURE() << "no row " << rid;
        return {};
    }
    // Value: the row as shown; NewValue: the same, then the cells typed.
    void Shown(const std::vector<std::string>& row) {
        std::size_t i = 0;
        for (const auto& c : *tab->ColItems()) {
            c->Value = i < row.size() ? row[i] : std::string();
            c->SetNewValue(c->Value);
            ++i;
        }
    }
    void Typed(const std::vector<hostile::Cell>& cells) {
        for (const auto& cell : cells)
            tab->ColItems()->Item(static_cast<int32_t>(Column(cell.col) + 1))
                ->SetNewValue(cell.ref == "NULL" ? std::string("<Null>") : cell.value);
    }

    TempHome home;
    AppHost host;
    DBApp app;
    std::shared_ptr<DCItem> conn;
    std::shared_ptr<TabItem> tab;
};

TEST_P(HostileWindowEdits, ExactlyTheRowMeantAndTheValueMeant) {
    using K = hostile::Edit::Kind;
    // What a grid cannot say: typed into a cell, the text "NULL" is NULL,
    // and an empty cell of a new row is left out.
    const auto gridSays = [](const hostile::Edit& e) {
        for (const auto& c : e.set)
            if (c.ref != "NULL" && (c.value == "NULL" || (e.kind == K::Insert && c.value.empty()))) return false;
        return !e.cliOnly;
    };
    for (const auto& e : T().edits) {
        if (!gridSays(e)) continue;
        switch (e.kind) {
        case K::Update:
        case K::SetNull:
            Shown(Row(e.rid));
            Typed(e.set);
            conn->UpdateTabInf(tab);
            break;
        case K::Delete:
            Shown(Row(e.rid));
            conn->DelRow(tab);
            break;
        case K::Insert:
            // A new row: blank cells, then the cells typed.
            for (const auto& c : *tab->ColItems()) {
                c->Value.clear();
                c->SetNewValue("");
            }
            Typed(e.set);
            conn->AddNewRow(tab);
            break;
        }
        const std::string what = hostile::Reference(T(), e);
        if (!e.refused.empty()) {
            EXPECT_NE(conn->OptStatus(), 0) << "not refused: " << e.rid;
            EXPECT_NE(conn->OptString().find(e.refused), std::string::npos) << conn->OptString();
            refused.push_back(conn->OptString());
        } else {
            EXPECT_EQ(conn->OptStatus(), 0) << what << "\n" << conn->OptString();
            hostile::Root(dbB, what);
            ++statements;
        }
        if (HasFailure()) break;
    }
    const auto names = hostile::TableNames(T());
    EXPECT_EQ(hostile::Snapshot(dbA, names), hostile::Snapshot(dbB, names));
}

TEST_P(HostileWindowEdits, GeneratedStatementsNameEveryColumnAsItIs) {
    if (Nbe()) GTEST_SKIP() << "the statements are the same in both modes";
    // The create form, run in a third database, makes the same table.
    const std::string dbC = kelvo_it::FreshDatabase("hw" + std::to_string(std::get<0>(GetParam())) + "c");
    // The statements name the table with its database: the same name in
    // the third database.
    const auto inC = [&](std::string sql) {
        for (const std::string& own : {hostile::Name(dbA) + ".", dbA + "."}) {
            const std::size_t p = sql.find(own);
            if (p != std::string::npos) return sql.replace(p, own.size(), hostile::Name(dbC) + ".");
        }
        ADD_FAILURE() << "no database name in " << sql;
        return sql;
    };
    const std::string create = inC(tab->GetSQL(xpWhatSQL_CreateTable, "", "", ""));
    ASSERT_EQ(conn->OptStatus(), 0) << conn->OptString();
    hostile::Root(dbC, create + ";");
    const auto show = [&](const std::string& db) {
        const std::string s = hostile::Root(db, "SHOW CREATE TABLE " + hostile::Name(T().name) + ";");
        return s.substr(s.find('\t') + 1);
    };
    EXPECT_EQ(show(dbA), show(dbC)) << create;

    // The select form reads every column under its own name.
    const std::string select = tab->GetSQL(xpWhatSQL_SelectTable, "", "", "");
    const auto rs = conn->ExecSQL(select, dbA, 0, "");
    ASSERT_EQ(conn->OptStatus(), 0) << select << "\n" << conn->OptString();
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->Fields().Count(), tab->ColItems()->Count());
    int32_t i = 0;
    for (const auto& c : *tab->ColItems()) EXPECT_EQ(rs->Fields().Item(i++)->Name(), c->ColName()) << select;

    // The insert, update and delete forms are read by the server (their
    // placeholders may be refused as values, never as syntax or names).
    for (xpWhatSQL w : {xpWhatSQL_InsertTable, xpWhatSQL_UpdateTable, xpWhatSQL_DeleteTable}) {
        const std::string sql = inC(tab->GetSQL(w, "", "", ""));
        kelvo_it::RunResult r = kelvo_it::RootSql(sql + ";", dbC);
        EXPECT_EQ(r.err.find("ERROR 1064"), std::string::npos) << sql << "\n" << r.err;
        EXPECT_EQ(r.err.find("ERROR 1054"), std::string::npos) << sql << "\n" << r.err;
    }
    hostile::Root("", "DROP DATABASE " + hostile::Name(dbC) + ";");
}

INSTANTIATE_TEST_SUITE_P(AllTables, HostileWindowEdits,
                         ::testing::Combine(::testing::Range<std::size_t>(0, hostile::Tables().size()),
                                            ::testing::Values(Mode::Default, Mode::NoBackslashEscapes)),
                         [](const auto& info) { return hostile::CaseName(info.param); });

}  // namespace
