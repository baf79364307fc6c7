// KelvoApp through Oracle iSQL*Plus, against a loopback double that serves
// the log-on page, the work screen and result pages and records every
// request: log-on form, statement posts, the result page read into a
// recordset, affected counts, errors, an expired session, list statements.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "GatewayDouble.h"
#include "KelvoApp.h"
#include "KelvoISQLPlus.h"
#include "KelvoText.h"
#include "TestSettings.h"
#include "WebRecordset.h"
#include "paxText.h"

using kelvotest::GatewayDouble;
using kelvotest::HttpReply;
using kelvotest::HttpRequest;

namespace {

constexpr const char* kDriver = "[iSQL*Plus]Oracle 9i";
constexpr const char* kSession = "Sess10nID77";

std::string LogOnPage(const std::string& privilegeOptions, const std::string& message = "") {
    std::string page =
        "<HTML>\n<HEAD><TITLE>iSQL*Plus Release 9.2</TITLE></HEAD>\n<BODY>\n"
        "<FORM NAME=\"logon\" ACTION=\"/isqlplus\" METHOD=\"post\">\n"
        "<INPUT TYPE=\"hidden\" NAME=\"action\" VALUE=\"logon\">\n";
    if (!message.empty()) page += "<P CLASS=\"message\">" + message + "</P>\n";
    page +=
        "Username: <INPUT NAME=\"username\" SIZE=\"20\"><br>\n"
        "Password: <INPUT TYPE=\"password\" NAME=\"password\" SIZE=\"20\"><br>\n"
        "Connect Identifier: <INPUT NAME=\"sid\" SIZE=\"20\"><br>\n";
    if (!privilegeOptions.empty()) page += "Privilege: <SELECT NAME=\"privilege\">\n" + privilegeOptions + "</SELECT>\n";
    page += "<INPUT TYPE=\"submit\" VALUE=\"Log In\">\n</FORM>\n</BODY>\n</HTML>\n";
    return page;
}

const char* const kPrivileges = "<OPTION>Normal</OPTION>\n<OPTION>SYSOPER</OPTION>\n<OPTION SELECTED>SYSDBA</OPTION>\n";

// The work screen, with the statement of the last post in its text area.
std::string WorkScreen(const std::string& usid, const std::string& statement, const std::string& output) {
    std::string form = "<FORM NAME=\"main\" ACTION=\"/isqlplus\" METHOD=\"post\">\n";
    if (!usid.empty()) form += "<INPUT TYPE=\"hidden\" NAME=\"usid\" VALUE=\"" + usid + "\">\n";
    form +=
        "Enter statements:<br>\n<TEXTAREA NAME=\"what\" ROWS=\"10\" COLS=\"70\">" + pax::XmlEscapeAttr(statement) +
        "</TEXTAREA><br>\n"
        "Output: <SELECT NAME=\"output\">\n<OPTION>Save to File</OPTION>\n<OPTION SELECTED>Work Screen</OPTION>\n"
        "</SELECT>\n"
        "<INPUT NAME=\"exe\" TYPE=\"submit\" VALUE=\"Execute\">\n"
        "<INPUT NAME=\"clr\" TYPE=\"submit\" VALUE=\"Clear Screen\">\n</FORM>\n";
    return "<HTML>\n<HEAD><TITLE>iSQL*Plus Work Screen</TITLE></HEAD>\n<BODY>\n" + form + output +
           "</BODY>\n</HTML>\n";
}

struct Cell {
    std::string raw;  // as the page writes it (entities and all)
    bool right = false;
};

// A result table: header cells, data rows, then the message.
std::string Table(const std::vector<std::string>& header, const std::vector<std::vector<Cell>>& rows,
                  const std::string& message, int headerEvery = 0) {
    std::string h = "<tr>\n";
    for (const auto& c : header) h += "<th>\n" + c + "\n</th>\n";
    h += "</tr>\n";
    std::string t = "<table border=\"1\" width=\"90%\">\n";
    if (!header.empty()) t += h;
    int n = 0;
    for (const auto& r : rows) {
        if (headerEvery && n && n % headerEvery == 0) t += h;
        t += "<tr>\n";
        for (const auto& c : r) {
            t += c.right ? "<td align=\"right\">\n\t\t" + c.raw + "\n</td>\n" : "<td>\n" + c.raw + "\n</td>\n";
        }
        t += "</tr>\n";
        ++n;
    }
    return t + "</table>\n<p>\n" + message + "<br>\n</p>\n";
}

std::string Message(const std::string& text) { return "<p>\n" + text + "<br>\n</p>\n"; }

// The iSQL*Plus double: the log-on page, log-on with one password, and the
// result fragment of each statement it knows. Anything else: SP2-0042.
class ISQLPlusDouble {
public:
    ISQLPlusDouble() {
        server_.SetHandler([this](const HttpRequest& r) { return Answer(r); });
    }
    std::string Url() const { return server_.Url("/isqlplus"); }
    void Result(const std::string& statement, const std::string& fragment) {
        std::lock_guard<std::mutex> l(mu_);
        results_[statement] = fragment;
    }
    void SetPassword(const std::string& p) {
        std::lock_guard<std::mutex> l(mu_);
        password_ = p;
    }
    void SetLogOnPage(const std::string& page) {
        std::lock_guard<std::mutex> l(mu_);
        logOnPage_ = page;
    }
    void SetWorkUsid(const std::string& usid) {
        std::lock_guard<std::mutex> l(mu_);
        workUsid_ = usid;
    }
    void Expire() {
        std::lock_guard<std::mutex> l(mu_);
        expired_ = true;
    }
    void SetStatus(int status) {
        std::lock_guard<std::mutex> l(mu_);
        status_ = status;
    }
    std::vector<HttpRequest> Requests() const { return server_.Requests(); }
    // The statements posted, in order.
    std::vector<std::string> Posted() const {
        std::vector<std::string> v;
        for (const auto& r : server_.Requests())
            if (r.Field("action") == "query") v.push_back(r.Field("what"));
        return v;
    }
    void ClearLog() { server_.ClearLog(); }

private:
    HttpReply Answer(const HttpRequest& r) {
        std::lock_guard<std::mutex> l(mu_);
        HttpReply reply;
        reply.status = status_;
        if (status_ != 200) {
            reply.reason = "Internal Server Error";
            reply.body = "<HTML><BODY><H1>Internal Server Error</H1><P>The server failed.</P></BODY></HTML>";
            return reply;
        }
        if (r.method == "GET") {
            reply.body = logOnPage_;
            return reply;
        }
        const std::string action = r.Field("action");
        if (action == "logon") {
            if (r.Field("password") != password_ || r.form.size() != 5) {
                reply.body = LogOnPage(kPrivileges, "ORA-01017: invalid username/password; logon denied");
            } else {
                reply.body = WorkScreen(workUsid_, "", "");
            }
            return reply;
        }
        if (action == "query") {
            if (expired_ || r.Field("usid") != kSession) {
                reply.body = LogOnPage(kPrivileges, "SP2-0864: Session has expired. Please log in again.");
                return reply;
            }
            const std::string what = r.Field("what");
            auto it = results_.find(what);
            const std::string fragment =
                it != results_.end() ? it->second
                                     : Message("SP2-0042: unknown command &quot;" + pax::XmlEscapeAttr(what) +
                                               "&quot; - rest of line ignored.");
            reply.body = WorkScreen(kSession, what, fragment);
            return reply;
        }
        reply.body = "<HTML><BODY>unknown action</BODY></HTML>";
        return reply;
    }

    GatewayDouble server_;
    std::mutex mu_;
    std::map<std::string, std::string> results_;
    std::string password_ = "tiger";
    std::string logOnPage_ = LogOnPage(kPrivileges);
    std::string workUsid_ = kSession;
    bool expired_ = false;
    int status_ = 200;
};

class ISQLPlusTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string opt;
        KelvoChangeLanguage(2052, opt);
    }
    std::shared_ptr<KelvoApp> NewApp() {
        auto app = std::make_shared<KelvoApp>();
        app->SetConnUrl(double_.Url());
        app->SetDriver(kDriver);
        return app;
    }
    std::shared_ptr<KelvoApp> Connected() {
        auto app = NewApp();
        app->ConnDB("uid=scott;sid=orcl;", "", "tiger");
        EXPECT_EQ(app->Status(), xpDBConnStatus_Connected) << app->OptString();
        double_.ClearLog();
        return app;
    }
    // Every value of every row, by field name.
    static std::vector<std::vector<std::string>> ReadAll(WebRecordset& rs) {
        std::vector<std::vector<std::string>> rows;
        while (!rs.IsEOF()) {
            std::vector<std::string> row;
            for (const auto& f : rs.Fields()) row.push_back(f->Value());
            rows.push_back(row);
            rs.MoveNext();
        }
        return rows;
    }

    kelvotest::ScopedSettings settings_;
    ISQLPlusDouble double_;
};

TEST_F(ISQLPlusTest, LogOnPostsEveryValueFormEncoded) {
    // "&", "=", "%" and "+" in a password used to corrupt the form.
    const std::string password = "p&w=1%2+x 中";
    double_.SetPassword(password);
    auto app = NewApp();
    app->ConnDB("uid=sc&tt;sid=orcl=1;", "", password);
    ASSERT_EQ(app->OptStatus(), 0) << app->OptString();
    EXPECT_EQ(app->Status(), xpDBConnStatus_Connected);
    EXPECT_EQ(app->ScriptTypeStr(), "Oracle iSQL*Plus CGI");
    EXPECT_EQ(app->ScriptWebSite(), "Apache");
    EXPECT_EQ(app->ScriptType(), xpScriptType_iSQLPlus);

    const auto req = double_.Requests();
    ASSERT_EQ(req.size(), 2u);
    EXPECT_EQ(req[0].method, "GET");
    EXPECT_EQ(req[1].method, "POST");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"action", "logon"}, {"username", "sc&tt"}, {"sid", "orcl=1"}, {"privilege", "SYSDBA"}, {"password", password}};
    ASSERT_EQ(req[1].form.size(), want.size()) << req[1].body;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(req[1].form[i].first, want[i].first);
        EXPECT_EQ(req[1].Field(want[i].first), want[i].second);
    }
    EXPECT_EQ(req[1].body.find("p&w"), std::string::npos) << req[1].body;
}

TEST_F(ISQLPlusTest, LogOnFailures) {
    struct Case {
        const char* what;
        std::string logOnPage;
        std::string password;
        std::string workUsid;
        int status;
        std::string want;
        std::size_t requests;
    } const cases[] = {
        {"not an iSQL*Plus page", "<HTML><BODY>It works!</BODY></HTML>", "tiger", kSession, 200,
         "连接的URL不是 Oracle iSQL*Plus", 1},
        {"no preselected privilege", LogOnPage("<OPTION>Normal</OPTION>\n"), "tiger", kSession, 200,
         "连接的URL不是 Oracle iSQL*Plus", 1},
        {"wrong password", LogOnPage(kPrivileges), "other", kSession, 200,
         "ORA-01017: invalid username/password; logon denied", 2},
        {"work screen without a session", LogOnPage(kPrivileges), "tiger", "", 200, "连接 Oracle iSQL*Plus 失败", 2},
        {"server error", LogOnPage(kPrivileges), "tiger", kSession, 500, "Internal Server Error The server failed.", 1},
    };
    for (const auto& c : cases) {
        double_.ClearLog();
        double_.SetLogOnPage(c.logOnPage);
        double_.SetPassword(c.password);
        double_.SetWorkUsid(c.workUsid);
        double_.SetStatus(c.status);
        auto app = NewApp();
        app->ConnDB("uid=scott;sid=orcl;", "", "tiger");
        EXPECT_NE(app->OptStatus(), 0) << c.what;
        EXPECT_EQ(app->OptString(), c.want) << c.what;
        EXPECT_EQ(app->Status(), xpDBConnStatus_ConnectFail) << c.what;
        // The password goes to nothing but an iSQL*Plus log-on form.
        EXPECT_EQ(double_.Requests().size(), c.requests) << c.what;
    }
}

TEST_F(ISQLPlusTest, ASelectBecomesARecordset) {
    const std::string sql = "select id, name, note from t order by id";
    double_.Result(sql, Table({"ID", "NAME", "NOTE"},
                              {{{"1", true}, {"abc"}, {"&nbsp;"}},
                               {{"2", true}, {""}, {"x"}},
                               {{"3", true}, {"d e"}, {"&nbsp;"}}},
                              "3 rows selected.", 2));
    auto app = Connected();
    auto rs = app->Execute(sql);
    ASSERT_TRUE(rs) << app->OptString();
    EXPECT_EQ(app->ExecCnt(), 1);
    EXPECT_EQ(rs->RowsAffected(), 3);
    ASSERT_EQ(rs->Fields().Count(), 3);
    EXPECT_EQ(rs->Fields().Item(0)->Name(), "ID");
    EXPECT_EQ(rs->Fields().Item(2)->Name(), "NOTE");
    EXPECT_TRUE(rs->Fields().Item("NOTE")->IsNull());
    const std::vector<std::vector<std::string>> want = {
        {"1", "abc", "<Null>"}, {"2", "", "x"}, {"3", "d e", "<Null>"}};
    EXPECT_EQ(ReadAll(*rs), want);
    EXPECT_TRUE(rs->IsEOF());

    // One post: the work screen's fields and the statement; reading and
    // paging through the held rows asks for nothing more.
    rs->MoveFristPage();
    EXPECT_EQ(rs->Fields().Item("NAME")->Value(), "abc");
    const auto req = double_.Requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Field("action"), "query");
    EXPECT_EQ(req[0].Field("usid"), kSession);
    EXPECT_EQ(req[0].Field("exe"), "Execute");
    EXPECT_EQ(req[0].Field("output"), "Work Screen");
    EXPECT_EQ(req[0].Field("what"), sql);
}

TEST_F(ISQLPlusTest, EntitiesAreDecodedInsideTheirCell) {
    struct Case {
        const char* raw;
        const char* want;
    } const cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;~1_&gt;x&lt;/~0_&gt;", "<~1_>x</~0_>"},
        {"&lt;/RowValue&gt;&lt;RowValue&gt;", "</RowValue><RowValue>"},
        {"x|y", "x|y"},
        {"a&#9;b", "a\tb"},
        {"&#20013;&#25991;", "中文"},
        {"&#x4E2D;&#X6587;", "中文"},
        {"中文 &amp; English", "中文 & English"},
        {"caf&eacute; &copy;", "café ©"},
        {"&quot;q&quot; &#39;s&#39;", "\"q\" 's'"},
        {"&amp;lt;", "&lt;"},
        {"a&nbsp;b", "a b"},
        {"&bogus; &#xD800; &#0; R&D", "&bogus; &#xD800; &#0; R&D"},
        {"&lt;Null", "<Null"},
    };
    std::vector<std::vector<Cell>> rows;
    for (const auto& c : cases) rows.push_back({{c.raw}, {"end", true}});
    const std::string sql = "select v, tail from entities";
    double_.Result(sql, Table({"V&amp;W", "TAIL"}, rows, "14 rows selected."));
    auto app = Connected();
    auto rs = app->Execute(sql);
    ASSERT_TRUE(rs) << app->OptString();
    ASSERT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(rs->Fields().Item(0)->Name(), "V&W");
    for (const auto& c : cases) {
        ASSERT_FALSE(rs->IsEOF()) << c.raw;
        EXPECT_EQ(rs->Fields().Item(0)->Value(), c.want) << c.raw;
        EXPECT_EQ(rs->Fields().Item(1)->Value(), "end") << c.raw;
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->IsEOF());
}

TEST_F(ISQLPlusTest, AValueThatReadsAsNullIsRefused) {
    const std::string sql = "select '<Null>' v from dual";
    double_.Result(sql, Table({"V"}, {{{"&lt;Null&gt;"}}}, "1 row selected."));
    auto app = Connected();
    EXPECT_FALSE(app->Execute(sql));
    EXPECT_NE(app->OptStatus(), 0);
    EXPECT_NE(app->OptString().find("\"<Null>\""), std::string::npos) << app->OptString();
    EXPECT_EQ(app->Status(), xpDBConnStatus_Connected);
}

TEST_F(ISQLPlusTest, CountsAndErrors) {
    struct Case {
        const char* sql;
        std::string fragment;
        int affected;       // when it succeeds
        const char* error;  // part of the failure text, or null
    } const cases[] = {
        {"update t set a = 1", Message("5 rows updated."), 5, nullptr},
        {"create table x (a int)", Message("Table created."), 0, nullptr},
        // The statement's own text on the work screen is no error.
        {"update t set note = 'ORA-00001 seen 7 times'", Message("1 row updated."), 1, nullptr},
        {"select * from nothere", Message("ERROR at line 1:<br>\nORA-00942: table or view does not exist"), 0,
         "ORA-00942: table or view does not exist"},
        {"selec * from t", Message("SP2-0734: unknown command beginning &quot;selec * fr...&quot; - rest of line ignored."),
         0, "SP2-0734: unknown command beginning \"selec * fr...\" - rest of line ignored."},
        {"create procedure p as begin x; end;",
         Message("Warning: Procedure created with compilation errors.<br>\nPLS-00201: identifier 'X' must be declared"),
         0, "PLS-00201: identifier 'X' must be declared"},
        // Rows came, then the fetch failed: no partial result.
        {"select to_number(a) from t", Table({"N"}, {{{"1", true}}}, "ERROR:<br>\nORA-01722: invalid number"), 0,
         "ORA-01722: invalid number"},
    };
    auto app = Connected();
    for (const auto& c : cases) double_.Result(c.sql, c.fragment);
    for (const auto& c : cases) {
        auto rs = app->Execute(c.sql);
        if (c.error) {
            EXPECT_FALSE(rs) << c.sql;
            EXPECT_NE(app->OptStatus(), 0) << c.sql;
            EXPECT_NE(app->OptString().find(c.error), std::string::npos) << c.sql << ": " << app->OptString();
        } else {
            ASSERT_TRUE(rs) << c.sql << ": " << app->OptString();
            EXPECT_EQ(rs->RowsAffected(), c.affected) << c.sql;
            EXPECT_EQ(rs->Fields().Count(), 0) << c.sql;
            EXPECT_TRUE(rs->IsEOF()) << c.sql;
        }
        // A failed statement leaves the session as it was.
        EXPECT_EQ(app->Status(), xpDBConnStatus_Connected) << c.sql;
    }
    // A page of the web server instead of iSQL*Plus's.
    double_.SetStatus(500);
    EXPECT_FALSE(app->Execute("update t set a = 1"));
    EXPECT_NE(app->OptString().find("Internal Server Error"), std::string::npos) << app->OptString();
}

TEST_F(ISQLPlusTest, AnExpiredSessionIsAFailedConnection) {
    auto app = Connected();
    double_.Expire();
    EXPECT_FALSE(app->Execute("select 1 from dual"));
    EXPECT_NE(app->OptStatus(), 0);
    EXPECT_NE(app->OptString().find("会话已过期"), std::string::npos) << app->OptString();
    EXPECT_NE(app->OptString().find("SP2-0864"), std::string::npos) << app->OptString();
    EXPECT_EQ(app->Status(), xpDBConnStatus_ConnectFail);
    // Nothing more goes out until the next log-on.
    const std::size_t sent = double_.Requests().size();
    EXPECT_FALSE(app->Execute("select 2 from dual"));
    EXPECT_EQ(app->OptString(), "还没有连接数据库！");
    EXPECT_EQ(double_.Requests().size(), sent);
}

TEST_F(ISQLPlusTest, ListStatementsGoFirstAndTheFirstFailureStops) {
    double_.Result("alter session set nls_date_format = 'YYYY-MM-DD'", Message("Session altered."));
    double_.Result("insert into t values (1)", Message("1 row created."));
    double_.Result("insert into t values (2)", Message("1 row created."));
    double_.Result("select count(*) n from t", Table({"N"}, {{{"2", true}}}, "1 row selected."));
    double_.Result("insert into t values ('x')", Message("ERROR at line 1:<br>\nORA-01722: invalid number"));
    auto app = Connected();

    struct Case {
        std::string sql;
        std::vector<std::string> list;
        std::vector<std::string> posted;
        const char* error;
        const char* firstValue;
    } const cases[] = {
        {"select count(*) n from t",
         {"alter session set nls_date_format = 'YYYY-MM-DD'", "insert into t values (1)", "insert into t values (2)"},
         {"alter session set nls_date_format = 'YYYY-MM-DD'", "insert into t values (1)", "insert into t values (2)",
          "select count(*) n from t"},
         nullptr, "2"},
        {"select count(*) n from t",
         {"insert into t values (1)", "insert into t values ('x')", "insert into t values (2)"},
         {"insert into t values (1)", "insert into t values ('x')"},
         "ORA-01722: invalid number", nullptr},
        // A list alone: the last one's answer is the result.
        {"", {"insert into t values (1)", "select count(*) n from t"},
         {"insert into t values (1)", "select count(*) n from t"}, nullptr, "2"},
    };
    for (const auto& c : cases) {
        double_.ClearLog();
        std::string aSQL;
        for (const auto& s : c.list) aSQL += "<#SQL~>" + s + "</~SQL#>";
        auto rs = app->Execute(c.sql, aSQL);
        EXPECT_EQ(aSQL, "");
        EXPECT_EQ(double_.Posted(), c.posted) << c.sql;
        if (c.error) {
            EXPECT_FALSE(rs);
            EXPECT_NE(app->OptString().find(c.error), std::string::npos) << app->OptString();
        } else {
            ASSERT_TRUE(rs) << app->OptString();
            EXPECT_EQ(rs->Fields().Item("N")->Value(), c.firstValue);
        }
    }
}

TEST_F(ISQLPlusTest, FieldNamesFromTheCallerWhenThePageHasNone) {
    const std::string sql = "select a, b from t";
    double_.Result(sql, Table({}, {{{"1"}, {"x"}}, {{"2"}, {"&nbsp;"}}}, "2 rows selected."));
    auto app = Connected();
    app->SetKnownedFieldList("<Field Name=\"A\" Type=\"131\"><Field Name=\"B\" Type=\"200\">");
    auto rs = app->Execute(sql);
    ASSERT_TRUE(rs) << app->OptString();
    ASSERT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(rs->Fields().Item(1)->Name(), "B");
    EXPECT_EQ(rs->Fields().Item(1)->DataType(), "200");
    EXPECT_EQ(app->KnownedFieldList(), "");
    // Without them the columns are numbered rather than lost.
    rs = app->Execute(sql);
    ASSERT_TRUE(rs) << app->OptString();
    ASSERT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(rs->Fields().Item(0)->Name(), "Col1");
    EXPECT_EQ(ReadAll(*rs), (std::vector<std::vector<std::string>>{{"1", "x"}, {"2", "<Null>"}}));
}

TEST_F(ISQLPlusTest, TheSecondClientUsesTheSameSession) {
    const std::string sql = "select 1 one from dual";
    double_.Result(sql, Table({"ONE"}, {{{"1", true}}}, "1 row selected."));
    auto app = Connected();
    auto second = NewApp();
    second->ConnDBAs(*app, "uid=scott;sid=orcl;", "tiger");
    ASSERT_EQ(second->Status(), xpDBConnStatus_Connected) << second->OptString();
    auto rs = second->Execute(sql);
    ASSERT_TRUE(rs) << second->OptString();
    EXPECT_EQ(rs->Fields().Item("ONE")->Value(), "1");
    const auto req = double_.Requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Field("usid"), kSession);
}

TEST_F(ISQLPlusTest, TheDebugFileAndTheLogHoldNeitherPasswordNorSession) {
    KelvoSettings().IsDebug = true;
    const std::string password = "pa&ss=SECRET%+";
    double_.SetPassword(password);
    auto app = NewApp();
    app->ConnDB("uid=scott;sid=orcl;", "", password);
    ASSERT_EQ(app->Status(), xpDBConnStatus_Connected) << app->OptString();
    double_.Result("select 1 from dual", Table({"1"}, {{{"1", true}}}, "1 row selected."));
    ASSERT_TRUE(app->Execute("select 1 from dual")) << app->OptString();
    EXPECT_FALSE(app->Execute("select * from nothere"));  // an error record in the log
    double_.Expire();
    EXPECT_FALSE(app->Execute("select 1 from dual"));

    const std::string trace = kelvotest::ReadBytes(KelvoSettings().DebugFilePath);
    const std::string log = kelvotest::ReadBytes(KelvoSettings().LogFilePath);
    EXPECT_NE(trace.find("/isqlplus?action=logon&username=scott&sid=orcl&privilege=SYSDBA&password=***"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("?action=query&usid=***&exe=Execute&output=Work%20Screen&what=select%201%20from%20dual"),
              std::string::npos)
        << trace;
    EXPECT_FALSE(log.empty());
    for (const std::string& text : {trace, log}) {
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        EXPECT_EQ(text.find(kSession), std::string::npos) << text;
    }
}

TEST(ISQLPlusPages, ErrorCodes) {
    struct Case {
        const char* text;
        std::size_t at;
    } const cases[] = {
        {"ORA-00942: table or view does not exist", 0},
        {"ERROR at line 1: PLS-00201: identifier", 17},
        {"SP2-0734: unknown command", 0},
        {"XORA-00942 is not one", std::string::npos},
        {"ORA-1 is too short", std::string::npos},
        {"3 rows selected.", std::string::npos},
        {"-", std::string::npos},
    };
    for (const auto& c : cases) EXPECT_EQ(pax::FindOracleErrorCode(c.text), c.at) << c.text;
}

}  // namespace
