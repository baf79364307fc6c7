/*
 * Classifies text by fixed, ordered tests: the kind of a statement from its leading keywords once
 * blanks and case are normalised, and the database system, gateway script kind and web server kind
 * from substrings of a driver or report text. Each classifier returns its first matching test, so
 * the order settles overlaps: "ASP.NET" is tested before "ASP" and "VISUAL FOXPRO" before
 * "FOXPRO". ConnTextFormOf runs GetDBSType and GetScriptType on the same driver text and returns
 * the first row of kConnTextForms that matches both. The file also names each system's system
 * databases and tests text for ASCII upper- or lower-case letters.
 */
#include "KelvoClassify.h"

#include "paxText.h"

namespace pax {
namespace {

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool Begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool Has(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Tabs, line feeds and carriage returns to blanks, runs of blanks to one,
// trimmed, upper case.
std::string NormaliseStatement(std::string_view sql) {
    // Leading blanks are dropped because nothing is pushed while out is empty, and a single
    // trailing blank is popped at the end; for example "  select\t*\n from t " becomes "SELECT *
    // FROM T". Only ASCII letters change case.
    std::string out;
    out.reserve(sql.size());
    bool blank = false;
    for (char c : sql) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        if (c == ' ') {
            if (!blank && !out.empty()) out.push_back(' ');
            blank = true;
            continue;
        }
        blank = false;
        out.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

// Most keyword prefixes end in a blank so that a longer word such as "INSERTED" does not match.
// "BEGIN TRAN" and "COMMIT TRAN" have no trailing blank, so they also match "BEGIN TRANSACTION".
// SHOW counts as a select only for MySQL.
xpSQLType GetSQLType(std::string_view SQL, int32_t DBSType) {
    const std::string s = NormaliseStatement(SQL);
    if (Begins(s, "INSERT ")) return xpSQLType_Insert;
    if (Begins(s, "UPDATE ")) return xpSQLType_Update;
    if (Begins(s, "DELETE ")) return xpSQLType_Delete;
    if (Begins(s, "EXEC ") || Begins(s, "EXECUTE ")) return xpSQLType_Execute;
    if (Begins(s, "SHOW ")) return DBSType == xpDBSType_MySQL ? xpSQLType_Select : xpSQLType_Unknow;
    if (Begins(s, "CREATE TABLE ")) return xpSQLType_CreateTable;
    if (Begins(s, "CREATE VIEW ")) return xpSQLType_CreateView;
    if (Begins(s, "CREATE PROCEDURE ") || Begins(s, "CREATE OR REPLACE PROCEDURE ")) return xpSQLType_CreateProcedure;
    if (Begins(s, "CREATE TRIGGER ") || Begins(s, "CREATE OR REPLACE TRIGGER ")) return xpSQLType_CreateTrigger;
    if (Begins(s, "DROP TABLE ")) return xpSQLType_DropTable;
    if (Begins(s, "DROP VIEW ")) return xpSQLType_DropView;
    if (Begins(s, "DROP PROCEDURE ")) return xpSQLType_DropProcedure;
    if (Begins(s, "DROP TRIGGER ")) return xpSQLType_DropTrigger;
    if (Begins(s, "ALTER TABLE ")) return xpSQLType_AlterTable;
    if (Begins(s, "SET ")) return xpSQLType_Set;
    if (Begins(s, "GRANT ")) return xpSQLType_Unknow;
    if (Begins(s, "BEGIN TRAN") || Begins(s, "BEGIN WORK")) return xpSQLType_BeginTran;
    if (Begins(s, "COMMIT WORK") || Begins(s, "COMMIT TRAN")) return xpSQLType_CommitTran;
    if (Begins(s, "ROLLBACK ")) return xpSQLType_RollBack;
    // Fallback for any text not caught above: "SELECT " anywhere, followed later by " FROM ", is a
    // select. "WITH x AS (SELECT a FROM t) SELECT * FROM x" gives Select, while "SELECT 1" with no
    // FROM gives Unknow. The " INTO " test looks at the whole text, not only the part after
    // SELECT.
    std::size_t sel = s.find("SELECT ");
    if (sel != std::string::npos && s.find(" FROM ", sel + 7) != std::string::npos)
        return Has(s, " INTO ") ? xpSQLType_SelectInto : xpSQLType_Select;
    return xpSQLType_Unknow;
}

// Tested in this order on the upper-cased text: "MYSQL" comes before "SQL SERVER", and "VISUAL
// FOXPRO" before "FOXPRO", so "Microsoft Visual FoxPro Driver" gives VFP rather than FoxPro.
// "POSTGRE" covers both "PostgreSQL" and "Postgres".
xpDBSType GetDBSType(std::string_view Driver) {
    const std::string d = UCase(Driver);
    if (Has(d, "ACCESS") || Has(d, "MICROSOFT JET")) return xpDBSType_Access;
    if (Has(d, "MYSQL")) return xpDBSType_MySQL;
    if (Has(d, "SQL SERVER") || Has(d, "SQLSERVER")) return xpDBSType_SQLServer;
    if (Has(d, "ORACLE")) return xpDBSType_Oracle;
    if (Has(d, "DB2")) return xpDBSType_DB2;
    if (Has(d, "DBASE")) return xpDBSType_dBase3;
    if (Has(d, "EXCEL")) return xpDBSType_Excel;
    if (Has(d, "VISUAL FOXPRO")) return xpDBSType_VFP;
    if (Has(d, "FOXPRO")) return xpDBSType_FoxPro;
    if (Has(d, "INFORMIX")) return xpDBSType_Informix;
    if (Has(d, "PARADOX")) return xpDBSType_Paradox;
    if (Has(d, "SYBASE")) return xpDBSType_SyBase;
    if (Has(d, "POSTGRE")) return xpDBSType_PostgreSQL;
    return xpDBSType_Unknow;
}

// "[PHP]MySQL" gives PHP. Because "ASP.NET" is tested first, "ASP.NET" gives ASP_NET, not ASP.
xpScriptType GetScriptType(std::string_view ScriptType) {
    const std::string t = UCase(ScriptType);
    if (Has(t, "ASP.NET")) return xpScriptType_ASP_NET;
    if (Has(t, "ASP")) return xpScriptType_ASP;
    if (Has(t, "JSP")) return xpScriptType_JSP;
    if (Has(t, "PHP")) return xpScriptType_PHP;
    if (Has(t, "ISQL*PLUS")) return xpScriptType_iSQLPlus;
    return xpScriptType_Unknow;
}

xpWebSiteType GetWebSiteType(std::string_view SiteType) {
    const std::string t = UCase(SiteType);
    if (Has(t, "APACHE")) return xpWebSiteType_Apache;
    if (Has(t, "IIS")) return xpWebSiteType_IIS;
    if (Has(t, "RESIN")) return xpWebSiteType_Resin;
    if (Has(t, "TOMCAT")) return xpWebSiteType_Tomcat;
    if (Has(t, "WEBLOGIC")) return xpWebSiteType_WebLogic;
    if (Has(t, "WEBSPHERE")) return xpWebSiteType_WebSphere;
    if (t.empty()) return xpWebSiteType_IIS;  // the kind assumed when a script reports none
    return xpWebSiteType_Unknow;
}

// Any value without a case gives the empty text.
std::string SayScriptType(int32_t ScriptType) {
    switch (ScriptType) {
    case xpScriptType_Unknow: return "Unknow";
    case xpScriptType_ASP: return "ASP/ASP.net";
    case xpScriptType_PHP: return "PHP";
    case xpScriptType_JSP: return "JSP";
    case xpScriptType_iSQLPlus: return "Oracle iSQL*Plus";
    default: return {};
    }
}

// The arrays are static, so the returned span stays valid after the call. Any other system gets an
// empty span, and for it IsSysDB is always false.
std::span<const std::string_view> SysDBNames(int32_t DBSType) {
    static constexpr std::string_view kSQLServer[] = {"master", "tempdb", "model", "msdb", "pubs"};
    static constexpr std::string_view kInformix[] = {"sysmaster", "sysutils"};
    static constexpr std::string_view kMySQL[] = {"mysql"};
    switch (DBSType) {
    case xpDBSType_SQLServer: return kSQLServer;
    case xpDBSType_Informix: return kInformix;
    case xpDBSType_MySQL: return kMySQL;
    default: return {};
    }
}

// The comparison is exact and case-sensitive: "master" is a system database of SQL Server,
// "Master" is not.
bool IsSysDB(std::string_view DBName, int32_t DBSType) {
    for (std::string_view n : SysDBNames(DBSType))
        if (n == DBName) return true;
    return false;
}

// Only ASCII 'A' to 'Z' count; bytes of multi-byte characters never match.
bool HasUCase(std::string_view ChkString) {
    for (char c : ChkString)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

bool HasLCase(std::string_view ChkString) {
    for (char c : ChkString)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

namespace {

// A row applies when dbs equals the driver's system and kind equals the driver's script kind or is
// kAnyKind.
struct ConnTextRow {
    xpDBSType dbs;
    int32_t kind;  // an xpScriptType, or -1 for every kind
    ConnTextForm form;
};

constexpr int32_t kAnyKind = -1;

// ConnTextFormOf takes the first matching row, so the MySQL kAnyKind row must stay after the PHP
// and JSP MySQL rows, or it would shadow them.
const ConnTextRow kConnTextForms[] = {
    {xpDBSType_SQLServer, xpScriptType_ASP, {nullptr, nullptr, "database=", DatabaseWrite::KeyPart, ";"}},
    {xpDBSType_SQLServer, xpScriptType_ASP_NET, {nullptr, nullptr, "Initial Catalog=", DatabaseWrite::KeyPart, ";"}},
    {xpDBSType_SQLServer,
     xpScriptType_JSP,
     {"jdbc:microsoft:sqlserver://{server=}:{port=};DatabaseName={DatabaseName=}", nullptr, "DatabaseName=",
      DatabaseWrite::KeyPart, ""}},
    {xpDBSType_SyBase, xpScriptType_ASP, {nullptr, nullptr, "DB=", DatabaseWrite::KeyPart, ";"}},
    {xpDBSType_SyBase,
     xpScriptType_JSP,
     {"jdbc:sybase:Tds:{server=}:{port=}/{database=}", nullptr, "database=", DatabaseWrite::PathPart, ""}},
    {xpDBSType_SyBase, xpScriptType_PHP, {"{server=}", "[PHP]Sybase", "database=", DatabaseWrite::None, ""}},
    {xpDBSType_Informix,
     xpScriptType_JSP,
     {"jdbc:informix-sqli://{host=}:{port=}/{db=}:INFORMIXSERVER={INFORMIXSERVER=};", nullptr, "db=",
      DatabaseWrite::PathBeforeColon, ""}},
    {xpDBSType_Informix,
     xpScriptType_PHP,
     {"{db=}@{INFORMIXSERVER=}", "[PHP]Informix", "db=", DatabaseWrite::BeforeAt, ""}},
    {xpDBSType_MySQL, xpScriptType_PHP, {"{host=}", "[PHP]MySQL", "database=", DatabaseWrite::None, ""}},
    {xpDBSType_MySQL, xpScriptType_JSP, {"jdbc:mysql://{server=}", nullptr, "database=", DatabaseWrite::None, ""}},
    {xpDBSType_MySQL, kAnyKind, {nullptr, nullptr, "database=", DatabaseWrite::None, ""}},
    {xpDBSType_Oracle, xpScriptType_PHP, {"{sid=}", "[PHP]Oracle", nullptr, DatabaseWrite::None, ""}},
    {xpDBSType_Oracle,
     xpScriptType_JSP,
     {"jdbc:oracle:thin:@(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST={HOST=})(PORT={PORT=})))"
      "(CONNECT_DATA=(SERVICE_NAME={SERVICE_NAME=})(SERVER=DEDICATED)))",
      nullptr, nullptr, DatabaseWrite::None, ""}},
    {xpDBSType_DB2, xpScriptType_JSP, {"jdbc:db2://{server=}:{port=}/{db=};", nullptr, nullptr, DatabaseWrite::None, ""}},
};

}  // namespace

// With no matching row, the result is a reference to a default-constructed form. It is static, so
// the reference outlives the call. For example "[PHP]MySQL" gives MySQL and PHP and so the
// "{host=}" row.
const ConnTextForm& ConnTextFormOf(std::string_view Driver) {
    static const ConnTextForm none;
    const xpDBSType dbs = GetDBSType(Driver);
    const xpScriptType kind = GetScriptType(Driver);
    for (const ConnTextRow& r : kConnTextForms)
        if (r.dbs == dbs && (r.kind == kAnyKind || r.kind == kind)) return r.form;
    return none;
}

}  // namespace pax
