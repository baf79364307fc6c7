// What only the JSP gateways do, on the private stack's Tomcat: the driver a
// client names is taken from each page's own list (old class names find the
// current driver, anything else is refused, and nothing is loaded before
// the handshake), and "Conn" becomes the driver's address without any
// setting of the caller's choosing. The five pages whose database systems
// cannot run here are served too: they refuse the same way, and without
// their driver on the class path they say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "WebCopy.h"
#include "stack.h"

using namespace kelvo_it;
namespace fs = std::filesystem;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A copy of a shipped JSP gateway in a folder of its own under Tomcat's web
// root, with the stack's handshake.
std::string JspCopy(const std::string& file) {
    std::ifstream in(fs::path(KELVO_SCRIPT_DIR) / file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const std::string from = "final String HAND_KEY = \"\";";
    auto p = text.find(from);
    EXPECT_NE(p, std::string::npos) << file;
    if (p != std::string::npos)
        text.replace(p, from.size(), "final String HAND_KEY = \"" + StackValue("KELVO_STACK_HANDKEY") + "\";");
    static int serial = 0;
    const std::string folder = "jsp-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    return kelvo_it::ServeCopy(StackValue("KELVO_STACK_JSP_WEB_ROOT"), StackValue("KELVO_STACK_JSP_URL"), folder, file,
                               text);
}

Fields Login(const std::string& driver, const std::string& conn, const std::string& handKey) {
    return {{"Opt", "C"},
            {"Driver", driver},
            {"ConnTimeout", "5"},
            {"CmdTimeout", "10"},
            {"Conn", conn},
            {"Uid", StackValue("KELVO_STACK_DB_USER")},
            {"Pwd", StackValue("KELVO_STACK_DB_PWD")},
            {"Debug", "0"},
            {"HandKey", handKey},
            {"DB", ""}};
}

std::string MySqlConn(const std::string& tail = "") {
    return "jdbc:mysql://127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT") + tail;
}

}  // namespace

TEST(GatewayJsp, DriversComeFromTheListOfThePageAndOldNamesFindTheCurrentOne) {
    // A copy of its own: the wrong handshakes below count against it only.
    const std::string url = JspCopy("kelvo_mysql.jsp");
    const std::string key = StackValue("KELVO_STACK_HANDKEY");
    // The client's templates send old class names; the class path holds
    // MariaDB Connector/J.
    for (const char* driver : {"org.gjt.mm.mysql.Driver", "com.mysql.jdbc.Driver", "com.mysql.cj.jdbc.Driver",
                               "org.mariadb.jdbc.Driver", "MySQL", ""}) {
        EXPECT_EQ(Post(url, Login(driver, MySqlConn(), key)).rfind("OK", 0), 0u) << driver;
    }
    // Any other class is refused, named only in safe characters.
    for (const char* driver : {"java.lang.Runtime", "oracle.jdbc.OracleDriver", "com.evil.Driver<x>"}) {
        const std::string a = Tag(Post(url, Login(driver, MySqlConn(), key)), "KelvoErr");
        EXPECT_NE(a.find("does not load the driver"), std::string::npos) << driver << ": " << a;
        EXPECT_EQ(a.find('<'), std::string::npos) << a;
    }
    // Before the handshake nothing is looked at: not the driver, not "Conn".
    EXPECT_EQ(Post(url, Login("java.lang.Runtime", "jdbc:mysql://nowhere:1/?x=1", "wrong")), "~HandKeyErr~");
    Fields schema = {{"Opt", "S"}, {"Conn", MySqlConn()}, {"Pwd", StackValue("KELVO_STACK_DB_PWD")},
                     {"Schema", "20"}, {"TotalRest", "0"}, {"Rest0", "Empty"}, {"HandKey", "wrong"}};
    EXPECT_EQ(Post(url, schema), "~HandKeyErr~") << "schema reads are gated too";
}

TEST(GatewayJsp, ConnectionTextsTakeNoSettingsOfTheCallersChoice) {
    struct Case {
        const char* file;
        const char* driver;
        std::string conn;
        const char* answer;   // a text of the failure, or "OK"
    };
    const std::vector<Case> cases = {
        // MySQL: host, port and database, and a few harmless settings; a
        // setting that reads local files or loads classes is refused.
        {"kelvo_mysql.jsp", "MySQL", MySqlConn("/?useSSL=false"), "OK"},
        {"kelvo_mysql.jsp", "MySQL", MySqlConn("/?allowLoadLocalInfile=true"), "allowloadlocalinfile"},
        {"kelvo_mysql.jsp", "MySQL", MySqlConn("/?autoDeserialize=true"), "autodeserialize"},
        {"kelvo_mysql.jsp", "MySQL", MySqlConn("/?socketFactory=x&useSSL=false"), "socketfactory"},
        {"kelvo_mysql.jsp", "MySQL", "jdbc:mysql://bad host:3306", "no host name"},
        {"kelvo_mysql.jsp", "MySQL", "host=127.0.0.1;allowLocalInfile=true", "allowlocalinfile"},
        // The others, with the connection texts the client sends: without
        // their drivers here they say what is missing; extra settings are
        // refused before any driver is looked for.
        {"kelvo_ora.jsp", "oracle.jdbc.driver.OracleDriver",
         "jdbc:oracle:thin:@(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=db.example)(PORT=1521)))"
         "(CONNECT_DATA=(SERVICE_NAME=orcl)(SERVER=DEDICATED)))",
         "No JDBC driver for Oracle"},
        {"kelvo_ora.jsp", "Oracle", "jdbc:oracle:thin:@//db.example:1521/orcl?oracle.net.wallet_location=/tmp",
         "holds characters"},
        {"kelvo_mssql.jsp", "com.microsoft.jdbc.sqlserver.SQLServerDriver",
         "jdbc:microsoft:sqlserver://db.example:1433;DatabaseName=pubs", "No JDBC driver for SQL Server"},
        {"kelvo_mssql.jsp", "SQL Server", "jdbc:microsoft:sqlserver://db.example:1433;DatabaseName=pubs;"
         "integratedSecurity=true", "integratedsecurity"},
        {"kelvo_db2.jsp", "DB2", "jdbc:db2://db.example:50000/sample;", "No JDBC driver for DB2"},
        {"kelvo_db2.jsp", "DB2", "jdbc:db2://db.example:50000/sample:traceFile=/tmp/t;", "no DB2 address"},
        {"kelvo_ifx.jsp", "com.informix.jdbc.IfxDriver",
         "jdbc:informix-sqli://db.example:1526/stores:INFORMIXSERVER=ol_srv;", "No JDBC driver for Informix"},
        {"kelvo_ifx.jsp", "Informix",
         "jdbc:informix-sqli://db.example:1526/stores:INFORMIXSERVER=ol_srv;TRUSTSTORE=/tmp/x;", "TRUSTSTORE"},
        {"kelvo_syb.jsp", "com.sybase.jdbc.SybDriver", "jdbc:sybase:Tds:db.example:5000/pubs2",
         "No JDBC driver for Sybase"},
        {"kelvo_syb.jsp", "Sybase", "jdbc:sybase:Tds:db.example:5000/pubs2?CHARSET_CONVERTER_CLASS=x",
         "no Sybase address"},
        {"kelvo_syb.jsp", "java.lang.Runtime", "jdbc:sybase:Tds:db.example:5000/pubs2", "does not load the driver"},
    };
    std::map<std::string, std::string> urls;
    for (const Case& c : cases) {
        if (!urls.count(c.file)) urls[c.file] = JspCopy(c.file);
        const std::string a = Post(urls[c.file], Login(c.driver, c.conn, StackValue("KELVO_STACK_HANDKEY")));
        if (std::string(c.answer) == "OK") {
            EXPECT_EQ(a.rfind("OK", 0), 0u) << c.file << " " << c.conn << ": " << a;
        } else {
            EXPECT_NE(Tag(a, "KelvoErr").find(c.answer), std::string::npos) << c.file << " " << c.conn << ": " << a;
        }
    }
}

TEST(GatewayJsp, EveryPageAnswersTheVersionAsJsp) {
    for (const char* file : {"kelvo_mysql.jsp", "kelvo_ora.jsp", "kelvo_mssql.jsp", "kelvo_db2.jsp", "kelvo_ifx.jsp",
                             "kelvo_syb.jsp"}) {
        const std::string a = Post(JspCopy(file), {{"Opt", "T"}});
        EXPECT_EQ(a.rfind("OK<Version>", 0), 0u) << file << ": " << a;
        EXPECT_EQ(Tag(a, "KelvoScript"), "JSP") << file;
        EXPECT_EQ(Tag(a, "WebSite"), "Tomcat") << file;
    }
}
