// Data types, logins, users, roles, rules, defaults and remote servers of
// the database systems that cannot run here, against recorded gateway
// answers keyed by the exact statement and the database it runs in: the
// statement texts of each system, each database-level read in its own
// database, names escaped into statements, a repeated name kept once, and
// the naming of column types.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DBApp.h"
#include "GatewayDouble.h"
#include "KelvoTxTable.h"

using apptest::AppHost;
using apptest::TempHome;
using kelvotest::GatewayAnswer;
using kelvotest::GatewayDouble;

namespace {

// Builds a connection definition by copying the AddNewWebDCItem template and then setting fields
// by name. The defaults below go first and each entry of f replaces the default of the same key.
// For example, Open passes DBConnName, Driver and ConnUrl, so the result carries those three,
// ConnType 1, CmdTimeout 30 and the group "My Group" that the model expects to exist.
std::shared_ptr<SubStr> Definition(const std::map<std::string, std::string>& f) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
    std::map<std::string, std::string> d = {{"ConnType", "1"},    {"CmdTimeout", "30"},  {"ConnTimeout", "5"},
                                            {"RowsPerComm", "50"}, {"IsSavePwd", "True"}, {"IsUseRemDB", "False"},
                                            {"GroupName", "My Group"}};
    // The overrides are merged into the map before anything is written, so a key given in f is set
    // once, with the caller's value, and never with the default.
    for (const auto& [k, v] : f) d[k] = v;
    // Each key is looked up by name among the template's items, so only fields the AddNewWebDCItem
    // template defines should be passed in f.
    for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
    return ss;
}

// Shorthand for the double's key of a statement run in a database. Replays and expected requests
// use the same pair, so a statement sent in another database finds no recorded answer, which is
// how the double refuses.
std::string K(const std::string& sql, const std::string& db) { return GatewayDouble::StatementKey(sql, db); }

// The host window, also recording the tree's child counts and menus.
class Host : public AppHost {
public:
    // Records the child count the model gives a tree folder, so checks can end in ",25)" or ",0)"
    // and compare the folder's count with the list's.
    void EventFrmMainTvLeftChgChildrenText(std::string& key, int32_t& n) override {
        Events.push_back("TvLeftChgChildrenText(" + key + "," + std::to_string(n) + ")");
    }
    // Recorded as "True" or "False" text, so the full event sequences compared below end with a
    // menu event in a fixed form.
    void EventFrmMainOptMenuForTvLeft(bool& show) override {
        Events.push_back(std::string("OptMenuForTvLeft(") + (show ? "True" : "False") + ")");
    }
};

// The answers keyed "T" and "C" are recorded before any connection opens, so ConnKelvo inside Open
// finds them. Every other answer is recorded by the test itself, and is keyed by the statement and
// database through K or SchemaKey.
class Principals : public ::testing::Test {
protected:
    Principals() {
        app.SetIsLinkKelvoSrv(false);
        app.SetListener(&host);
        gw.Replay("T", "OK<Version>2.2.0</Version><KelvoScript>ASP</KelvoScript><WebSite>IIS</WebSite>");
        gw.Replay("C", "OK");
    }
    // A connected connection on the double, its log and events cleared.
    std::shared_ptr<DCItem> Open(const std::string& name, const std::string& driver,
                                 std::map<std::string, std::string> extra = {}) {
        // extra is taken by value so these three entries can be added without touching the
        // caller's map. They replace any DBConnName, Driver or ConnUrl the caller passed, and
        // point the connection at the double.
        extra["DBConnName"] = name;
        extra["Driver"] = driver;
        extra["ConnUrl"] = gw.Url();
        auto c = std::make_shared<DCItem>();
        c->FillFromDefinition(*Definition(extra), &app);
        // Added to the application's list before connecting. Db later finds this connection again
        // by DBConnName through app.WebDCItems(), so each test's connections need distinct names.
        app.WebDCItems()->AddDCItem(c);
        c->ConnKelvo();
        EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
        // The connect's own requests and window events are cleared here, so Sent(), Shown() and
        // host.Of() see only what the test's reads produce.
        gw.ClearLog();
        host.Events.clear();
        return c;
    }
    std::shared_ptr<DBItem> Db(DCItem& c, const std::string& name) {
        // The database item is owned by the connection found by name in the application's list,
        // not by the reference passed in. It is added directly to the list, so no request is sent
        // for it.
        return c.KelvoItems()->Add(name, 0, false, "", {}, "", app.WebDCItems()->Item(c.DBConnName));
    }
    // The events a window sees, without the model's questions.
    std::vector<std::string> Shown() const {
        std::vector<std::string> v;
        for (const auto& e : host.Events)
            if (e.rfind("GetValue(", 0) != 0) v.push_back(e);
        return v;
    }
    std::vector<std::string> Sent() const {
        std::vector<std::string> v;
        // Each request is rendered as its SQL field, " @" and its DB field. For example, the users
        // read of shop appears as "exec sp_helpuser @shop", which makes the database a read ran in
        // part of every comparison.
        for (const auto& r : gw.Requests()) v.push_back(r.Field("SQL") + " @" + r.Field("DB"));
        return v;
    }
    // Tree keys are built by the application for the Kelvo connection type from whichever records
    // in r are set, so tests fill r step by step to get a folder key and then a child key.
    std::string Key(xpTreeViewKeyType k, TVKeyRecords r) { return app.GetTreeViewKey(k, xpDBConnType_Kelvo, r); }
    // Reads one named field of a record's per-system SubStr as text, for example "DefLangName" of
    // a SQL Server login.
    static std::string Attr(const std::shared_ptr<SubStr>& ss, const char* n) { return SubStrField(ss, n); }

    // Members are built in this order and destroyed in reverse, so app goes first, before the host
    // it reports to and the gateway double its connections point at.
    TempHome home;
    GatewayDouble gw;
    Host host;
    DBApp app;
};

// ---------------- data types ----------------

struct TypeCase {
    const char* driver;
    // The id the model looks types up by. It is a number for SQL Server, Sybase and Informix, and
    // the type's own name for MySQL and Oracle.
    const char* typeId;  // DataTypeID as the catalogue gives it
    const char* name;    // DataTypeName as read (the systems that name their types)
    int32_t len, precision, scale;
    const char* appValue;  // MySQL Extra / Informix AppValue
    // The name FindDataTypeName must return and leave on the column; "" for an id the system's
    // list does not have.
    const char* expected;
    // Whether the column counts as long after its type is named, for example SQL Server text or
    // MySQL longtext.
    bool isLong;
};

TEST_F(Principals, FindDataTypeNameDecoratesByTheTypesParameters) {
    // Worked cases for SQL Server: id 106 with precision 10 and scale 2 gives "decimal(10,2)". Id
    // 108 with scale 0 gives "numeric(12)", dropping the scale. Id 106 with both 0 gives a bare
    // "decimal", and the unknown id 4711 gives "".
    const TypeCase cases[] = {
        {"[ASP]SQL Server", "167", "", 50, 0, 0, "", "varchar(50)", false},
        {"[ASP]SQL Server", "56", "", 4, 10, 0, "", "int", false},
        {"[ASP]SQL Server", "35", "", 16, 0, 0, "", "text", true},
        // Precision and scale are kept for the optional kind too: a table
        // re-created from the name keeps its values.
        {"[ASP]SQL Server", "106", "", 9, 10, 2, "", "decimal(10,2)", false},
        {"[ASP]SQL Server", "108", "", 9, 12, 0, "", "numeric(12)", false},
        {"[ASP]SQL Server", "106", "", 9, 0, 0, "", "decimal", false},
        {"[ASP]SQL Server", "4711", "", 9, 0, 0, "", "", false},
        {"[ASP]Sybase", "27", "", 9, 17, 4, "", "decimaln(17,4)", false},
        {"[PHP]Informix", "10", "", 8, 0, 0, "year to second", "datetime year to second", false},
        {"[PHP]Informix", "8", "", 8, 16, 2, "", "money(16,2)", false},
        {"[PHP]Informix", "0", "", 20, 0, 0, "", "char(20)", true},
        {"[PHP]MySQL", "decimal", "decimal", 12, 10, 2, "", "decimal(10,2)", false},
        {"[PHP]MySQL", "enum", "enum", 0, 0, 0, "'a','b'", "enum('a','b')", true},
        {"[PHP]MySQL", "varchar", "varchar", 30, 0, 0, "", "varchar(30)", false},
        {"[PHP]MySQL", "int", "int", 11, 0, 0, "auto_increment", "int(11)", false},
        {"[PHP]MySQL", "longtext", "longtext", 0, 0, 0, "", "longtext", true},
        {"[PHP]Oracle", "NUMBER", "NUMBER", 22, 10, 2, "", "NUMBER(10,2)", false},
        {"[PHP]Oracle", "CLOB", "CLOB", 4000, 0, 0, "", "CLOB", true},
    };
    // Ids repeat across systems and cases, so SCOPED_TRACE labels each failure with its driver and
    // id.
    for (const TypeCase& t : cases) {
        SCOPED_TRACE(std::string(t.driver) + " " + t.typeId);
        // A fresh DCItem with only Driver set, never connected. The type lists asked for here are
        // built locally, without a gateway request, as FixedTypeListsAndTheirTreeBranch also shows
        // for MySQL.
        DCItem c;
        c.Driver = t.driver;
        c.GetDTItems();
        ASSERT_EQ(c.OptStatus(), 0) << c.OptString();
        auto tab = std::make_shared<TabItem>();
        tab->Driver = t.driver;
        ColItems cols;
        // Columns are added as nullable. The table passed as owner carries the driver, which
        // decides which per-system record the column gets.
        auto col = cols.Add("c", t.typeId, t.len, t.precision, t.scale, true, "", "", false, tab);
        col->SetDataTypeName(t.name);
        // Only a MySQL column has ssMySQL and only an Informix column has ssInformix, so appValue
        // reaches just the system named in the case. For example, MySQL enum with "'a','b'"
        // becomes "enum('a','b')", while "auto_increment" leaves "int(11)" as it is.
        if (col->ssMySQL) SetSubStrField(*col->ssMySQL, "Extra", t.appValue);
        if (col->ssInformix) SetSubStrField(*col->ssInformix, "AppValue", t.appValue);
        // FindDataTypeName also stores the name on the column, which the next check reads back
        // through DataTypeName().
        EXPECT_EQ(c.FindDataTypeName(col), t.expected);
        EXPECT_EQ(col->DataTypeName(), t.expected);
        EXPECT_EQ(col->IsLong(), t.isLong);
    }
}

// MySQL's type list is fixed, and reading it still draws its tree branch.
TEST_F(Principals, FixedTypeListsAndTheirTreeBranch) {
    auto my = Open("my", "[PHP]MySQL");
    my->GetDTItems();
    ASSERT_EQ(my->OptStatus(), 0) << my->OptString();
    // No request at all: the MySQL list comes from the model itself, even on a connection to the
    // double.
    EXPECT_TRUE(gw.Requests().empty());
    const DTItems& l = *my->DTItems();
    // Items are numbered from 1, so Item(1) is the first type and Item(25) the last.
    ASSERT_EQ(l.Count(), 25);
    EXPECT_EQ(l.Item(1)->DBTypeName(), "varchar");
    EXPECT_EQ(l.Item(25)->DBTypeName(), "set");
    EXPECT_EQ(l.Item("TIMESTAMP")->AppParaValue(), "<2><4><6><8><10><12><14>");
    EXPECT_EQ(l.Item("decimal")->CreateParasType(), xpCREATE_PARAMS_OptionalPrecisionScale);
    EXPECT_EQ(l.Item("decimal")->DTType, xpDataType_System);

    TVKeyRecords r;
    r.oDCItem = my.get();
    const std::string folder = Key(xpTreeViewKeyType_DataTypes, r);
    r.oDTItem = l.Item(1).get();
    const std::string text = "读取数据类型信息[my]";
    const auto ev = Shown();
    // The expected count is 32: the run status and the start message, one folder clear, one node
    // per type (25), one child count, then the closing run status, the success message and the
    // menu event.
    ASSERT_EQ(ev.size(), 2u + 1u + 25u + 1u + 3u) << ::testing::PrintToString(ev);
    EXPECT_EQ(ev[0], "SayLetRunStatus(8," + text + ",)");
    EXPECT_EQ(ev[1], "SayMessage(3," + text + ")");
    EXPECT_EQ(ev[2], "DelTVLeftNodes(" + folder + ",False)");
    // ev[3] is the first type's node, so ev[5] below is the third type's (Item(3)). r.oDTItem is
    // switched before each Key call so the child key matches that type.
    EXPECT_EQ(ev[3], "TvLeftNodesAdd(" + folder + ",4," + Key(xpTreeViewKeyType_DataType, r) + ",varchar,Char,<Null>)");
    r.oDTItem = l.Item(3).get();  // text: a character type
    EXPECT_EQ(ev[5], "TvLeftNodesAdd(" + folder + ",4," + Key(xpTreeViewKeyType_DataType, r) + ",text,Char,<Null>)");
    r.oDTItem = l.Item(4).get();
    EXPECT_EQ(ev[6], "TvLeftNodesAdd(" + folder + ",4," + Key(xpTreeViewKeyType_DataType, r) + ",date,Date,<Null>)");
    // The last four events close the read: the folder count 25, run status 0, "成功" and the menu
    // hidden.
    EXPECT_EQ(std::vector<std::string>(ev.end() - 4, ev.end()),
              (std::vector<std::string>{"TvLeftChgChildrenText(" + folder + ",25)", "SayLetRunStatus(0,,)",
                                        "SayMessage(1,成功)", "OptMenuForTvLeft(False)"}));

    // Size, first type and last type of the other systems' fixed lists.
    struct {
        const char* driver;
        int32_t count;
        const char* first;
        const char* last;
    } lists[] = {{"[ASP]SQL Server", 26, "bigint", "varchar"}, {"[ASP]Sybase", 29, "binary", "varchar"},
                 {"[PHP]Informix", 15, "char", "byte"},        {"[PHP]Oracle", 39, "BINARY_INTEGER", "BFILE"},
                 {"[PHP]DB2", 14, "INT", "DOUBLE"}};
    for (const auto& x : lists) {
        DCItem c;
        c.Driver = x.driver;
        c.GetDTItems();
        ASSERT_EQ(c.DTItems()->Count(), x.count) << x.driver;
        EXPECT_EQ(c.DTItems()->Item(1)->DBTypeName(), x.first);
        EXPECT_EQ(c.DTItems()->Item(x.count)->DBTypeName(), x.last);
        // Only Sybase's list has 29 entries, so the count picks it out. Every type is nullable
        // except Sybase's bit.
        for (const auto& t : *c.DTItems())
            EXPECT_EQ(t->IsNullable(), !(x.count == 29 && t->DBTypeName() == "bit")) << t->DBTypeName();
    }
    DCItem ifx;
    ifx.Driver = "[PHP]Informix";
    ifx.GetDTItems();
    // Informix keeps other names in angle brackets, the same form AppParaValue uses for its
    // choices.
    EXPECT_EQ(ifx.DTItems()->Item("integer")->OtherDBTypeName(), "<int>");
    // A prefix test: the interval choices start with these two qualifiers.
    EXPECT_EQ(ifx.DTItems()->Item("interval")->AppParaValue().rfind("<year to year><year to month>", 0), 0u);
}

// Access asks the gateway for its provider types; the column names follow
// the candidates rule and Access's own names.
TEST_F(Principals, ProviderTypesOfAccess) {
    // The Access type list is asked for as a provider schema, and the model names columns from
    // those rows.
    auto acc = Open("acc", "[ASP]Microsoft Access");
    const std::vector<std::string> f = {"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE", "CREATE_PARAMS", "IS_NULLABLE",
                                        "IS_LONG"};
    // The provider rows include "TinyInt " with a trailing space, read back as "TinyInt", and a
    // second VARCHAR row whose id 200 is dropped, because the first row, id 202, wins.
    gw.Replay(GatewayDouble::SchemaKey(22, {"Empty", "Empty"}, ""),
              GatewayAnswer(f,
                            {{"TinyInt ", "16", "3", "", "True", "False"},
                             {"INTEGER", "3", "10", "", "True", "False"},
                             {"COUNTER", "3", "10", "", "False", "False"},
                             {"VARCHAR", "202", "255", "max length", "True", "False"},
                             {"CHAR", "130", "255", "Length", "True", "False"},
                             {"DECIMAL", "131", "28", "precision,scale", "True", "False"},
                             {"LONGTEXT", "203", "1073741823", "", "True", "True"},
                             {"IMAGE", "205", "4294967295", "", "True", "True"},
                             // A name the provider gives twice: the first row is kept.
                             {"VARCHAR", "200", "255", "max length", "True", "False"}},
                            1));
    acc->GetDTItems();
    ASSERT_EQ(acc->OptStatus(), 0) << acc->OptString();
    const DTItems& l = *acc->DTItems();
    // Nine rows give eight types once the repeated VARCHAR is dropped.
    ASSERT_EQ(l.Count(), 8);
    EXPECT_EQ(l.Item(1)->DBTypeName(), "TinyInt");
    EXPECT_EQ(l.Item("VARCHAR")->ID(), "202");
    // CREATE_PARAMS text decides the kind: "max length" becomes Length, and "precision,scale"
    // becomes PrecisionScale.
    EXPECT_EQ(l.Item("VARCHAR")->CreateParasType(), xpCREATE_PARAMS_Length);
    EXPECT_EQ(l.Item("DECIMAL")->CreateParasType(), xpCREATE_PARAMS_PrecisionScale);
    EXPECT_FALSE(l.Item("COUNTER")->IsNullable());
    EXPECT_TRUE(l.Item("LONGTEXT")->IsLong());
    // A COLUMN_SIZE of 4294967295 does not fit an int32_t and is held as 2147483647, its largest
    // value.
    EXPECT_EQ(l.Item("IMAGE")->MaxSize(), 2147483647);

    auto tab = std::make_shared<TabItem>();
    tab->Driver = acc->Driver;
    ColItems cols;
    // Each case gives a column's id, size, precision, scale and nullability, the name expected for
    // it and whether it is an identity.
    struct {
        const char* id;
        int32_t len, p, s;
        bool isNull;
        const char* expected;
        bool identity;
    } cases[] = {{"3", 0, 10, 0, false, "COUNTER", true},  // INTEGER and COUNTER both fit
                 {"3", 0, 10, 0, true, "INTEGER", false},  // COUNTER is never nullable
                 {"202", 50, 0, 0, true, "VARCHAR(50)", false},
                 {"130", 10, 0, 0, true, "CHAR(10)", false},
                 {"131", 19, 10, 2, true, "DECIMAL(10,2)", false},
                 {"203", 1073741823, 0, 0, true, "LONGTEXT", false},  // exact size
                 {"203", 100, 0, 0, true, "LongVarWChar", false},      // no fitting entry
                 {"72", 16, 0, 0, true, "GUID", false},
                 {"129", 10, 0, 0, true, "LONGCHAR", false}};
    int n = 0;
    for (const auto& x : cases) {
        // Columns share one ColItems, so each gets its own name, c1 to c9, from the running
        // counter.
        auto col = cols.Add("c" + std::to_string(++n), x.id, x.len, x.p, x.s, x.isNull, "", "", false, tab);
        // Id 3 fits both INTEGER and COUNTER. A not-null column gets COUNTER and becomes an
        // identity, while a nullable one gets INTEGER, because COUNTER is not nullable. Id 203
        // with size 100 matches no list entry, and ids 72 and 129 get names though the provider
        // list lacks them.
        EXPECT_EQ(acc->FindDataTypeName(col), x.expected) << x.id;
        EXPECT_EQ(col->IsIdentity(), x.identity) << x.id;
    }
}

// With no recorded answer the double refuses the schema read. The events end with run status 7 and
// a failure message carrying OptString, and no success message is sent.
TEST_F(Principals, FailingTypeSchemaIsShownAsAFailure) {
    auto acc = Open("acc", "[ASP]Microsoft Access");
    acc->GetDTItems();  // no recorded answer: the double refuses
    EXPECT_NE(acc->OptStatus(), 0);
    const auto ev = Shown();
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], "SayLetRunStatus(7,,)");
    EXPECT_EQ(ev.back(), "SayMessage(2," + acc->OptString() + ")");
    EXPECT_TRUE(host.Of("SayMessage(1,").empty());
}

// ---------------- SQL Server ----------------

TEST_F(Principals, SQLServerLoginsUsersAndRemoteServers) {
    // The connection string names master, so reads at server level are keyed to master and
    // database-level reads to their own database.
    auto ms = Open("ms", "[ASP]SQL Server", {{"ConnStr", "server=s;database=master;"}});
    auto shop = Db(*ms, "shop");
    // Flag texts are parsed as in ParseFlagText: "yes" and "T" become True, and "no" and "NO"
    // become False.
    gw.Replay(K("exec master.dbo.sp_helplogins", "master"),
              GatewayAnswer({"LoginName", "SID", "DefDBName", "DefLangName", "AUser", "ARemote"},
                            {{"sa", "0x01", "master", "us_english", "yes", "no"},
                             {"web", "0x0A", "shop", "简体中文", "NO", "T"}},
                            1));
    // sp_helpuser lists a user once per role: bob comes twice.
    gw.Replay(K("exec sp_helpuser", "shop"),
              GatewayAnswer({"UserName", "GroupName", "LoginName", "DefDBName", "UserID", "SID"},
                            {{"dbo", "db_owner", "sa", "master", "1", "0x01"},
                             {"bob", "db_datareader", "web", "shop", "5", "0x0A"},
                             {"bob", "db_datawriter", "web", "shop", "5", "0x0A"},
                             {"guest", "public", "<Null>", "<Null>", "2", "0x00"}},
                            1));
    // Recorded under shop, the database the users read just before ran in.
    gw.Replay(K("exec master.dbo.sp_helpserver", "shop"),
              GatewayAnswer({"name", "network_name", "status", "id", "collation_name", "connect_timeout",
                             "query_timeout"},
                            {{"S1", "S1", "rpc,rpc out,dpub,data access", "0", "<Null>", "0", "600"},
                             {"LINKED", "far.example", "", "1", "Chinese_PRC_CI_AS", "30", "0"}},
                            1));

    ms->GetSrvLogins(false, true);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    const DBUserItems& logins = *ms->SrvLogins();
    ASSERT_EQ(logins.Count(), 2);
    // After a successful read the list counts as read (Expanded). That is why the second call
    // below sends nothing.
    EXPECT_TRUE(logins.Expanded());
    auto web = logins.Item("web");
    EXPECT_EQ(web->ID, "0x0A");
    EXPECT_FALSE(web->IsDBUser);
    EXPECT_EQ(Attr(web->ssMSSQL, "DefLangName"), "简体中文");
    EXPECT_EQ(Attr(web->ssMSSQL, "AUser"), "False");
    // "T" is read as True, while "NO" for AUser above is read as False.
    EXPECT_EQ(Attr(web->ssMSSQL, "ARemote"), "True");
    EXPECT_EQ(Attr(logins.Item("sa")->ssMSSQL, "AUser"), "True");
    TVKeyRecords r;
    r.oDCItem = ms.get();
    const std::string folder = Key(xpTreeViewKeyType_Logines, r);
    r.oDBUserItem = web.get();
    EXPECT_EQ(host.Of("TvLeftNodesAdd(").back(),
              "TvLeftNodesAdd(" + folder + ",4," + Key(xpTreeViewKeyType_Login, r) + ",web,User1,<Null>)");
    EXPECT_EQ(host.Of("TvLeftChgChildrenText(").back(), "TvLeftChgChildrenText(" + folder + ",2)");
    // Read once: a second selection of the folder sends nothing.
    gw.ClearLog();
    ms->GetSrvLogins(false, true);
    EXPECT_TRUE(gw.Requests().empty());

    // The users of shop are read in shop, whatever database the catalogue
    // client was on; the repeated user is kept once, with its first row.
    ms->GetDBUsers(shop, false, true);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    // Exactly one request, sent in shop, although the connection string names master.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"exec sp_helpuser @shop"}));
    const DBUserItems& users = *shop->DBUsers();
    // Four rows give three users: bob's second row is dropped, so his group stays db_datareader
    // from the first row.
    ASSERT_EQ(users.Count(), 3);
    EXPECT_EQ(users.Item("bob")->ID, "5");
    EXPECT_TRUE(users.Item("bob")->IsDBUser);
    EXPECT_EQ(Attr(users.Item("bob")->ssMSSQL, "GroupName"), "db_datareader");
    EXPECT_EQ(Attr(users.Item("bob")->ssMSSQL, "LoginName"), "web");
    // DefLangName exists on the user record but sp_helpuser gives none, so it reads as "".
    EXPECT_EQ(Attr(users.Item("bob")->ssMSSQL, "DefLangName"), "");

    ms->GetRemoteSrvs(false, false);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    auto s1 = ms->RemoteSrvs()->Item("S1");
    // Each status option is a field of ssMSSQL_Status holding "True" or "False".
    auto flag = [](const std::shared_ptr<SrvItem>& s, const char* n) { return SubStrField(s->ssMSSQL_Status, n); };
    EXPECT_EQ(flag(s1, "rpc"), "True");
    EXPECT_EQ(flag(s1, "rpc out"), "True");
    EXPECT_EQ(flag(s1, "dpub"), "True");
    // Options are matched whole within the comma-separated status. S1's "dpub" sets dpub but not
    // pub, and "rpc out" is one option, not rpc plus something else.
    EXPECT_EQ(flag(s1, "pub"), "False");  // "dpub" is another option
    EXPECT_EQ(flag(s1, "data access"), "True");
    EXPECT_EQ(flag(s1, "sub"), "False");
    EXPECT_EQ(s1->QueryTimeout, 600);
    auto linked = ms->RemoteSrvs()->Item("LINKED");
    // LINKED's status text is empty, so every option field is "False".
    for (const auto& it : linked->ssMSSQL_Status->SubStrItems()) EXPECT_EQ(it->StrValue(), "False") << it->Name();
    EXPECT_EQ(linked->NetworkName, "far.example");
    EXPECT_EQ(linked->CollationName, "Chinese_PRC_CI_AS");
    EXPECT_EQ(linked->ConnectTimeout, 30);
    EXPECT_EQ(linked->ID, "1");
}

TEST_F(Principals, SQLServerRolesWithMembersAndPermissions) {
    auto ms = Open("ms", "[ASP]SQL Server", {{"ConnStr", "server=s;database=master;"}});
    auto shop = Db(*ms, "shop");
    gw.Replay(K("EXEC master.dbo.sp_helpsrvrole", "master"),
              GatewayAnswer({"ServerRole", "Description"},
                            {{"sysadmin", "System Administrators"}, {"dbcreator", "Database Creators"}}, 1));
    gw.Replay(K("EXEC master.dbo.sp_helpsrvrolemember 'sysadmin'", "master"),
              GatewayAnswer({"ServerRole", "MemberName", "MemberSID"},
                            {{"sysadmin", "sa", "0x01"}, {"sysadmin", "BUILTIN\\Administrators", "0x0102"}}, 1));
    gw.Replay(K("EXEC master.dbo.sp_srvrolepermission 'sysadmin'", "master"),
              GatewayAnswer({"ServerRole", "Permission"}, {{"sysadmin", "Add extended procedures"}}, 1));
    gw.Replay(K("exec sp_helprole", "shop"),
              GatewayAnswer({"RoleName", "RoleId", "IsAppRole"},
                            {{"public", "0", "0"}, {"o'brien", "16400", "0"}, {"db_owner", "16384", "0"}}, 1));
    // A role name goes in as an escaped literal.
    gw.Replay(K("EXEC sp_helprolemember 'o''brien'", "shop"),
              GatewayAnswer({"DbRole", "MemberName", "MemberSID"}, {{"o'brien", "bob", "0x0A"}}, 1));
    // Without a role every membership comes back: each member once, then guest.
    gw.Replay(K("EXEC sp_helprolemember", "shop"),
              GatewayAnswer({"DbRole", "MemberName", "MemberSID"},
                            {{"db_owner", "dbo", "0x01"}, {"o'brien", "bob", "0x0A"}, {"db_datareader", "bob", "0x0A"}},
                            1));

    ms->GetSrvRoles(false, true);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    auto sysadmin = ms->SrvRoles()->Item("sysadmin");
    EXPECT_EQ(sysadmin->Remark, "System Administrators");
    EXPECT_EQ(sysadmin->RoleType, xpRoleType_Server);
    // Server roles get no creation date from sp_helpsrvrole, so CrDate keeps year 1900, and the ID
    // stays "".
    EXPECT_EQ(sysadmin->CrDate.Year, 1900);
    EXPECT_EQ(sysadmin->ID(), "");

    host.Events.clear();
    ms->GetSrvRoleInf(sysadmin);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    EXPECT_TRUE(sysadmin->Expanded);
    ASSERT_EQ(sysadmin->MemberList->Count(), 2);
    EXPECT_EQ(sysadmin->MemberList->Item(2)->MemName, "BUILTIN\\Administrators");
    EXPECT_EQ(sysadmin->MemberList->Item(2)->ID, "0x0102");
    EXPECT_EQ(sysadmin->PermissionList->Item(1)->MemName, "Add extended procedures");
    EXPECT_EQ(sysadmin->PermissionList->Item(1)->MemType, xpMemType_SrvRolePerim);
    TVKeyRecords r;
    r.oDCItem = ms.get();
    r.oRoleItem = sysadmin.get();
    const std::string role = Key(xpTreeViewKeyType_SrvRole, r), mems = Key(xpTreeViewKeyType_SrvRoleMems, r),
                      perms = Key(xpTreeViewKeyType_SrvRolePremis, r);
    r.oMemberItem = sysadmin->MemberList->Item(1).get();
    const std::string sa = Key(xpTreeViewKeyType_SrvRoleMem, r);
    r.oMemberItem = sysadmin->PermissionList->Item(1).get();
    const std::string perm = Key(xpTreeViewKeyType_SrvRolePremi, r);
    const std::string text = "读取服务器角色详细信息[ms]";
    // Both folders are added before their children, and each folder's count follows its own
    // children. The second member's node comes from host.Of, because its key is not rebuilt here.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "SayLetRunStatus(8," + text + ",)", "SayMessage(3," + text + ")",
                           "DelTVLeftNodes(" + role + ",False)",
                           "TvLeftNodesAdd(" + role + ",4," + mems + ",成员,CloseFolder,OpenFolder)",
                           "TvLeftNodesAdd(" + role + ",4," + perms + ",权限,CloseFolder,OpenFolder)",
                           "TvLeftNodesAdd(" + mems + ",4," + sa + ",sa,User1,<Null>)",
                           host.Of("TvLeftNodesAdd(" + mems + ",4,").back(),
                           "TvLeftChgChildrenText(" + mems + ",2)",
                           "TvLeftNodesAdd(" + perms + ",4," + perm + ",Add extended procedures,Permi,<Null>)",
                           "TvLeftChgChildrenText(" + perms + ",1)", "SayLetRunStatus(0,,)", "SayMessage(1,成功)",
                           "OptMenuForTvLeft(False)"}));

    // Database roles and their members are read in the role's database.
    ms->GetDBRoles(shop, false, true);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    ASSERT_EQ(shop->DBRoles()->Count(), 3);
    auto obrien = shop->DBRoles()->Item("o'brien");
    EXPECT_EQ(obrien->ID(), "16400");
    EXPECT_EQ(obrien->RoleType, xpRoleType_DB);
    // Members of a database role are read with the role name in the statement, in shop; o'brien
    // gets the one member recorded for it.
    ms->GetDBRoleInf(obrien, shop);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    EXPECT_EQ(obrien->MemberList->Count(), 1);
    auto pub = shop->DBRoles()->Item("public");
    ms->GetDBRoleInf(pub, shop);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    std::vector<std::string> members;
    for (const auto& m : *pub->MemberList) members.push_back(m->MemName + "=" + m->ID);
    EXPECT_EQ(members, (std::vector<std::string>{"dbo=0x01", "bob=0x0A", "guest=0x00"}));
    EXPECT_TRUE(pub->Expanded);

    // A role of the other kind reads nothing and succeeds.
    gw.ClearLog();
    host.Events.clear();
    ms->GetSrvRoleInf(obrien);
    ms->GetDBRoleInf(sysadmin, shop);
    EXPECT_EQ(ms->OptStatus(), 0);
    EXPECT_TRUE(gw.Requests().empty());
    EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), 2u);
    EXPECT_TRUE(host.Of("TvLeftNodesAdd(").empty());

    // Not connected: nothing at all, the last result included.
    ms->Status = xpDBConnStatus_Unknow;
    host.Events.clear();
    ms->GetSrvRoleInf(sysadmin);
    ms->GetDBRoleInf(pub, shop);
    EXPECT_TRUE(host.Events.empty());
    EXPECT_EQ(sysadmin->MemberList->Count(), 2);
}

TEST_F(Principals, SQLServerRulesAndDefaultsInTheirDatabase) {
    auto ms = Open("ms", "[ASP]SQL Server", {{"ConnStr", "server=s;database=master;"}});
    auto shop = Db(*ms, "shop");
    // The rules and defaults statements differ only in the xtype, 'R' or 'D', and in the name
    // alias, rulename or defaname.
    const std::string rules =
        "select sysobjects.id,sysusers.name dbuser,sysobjects.name rulename,syscomments.text,crdate,refdate from "
        "sysobjects,sysusers,syscomments where sysobjects.uid = sysusers.uid and sysobjects.id = syscomments.id and "
        "xtype in('R') and parent_obj = 0 order by 2,3";
    const std::string defaults =
        "select sysobjects.id,sysusers.name dbuser,sysobjects.name defaname,syscomments.text,crdate,refdate from "
        "sysobjects,sysusers,syscomments where sysobjects.uid = sysusers.uid and sysobjects.id = syscomments.id and "
        "xtype in('D') and parent_obj = 0 order by 2,3";
    const std::vector<std::string> f = {"id", "dbuser", "rulename", "text", "crdate", "refdate"};
    gw.Replay(K(rules, "shop"),
              GatewayAnswer(f, {{"101", "dbo", "r_qty", "create rule r_qty as @v > 0", "2004-11-18 10:20:30.123",
                                 "2004-11-19 08:00:00.000"}},
                            1));
    gw.Replay(K(defaults, "shop"),
              GatewayAnswer({"id", "dbuser", "defaname", "text", "crdate", "refdate"},
                            {{"102", "dbo", "d_zero", "create default d_zero as 0", "2005-01-02 03:04:05.000",
                              "2005-01-02 03:04:05.000"},
                             {"103", "web", "d_zero", "create default d_zero as 1", "2005-01-02 03:04:05.000",
                              "2005-01-02 03:04:05.000"}},
                            1));
    // The second argument picks the list: true reads rules and false reads defaults. The order of
    // Sent() below bears this out.
    ms->GetRulesAndDefaults(shop, true, false, true);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    ms->GetRulesAndDefaults(shop, false, false, true);
    ASSERT_EQ(ms->OptStatus(), 0) << ms->OptString();
    EXPECT_EQ(Sent(), (std::vector<std::string>{rules + " @shop", defaults + " @shop"}));
    auto rule = shop->DBRules()->Item("dbo.r_qty");
    EXPECT_EQ(rule->ID(), "101");
    EXPECT_EQ(rule->RuleText, "create rule r_qty as @v > 0");
    EXPECT_FALSE(rule->IsDefault);
    // The creation date is kept to the second; the ".123" milliseconds are dropped.
    EXPECT_EQ(rule->CrDate.ToString(), "2004-11-18 10:20:30");
    // Defaults are keyed by owner and name, so d_zero under dbo and under web are two entries.
    ASSERT_EQ(shop->DBDefaults()->Count(), 2);  // the same name under two owners
    auto def = shop->DBDefaults()->Item("web.d_zero");
    EXPECT_TRUE(def->IsDefault);
    EXPECT_FALSE(def->IsCheck);
    TVKeyRecords r;
    r.oDCItem = ms.get();
    r.oDBItem = shop.get();
    r.oRuleItem = def.get();
    // The last node added is web.d_zero's, shown by its bare name under the Defaults folder of
    // shop.
    EXPECT_EQ(host.Of("TvLeftNodesAdd(").back(), "TvLeftNodesAdd(" + Key(xpTreeViewKeyType_Defaults, r) + ",4," +
                                                     Key(xpTreeViewKeyType_Default, r) + ",d_zero,Default,<Null>)");
    EXPECT_EQ(host.Of("SayMessage(3,").back(), "SayMessage(3,读取数据库默认信息[shop])");
}

// A failing statement: the error path, the list left unread with what was
// read before, and no tree and no success.
TEST_F(Principals, FailingReadKeepsTheListUnread) {
    auto ms = Open("ms", "[ASP]SQL Server", {{"ConnStr", "server=s;database=master;"}});
    auto shop = Db(*ms, "shop");
    // A plain-text answer stands for a gateway error, and its text must reach OptString.
    gw.Replay(K("exec sp_helpuser", "shop"), "Login failed for user 'web'.");
    ms->GetDBUsers(shop, true, true);
    EXPECT_NE(ms->OptStatus(), 0);
    EXPECT_NE(ms->OptString().find("Login failed"), std::string::npos) << ms->OptString();
    // A failed read leaves the list unread, so a later selection asks again. No folder is cleared
    // and no success is shown, only run status 7 once.
    EXPECT_FALSE(shop->DBUsers()->Expanded());
    EXPECT_TRUE(host.Of("DelTVLeftNodes(").empty());
    EXPECT_TRUE(host.Of("SayMessage(1,").empty());
    EXPECT_EQ(host.Of("SayLetRunStatus(7,,)").size(), 1u);

    // An answer without a field the record needs fails the same way.
    gw.Replay(K("exec sp_helpuser", "shop"), GatewayAnswer({"UserName", "UserID"}, {{"dbo", "1"}}, 1));
    ms->GetDBUsers(shop, true, true);
    EXPECT_NE(ms->OptStatus(), 0);
    EXPECT_FALSE(shop->DBUsers()->Expanded());
}

// ---------------- MySQL ----------------

TEST_F(Principals, MySQLStatementsKeepOneRowPerUserAndNoPasswords) {
    auto my = Open("my", "[PHP]MySQL", {{"ConnStr", "host=h;database=demo;"}});
    // The statement selects users and privilege flags from mysql.user with no password column, and
    // runs in demo without switching database.
    const std::string logins =
        "select User,Host,Select_priv,Insert_priv,Update_priv,Delete_priv,Create_priv,Drop_priv,Grant_priv,"
        "References_priv,Index_priv,Alter_priv,Create_tmp_table_priv,Lock_tables_priv,Reload_priv,Shutdown_priv,"
        "Process_priv,File_priv,Show_db_priv,Super_priv,Execute_priv,Repl_slave_priv,Repl_client_priv,"
        "max_questions,max_updates,max_connections from mysql.user order by User,Host";
    // The answer's fields follow the login record's own fields: User, then Host, then the rest in
    // the record's order. The probe login is added only to read those names, and Clear empties the
    // list again before the real read.
    std::vector<std::string> f = {"User", "Host"};
    for (const auto& it : my->SrvLogins()->Add("", "probe", xpDBSType_MySQL, false)->ssMySQL->SubStrItems())
        if (it->Name() != "Host") f.push_back(it->Name());
    my->SrvLogins()->Clear();
    // Rows a and b are both user web, with different hosts, and row c is root. Two logins result,
    // and web keeps its first row's host, 127.0.0.1.
    std::vector<std::string> a(f.size(), "Y"), b(f.size(), "N"), c(f.size(), "N");
    a[0] = b[0] = "web", a[1] = "127.0.0.1", b[1] = "localhost";
    c[0] = "root", c[1] = "localhost";
    // The database stays what it was: no statement switches to mysql.
    gw.Replay(K(logins, "demo"), GatewayAnswer(f, {a, b, c}, 1));
    my->GetSrvLogins(true, false);
    ASSERT_EQ(my->OptStatus(), 0) << my->OptString();
    ASSERT_EQ(my->SrvLogins()->Count(), 2);
    auto web = my->SrvLogins()->Item("web");
    EXPECT_EQ(Attr(web->ssMySQL, "Host"), "127.0.0.1");
    EXPECT_EQ(Attr(web->ssMySQL, "Select_priv"), "Y");
    // Every field of row a is "Y", so max_connections reads "Y" too.
    EXPECT_EQ(Attr(web->ssMySQL, "max_connections"), "Y");
    EXPECT_EQ(web->ID, "web");

    // The database name is a literal that reads the same in every escaping
    // mode (a name with a backslash goes as its bytes).
    auto odd = Db(*my, "it's\\db");
    const std::string users =
        "select User,Host,Select_priv,Insert_priv,Update_priv,Delete_priv,Create_priv,Drop_priv,Grant_priv,"
        "References_priv,Index_priv,Alter_priv,Create_tmp_table_priv,Lock_tables_priv from mysql.db where Db = "
        "_utf8mb4 X'697427735C6462' order by User,Host";
    // The first 14 fields run from User and Host to Lock_tables_priv, the columns the mysql.db
    // statement selects.
    std::vector<std::string> uf(f.begin(), f.begin() + 14);
    std::vector<std::string> u1(uf.size(), "Y"), u2(uf.size(), "N");
    u1[0] = u2[0] = "web", u1[1] = "%", u2[1] = "localhost";
    gw.Replay(K(users, "it's\\db"), GatewayAnswer(uf, {u1, u2}, 1));
    my->GetDBUsers(odd, false, true);
    ASSERT_EQ(my->OptStatus(), 0) << my->OptString();
    // Both rows are user web, so one user is kept, with the first row's host "%".
    ASSERT_EQ(odd->DBUsers()->Count(), 1);
    EXPECT_EQ(Attr(odd->DBUsers()->Item("web")->ssMySQL, "Host"), "%");
    // Reload_priv is not among the mysql.db columns, so the user record has the field but it stays
    // empty.
    EXPECT_EQ(Attr(odd->DBUsers()->Item("web")->ssMySQL, "Reload_priv"), "");
    TVKeyRecords r;
    r.oDCItem = my.get();
    r.oDBItem = odd.get();
    r.oDBUserItem = odd->DBUsers()->Item(1).get();
    EXPECT_EQ(host.Of("TvLeftNodesAdd(").back(), "TvLeftNodesAdd(" + Key(xpTreeViewKeyType_DBUsers, r) + ",4," +
                                                     Key(xpTreeViewKeyType_DBUser, r) + ",web,User1,<Null>)");
}

// ---------------- Oracle, Informix, Sybase, DB2, Access ----------------

TEST_F(Principals, OracleUsersWithAndWithoutTheSystemUsers) {
    auto ora = Open("ora", "[PHP]Oracle", {{"Uid", "scott"}});
    auto db = Db(*ora, "ORCL");
    // The Oracle date mask follows the short date format, so the expected statements are built
    // from the same function the model uses.
    const std::string mask = GetOracleDateMask();
    const std::string base = "SELECT USERNAME,USER_ID,TO_CHAR(CREATED,'" + mask + "') AS CREATED FROM SYS.ALL_USERS";
    // Without system objects the statement adds a WHERE that also keeps the connecting user, with
    // the Uid in upper case as 'SCOTT'. SCOTT's repeated row is kept once, so two users result.
    // Both Oracle reads are keyed to the empty database.
    gw.Replay(K(base + " WHERE USER_ID >= 67 OR USERNAME = 'SCOTT' ORDER BY 1", ""),
              GatewayAnswer({"USERNAME", "USER_ID", "CREATED"},
                            {{"APP", "70", "x"}, {"SCOTT", "54", "x"}, {"SCOTT", "54", "x"}}, 1));
    gw.Replay(K(base + " ORDER BY 1", ""),
              GatewayAnswer({"USERNAME", "USER_ID", "CREATED"}, {{"APP", "70", "x"}, {"SYS", "0", "x"}}, 1));
    ora->GetDBUsers(db, false, true);
    ASSERT_EQ(ora->OptStatus(), 0) << ora->OptString();
    ASSERT_EQ(db->DBUsers()->Count(), 2);
    EXPECT_EQ(db->DBUsers()->Item("SCOTT")->ID, "54");
    EXPECT_FALSE(db->DBUsers()->Item("SCOTT")->ssMSSQL || db->DBUsers()->Item("SCOTT")->ssMySQL);
    // With IsIncludeSysObj set, the statement has no WHERE, so SYS comes back with ID "0".
    ora->IsIncludeSysObj = true;
    ora->GetDBUsers(db, true, true);
    ASSERT_EQ(ora->OptStatus(), 0) << ora->OptString();
    EXPECT_EQ(db->DBUsers()->Item("SYS")->ID, "0");

    // Oracle has no roles, rules, defaults, logins or remote servers here.
    ora->GetDBRoles(db, false, true);
    EXPECT_EQ(ora->OptStatus(), 0);
    EXPECT_EQ(db->DBRoles()->Count(), 0);
    EXPECT_TRUE(db->DBRoles()->Expanded());
}

TEST_F(Principals, InformixUsersAndRolesInTheirDatabase) {
    // Recorded before Open, so the answer is there while the connection is being made. Open clears
    // the log afterwards, and Sent() below shows only the two reads in stores.
    gw.Replay(K("select ''||created||'' as date,year(created) as year,month(created) as month,day(created) as day "
                "from systables where tabname = 'systables'",
                "sysmaster"),
              GatewayAnswer({"date", "year", "month", "day"}, {{"05/31/2004", "2004", "5", "31"}}, 1));
    auto ifx = Open("ifx", "[PHP]Informix", {{"ConnStr", "db=sysmaster;"}});
    auto stores = Db(*ifx, "stores");
    gw.Replay(K("select username,usertype,priority from sysusers", "stores"),
              GatewayAnswer({"username", "usertype", "priority"}, {{"informix", "D", "9"}, {"web", "C", "5"}}, 1));
    // One row per grant: the role "clerk" granted to two users is one role.
    gw.Replay(K("select rolename,grantee,is_grantable from sysroleauth", "stores"),
              GatewayAnswer({"rolename", "grantee", "is_grantable"},
                            {{"clerk", "web", "N"}, {"clerk", "bob", "N"}, {"boss", "ann", "Y"}}, 1));
    ifx->GetDBUsers(stores, false, true);
    ASSERT_EQ(ifx->OptStatus(), 0) << ifx->OptString();
    ifx->GetDBRoles(stores, false, true);
    ASSERT_EQ(ifx->OptStatus(), 0) << ifx->OptString();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"select username,usertype,priority from sysusers @stores",
                                                "select rolename,grantee,is_grantable from sysroleauth @stores"}));
    EXPECT_EQ(stores->DBUsers()->Count(), 2);
    EXPECT_TRUE(stores->DBUsers()->Item("web")->ssInformix);
    ASSERT_EQ(stores->DBRoles()->Count(), 2);
    EXPECT_EQ(stores->DBRoles()->Item("clerk")->ID(), "clerk");
    // Informix roles have no nodes of their own: the folder is emptied and counted.
    TVKeyRecords r;
    r.oDCItem = ifx.get();
    r.oDBItem = stores.get();
    // The roles folder gets a count of 2 but no nodes. The two nodes added are the users read just
    // before.
    EXPECT_EQ(host.Of("TvLeftChgChildrenText(").back(),
              "TvLeftChgChildrenText(" + Key(xpTreeViewKeyType_Roles, r) + ",2)");
    EXPECT_EQ(host.Of("TvLeftNodesAdd(").size(), 2u);  // the two users
}

// The systems without such objects: an empty list that counts as read, an
// empty folder, and "成功"; nothing is sent.
TEST_F(Principals, SystemsWithoutTheObjectsGiveEmptyListsAndSuccess) {
    struct {
        const char* driver;
    } systems[] = {{"[ASP]Sybase"}, {"[PHP]DB2"}, {"[ASP]Microsoft Access"}, {"[PHP]MySQL"}};
    for (const auto& s : systems) {
        SCOPED_TRACE(s.driver);
        // Each system gets its own connection name, because Db finds connections by name in the
        // application's list.
        auto c = Open(std::string("c") + s.driver, s.driver);
        auto db = Db(*c, "d");
        const bool mysql = c->DBSType() == xpDBSType_MySQL;
        const bool sybase = c->DBSType() == xpDBSType_SyBase;
        // MySQL does have logins and users, so these two reads are left out for it. That gives 5
        // reads instead of 7.
        if (!mysql) {
            c->GetSrvLogins(false, true);
            c->GetDBUsers(db, false, true);
        }
        c->GetSrvRoles(false, true);
        c->GetDBRoles(db, false, true);
        c->GetRulesAndDefaults(db, true, false, true);
        c->GetRulesAndDefaults(db, false, false, true);
        c->GetRemoteSrvs(false, true);
        EXPECT_EQ(c->OptStatus(), 0) << c->OptString();
        // None of these reads sends a request; the gateway log is still empty from Open.
        EXPECT_TRUE(gw.Requests().empty());
        EXPECT_TRUE(host.Of("TvLeftNodesAdd(").empty());
        const size_t reads = mysql ? 5u : 7u;
        EXPECT_EQ(host.Of("SayMessage(1,成功)").size(), reads);
        const auto counts = host.Of("TvLeftChgChildrenText(");
        ASSERT_EQ(counts.size(), reads);
        // Each read empties its folder and reports a child count of 0.
        for (const auto& e : counts) EXPECT_EQ(e.substr(e.size() - 3), ",0)") << e;
        EXPECT_TRUE(c->SrvRoles()->Expanded());
        EXPECT_TRUE(c->RemoteSrvs()->Expanded());
        EXPECT_TRUE(db->DBRules()->Expanded());
        EXPECT_TRUE(db->DBDefaults()->Expanded());
        // Only Sybase's user list is checked, empty and counted as read.
        if (sybase) {
            EXPECT_TRUE(db->DBUsers()->Expanded());
            EXPECT_EQ(db->DBUsers()->Count(), 0);
        }
        // Events are cleared so the next system's counts start from zero.
        host.Events.clear();
    }
}

// ---------------- module functions ----------------

TEST(PrincipalFunctions, ParseFlagText) {
    // Only these affirmative texts count as true, in any letter case. "1", "on", "<Null>", an
    // empty string and "yes " with a trailing space all read as false.
    for (const char* t : {"yes", "Y", "TRUE", "t", "True"}) EXPECT_TRUE(ParseFlagText(t)) << t;
    for (const char* t : {"no", "", "1", "-1", "yes ", "on", "<Null>"}) EXPECT_FALSE(ParseFlagText(t)) << t;
}

TEST(PrincipalFunctions, OracleDateMaskFollowsTheShortDate) {
    struct {
        const char* shortDate;
        const char* mask;
    } cases[] = {{"18-11-2004", "DD-MM-YYYY HH24:MI:SS"},     {"2004/11/18", "YYYY/MM/DD HH24:MI:SS"},
                 {"11/18/2004", "MM/DD/YYYY HH24:MI:SS"},     {"18.11.2004", "DD.MM.YYYY HH24:MI:SS"},
                 {"11/18/04", "MM/DD/YYYY HH24:MI:SS"},       {"2004年11月18日", "MM/DD/YYYY HH24:MI:SS"},
                 {"", "MM/DD/YYYY HH24:MI:SS"},               {"20041118", "MM/DD/YYYY HH24:MI:SS"},
                 {"18-11-2004-", "DD-MM-YYYY HH24:MI:SS"}};
    // The day, month and year order and the separator of the short date pick the mask, and a
    // two-digit year still gives YYYY. Dates the cases do not recognise fall back to MM/DD/YYYY,
    // as "", "20041118" and the Chinese form show.
    for (const auto& c : cases) EXPECT_EQ(GetOracleDateMaskFrom(c.shortDate), c.mask) << c.shortDate;
    const std::string m = GetOracleDateMask();
    // Whatever the machine's short date is, the mask ends with the 24-hour time part.
    EXPECT_EQ(m.substr(m.size() - 11), " HH24:MI:SS") << m;
}

}  // namespace
