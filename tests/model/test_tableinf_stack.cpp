// Table details of the private stack's MariaDB through the real PHP
// gateway: the demo's tables; tables named `order`, `a b` and `a``b` are read like any other,
// NOT NULL columns are not nullable, keys keep their columns in key order,
// foreign keys are found both ways, a trigger is listed, and the column
// types are named so that a CREATE TABLE written from them makes the same
// columns again.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "KelvoTxTable.h"
#include "StackConnection.h"
#include "stack.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvo_it::RunResult;
using kelvo_it::StackValue;

namespace {

using V = std::vector<std::string>;

// Each test gets a fresh database holding the tables below; every test opens its own connection to
// it through Open.
class StackTableInf : public ::testing::Test {
protected:
    StackTableInf() {
        // Both calls below use app and host, which are already built because members are
        // constructed before the constructor body runs.
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        app.KelvoGroupItems()->Add("My Group");
        // The schema below is created in the database this call returns, and db is the name every
        // later query and lookup uses.
        db = kelvo_it::FreshDatabase("tableinf_" + kelvo_it::TestTag());
        // The statements run in order: customers comes before `order` because fk_cust references
        // it, and `a b` comes after `order` because its key references `order`. A doubled
        // backquote names a table a`b with a column c`d.
        RunResult r = kelvo_it::Sql(
            db,
            "CREATE TABLE customers (no INT NOT NULL, area VARCHAR(10) NOT NULL, name VARCHAR(50),"
            " PRIMARY KEY (no, area));"
            "CREATE TABLE `order` (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, cust INT NOT NULL,"
            " area VARCHAR(10) NOT NULL, `it's` VARCHAR(50) NOT NULL, note VARCHAR(50) NULL,"
            " amount DECIMAL(10,2) DEFAULT 0.00, kind ENUM('a','b') NOT NULL DEFAULT 'a',"
            " UNIQUE KEY `u it's` (`it's`, note), KEY ix_area (area, cust),"
            " CONSTRAINT fk_cust FOREIGN KEY (cust, area) REFERENCES customers (no, area));"
            "CREATE TABLE `a b` (x INT NOT NULL PRIMARY KEY, oid INT UNSIGNED,"
            " CONSTRAINT `fk a b` FOREIGN KEY (oid) REFERENCES `order` (id));"
            "CREATE TABLE `a``b` (`c``d` INT NOT NULL, e TEXT, PRIMARY KEY (`c``d`));"
            "CREATE TRIGGER trg_order BEFORE INSERT ON `order` FOR EACH ROW SET NEW.note = COALESCE(NEW.note, 'n');");
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a
        // constructor; a failure here is recorded and the tests then fail on the missing tables.
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    std::shared_ptr<DCItem> Open() {
        // answers come whole all the same
        auto c = kelvo_it::OpenStackConnection(app, "stack", db, {{"RowsPerComm", "3"}});
        c->GetDTItems();
        // The status is checked right after the first request, so a failing connection shows up
        // here with its message rather than later in a test.
        EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
        return c;
    }
    // The table as the catalogue lists it, its details read.
    std::shared_ptr<TabItem> Described(DCItem& c, const std::string& name) {
        // The database may not be listed yet, so a miss triggers a full GetDatabases and one more
        // lookup.
        auto dbItem = c.KelvoItems()->TryItem(db);
        if (!dbItem) {
            c.GetDatabases(false, false, false);
            dbItem = c.KelvoItems()->TryItem(db);
        }
        // nullptr here and below lets each test stop at its ASSERT_TRUE instead of dereferencing a
        // missing item.
        if (!dbItem) return nullptr;
        c.GetTables(dbItem, xpTabType_Table, true, false);
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString();
        std::shared_ptr<TabItem> t;
        // If two tables ever shared a name, the last one listed would win.
        for (const auto& x : *dbItem->Tables())
            if (x->TabName == name) t = x;
        if (!t) return nullptr;
        // The tests then read columns, keys, foreign keys both ways and triggers from t, all
        // filled by this call.
        c.GetTableInf(t, true, false, xpTreeViewKeyType_Unknow);
        EXPECT_EQ(c.OptStatus(), 0) << c.OptString();
        return t;
    }
    // Column names in the key's own order; a missing key gives an empty list, so the comparison
    // fails instead of crashing.
    static V Cols(const std::shared_ptr<IdxItem>& k) {
        V v;
        if (k)
            for (const auto& c : *k->ColItems) v.push_back(c->ColName());
        return v;
    }
    // Column name and type as the server shows them, one "name type" per
    // column.
    V ServerTypes(const std::string& table) {
        // Only plain names such as types and types_copy are passed here, since the name sits
        // inside single quotes as it stands. ORDINAL_POSITION keeps both tables in the same column
        // order, so the lists compare column by column.
        RunResult r = kelvo_it::Sql(db, "SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE "
                                        "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + table +
                                            "' ORDER BY ORDINAL_POSITION");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        V v;
        std::size_t p = 0;
        // Splits the output at each newline; text after the last newline is not kept. An output
        // with a header line and two column lines gives three entries, and the header is removed
        // below.
        for (std::size_t e; (e = r.out.find('\n', p)) != std::string::npos; p = e + 1) v.push_back(r.out.substr(p, e - p));
        if (!v.empty()) v.erase(v.begin());  // the header
        return v;
    }

    // Members are destroyed in reverse order, so app is gone before host, the listener it points
    // to.
    TempHome home;
    AppHost host;
    DBApp app;
    std::string db;
};

TEST_F(StackTableInf, ATableNamedOrderWithKeysForeignKeysAndATrigger) {
    auto c = Open();
    auto t = Described(*c, "order");
    ASSERT_TRUE(t);
    const auto& cols = *t->ColItems();
    // id, cust, area, it's, note, amount and kind.
    ASSERT_EQ(cols.Count(), 7);
    // "Null" reads YES or NO: only YES is nullable.
    EXPECT_FALSE(cols.Item("id")->IsNull());
    EXPECT_FALSE(cols.Item("it's")->IsNull());
    EXPECT_FALSE(cols.Item("kind")->IsNull());
    EXPECT_TRUE(cols.Item("note")->IsNull());
    // amount has a DEFAULT but no NOT NULL, so it still allows NULL.
    EXPECT_TRUE(cols.Item("amount")->IsNull());
    // AUTO_INCREMENT is what marks id as identity; cust has none.
    EXPECT_TRUE(cols.Item("id")->IsIdentity());
    EXPECT_FALSE(cols.Item("cust")->IsIdentity());
    EXPECT_EQ(cols.Item("amount")->Precision(), 10);
    EXPECT_EQ(cols.Item("amount")->NumericScale(), 2);
    EXPECT_EQ(cols.Item("note")->DataLen(), "50");
    EXPECT_EQ(cols.Item("kind")->DataTypeName(), "enum('a','b')");
    EXPECT_EQ(cols.Item("note")->DataTypeName(), "varchar(50)");
    EXPECT_EQ(cols.Item("amount")->DataTypeName(), "decimal(10,2)");
    // UNSIGNED is not part of the type name kept here but a separate Attributes field in ssMySQL.
    EXPECT_EQ(SubStrField(cols.Item("id")->ssMySQL, "Attributes"), "unsigned");

    const auto& idx = *t->IdxItems();
    // Four keys: PRIMARY, `u it's`, ix_area and fk_cust. ix_area starts with area, not cust, so it
    // cannot back the foreign key on (cust, area), and the server adds an index of its own under
    // the constraint's name.
    ASSERT_EQ(idx.Count(), 4);
    EXPECT_EQ(idx.Item("PRIMARY")->IdxType, xpIdxType_PrimaryKey);
    EXPECT_EQ(Cols(idx.Item("PRIMARY")), (V{"id"}));
    EXPECT_EQ(idx.Item("u it's")->IdxType, xpIdxType_UniqueIndex);
    EXPECT_EQ(Cols(idx.Item("u it's")), (V{"it's", "note"}));
    EXPECT_EQ(idx.Item("ix_area")->IdxType, xpIdxType_Index);
    EXPECT_EQ(Cols(idx.Item("ix_area")), (V{"area", "cust"}));
    // The index the server makes for the foreign key.
    EXPECT_EQ(Cols(idx.Item("fk_cust")), (V{"cust", "area"}));

    ASSERT_EQ(t->FKItems()->Count(), 1);
    auto own = t->FKItems()->Item("fk_cust");
    EXPECT_EQ(own->PKTabName, "customers");
    EXPECT_EQ(Cols(own->FKeyItem), (V{"cust", "area"}));
    EXPECT_EQ(Cols(own->PUKeyItem), (V{"no", "area"}));
    // The table's incoming key, `fk a b` from table `a b`.
    ASSERT_EQ(t->RefFKItems()->Count(), 1);
    auto ref = t->RefFKItems()->Item("fk a b");
    EXPECT_EQ(ref->FKTabName, "a b");
    EXPECT_EQ(Cols(ref->FKeyItem), (V{"oid"}));
    EXPECT_EQ(Cols(ref->PUKeyItem), (V{"id"}));

    ASSERT_EQ(t->TriItems()->Count(), 1);
    auto trg = t->TriItems()->Item("trg_order");
    // A BEFORE INSERT trigger sets only ForInsert.
    EXPECT_TRUE(trg->ForInsert);
    EXPECT_FALSE(trg->ForUpdate);
    EXPECT_NE(trg->TriggerText.find("COALESCE(NEW.note, 'n')"), std::string::npos) << trg->TriggerText;
}

TEST_F(StackTableInf, NamesWithABlankOrABackQuoteAreReadLikeAnyOther) {
    auto c = Open();
    auto blank = Described(*c, "a b");
    ASSERT_TRUE(blank);
    ASSERT_EQ(blank->ColItems()->Count(), 2);
    EXPECT_FALSE(blank->ColItems()->Item("x")->IsNull());
    EXPECT_TRUE(blank->ColItems()->Item("oid")->IsNull());
    EXPECT_EQ(Cols(blank->IdxItems()->Item("PRIMARY")), (V{"x"}));
    ASSERT_EQ(blank->FKItems()->Count(), 1);
    EXPECT_EQ(blank->FKItems()->Item("fk a b")->PKTabName, "order");

    // The name read back has a single backquote, the doubled one being only SQL quoting.
    auto quote = Described(*c, "a`b");
    ASSERT_TRUE(quote);
    ASSERT_EQ(quote->ColItems()->Count(), 2);
    EXPECT_FALSE(quote->ColItems()->Item("c`d")->IsNull());
    EXPECT_TRUE(quote->ColItems()->Item("e")->IsNull());
    // A TEXT column counts as long.
    EXPECT_TRUE(quote->ColItems()->Item("e")->IsLong());
    EXPECT_EQ(Cols(quote->IdxItems()->Item("PRIMARY")), (V{"c`d"}));
}

TEST_F(StackTableInf, TheCreateTableFormMakesTheSameColumnsAgain) {
    // The types cover a quoted enum value, a fractional DATETIME, BIT, ZEROFILL with a display
    // width, and a quote in a column name, each of which has to survive the round trip.
    RunResult r = kelvo_it::Sql(db, "CREATE TABLE types (id INT UNSIGNED NOT NULL, name VARCHAR(50) NOT NULL,"
                                    " amount DECIMAL(10,2), kind ENUM('a','b''c'), at DATETIME(3), flags BIT(8),"
                                    " z INT(5) UNSIGNED ZEROFILL, big BIGINT, `it's` CHAR(3), memo TEXT, d DOUBLE);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto c = Open();
    auto t = Described(*c, "types");
    ASSERT_TRUE(t);
    const std::string sql = t->GetSQL(xpWhatSQL_CreateTable, "", "", "");
    ASSERT_NE(sql.find("`name` varchar(50) NOT NULL"), std::string::npos) << sql;
    // The same text under another name, run by the server.
    std::string copy = sql;
    // Only the first match is replaced: the table's own name in the CREATE TABLE line.
    const std::size_t at = copy.find(t->FullTabName());
    ASSERT_NE(at, std::string::npos) << sql;
    copy.replace(at, t->FullTabName().size(), "`types_copy`");
    r = kelvo_it::Sql(db, copy);
    ASSERT_EQ(r.exitCode, 0) << r.err << "\n" << copy;
    // Matching lists also cover the order, since both come sorted by position.
    EXPECT_EQ(ServerTypes("types_copy"), ServerTypes("types"));
    // Pins the column count, so two empty lists from a failed query cannot pass the check above.
    EXPECT_EQ(ServerTypes("types").size(), 11u);
}

TEST_F(StackTableInf, TheDemoTables) {
    // A copy of the demo under a name of this test's own.
    std::ifstream in(KELVO_DEMO_SQL, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string demo = text.str();
    ASSERT_FALSE(demo.empty());
    // 10 is the length of "kelvo_demo"; every occurrence is replaced until none is left.
    for (std::size_t p; (p = demo.find("kelvo_demo")) != std::string::npos;) demo.replace(p, 10, db);
    // The fresh database is dropped first and the script runs with no default database; since Open
    // then uses db, the edited demo text has to create that database again.
    RunResult r = kelvo_it::Sql("", "DROP DATABASE " + db + ";\n" + demo);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    auto c = Open();
    auto items = Described(*c, "order_items");
    ASSERT_TRUE(items);
    EXPECT_EQ(Cols(items->IdxItems()->Item("PRIMARY")), (V{"order_id", "line"}));
    // The type name carries the display width the server reports.
    EXPECT_EQ(items->ColItems()->Item("line")->DataTypeName(), "smallint(6)");
    EXPECT_FALSE(items->ColItems()->Item("qty")->IsNull());
    ASSERT_EQ(items->FKItems()->Count(), 2);
    EXPECT_EQ(items->FKItems()->Item("fk_items_order")->PKTabName, "orders");
    EXPECT_EQ(Cols(items->FKItems()->Item("fk_items_product")->PUKeyItem), (V{"id"}));
    ASSERT_EQ(items->TriItems()->Count(), 1);
    EXPECT_TRUE(items->TriItems()->Item("trg_items_stock")->ForInsert);

    auto orders = Described(*c, "orders");
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->ColItems()->Item("status")->DataTypeName(), "enum('new','paid','shipped','cancelled')");
    // The default comes back without the quotes of the enum literal.
    EXPECT_EQ(orders->ColItems()->Item("status")->DefaValue(), "new");
    EXPECT_EQ(Cols(orders->IdxItems()->Item("ix_orders_customer")), (V{"customer_id", "ordered"}));
    ASSERT_EQ(orders->FKItems()->Count(), 1);
    ASSERT_EQ(orders->RefFKItems()->Count(), 1);
    EXPECT_EQ(orders->RefFKItems()->Item("fk_items_order")->FKTabName, "order_items");

    auto customers = Described(*c, "customers");
    ASSERT_TRUE(customers);
    EXPECT_TRUE(customers->ColItems()->Item("city")->IsNull());
    EXPECT_FALSE(customers->ColItems()->Item("name")->IsNull());
    EXPECT_EQ(customers->IdxItems()->Item("uq_customers_email")->IdxType, xpIdxType_UniqueIndex);
    // Only the count is checked here; the referencing table is not named.
    EXPECT_EQ(customers->RefFKItems()->Count(), 1);
}

}  // namespace
