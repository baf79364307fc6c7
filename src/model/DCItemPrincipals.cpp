// A connection's data types, and the administration objects of its server
// and databases: logins, database users, server and database roles with
// their members and permissions, rules, defaults and remote servers.
//
// The statements are catalogue files (catalogue/<system>/<kind>.sql); every
// name and value goes in through the dialect's quoting and escaping. The
// database-level statements run in the record's own database: the
// catalogue client's current database is set before each of them, so a
// read never depends on what the client was used for last.
//
// The lists are keyed by name, but some catalogues repeat a name (MySQL has
// a row per user and host, Informix a row per role grant, SQL Server a row
// per user and role): the first row of a name is kept and the repeats are
// passed over, instead of the whole read failing.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <langinfo.h>
#include <locale.h>
#include <span>

#include "DBApp.h"
#include "DCItem.h"
#include "DCItemRead.h"
#include "KelvoMainSettings.h"
#include "KelvoMainText.h"
#include "KelvoSettings.h"
#include "KelvoTreeKey.h"
#include "SubStr.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxRunError.h"

namespace {

using kelvo::read::ValueClassWord;

// Fetches a text of the "Main" section by key, handing over def as the default text; every status
// message and folder caption of the reads goes through it.
std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

[[noreturn]] void Raise(int32_t status, const std::string& text) {
    // A zero status is replaced by paxErr_NoNumber, so a raised error never carries 0, which the
    // OptStatus() != 0 test after each RunOpt would take as success.
    pax::RaiseRunError(status != 0 ? status : pax::paxErr_NoNumber, text);
}

// ---- the frame every read shares ----

void Announce(DBApp* app, const std::string& text) {
    // Each frame helper returns early without a main form, so the reads also run without a window
    // to report to.
    if (!app) return;
    // The status bar is set to refreshing and the same text is also written to the message list;
    // Succeeded or ShowFailure later moves the status on.
    app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Refreshing, text, "");
    app->RaiseFrmMainSayMessage(xpMsgType_Text, text, true, true, true);
}

void Succeeded(DBApp* app) {
    if (!app) return;
    // The run status goes back to free, then the OK message is shown and
    // RaiseFrmMainOptMenuForTvLeft is raised with false.
    app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
    app->RaiseFrmMainSayMessage(xpMsgType_OK, T("_OK", "成功"), true, true, true);
    app->RaiseFrmMainOptMenuForTvLeft(false);
}

void ShowFailure(DBApp* app, const std::string& text) {
    if (!app) return;
    // The status is set to error and the client's or dialect's text is shown as a failure message;
    // it is called only after RunOpt has ended with a nonzero status.
    app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Error, "", "");
    app->RaiseFrmMainSayMessage(xpMsgType_Fail, text, true, true, true);
}

// ---- statements ----

std::string Statement(const kelvo::Dialect& d, std::string_view kind, std::string_view name,
                      const kelvo::SqlParams& params = {}) {
    std::string sql, error;
    // CatalogueSQL fills either sql or error; the catalogue gives no error number, so a missing or
    // unfillable statement ends the read with its text under paxErr_NoNumber.
    if (!kelvo::CatalogueSQL(d, kind, name, params, sql, error)) Raise(pax::paxErr_NoNumber, error);
    return sql;
}

// Runs a catalogue statement; a failing statement ends the read with the
// client's status and text.
std::shared_ptr<WebRecordset> Run(KelvoApp& c, const std::string& sql) {
    std::string pre;
    // The statement text's preamble output in pre is not used; only the recordset and the client's
    // status matter here.
    auto rs = c.Execute(sql, pre, false, false, false);
    // Both the client's status and a null recordset count as failure, so callers may dereference
    // the returned pointer without a check.
    if (c.OptStatus() != 0 || !rs) Raise(c.OptStatus(), c.OptString());
    return rs;
}

// The next row; a failing page fetch ends the read.
void Next(WebRecordset& rs) {
    // Every row loop uses Next as its step, so a page fetch that fails mid-list ends the read
    // instead of the loop testing IsEOF on a broken recordset.
    rs.MoveNext();
    if (rs.OptStatus() != 0) Raise(rs.OptStatus(), rs.OptString());
}

// A field of the current row by name; an answer without it ends the read.
std::string Field(WebRecordset& rs, const char* name) {
    auto f = rs.Fields().Item(std::string(name));
    // A missing column raises instead of giving empty text, so a catalogue statement whose column
    // names do not match the dialect's description fails with the field's name in the message.
    if (!f) Raise(pax::paxErr_NoNumber, std::string("The answer has no field ") + name);
    return f->Value();
}

std::string FieldAt(WebRecordset& rs, int32_t index) {
    // Used when the dialect names no field: the rows are then positional, the name at index 0 and
    // the id at index 1.
    auto f = rs.Fields().Item(index);
    if (!f) Raise(pax::paxErr_NoNumber, "The answer has no field at position " + std::to_string(index));
    return f->Value();
}

void Put(const std::shared_ptr<SubStr>& ss, const std::string& name, const std::string& value) {
    // A null attribute set writes nothing, which is the case when OwnAttributes finds no set for
    // the record.
    if (!ss) return;
    auto it = ss->SubStrItems().TryItem(name);
    // An attribute the set does not declare ends the read, so a dialect's attribute names must
    // match those of the record's set.
    if (!it) Raise(pax::paxErr_NoNumber, "No attribute " + name);
    it->SetStrValue(value);
    // Setting the value can itself fail, for example on text the attribute refuses, and that
    // failure is raised with the item's own status.
    if (it->OptStatus() != 0) Raise(it->OptStatus(), it->OptString());
}

// Catalogue dates: the text before the first "." (SQL Server adds
// milliseconds), read as a date.
pax::paxDate CatalogDate(const std::string& text) {
    const std::size_t dot = text.find('.');
    // Text without a dot is read whole; for text like "hh:mm:ss.mmm" at its end, only the part up
    // to the dot is passed to ZoCDate1.
    return pax::ZoCDate1(dot == std::string::npos ? text : text.substr(0, dot));
}

pax::paxDate RoleDate() {
    // Only Year is set; the other parts keep the type's default initialisation. Roles get this
    // value for both of their dates because the role catalogues give none.
    pax::paxDate d;
    d.Year = 1900;
    return d;
}

// A number of a provider schema, clamped into 32 bits (sizes of long
// types are given as 2^31 - 1 or more); text that is not a number is 0.
int32_t SchemaNumber(const std::string& text) {
    // Non-numeric text, such as an empty column of the provider schema, gives 0 before strtod is
    // tried.
    if (!pax::IsNumericText(text)) return 0;
    const double v = std::strtod(text.c_str(), nullptr);
    // v == v is false only for NaN, which then counts as 0 like other unreadable text.
    if (!(v == v)) return 0;
    // Values at or past the 32-bit limits are clamped: "4294967295" gives 2147483647, and a size
    // of exactly 2147483647 stays as is.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    // Values inside the range are rounded to the nearest whole number, halves away from zero, so
    // "-3.6" gives -4 and "2.5" gives 3.
    return static_cast<int32_t>(std::llround(v));
}

// ---- data types ----

void FillFixed(::DTItems& list, std::span<const kelvo::Dialect::FixedDataType> types) {
    // An entry without an id is keyed by its name; every fixed entry is marked as a system type,
    // as the provider-read ones are.
    for (const auto& d : types)
        list.Add(d.id ? d.id : d.name, d.name, d.params, d.maxSize, d.minSize, d.isNullable, d.isLong,
                 d.appParaValue, d.otherName, xpDataType_System);
}

xpCREATE_PARAMS ParamsOfProviderText(std::string text) {
    // Case and surrounding white space are dropped first, so " Precision,Scale " matches; inner
    // spaces are kept, so "precision, scale" falls to Unknow.
    text = pax::LCase(pax::TrimWhite(text));
    // No creation parameters at all means the type is written without brackets by
    // FindDataTypeName.
    if (text.empty()) return xpCREATE_PARAMS_Null;
    if (text == "length" || text == "max length") return xpCREATE_PARAMS_Length;
    if (text == "precision,scale") return xpCREATE_PARAMS_PrecisionScale;
    // A bare "precision" means the precision is given and the scale may follow, so both can still
    // be written.
    if (text == "precision") return xpCREATE_PARAMS_PrecisionOptionalScale;
    return xpCREATE_PARAMS_Unknow;
}

// The data-access name of a provider type number.
std::string AdoTypeName(int32_t n) {
    // The numbers are provider type codes as returned in DATA_TYPE; any number not listed gives
    // empty text, for example 200 gives "VarChar" and 1 gives "".
    switch (n) {
    case 0: return "Empty";
    case 2: return "SmallInt";
    case 3: return "Integer";
    case 4: return "adSingle";
    case 5: return "Double";
    case 6: return "Currency";
    case 7: return "Date";
    case 8: return "BSTR";
    case 9: return "IDispatch";
    case 10: return "Error";
    case 11: return "Boolean";
    case 12: return "Variant";
    case 13: return "IUnknown";
    case 14: return "Decimal";
    case 16: return "TinyInt";
    case 17: return "UnsignedTinyInt";
    case 19: return "UnsignedInt";
    case 20: return "BigInt";
    case 21: return "UnsignedBigInt";
    case 64: return "FileTime";
    case 72: return "GUID";
    case 128: return "Binary";
    case 129: return "Char";
    case 130: return "WChar";
    case 131: return "Numeric";
    case 132: return "UserDefined";
    case 133: return "DBDate";
    case 134: return "DBTime";
    case 135: return "DBTimeStamp";
    case 136: return "Chapter";
    case 138: return "PropVariant";
    case 139: return "VarNumeric";
    case 200: return "VarChar";
    case 201: return "LongVarChar";
    case 202: return "VarWChar";
    case 203: return "LongVarWChar";
    case 204: return "VarBinary";
    case 205: return "LongVarBinary";
    default: return "";
    }
}

int32_t ToInt(const std::string& text) {
    // Any exception from the conversion gives 0, so a column length that is empty or not a number
    // compares as 0 in FindDataTypeName.
    try {
        return pax::ZoCLng(text);
    } catch (...) {
        return 0;
    }
}

// ---- the lists ----

// Adds unless the key is already there: the first row of a name is kept.
template <class List, class... A>
std::shared_ptr<typename List::Ptr::element_type> AddFirst(List& list, const std::string& key, A&&... args) {
    // Returning null for a repeat lets the callers skip the rest of the row, such as its
    // attributes and its tree node, while the first row of that key stays untouched.
    if (list.Exists(key)) return nullptr;
    return list.Add(std::forward<A>(args)...);
}

void AddNode(DBApp* app, const std::string& folder, const std::string& key, const std::string& text,
             const char* image) {
    // The second image is passed as the text "<Null>"; a null app adds nothing.
    if (app) app->RaiseFrmMainTvLeftNodesAdd(folder, xpTRC_tvwChild, key, text, image, "<Null>");
}

// ---- rows as the system's dialect describes them ----

using Kind = kelvo::Dialect::PrincipalKind;
using HowRead = kelvo::Dialect::PrincipalRead;

std::string NameOf(WebRecordset& rs, const HowRead& how) {
    // With no name field the rows are read by position, the name first.
    return how.nameField ? Field(rs, how.nameField) : FieldAt(rs, 0);
}

std::string IdOf(WebRecordset& rs, const HowRead& how, const std::string& name) {
    // Positional rows carry the id in the second column.
    if (!how.nameField) return FieldAt(rs, 1);
    // A dialect naming no id field keys the record by its name, so id and name are the same text.
    if (!how.idField) return name;
    // An id field given as empty text means the system has no id for the entry, and the id is left
    // empty rather than read.
    return *how.idField ? Field(rs, how.idField) : std::string();
}

// The attribute set a user record has: only that of its own system exists.
std::shared_ptr<SubStr> OwnAttributes(const DBUserItem& u) {
    // The first set that exists is taken, in the order SQL Server, Informix, MySQL; with none of
    // them the result is null and Put ignores it.
    return u.ssMSSQL ? u.ssMSSQL : u.ssInformix ? u.ssInformix : u.ssMySQL;
}

void CopyAttributes(WebRecordset& rs, const HowRead& how, const std::shared_ptr<SubStr>& ss) {
    // With allAttributes, every attribute of the record's set is filled from the column of the
    // same name, so the statement must return one column per attribute or Field raises.
    if (how.allAttributes && ss)
        for (const auto& item : ss->SubStrItems()) Put(ss, item->Name(), Field(rs, item->Name().c_str()));
    // The dialect's listed attributes are read even when ss is null, so their columns must exist
    // in the answer either way.
    for (const auto& a : how.attributes) {
        const std::string v = Field(rs, a.name);
        // Flag attributes are stored as BoolText of ParseFlagText, so "Y" becomes true and "N" or
        // "1" becomes false; other values are copied as text.
        Put(ss, a.name, a.isFlag ? pax::BoolText(ParseFlagText(v)) : v);
    }
}

}  // namespace

// ===================== module functions =====================

bool ParseFlagText(const std::string& Text) {
    // The comparison ignores case; only yes, y, true and t count as set, and anything else,
    // including "1" or empty text, is false.
    const std::string t = pax::LCase(Text);
    return t == "yes" || t == "y" || t == "true" || t == "t";
}

std::string GetOracleDateMaskFrom(const std::string& ShortDate) {
    // Returned for any short date this parser cannot map, and by GetOracleDateMask when no locale
    // can be opened.
    const std::string fallback = "MM/DD/YYYY HH24:MI:SS";
    std::string sep;
    // The first character that is not a digit is taken as the separator of the short date.
    for (std::size_t i = 0; i < ShortDate.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(ShortDate[i]);
        if (u >= '0' && u <= '9') continue;
        // The lead byte gives the length of a UTF-8 character (from 0xF0 four bytes, from 0xE0
        // three, from 0xC0 two), so a multibyte separator is taken whole and not split.
        const std::size_t n = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
        sep = ShortDate.substr(i, n);
        break;
    }
    // All-digit or empty text has no separator to split on.
    if (sep.empty()) return fallback;
    // A separator is appended so the third piece also ends in one and is found by the same find as
    // the first two.
    std::string rest = ShortDate + sep;
    std::string mask;
    // Exactly three pieces are read; text after the third is not looked at.
    for (int piece = 0; piece < 3; ++piece) {
        const std::size_t at = rest.find(sep);
        if (at == std::string::npos) return fallback;
        const std::string p = rest.substr(0, at);
        rest.erase(0, at + sep.size());
        // The pieces are those GetOracleDateMask renders from its sample day, month and year: "11"
        // is the month, "18" the day and "2004" the year; for "18.11.2004" the mask is "DD.MM.YYYY
        // HH24:MI:SS".
        const char* code = p == "11" ? "MM" : p == "18" ? "DD" : p == "2004" ? "YYYY" : nullptr;
        // A piece in any other form, such as a two-digit year or a month name, makes the whole
        // mask the fallback.
        if (!code) return fallback;
        // The locale's own separator is kept between the codes; the time part is always the
        // 24-hour form.
        if (piece > 0) mask += sep;
        mask += code;
    }
    return mask + " HH24:MI:SS";
}

std::string GetOracleDateMask() {
    try {
        // The short date of the user's locale (its LC_TIME), without changing
        // the program's own locale.
        locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        // When the environment's locale cannot be built, the C locale is tried before giving up.
        if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        if (!loc) return "MM/DD/YYYY HH24:MI:SS";
        std::tm tm{};
        // The sample day uses distinct numbers for day, month and year (tm_mon 10 is the eleventh
        // month), so GetOracleDateMaskFrom can tell the three pieces apart.
        tm.tm_year = 2004 - 1900;
        tm.tm_mon = 10;
        tm.tm_mday = 18;
        char buf[128];
        // %x is the locale's date form; if the text does not fit the buffer, strftime_l returns 0,
        // the empty text has no separator and the fallback mask follows.
        const std::size_t n = strftime_l(buf, sizeof buf, "%x", &tm, loc);
        // The locale object is freed before the text is parsed, as it is no longer used.
        freelocale(loc);
        return GetOracleDateMaskFrom(std::string(buf, n));
    } catch (...) {
        return "MM/DD/YYYY HH24:MI:SS";
    }
}

const char* CreateParasTypeText(xpCREATE_PARAMS v) {
    static const char* const words[] = {"Null",    "Length",  "PrecisionScale", "OptionalLength", "OptionalPrecisionScale",
                                        "PrecisionOptionalScale", "Unknow", "Funciton", "Enum", "Set"};
    // The words are indexed by the enum's value, so their order must follow that of
    // xpCREATE_PARAMS.
    const int32_t i = static_cast<int32_t>(v);
    // Values outside the array, negative or past its end, give "Unknow".
    return i >= 0 && i < static_cast<int32_t>(std::size(words)) ? words[i] : "Unknow";
}

// ===================== data types =====================

void DCItem::GetDTItems() {
    // parent_ may be null; the frame helpers and the tree steps below are skipped then.
    DBApp* app = parent_;
    // Errors raised inside the lambda end it, and RunOpt keeps their status and text for the
    // OptStatus() test after it.
    RunOpt("GetDTItems", [&] {
        // The list is rebuilt on every call, with no reload flag, replacing the earlier object
        // held in dtItems_.
        dtItems_ = std::make_shared<::DTItems>();
        const std::string text = T("_GetDataTypes", "读取数据类型信息") + "[" + DBConnName + "]";
        Announce(app, text);
        ::DTItems& list = *dtItems_;
        const auto fixed = kelvo::DialectOf(DBSType()).FixedDataTypes();
        // A dialect with a fixed type list is not asked through the provider schema at all.
        if (!fixed.empty()) {
            FillFixed(list, fixed);
        } else {
            ::KelvoApp& c = *kelvoAppForSchema_;
            // The provider's own type list is read through the schema client when the dialect
            // fixes none.
            auto rs = c.OpenSchema(xpSchemaProviderTypes, {"", ""}, "0");
            if (c.OptStatus() != 0 || !rs) Raise(c.OptStatus(), c.OptString());
            for (; !rs->IsEOF(); Next(*rs)) {
                // The trimmed type name is the key: the first row of a repeated name is kept, with
                // its DATA_TYPE number as id and its COLUMN_SIZE as maximum size.
                const std::string name = pax::TrimWhite(Field(*rs, "TYPE_NAME"));
                AddFirst(list, name, std::to_string(SchemaNumber(Field(*rs, "DATA_TYPE"))), name,
                         ParamsOfProviderText(Field(*rs, "CREATE_PARAMS")), SchemaNumber(Field(*rs, "COLUMN_SIZE")),
                         0, pax::ZoCBool(Field(*rs, "IS_NULLABLE")), pax::ZoCBool(Field(*rs, "IS_LONG")), "", "",
                         xpDataType_System);
            }
        }
        // The list is marked as read only after all rows have been added.
        list.SetExpanded(true);

        // In debug mode the list is written to the debug file as a tab-separated table, one row
        // per type, for comparing what the provider reported.
        if (KelvoMainSettings().IsDebug) {
            std::string t = "ID\tDBTypeName\tCreateParasType\tMaxSize\tMinSize\tIsLong\tIsNullable\tAppParaValue\r\n";
            for (const auto& d : list)
                t += d->ID() + "\t" + d->DBTypeName() + "\t" + CreateParasTypeText(d->CreateParasType()) + "\t" +
                     std::to_string(d->MaxSize()) + "\t" + std::to_string(d->MinSize()) + "\t" +
                     pax::BoolText(d->IsLong()) + "\t" + pax::BoolText(d->IsNullable()) + "\t" + d->AppParaValue() +
                     "\r\n";
            const std::string& dbg = KelvoMainSettings().DebugFilePath;
            // The debug file's folder is created first, so the log write does not fail on a
            // missing folder.
            KelvoEnsureFileFolder(dbg);
            kelvoAppForSchema_->ZoOptLogInf(t, dbg, true);
        }

        if (app) {
            TVKeyRecords r;
            r.oDCItem = this;
            const std::string folder = app->GetTreeViewKey(xpTreeViewKeyType_DataTypes, xpDBConnType_Kelvo, r);
            // The folder's old children are removed before the new ones are added, so a reread
            // does not double the nodes.
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
            for (const auto& t : list) {
                r.oDTItem = t.get();
                // Each type's image comes from the value class the dialect gives for its id.
                AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_DataType, xpDBConnType_Kelvo, r),
                        t->DBTypeName(), ValueClassWord(d.DataTypeType(t->ID())));
            }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    // The failure message is shown once, outside RunOpt, from the status RunOpt kept.
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

std::string DCItem::FindDataTypeName(const std::shared_ptr<ColItem>& oColItem) {
    // A null column gives empty text and sets nothing.
    if (!oColItem) return {};
    ColItem& col = *oColItem;
    std::string result, found;
    try {
        const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
        // dtItems_ must have been filled by GetDTItems before columns are named.
        const ::DTItems& list = *dtItems_;
        // The column length as a number, 0 when DataLen is not numeric; it drives size matching
        // and the optional length suffix.
        const int32_t dataLen = ToInt(col.DataLen());
        const auto naming = d.ColumnTypeNamedBy();
        if (naming == kelvo::Dialect::ColumnTypeNaming::ById) {
            // The first type whose id matches names the column; with no match the name stays empty
            // and the column's long flag is not changed.
            for (const auto& t : list)
                if (t->ID() == col.DataTypeID()) {
                    found = t->DBTypeName();
                    col.SetIsLong(t->IsLong());
                    break;
                }
            result = found;
        } else if (naming == kelvo::Dialect::ColumnTypeNaming::ByName) {
            // The catalogue names these types; long data is that of the
            // entry of the same name.
            found = col.DataTypeName();
            // The name is kept even when the list has no entry of it; only the long flag depends
            // on the entry.
            if (auto t = list.TryItem(found)) col.SetIsLong(t->IsLong());
            result = found;
        } else {
            // The provider way: a type id can have several entries, and the column's size and
            // nullability choose among them.
            const xpAdoDataTypeType cls = d.DataTypeType(col.DataTypeID());
            for (const auto& t : list) {
                if (t->ID() != col.DataTypeID()) continue;
                // The long flag is taken from each entry with a matching id, so the last one seen
                // before a match or the end of the list sets it.
                col.SetIsLong(t->IsLong());
                // An exact size match of a long type or of one with no creation parameters names
                // the column alone, ending the search.
                if (t->MaxSize() == dataLen && (t->IsLong() || t->CreateParasType() == xpCREATE_PARAMS_Null)) {
                    found = t->DBTypeName();
                    break;
                }
                // An entry is refused when it cannot hold null but the column can, when its
                // maximum is below the column's length, or when it is a fixed char or binary type
                // of a different size.
                const bool refused =
                    (!t->IsNullable() && col.IsNull()) || t->MaxSize() < dataLen ||
                    (t->CreateParasType() == xpCREATE_PARAMS_Null && t->MaxSize() != dataLen &&
                     (cls == xpAdoDataTypeType_Char || cls == xpAdoDataTypeType_Bin));
                if (refused) continue;
                // Every remaining candidate is kept: with entries a and b both fitting, the name
                // becomes "a[b]".
                if (found.empty())
                    found = t->DBTypeName();
                else
                    found += "[" + t->DBTypeName() + "]";
            }
            // With no candidate the data-access name of the id is used, such as "VarChar" for 200,
            // or empty text for an unknown number.
            result = found.empty() ? AdoTypeName(ToInt(col.DataTypeID())) : found;
            bool counter = false;
            // The dialect may replace the name with its own and report, through counter, that the
            // type is a counter type, which marks the column as identity.
            if (auto own = d.OwnProviderTypeName(result, counter)) {
                result = *own;
                if (counter) col.SetIsIdentity(true);
                // Setting found lets the size suffix below be looked up for the dialect's own
                // name.
                if (found.empty()) found = result;
            }
        }

        if (!found.empty()) {
            // The suffix is added only when the list has an entry of exactly this text.
            if (auto t = list.TryItem(found)) {
                const int32_t p = col.Precision(), s = col.NumericScale();
                switch (t->CreateParasType()) {
                case xpCREATE_PARAMS_Length:
                    // The column's length text is written as is, so a length of 50 gives "(50)".
                    result += "(" + col.DataLen() + ")";
                    break;
                // Precision and scale are part of the type also where they
                // are optional: a decimal(10,2) written as decimal would be
                // re-created with the system's default and round its values.
                case xpCREATE_PARAMS_PrecisionScale:
                case xpCREATE_PARAMS_OptionalPrecisionScale:
                case xpCREATE_PARAMS_PrecisionOptionalScale:
                    // No precision means no brackets; a precision of 10 gives "(10)" with a scale
                    // below 1, and "(10,2)" with a scale of 2.
                    if (p < 1) break;
                    result += s < 1 ? "(" + std::to_string(p) + ")"
                                    : "(" + std::to_string(p) + "," + std::to_string(s) + ")";
                    break;
                case xpCREATE_PARAMS_OptionalLength:
                    // An optional length is written only when the column has one above 0.
                    if (dataLen > 0) result += "(" + col.DataLen() + ")";
                    break;
                case xpCREATE_PARAMS_Funciton:
                case xpCREATE_PARAMS_Enum:
                case xpCREATE_PARAMS_Set:
                    // The dialect builds the arguments of function, enum and set types from the
                    // column's AppValue.
                    result += d.TypeArguments(t->CreateParasType(), found, col.AppValue());
                    break;
                default:
                    break;
                }
            }
        }
    } catch (...) {
        // A type that cannot be named keeps the name found so far.
    }
    // The name is stored on the column even when naming failed part way, so the column keeps what
    // was found before the failure.
    col.SetDataTypeName(result);
    return result;
}

// ===================== logins =====================

void DCItem::GetSrvLogins(bool IsReload, bool IsRefLeftTree) {
    DBApp* app = parent_;
    RunOpt("GetSrvLogins", [&] {
        // The list object is created once and kept, so its Expanded state survives between calls.
        if (!srvLogins_) srvLogins_ = std::make_shared<DBUserItems>();
        Announce(app, T("_GetSrvLogins", "读取登录信息") + "[" + DBConnName + "]");
        DBUserItems& list = *srvLogins_;
        const int32_t sys = DBSType();
        const kelvo::Dialect& d = kelvo::DialectOf(sys);
        const HowRead how = d.PrincipalReadOf(Kind::Logins);
        // The server is read only on a reload or when the list has not yet been read; otherwise
        // the cached list is shown again.
        if (IsReload || !list.Expanded()) {
            list.Clear();
            // Expanded is false while reading, so a read that fails part way leaves the list
            // unexpanded and the next call reads it again.
            list.SetExpanded(false);
            ::KelvoApp& c = *kelvoAppForSchema_;
            // A dialect with no login statement leaves the list empty but marked as read.
            if (how.reads()) {
                auto rs = Run(c, Statement(d, how.kind, how.statement));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string name = NameOf(*rs, how);
                    auto u = AddFirst(list, name, IdOf(*rs, how, name), name, sys, false);
                    // A repeated name, such as a MySQL user with several hosts, keeps only its
                    // first row and attributes.
                    if (!u) continue;
                    CopyAttributes(*rs, how, OwnAttributes(*u));
                }
            }
            list.SetExpanded(true);
        }
        // The tree is refilled from the list whether or not it was just read.
        if (IsRefLeftTree && app) {
            TVKeyRecords r;
            r.oDCItem = this;
            const std::string folder = app->GetTreeViewKey(xpTreeViewKeyType_Logines, xpDBConnType_Kelvo, r);
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            // Where the dialect does not list entries, the folder is emptied and shows only the
            // count.
            if (how.listsEntries)
                for (const auto& u : list) {
                    r.oDBUserItem = u.get();
                    AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_Login, xpDBConnType_Kelvo, r),
                            u->UserName, "User1");
                }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

// ===================== database users =====================

void DCItem::GetDBUsers(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree) {
    DBApp* app = parent_;
    RunOpt("GetDBUsers", [&] {
        // A null database ends the read with error 91 and its text, shown like any other failure.
        if (!oDBItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        DBItem& db = *oDBItem;
        // The database's user list is created once and kept on the database record.
        if (!db.DBUsers()) db.SetDBUsers(std::make_shared<DBUserItems>());
        Announce(app, T("_GetDBUsers", "读取数据库用户信息") + "[" + db.DBName() + "]");
        DBUserItems& list = *db.DBUsers();
        const int32_t sys = DBSType();
        const kelvo::Dialect& d = kelvo::DialectOf(sys);
        const HowRead how = d.PrincipalReadOf(Kind::DBUsers);
        if (IsReload || !list.Expanded()) {
            list.Clear();
            list.SetExpanded(false);
            ::KelvoApp& c = *kelvoAppForSchema_;
            // The database is made current only where the dialect sends one; the statement may
            // instead take it as the db parameter below.
            if (d.SendsDatabase()) c.SetCurrDatabase(db.DBName());
            if (how.reads()) {
                kelvo::SqlParams p;
                std::string statement = how.statement;
                // Dialects that format dates in the statement get the mask of the user's short
                // date.
                if (how.takesDateMask) p.Text("mask", GetOracleDateMask());
                // When system objects are to be hidden and the dialect has a statement without
                // them, that statement is used, with the connection's user id upper-cased as uid.
                if (how.withoutSystem && !IsIncludeSysObj) {
                    statement = how.withoutSystem;
                    p.Text("uid", pax::UCase(Uid));
                }
                if (how.takesDatabase) p.Text("db", db.DBName());
                auto rs = Run(c, Statement(d, how.kind, statement, p));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string user = NameOf(*rs, how);
                    // Both name and id come from the dialect's description of the row, as for
                    // logins.
                    auto u = AddFirst(list, user, IdOf(*rs, how, user), user, sys, true);
                    if (!u) continue;
                    CopyAttributes(*rs, how, OwnAttributes(*u));
                }
            }
            list.SetExpanded(true);
        }
        if (IsRefLeftTree && app) {
            TVKeyRecords r;
            r.oDCItem = this;
            r.oDBItem = oDBItem.get();
            const std::string folder = app->GetTreeViewKey(xpTreeViewKeyType_DBUsers, xpDBConnType_Kelvo, r);
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            if (how.listsEntries)
                for (const auto& u : list) {
                    r.oDBUserItem = u.get();
                    AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_DBUser, xpDBConnType_Kelvo, r),
                            u->UserName, "User1");
                }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

// ===================== server roles =====================

void DCItem::GetSrvRoles(bool IsReload, bool IsRefLeftTree) {
    DBApp* app = parent_;
    RunOpt("GetSrvRoles", [&] {
        if (!srvRoles_) srvRoles_ = std::make_shared<RoleItems>();
        Announce(app, T("_GetSrvRoles", "读取服务器角色信息") + "[" + DBConnName + "]");
        RoleItems& list = *srvRoles_;
        const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
        const HowRead how = d.PrincipalReadOf(Kind::ServerRoles);
        if (IsReload || !list.Expanded()) {
            list.Clear();
            list.SetExpanded(false);
            if (how.reads()) {
                auto rs = Run(*kelvoAppForSchema_, Statement(d, how.kind, how.statement));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string role = NameOf(*rs, how);
                    // The remark comes from the dialect's remark field when there is one, else it
                    // stays empty.
                    AddFirst(list, role, IdOf(*rs, how, role), role,
                             how.remarkField ? Field(*rs, how.remarkField) : std::string(), xpRoleType_Server,
                             RoleDate(), RoleDate());
                }
            }
            list.SetExpanded(true);
        }
        if (IsRefLeftTree && app) {
            TVKeyRecords r;
            r.oDCItem = this;
            const std::string folder = app->GetTreeViewKey(xpTreeViewKeyType_SrvRoles, xpDBConnType_Kelvo, r);
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            if (how.listsEntries)
                for (const auto& role : list) {
                    r.oRoleItem = role.get();
                    AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_SrvRole, xpDBConnType_Kelvo, r),
                            role->RoleName, "Role2");
                }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

void DCItem::GetSrvRoleInf(const std::shared_ptr<RoleItem>& oRoleItem) {
    // Without a connection it returns at once, with no message and no status change.
    if (Status != xpDBConnStatus_Connected) return;
    DBApp* app = parent_;
    RunOpt("GetSrvRoleInf", [&] {
        if (!oRoleItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        Announce(app, T("_GetSrvRoleInf", "读取服务器角色详细信息") + "[" + DBConnName + "]");
        RoleItem& role = *oRoleItem;
        // Only server roles are read here; a role of another type is left as it is and reported as
        // a success.
        if (role.RoleType == xpRoleType_Server) {
            // The member and permission lists are replaced on every call, so there is no cached
            // state to reload.
            role.MemberList = std::make_shared<MemberItems>();
            role.PermissionList = std::make_shared<MemberItems>();
            TVKeyRecords r;
            r.oDCItem = this;
            r.oRoleItem = oRoleItem.get();
            std::string members, permissions;
            if (app) {
                const std::string key = app->GetTreeViewKey(xpTreeViewKeyType_SrvRole, xpDBConnType_Kelvo, r);
                // The role's node is emptied and given two fresh folders, members and permissions,
                // that the rows below are added under.
                app->RaiseFrmMainDelTVLeftNodes(key, false);
                members = app->GetTreeViewKey(xpTreeViewKeyType_SrvRoleMems, xpDBConnType_Kelvo, r);
                permissions = app->GetTreeViewKey(xpTreeViewKeyType_SrvRolePremis, xpDBConnType_Kelvo, r);
                app->RaiseFrmMainTvLeftNodesAdd(key, xpTRC_tvwChild, members, T("_Members", "成员"), "CloseFolder",
                                                "OpenFolder");
                app->RaiseFrmMainTvLeftNodesAdd(key, xpTRC_tvwChild, permissions, T("_Permissions", "权限"),
                                                "CloseFolder", "OpenFolder");
            }
            const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
            const HowRead how = d.PrincipalReadOf(Kind::ServerRoleMembers);
            // The permissions are read only where members are, so a dialect without a member
            // statement leaves both folders empty and the role unexpanded.
            if (how.reads()) {
                ::KelvoApp& c = *kelvoAppForSchema_;
                auto rs =
                    Run(c, Statement(d, how.kind, how.statement, kelvo::SqlParams().Text("role", role.RoleName)));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string name = NameOf(*rs, how);
                    auto m = AddFirst(*role.MemberList, name, IdOf(*rs, how, name), name, xpMemType_SrvRoleMem);
                    // Repeats are not added a second time, and without a main form the rows are
                    // kept but no nodes are made.
                    if (!m || !app) continue;
                    r.oMemberItem = m.get();
                    AddNode(app, members, app->GetTreeViewKey(xpTreeViewKeyType_SrvRoleMem, xpDBConnType_Kelvo, r),
                            name, "User1");
                }
                if (app) app->RaiseFrmMainTvLeftChgChildrenText(members, role.MemberList->Count());
                const HowRead granted = d.PrincipalReadOf(Kind::ServerRolePermissions);
                if (granted.reads()) {
                    // The member recordset is replaced by the permission answer.
                    rs = Run(c, Statement(d, granted.kind, granted.statement,
                                          kelvo::SqlParams().Text("role", role.RoleName)));
                    for (; !rs->IsEOF(); Next(*rs)) {
                        const std::string name = NameOf(*rs, granted);
                        auto m = AddFirst(*role.PermissionList, name, IdOf(*rs, granted, name), name,
                                          xpMemType_SrvRolePerim);
                        if (!m || !app) continue;
                        r.oMemberItem = m.get();
                        AddNode(app, permissions,
                                app->GetTreeViewKey(xpTreeViewKeyType_SrvRolePremi, xpDBConnType_Kelvo, r), name,
                                "Permi");
                    }
                }
                if (app) app->RaiseFrmMainTvLeftChgChildrenText(permissions, role.PermissionList->Count());
                // Expanded is set only after both lists were read without error.
                role.Expanded = true;
            }
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

// ===================== database roles =====================

void DCItem::GetDBRoles(const std::shared_ptr<DBItem>& oDBItem, bool IsReload, bool IsRefLeftTree) {
    DBApp* app = parent_;
    RunOpt("GetDBRoles", [&] {
        if (!oDBItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        DBItem& db = *oDBItem;
        if (!db.DBRoles()) db.SetDBRoles(std::make_shared<RoleItems>());
        Announce(app, T("_GetDBRoles", "读取数据库角色信息") + "[" + db.DBName() + "]");
        RoleItems& list = *db.DBRoles();
        const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
        const HowRead how = d.PrincipalReadOf(Kind::DBRoles);
        if (IsReload || !list.Expanded()) {
            list.Clear();
            list.SetExpanded(false);
            ::KelvoApp& c = *kelvoAppForSchema_;
            if (how.reads()) {
                // The database is set just before the statement, so the read does not depend on
                // the database the client was left in.
                c.SetCurrDatabase(db.DBName());
                auto rs = Run(c, Statement(d, how.kind, how.statement));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string role = NameOf(*rs, how);
                    // Database roles get no remark and placeholder dates.
                    AddFirst(list, role, IdOf(*rs, how, role), role, "", xpRoleType_DB, RoleDate(), RoleDate());
                }
            }
            list.SetExpanded(true);
        }
        if (IsRefLeftTree && app) {
            TVKeyRecords r;
            r.oDCItem = this;
            r.oDBItem = oDBItem.get();
            const std::string folder = app->GetTreeViewKey(xpTreeViewKeyType_Roles, xpDBConnType_Kelvo, r);
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            if (how.listsEntries)
                for (const auto& role : list) {
                    r.oRoleItem = role.get();
                    AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_Role, xpDBConnType_Kelvo, r),
                            role->RoleName, "Role3");
                }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

void DCItem::GetDBRoleInf(const std::shared_ptr<RoleItem>& oRoleItem, const std::shared_ptr<DBItem>& oDBItem) {
    if (Status != xpDBConnStatus_Connected) return;
    DBApp* app = parent_;
    RunOpt("GetDBRoleInf", [&] {
        // Both the role and the database must be given; either null ends the read with error 91.
        if (!oRoleItem || !oDBItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        Announce(app, T("_GetDBRoleInf", "读取数据库角色详细信息") + "[" + oDBItem->DBName() + "]");
        RoleItem& role = *oRoleItem;
        // Only database roles are read; other types only report success.
        if (role.RoleType == xpRoleType_DB) {
            role.MemberList = std::make_shared<MemberItems>();
            TVKeyRecords r;
            r.oDCItem = this;
            r.oDBItem = oDBItem.get();
            r.oRoleItem = oRoleItem.get();
            std::string folder;
            if (app) {
                const std::string key = app->GetTreeViewKey(xpTreeViewKeyType_Role, xpDBConnType_Kelvo, r);
                app->RaiseFrmMainDelTVLeftNodes(key, false);
                folder = app->GetTreeViewKey(xpTreeViewKeyType_RoleMems, xpDBConnType_Kelvo, r);
                app->RaiseFrmMainTvLeftNodesAdd(key, xpTRC_tvwChild, folder, T("_Members", "成员"), "CloseFolder",
                                                "OpenFolder");
            }
            // Rows and the extra member go through one path, so a name already read is not added
            // twice.
            auto add = [&](const std::string& id, const std::string& name) {
                auto m = AddFirst(*role.MemberList, name, id, name, xpMemType_RoleMem);
                if (!m || !app) return;
                r.oMemberItem = m.get();
                AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_RoleMem, xpDBConnType_Kelvo, r), name,
                        "User1");
            };
            const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
            const HowRead how = d.PrincipalReadOf(Kind::DBRoleMembers);
            if (how.reads()) {
                ::KelvoApp& c = *kelvoAppForSchema_;
                c.SetCurrDatabase(oDBItem->DBName());
                // A role that holds everybody is asked without a role: every
                // membership of the database comes back, each member once.
                const bool isEveryone = how.everyoneRole && role.RoleName == how.everyoneRole;
                auto rs = Run(c, isEveryone ? Statement(d, how.kind, how.everyoneStatement)
                                            : Statement(d, how.kind, how.statement,
                                                        kelvo::SqlParams().Text("role", role.RoleName)));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string name = NameOf(*rs, how);
                    add(IdOf(*rs, how, name), name);
                }
                // After the rows, the dialect's extra member is appended; it is dropped if a row
                // of the same name came back.
                if (isEveryone) add(how.everyoneExtraId, how.everyoneExtraName);
            }
            if (app) app->RaiseFrmMainTvLeftChgChildrenText(folder, role.MemberList->Count());
            // The role is marked as read even when the dialect has no member statement and the
            // list stays empty.
            role.Expanded = true;
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

// ===================== rules and defaults =====================

void DCItem::GetRulesAndDefaults(const std::shared_ptr<DBItem>& oDBItem, bool IsRule, bool IsReload,
                                 bool IsRefLeftTree) {
    DBApp* app = parent_;
    RunOpt("GetRulesAndDefaults", [&] {
        if (!oDBItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        DBItem& db = *oDBItem;
        // Only the list asked for is created; the other one is left as it is.
        if (IsRule && !db.DBRules()) db.SetDBRules(std::make_shared<RuleItems>());
        if (!IsRule && !db.DBDefaults()) db.SetDBDefaults(std::make_shared<RuleItems>());
        Announce(app, (IsRule ? T("_GetDBRules", "读取数据库规则信息") : T("_GetDBDefaults", "读取数据库默认信息")) +
                          "[" + db.DBName() + "]");
        // Rules and defaults are kept in separate lists on the database, each with its own
        // Expanded state.
        RuleItems& list = IsRule ? *db.DBRules() : *db.DBDefaults();
        const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
        const HowRead how = d.PrincipalReadOf(IsRule ? Kind::Rules : Kind::Defaults);
        if (IsReload || !list.Expanded()) {
            list.Clear();
            list.SetExpanded(false);
            if (how.reads()) {
                ::KelvoApp& c = *kelvoAppForSchema_;
                c.SetCurrDatabase(db.DBName());
                auto rs = Run(c, Statement(d, how.kind, how.statement));
                for (; !rs->IsEOF(); Next(*rs)) {
                    // The key is owner.name, so the same name under two owners yields two entries,
                    // while a repeat of both is skipped.
                    const std::string owner = Field(*rs, "dbuser"), name = NameOf(*rs, how);
                    // The definition text and the creation and reference dates are read from fixed
                    // columns; the flag after the dates is true for defaults.
                    AddFirst(list, owner + "." + name, IdOf(*rs, how, name), owner, name, Field(*rs, "text"), "", "",
                             CatalogDate(Field(*rs, "crdate")), CatalogDate(Field(*rs, "refdate")), !IsRule, false,
                             nullptr);
                }
            }
            list.SetExpanded(true);
        }
        if (IsRefLeftTree && app) {
            TVKeyRecords r;
            r.oDCItem = this;
            r.oDBItem = oDBItem.get();
            const std::string folder = app->GetTreeViewKey(
                IsRule ? xpTreeViewKeyType_Rules : xpTreeViewKeyType_Defaults, xpDBConnType_Kelvo, r);
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            if (how.listsEntries)
                for (const auto& rule : list) {
                    r.oRuleItem = rule.get();
                    AddNode(app, folder,
                            app->GetTreeViewKey(IsRule ? xpTreeViewKeyType_Rule : xpTreeViewKeyType_Default,
                                                xpDBConnType_Kelvo, r),
                            rule->RuleName, IsRule ? "Rule" : "Default");
                }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    if (OptStatus() != 0) ShowFailure(app, OptString());
}

// ===================== remote servers =====================

void DCItem::GetRemoteSrvs(bool IsReload, bool IsRefLeftTree) {
    DBApp* app = parent_;
    RunOpt("GetRemoteSrvs", [&] {
        if (!remoteSrvs_) remoteSrvs_ = std::make_shared<SrvItems>();
        Announce(app, T("_GetRemoteSrvs", "读取远程主机信息") + "[" + DBConnName + "]");
        SrvItems& list = *remoteSrvs_;
        const int32_t sys = DBSType();
        const kelvo::Dialect& d = kelvo::DialectOf(sys);
        const HowRead how = d.PrincipalReadOf(Kind::RemoteServers);
        if (IsReload || !list.Expanded()) {
            list.Clear();
            list.SetExpanded(false);
            if (how.reads()) {
                auto rs = Run(*kelvoAppForSchema_, Statement(d, how.kind, how.statement));
                for (; !rs->IsEOF(); Next(*rs)) {
                    const std::string name = NameOf(*rs, how);
                    auto s = AddFirst(list, name, IdOf(*rs, how, name), name, sys);
                    if (!s) continue;
                    // The status is a comma list of option names; an option
                    // is on when it is one of them (so "pub" is not set by
                    // "dpub", nor "rpc" by "rpc out").
                    std::vector<std::string> on;
                    // A comma is appended so the last option is split off like the others: "rpc,
                    // rpc out,data access" gives rpc, rpc out and data access.
                    std::string status = Field(*rs, "status") + ",";
                    for (std::size_t at; (at = status.find(',')) != std::string::npos; status.erase(0, at + 1))
                        on.push_back(pax::TrimWhite(status.substr(0, at)));
                    // Every option of the status set is written, true or false, so options missing
                    // from the list are cleared rather than kept from an earlier read.
                    for (const auto& item : s->ssMSSQL_Status->SubStrItems()) {
                        bool set = false;
                        for (const auto& o : on) set = set || o == item->Name();
                        Put(s->ssMSSQL_Status, item->Name(), pax::BoolText(set));
                    }
                    s->CollationName = Field(*rs, "collation_name");
                    // The timeouts go through ZoCLng without the guard of ToInt, so a value it
                    // cannot convert raises and ends the read.
                    s->ConnectTimeout = pax::ZoCLng(Field(*rs, "connect_timeout"));
                    s->QueryTimeout = pax::ZoCLng(Field(*rs, "query_timeout"));
                    s->NetworkName = Field(*rs, "network_name");
                }
            }
            list.SetExpanded(true);
        }
        if (IsRefLeftTree && app) {
            TVKeyRecords r;
            r.oDCItem = this;
            const std::string folder = app->GetTreeViewKey(xpTreeViewKeyType_RemoteSrvs, xpDBConnType_Kelvo, r);
            app->RaiseFrmMainDelTVLeftNodes(folder, false);
            // Where the dialect does not list entries, only the count of servers is shown.
            if (how.listsEntries)
                for (const auto& s : list) {
                    r.oSrvItem = s.get();
                    AddNode(app, folder, app->GetTreeViewKey(xpTreeViewKeyType_RemoteSrv, xpDBConnType_Kelvo, r),
                            s->SrvName, "RemoteSrv");
                }
            app->RaiseFrmMainTvLeftChgChildrenText(folder, list.Count());
        }
        Succeeded(app);
    });
    // The failure status is read once RunOpt has returned, and only then is the message shown, as
    // in every read of this file.
    if (OptStatus() != 0) ShowFailure(app, OptString());
}
