// What the connection settings dialog and the login dialog decide, without
// a toolkit: the number checks of its fields, the name check and the name
// offered for a new definition, the driver guessed from a gateway URL, the
// rules that follow the driver, the URL/driver match, the parameter grid
// read from and written back to a connection text, and what OK stores (the
// "AddNewWebDCItem" form of a new definition, the properties of an existing
// one). The Qt dialogs only show what these answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ConnItem;
class DCItem;
class DCItems;
class SubStr;

namespace kelvo::connset {

// A dictionary text: key, Chinese default (set "Main").
struct MLKey {
    const char* Key = nullptr;
    const char* Default = nullptr;
};

// ---- field checks ----

enum class NumField { CmdTimeout, RowsPerComm, ConnTimeout, ProxyPort };
// The message of a number field's text (empty Key when it passes): not a
// number, or outside the field's range (command time-out 1..3600, rows per
// exchange 1..500, connect time-out 1..60; the proxy port has no range).
MLKey CheckNumField(NumField field, const std::string& text);

enum class NameCheck { OK, Empty, Numeric, Exists };
// The name box's check: the trimmed name must be neither empty nor numeric
// nor the name of another definition. Definitions are keyed without letter
// case, so "Books" and "books" are the same name; Existing receives the
// name as stored. EditingName: the definition being edited (its own name
// passes), empty for a new one.
NameCheck CheckConnName(const DCItems& items, const std::string& name, const std::string& EditingName,
                        std::string* Existing = nullptr);

// The name offered for a new definition in group: group & "-" & n, n
// starting at the number of definitions already in the group and counting
// up past every name that is taken (names and groups compared without case).
std::string NewConnName(const DCItems& items, const std::string& group);

// ---- the driver ----

// The driver chosen from the URL (first matching rule on the URL's document
// part, trimmed and lower-cased); CurrDriver when no rule matches; the first
// of Drivers when the guessed text is not one of them.
std::string GuessDriver(const std::string& url, const std::string& CurrDriver,
                        const std::vector<std::string>& Drivers);

inline constexpr const char* kISQLPlusDriver = "[iSQL*Plus]Oracle 9i";

// Which fields the driver enables.
struct DriverRules {
    bool ShowOtherDB = false;   // SQL Server, Sybase
    bool IncludeSysObj = false; // everything but Access
    bool CmdTimeout = false;    // ASP, JSP, ASP.NET
    bool CmdTimeoutLabel = false;
    bool ConnTimeout = false;   // ASP, or ASP.NET with SQL Server
    bool RowsPerComm = false;   // not iSQL*Plus
    bool HandKey = false;       // not iSQL*Plus
};
DriverRules RulesFor(const std::string& driver);

// The iSQL*Plus URL of a typed URL: its site & "/isqlplus".
std::string ISqlPlusUrl(const std::string& url);
// True when the URL's document part is "isqlplus".
bool IsISqlPlusUrl(const std::string& url);
// Whether the URL fits the driver's script kind and database system; an
// empty URL never fits.
bool UrlMatchesDriver(const std::string& url, const std::string& driver);

// ---- the parameter grid ----

struct ParaRow {
    std::string Key;
    std::string Value;
    bool IsInput = false;
};
// The grid's rows for a driver template, in template order: a fixed
// parameter shows its template value; an input parameter the value stored in
// ConnStr (path markers removed), or empty for a new definition.
std::vector<ParaRow> GridRows(const ConnItem& Template, const std::string& ConnStr, bool IsNew);
// The value of a parameter in a connection text ("" when absent), the
// names compared without case and the path markers removed.
std::string ParaValue(const std::string& ConnStr, const std::string& Key);
// A typed value as stored: a drive path ("C:\...") in root-path markers, a
// web path ("/...", "\...", or one with "./" or ".\") in map-path markers,
// an empty value as one blank, anything else as typed.
std::string StoredParaValue(const std::string& value);
// The connection text of the rows (fixed parameters from the template). A
// value that holds ";" cannot be read back, since ";" ends a parameter: it
// is refused, BadKey naming the parameter, and false is returned.
bool BuildConnStr(const std::vector<ParaRow>& rows, std::string& ConnStr, std::string& BadKey);

// ---- what OK stores ----

// Every field of the dialog as typed.
struct ConnSetValues {
    std::string DBConnName, ConnUrl, Driver, ConnStr, Remark, HandKey, GroupName;
    std::string CmdTimeout = "300", ConnTimeout = "5", RowsPerComm = "50";
    bool IsPrompt = false, IsRemoveSpace = true, IsIncludeSysObj = false, IsShowOtherDB = true, IsUseTran = false,
         IsUseRemDB = true;
    int32_t AccessType = 0;  // 0 user default, 1 direct, 2 named proxy
    std::string ProxySrv, ProxyPort = "80", ProxyUser, ProxyPwd;
    std::string CAFile;  // a certificate authority's file trusted for HTTPS
};
// Proxy fields are kept only for a named proxy; otherwise they go back to
// empty, "80", empty, empty.
void ResetProxyUnlessNamed(ConnSetValues& v);
// Fills the "AddNewWebDCItem" request form of a new definition.
void FillNewDefinition(SubStr& form, const ConnSetValues& v);
// Writes the values into an existing definition (not its name, driver or
// group); the caller then sends it with Update.
void ApplyToDefinition(DCItem& d, const ConnSetValues& v);

}  // namespace kelvo::connset
