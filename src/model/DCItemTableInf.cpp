// Table details: GetTableInf reads what the browser shows about one table,
// view, stored procedure or system table (its columns or parameters, the
// definition text, keys and indexes with their columns, the foreign keys
// in both directions, triggers and check constraints) into the TabItem's
// collections and, on request, rebuilds the object's branch of the tree.
//
// Each system is asked in its own catalogue language; the statements are
// the files catalogue/<system>/columns.sql, text.sql, indexes.sql,
// foreignkeys.sql, triggers.sql and checks.sql, and Access answers schema
// rowsets. The dialect tells which sections a system reads and in which
// form its catalogue answers; a system whose dialect names no form (Sybase,
// DB2 and the others) gets empty collections.
//
// Every statement runs in the table's own database, set again before each
// one (the remarks read in between may have moved the catalogue client).
// Names and values reach a statement only through the catalogue
// placeholders. A section is read into a new collection that replaces the
// old one only once it is complete.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "DBApp.h"
#include "DCItem.h"
#include "DCItemRead.h"
#include "KelvoMainText.h"
#include "KelvoRecords.h"
#include "KelvoTreeKey.h"
#include "SubStr.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxIni.h"
#include "paxRunError.h"
#include "paxText.h"

namespace {

using kelvo::read::FieldAt;
using kelvo::read::FieldText;
using kelvo::read::HasField;
using kelvo::read::ParseCatalogDate;
using kelvo::read::ValueClassWord;
using kelvo::read::WholeAnswers;

std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

[[noreturn]] void Stop(const std::string& text, int32_t number = pax::paxErr_NoNumber,
                       int32_t line = __builtin_LINE()) {
    pax::RaiseRunError(number, text, line);
}

// A whole number of a catalogue answer; text that is no number, or one
// beyond 32 bits (a length of 4 GB), gives 0.
int32_t Num(const std::string& text) {
    try {
        return pax::ZoCLng(pax::TrimWhite(text));
    } catch (...) {
        return 0;
    }
}

// What one call reads, by the tree folder that asked and the object.
struct Sections {
    bool cols = false, keys = false, fks = false, triggers = false, checks = false;
};

Sections Selected(xpTreeViewKeyType k, xpTabType type) {
    Sections s;
    const bool all = k == xpTreeViewKeyType_Unknow;
    const bool tableLike = type == xpTabType_Table || type == xpTabType_SysTable;
    s.cols = all || k == xpTreeViewKeyType_SysTabCols || k == xpTreeViewKeyType_TabCols ||
             k == xpTreeViewKeyType_ViewCol || k == xpTreeViewKeyType_SPPara;
    s.keys = tableLike && (all || k == xpTreeViewKeyType_SysTabIdxs || k == xpTreeViewKeyType_SysTabKeys ||
                           k == xpTreeViewKeyType_TabIdxs || k == xpTreeViewKeyType_TabKeys);
    s.fks = tableLike && (all || k == xpTreeViewKeyType_TabFKs || k == xpTreeViewKeyType_TabKeyByRefFKs);
    s.triggers =
        tableLike && (all || k == xpTreeViewKeyType_SysTabTriggers || k == xpTreeViewKeyType_TabTriggers);
    s.checks = type == xpTabType_Table && (all || k == xpTreeViewKeyType_TabChecks);
    return s;
}

// The sections a system reads at all (for the object's type and the
// folder that asked); the others stay empty and get no folder in the tree.
Sections SystemReads(const kelvo::Dialect::TableDetails& d, xpTabType type, xpTreeViewKeyType k) {
    // Where the folders of views and procedures do not ask, only the table
    // folders (and a whole read) do.
    const bool asked = d.objectFoldersAskColumns || k == xpTreeViewKeyType_Unknow ||
                       k == xpTreeViewKeyType_SysTabCols || k == xpTreeViewKeyType_TabCols;
    return {d.columns && (type != xpTabType_SP || d.procedureColumns) && asked, d.keys, d.foreignKeys, d.triggers,
            d.checks};
}

Sections And(const Sections& a, const Sections& b) {
    return {a.cols && b.cols, a.keys && b.keys, a.fks && b.fks, a.triggers && b.triggers, a.checks && b.checks};
}

// Trigger events of a SQL Server status: 536870912 plus the sum of 256
// (delete), 512 (update) and 1024 (insert); any other status names none.
void TriggerEvents(const std::string& status, bool& ins, bool& del, bool& upd) {
    ins = del = upd = false;
    const std::string t = pax::TrimWhite(status);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) || t.size() > 12)
        return;
    const long long d = std::atoll(t.c_str()) - 536870912LL;
    if (d < 256 || d > 1792 || d % 256 != 0) return;
    del = (d & 256) != 0;
    upd = (d & 512) != 0;
    ins = (d & 1024) != 0;
}

// The identity seed and increment of a SQL Server autoval: hexadecimal
// text whose characters are counted from 1 after "0x"; the increment is
// the little-endian 32-bit number at characters 11 to 18, the seed the one
// at 19 to 26.
bool AutovalNumbers(const std::string& autoval, int32_t& seed, int32_t& increment) {
    auto number = [&](std::initializer_list<std::size_t> positions, int32_t& out) {
        std::string hex;
        for (std::size_t p : positions) {
            if (p + 1 > autoval.size()) return false;
            hex += autoval.substr(p - 1, 2);
        }
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
        return true;
    };
    seed = increment = 0;
    const bool a = number({17, 15, 13, 11}, increment);
    const bool b = number({25, 23, 21, 19}, seed);
    return a && b;
}

// The SQL Server hexadecimal form of an object id: upper case, no leading
// zeros.
std::string HexId(int32_t id) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", static_cast<uint32_t>(id));
    return b;
}

// Informix: a column type code without the NOT NULL flag (256), except a
// NOT NULL serial (262), which keeps it.
int32_t InformixType(int32_t t) { return (t >= 256 && t != 262) ? t - 256 : t; }

}  // namespace

// ===================== text helpers =====================

MySQLTypeParts ParseMySQLType(const std::string& TypeText) {
    MySQLTypeParts r;
    std::string type = TypeText;
    const std::string lower = pax::LCaseAscii(pax::TrimWhite(TypeText));
    // The value list of an enumeration or a set may itself hold ")": it
    // runs to the last one.
    const bool list = lower.rfind("enum(", 0) == 0 || lower.rfind("set(", 0) == 0;
    const std::size_t close = list ? type.rfind(')') : type.find(')');
    if (close != std::string::npos) {
        r.Attributes = pax::TrimWhite(type.substr(close + 1));
        type = type.substr(0, close + 1);
    }
    std::string part;
    const std::size_t open = type.find('(');
    if (open != std::string::npos) {
        const std::size_t end = list ? type.rfind(')') : type.find(')', open);
        if (end != std::string::npos && end > open) {
            part = type.substr(open + 1, end - open - 1);
            type = type.substr(0, open) + type.substr(end + 1);
        }
    }
    type = pax::TrimWhite(type);
    const std::string lt = pax::LCaseAscii(type);
    if (lt == "enum" || lt == "set") {
        r.Type = type + "(" + part + ")";
        return r;
    }
    r.Type = type;
    if (part.find(',') != std::string::npos || part.empty()) {
        const std::size_t comma = part.find(',');
        r.Precision = Num(part.substr(0, comma));
        r.NumericScale = comma == std::string::npos ? 0 : Num(part.substr(comma + 1));
    } else {
        r.DataLen = Num(part);
    }
    return r;
}

std::string GetDateTimeQualifier(int32_t CollLength, bool IsInterval) {
    // collength = digits * 256 + first field * 16 + last field, the fields
    // being year 0, month 2, day 4, hour 6, minute 8, second 10 and
    // fraction(1) to fraction(5) 11 to 15.
    if (CollLength < 0) return {};
    const int32_t digits = CollLength / 256;
    const int32_t first = (CollLength % 256) / 16;
    const int32_t last = CollLength % 16;
    auto valid = [](int32_t f) { return (f <= 10 && f % 2 == 0) || (f >= 11 && f <= 15); };
    if (!valid(first) || !valid(last) || last < first || (first >= 11 && first != last && last < 11)) return {};
    static const char* const names[] = {"year", "", "month", "", "day", "", "hour", "", "minute", "", "second"};
    auto name = [&](int32_t f, bool isLast) -> std::string {
        if (f >= 11) return isLast ? "fraction(" + std::to_string(f - 10) + ")" : std::string("fraction");
        return names[f];
    };
    std::string head = name(first, false);
    if (IsInterval && first <= 10) {
        // The digits of the fields after the first; what is left belongs to
        // the first field, whose usual width is 4 for a year and 2 otherwise.
        int32_t rest = 0;
        for (int32_t f = first + 2; f <= std::min(last, 10); f += 2) rest += 2;
        if (last >= 11) rest += last - 10;
        const int32_t lead = digits - rest;
        if (lead > 0 && lead != (first == 0 ? 4 : 2)) head += "(" + std::to_string(lead) + ")";
    }
    return head + " to " + name(last, true);
}

std::string GetInformixDefault(const std::string& Kind, const std::string& Stored, const std::string& Qualifier) {
    const std::string k = pax::UCase(pax::TrimWhite(Kind));
    if (k == "L") {
        const std::size_t blank = Stored.find(' ');
        return blank == std::string::npos ? Stored : Stored.substr(blank + 1);
    }
    if (k == "T") return "today";
    if (k == "C") return "current " + Qualifier;
    return {};
}

// ===================== the reader =====================

namespace {

// Reads the sections of one object for its system. The collections it
// makes are handed back to the caller, which installs them.
class TableInfReader {
public:
    TableInfReader(DCItem& conn, const std::shared_ptr<TabItem>& tab)
        : c_(conn),
          cl_(conn.KelvoAppForSchema()),
          d_(kelvo::DialectOf(conn.DBSType())),
          details_(d_.TableDetailsRead()),
          read_(Readings(details_.form)),
          tab_(tab),
          t_(*tab) {
        if (auto db = t_.Parent()) db_ = db->DBName();
    }

    // ---- columns, parameters, definition text ----
    // A new column list, or null when the system reads none for this object.
    std::shared_ptr<ColItems> ReadColumns();
    // The definition text read with the columns (SQL Server) or whenever
    // the columns section is selected (Oracle and Informix views).
    void ReadTextWithColumns();
    void ReadTextAlways();
    // A procedure whose parameters come from its text (Informix): the text
    // and the parameters, on every call.
    std::shared_ptr<ColItems> ReadProcedureFromText();

    // ---- keys and indexes, foreign keys, triggers, checks ----
    std::shared_ptr<IdxItems> ReadIndexes();
    void ReadForeignKeys(std::shared_ptr<FKItems>& own, std::shared_ptr<FKItems>& ref);
    std::shared_ptr<TriItems> ReadTriggers();
    std::shared_ptr<RuleItems> ReadChecks();

    // MySQL through a PHP or JSP gateway: the statements of the sections
    // about to be read go out as one text whose results all come back in
    // one answer; each read then takes its result from there.
    void ReadAhead(const Sections& s);

private:
    // The readings of one form of catalogue answers; null where the form
    // has none (its sections stay empty).
    struct FormReadings {
        std::shared_ptr<ColItems> (TableInfReader::*columns)();
        void (TableInfReader::*textWithColumns)();
        void (TableInfReader::*viewText)();
        std::shared_ptr<ColItems> (TableInfReader::*procedure)();
        std::shared_ptr<IdxItems> (TableInfReader::*indexes)();
        void (TableInfReader::*foreignKeys)(FKItems&, FKItems&);
        void (TableInfReader::*triggers)(TriItems&);
        void (TableInfReader::*checks)(RuleItems&);
        void (TableInfReader::*readAhead)(const Sections&);
    };
    static const FormReadings& Readings(kelvo::Dialect::DetailsForm form);

    // One catalogue statement of the system, filled.
    std::string Sql(const char* kind, const char* name, const kelvo::SqlParams& p) const {
        std::string sql, error;
        if (!kelvo::CatalogueSQL(d_, kind, name, p, sql, error)) Stop(error);
        return sql;
    }
    // Runs a statement in the table's database; a refusal ends the read
    // with the gateway's text. A vertical read has the gateway join the
    // rows into one value.
    std::shared_ptr<WebRecordset> Run(const std::string& sql, bool vertical = false) {
        if (!vertical)
            for (auto it = ahead_.begin(); it != ahead_.end(); ++it)
                if (it->first == sql) {
                    auto rs = it->second;
                    ahead_.erase(it);
                    return rs;
                }
        if (d_.SendsDatabase()) cl_.SetCurrDatabase(db_);
        std::string none;
        auto rs = cl_.Execute(sql, none, false, false, vertical);
        if (cl_.OptStatus() != 0 || !rs) Stop(cl_.OptStatus() != 0 ? cl_.OptString() : std::string("no answer"));
        return rs;
    }
    std::shared_ptr<WebRecordset> Schema(int32_t schema, const std::vector<std::string>& restrictions) {
        auto rs = cl_.OpenSchema(schema, restrictions, "0");
        if (cl_.OptStatus() != 0 || !rs) Stop(cl_.OptStatus() != 0 ? cl_.OptString() : std::string("no answer"));
        return rs;
    }
    // The first row's first value of a vertical read.
    std::string VerticalText(const std::string& sql, const char* field) {
        auto rs = Run(sql, true);
        if (rs->IsEOF()) return {};
        return FieldText(*rs, field, 0);
    }

    // A table column named name; null when the table has none.
    std::shared_ptr<ColItem> TableColumn(const std::string& name) const {
        const auto& cols = t_.ColItems();
        return cols ? cols->TryItem(name) : nullptr;
    }
    std::shared_ptr<ColItem> TableColumnAt(int32_t position) const {
        const auto& cols = t_.ColItems();
        if (!cols || position < 1 || position > cols->Count()) return nullptr;
        return cols->Item(position);
    }
    // Adds a key column: a copy of the table's column when there is one,
    // else a bare column of that name (a column the catalogue lists in the
    // key but not among the table's, such as an expression).
    std::shared_ptr<ColItem> AddKeyColumn(IdxItem& idx, const std::shared_ptr<ColItem>& from, const std::string& name,
                                          bool keepDefault, bool keepIdentity) {
        if (!idx.ColItems) idx.ColItems = std::make_shared<::ColItems>();
        if (idx.ColItems->TryItem(from ? from->ColName() : name)) return nullptr;
        if (from)
            return idx.ColItems->AddCopy(*from, keepDefault ? from->DefaValue() : std::string(),
                                         keepIdentity && from->IsIdentity(), tab_);
        return idx.ColItems->Add(name, "", 0, 0, 0, true, "", "", false, tab_);
    }
    // A column of a foreign key: its name and type only.
    void AddNameType(IdxItem& idx, const std::string& name, const std::string& type) {
        if (!idx.ColItems) idx.ColItems = std::make_shared<::ColItems>();
        if (name.empty() || idx.ColItems->TryItem(name)) return;
        idx.ColItems->Add(name, type, 0, 0, 0, false, "", "", false, tab_);
    }
    std::shared_ptr<IdxItem> NewKey(const std::string& name, xpIdxType type) const {
        auto k = std::make_shared<IdxItem>();
        k->IndexName = name;
        k->IdxType = type;
        k->SetParent(tab_);
        return k;
    }
    // Adds a column of the table to a new list and names its type.
    std::shared_ptr<ColItem> AddColumn(ColItems& list, const std::string& name, const std::string& type, int32_t len,
                                       int32_t prec, int32_t scale, bool isNull, const std::string& defa,
                                       bool identity) {
        // A name the list holds already (a server that tells names apart by
        // letter case) cannot be kept twice: the first stays.
        if (list.TryItem(name)) return nullptr;
        auto col = list.Add(name, type, len, prec, scale, isNull, defa, "", identity, tab_);
        // The systems that name their types: the name as read is the start.
        if (details_.namesTypes) col->SetDataTypeName(type);
        return col;
    }
    void NameType(const std::shared_ptr<ColItem>& col) {
        if (col) c_.FindDataTypeName(col);
    }

    // A MySQL catalogue statement about this table.
    std::string MySQLSql(const char* kind) const {
        kelvo::SqlParams p;
        // The SHOW statements name the table; the catalogue selects compare texts.
        if (std::string_view(kind) == "columns" || std::string_view(kind) == "indexes")
            p.Id("db", db_).Id("table", t_.TabName);
        else
            p.Text("db", db_).Text("table", t_.TabName);
        return Sql(kind, "", p);
    }
    // Results read ahead, by their statement text, in order.
    std::vector<std::pair<std::string, std::shared_ptr<WebRecordset>>> ahead_;

    std::shared_ptr<ColItems> SqlServerColumns();
    std::shared_ptr<ColItems> OracleColumns();
    std::shared_ptr<ColItems> MySQLColumns();
    std::shared_ptr<ColItems> AccessColumns();
    std::shared_ptr<ColItems> InformixColumns();
    std::shared_ptr<IdxItems> SqlServerIndexes();
    std::shared_ptr<IdxItems> OracleIndexes();
    std::shared_ptr<IdxItems> MySQLIndexes();
    std::shared_ptr<IdxItems> AccessIndexes();
    std::shared_ptr<IdxItems> InformixIndexes();
    void SqlServerForeignKeys(FKItems& own, FKItems& ref);
    void OracleForeignKeys(FKItems& own, FKItems& ref);
    void MySQLForeignKeys(FKItems& own, FKItems& ref);
    void InformixForeignKeys(FKItems& own, FKItems& ref);
    // Informix: name and type of the columns of a table at the given
    // positions, in the order of the positions.
    std::vector<std::pair<std::string, std::string>> InformixColumnsAt(int32_t tabid,
                                                                       const std::vector<int32_t>& positions);
    // SQL Server triggers and checks: one object per id, its text joined
    // from its rows in order.
    struct CommentObject {
        std::string id, name, uid, status, text;
        pax::paxDate crdate, refdate;
    };
    std::vector<CommentObject> SqlServerCommentObjects(const char* kind);
    void SqlServerText();
    void OracleViewText();
    void InformixViewText();
    std::shared_ptr<ColItems> InformixProcedure();
    void SqlServerTriggers(TriItems& list);
    void InformixTriggers(TriItems& list);
    void MySQLTriggers(TriItems& list);
    void SqlServerChecks(RuleItems& list);
    void MySQLReadAhead(const Sections& s);

    DCItem& c_;
    KelvoApp& cl_;
    const kelvo::Dialect& d_;
    const kelvo::Dialect::TableDetails details_;
    const FormReadings& read_;
    std::shared_ptr<TabItem> tab_;
    TabItem& t_;
    std::string db_;
};

// ---------- the readings of each form ----------

const TableInfReader::FormReadings& TableInfReader::Readings(kelvo::Dialect::DetailsForm form) {
    using F = kelvo::Dialect::DetailsForm;
    using R = TableInfReader;
    static const FormReadings none{};
    static const FormReadings sysObjects{&R::SqlServerColumns, &R::SqlServerText,     nullptr,
                                         nullptr,              &R::SqlServerIndexes,  &R::SqlServerForeignKeys,
                                         &R::SqlServerTriggers, &R::SqlServerChecks, nullptr};
    static const FormReadings dataDictionary{&R::OracleColumns, nullptr, &R::OracleViewText, nullptr, &R::OracleIndexes,
                                             &R::OracleForeignKeys, nullptr, nullptr, nullptr};
    static const FormReadings showStatements{&R::MySQLColumns, nullptr,          nullptr,
                                             nullptr,          &R::MySQLIndexes, &R::MySQLForeignKeys,
                                             &R::MySQLTriggers, nullptr,         &R::MySQLReadAhead};
    static const FormReadings schemaRowsets{&R::AccessColumns, nullptr, nullptr, nullptr, &R::AccessIndexes,
                                            nullptr,           nullptr, nullptr, nullptr};
    static const FormReadings sysTables{&R::InformixColumns, nullptr,           &R::InformixViewText,
                                        &R::InformixProcedure, &R::InformixIndexes, &R::InformixForeignKeys,
                                        &R::InformixTriggers, nullptr,          nullptr};
    switch (form) {
    case F::SysObjects: return sysObjects;
    case F::DataDictionary: return dataDictionary;
    case F::ShowStatements: return showStatements;
    case F::SchemaRowsets: return schemaRowsets;
    case F::SysTables: return sysTables;
    case F::None: break;
    }
    return none;
}

// ---------- columns ----------

std::shared_ptr<ColItems> TableInfReader::ReadColumns() {
    // A procedure's parameters are no columns where the system lists none
    // or reads them from the procedure's text.
    if (t_.TabType == xpTabType_SP && (!details_.procedureColumns || details_.procedureFromText)) return nullptr;
    return read_.columns ? (this->*read_.columns)() : nullptr;
}

std::shared_ptr<ColItems> TableInfReader::SqlServerColumns() {
    kelvo::SqlParams p;
    p.Id("db", db_).Int("id", t_.ID);
    auto rs = Run(Sql("columns", "", p));
    struct Row {
        std::string name, xtype, length, prec, scale, isnullable, defa, autoval;
    };
    std::vector<Row> rows;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = FieldText(*rs, "name", 0);
        const std::string piece = FieldText(*rs, "defavalue", 6);
        // A default kept in several rows: its pieces follow one another.
        if (!rows.empty() && rows.back().name == name) {
            rows.back().defa += piece;
            continue;
        }
        rows.push_back({name, FieldText(*rs, "xtype", 1), FieldText(*rs, "length", 2), FieldText(*rs, "prec", 3),
                        FieldText(*rs, "scale", 4), FieldText(*rs, "isnullable", 5), piece, FieldText(*rs, "autoval", 7)});
    }
    auto list = std::make_shared<ColItems>();
    for (const Row& r : rows) {
        int32_t seed = 0, increment = 0;
        const bool identity = !r.autoval.empty() && r.autoval != "<Null>";
        if (identity) AutovalNumbers(r.autoval, seed, increment);
        auto col = AddColumn(*list, r.name, r.xtype, Num(r.length), Num(r.prec), Num(r.scale),
                             pax::ZoCBool(r.isnullable), r.defa, identity);
        if (!col) continue;
        if (col->ssMSSQL) {
            SetSubStrField(*col->ssMSSQL, "IdentitySeed", std::to_string(seed));
            SetSubStrField(*col->ssMSSQL, "IdentityIncrement", std::to_string(increment));
        }
        NameType(col);
    }
    return list;
}

std::shared_ptr<ColItems> TableInfReader::OracleColumns() {
    auto list = std::make_shared<ColItems>();
    kelvo::SqlParams p;
    p.Text("owner", t_.DBUser).Text("name", t_.TabName);
    auto rs = Run(Sql("columns", "", p));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        auto col = AddColumn(*list, FieldAt(*rs, 0), FieldAt(*rs, 1), Num(FieldAt(*rs, 2)), Num(FieldAt(*rs, 3)),
                             Num(FieldAt(*rs, 4)), pax::UCase(pax::TrimWhite(FieldAt(*rs, 5))) == "Y",
                             FieldAt(*rs, 6), false);
        NameType(col);
    }
    return list;
}

std::shared_ptr<ColItems> TableInfReader::MySQLColumns() {
    auto list = std::make_shared<ColItems>();
    auto rs = Run(MySQLSql("columns"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const MySQLTypeParts type = ParseMySQLType(FieldText(*rs, "Type", 1));
        const std::string extra = FieldText(*rs, "Extra", 5);
        // "Null" reads YES or NO: only YES is a nullable column.
        auto col = AddColumn(*list, FieldText(*rs, "Field", 0), type.Type, type.DataLen, type.Precision,
                             type.NumericScale, pax::UCase(pax::TrimWhite(FieldText(*rs, "Null", 2))) == "YES",
                             FieldText(*rs, "Default", 4), pax::UCase(extra) == "AUTO_INCREMENT");
        if (!col) continue;
        const std::string attr = pax::LCaseAscii(type.Attributes);
        if (col->ssMySQL) {
            SetSubStrField(*col->ssMySQL, "Attributes",
                           attr == "unsigned" || attr == "binary" || attr == "unsigned zerofill" ? type.Attributes
                                                                                                  : std::string());
            SetSubStrField(*col->ssMySQL, "Extra", extra);
        }
        NameType(col);
        // The type list names the bare type with its length or precision,
        // but drops what the list does not know (unsigned, zerofill, the
        // fraction digits of datetime(3), bit(8)); a CREATE TABLE written
        // from the name would make another column. The server's own text
        // of the type is what it accepts back.
        const std::string full = pax::TrimWhite(FieldText(*rs, "Type", 1));
        if (!full.empty()) col->SetDataTypeName(full);
    }
    return list;
}

std::shared_ptr<ColItems> TableInfReader::AccessColumns() {
    auto list = std::make_shared<ColItems>();
    auto rs = Schema(xpSchemaColumns, {"", "", t_.TabName, ""});
    struct Row {
        int32_t ordinal;
        std::string name, type, len, prec, scale, nullable, defa;
    };
    std::vector<Row> rows;
    const bool ordered = HasField(*rs, "ORDINAL_POSITION");
    for (; !rs->IsEOF(); rs->MoveNext())
        rows.push_back({ordered ? Num(FieldText(*rs, "ORDINAL_POSITION")) : 0, FieldText(*rs, "COLUMN_NAME"),
                        FieldText(*rs, "DATA_TYPE"), FieldText(*rs, "CHARACTER_MAXIMUM_LENGTH"),
                        FieldText(*rs, "NUMERIC_PRECISION"), FieldText(*rs, "NUMERIC_SCALE"), FieldText(*rs, "IS_NULLABLE"),
                        FieldText(*rs, "COLUMN_DEFAULT")});
    // The rowset comes in name order; the table's order is the columns'
    // ordinal position.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ordinal < b.ordinal; });
    for (const Row& r : rows) {
        auto col = AddColumn(*list, r.name, r.type, Num(r.len), Num(r.prec), Num(r.scale), pax::ZoCBool(r.nullable),
                             r.defa, pax::TrimWhite(r.type).empty());
        NameType(col);
    }
    return list;
}

std::shared_ptr<ColItems> TableInfReader::InformixColumns() {
    auto list = std::make_shared<ColItems>();
    kelvo::SqlParams p;
    p.Int("id", t_.ID);
    auto rs = Run(Sql("columns", "", p));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        int32_t t = Num(FieldText(*rs, "coltype", 1));
        const int32_t len = Num(FieldText(*rs, "collength", 2));
        int32_t prec = 0, scale = 0;
        bool isNull = true, identity = false;
        if (t >= 256) {
            isNull = false;
            identity = t == 262;
            t = InformixType(t);
        }
        if (t == 8 || t == 5) {
            prec = len / 256;
            scale = len % 256;
        }
        const std::string qualifier = (t == 10 || t == 14) ? GetDateTimeQualifier(len, t == 14) : std::string();
        const std::string defa = GetInformixDefault(FieldText(*rs, "type", 4), FieldText(*rs, "default", 5), qualifier);
        auto col = AddColumn(*list, pax::TrimWhite(FieldText(*rs, "colname", 0)), std::to_string(t), len, prec, scale,
                             isNull, defa, identity);
        if (!col) continue;
        if (col->ssInformix) SetSubStrField(*col->ssInformix, "AppValue", qualifier);
        NameType(col);
    }
    return list;
}

void TableInfReader::ReadTextWithColumns() {
    if (read_.textWithColumns) (this->*read_.textWithColumns)();
}

void TableInfReader::SqlServerText() {
    if (t_.TabType != xpTabType_View && t_.TabType != xpTabType_SP) return;
    kelvo::SqlParams p;
    p.Id("db", db_).Int("id", t_.ID);
    t_.ScriptValue = VerticalText(Sql("text", "", p), "text");
}

void TableInfReader::ReadTextAlways() {
    if (t_.TabType != xpTabType_View) return;
    if (read_.viewText) (this->*read_.viewText)();
}

void TableInfReader::OracleViewText() {
    kelvo::SqlParams p;
    p.Text("owner", t_.DBUser).Text("name", t_.TabName);
    const std::string sql = Sql("text", "", p);
    t_.ScriptValue.clear();
    t_.ScriptValue = VerticalText(sql, "TEXT");
}

void TableInfReader::InformixViewText() {
    kelvo::SqlParams p;
    p.Int("id", t_.ID);
    const std::string sql = Sql("text", "view", p);
    t_.ScriptValue.clear();
    t_.ScriptValue = VerticalText(sql, "viewtext");
}

std::shared_ptr<ColItems> TableInfReader::ReadProcedureFromText() {
    return read_.procedure ? (this->*read_.procedure)() : std::make_shared<ColItems>();
}

std::shared_ptr<ColItems> TableInfReader::InformixProcedure() {
    kelvo::SqlParams p;
    p.Int("id", t_.ID);
    const std::string sql = Sql("text", "proc", p);
    auto list = std::make_shared<ColItems>();
    t_.ScriptValue.clear();
    const std::string text = VerticalText(sql, "data");
    t_.ScriptValue = text;

    // The head: "create procedure NAME(" (any letter case), then the
    // parameters up to the matching ")".
    const std::string lower = pax::LCaseAscii(text);
    std::size_t head = lower.find("create procedure");
    std::size_t after = head == std::string::npos ? std::string::npos : head + 16;
    if (head == std::string::npos) {
        head = lower.find("create function");
        after = head == std::string::npos ? std::string::npos : head + 15;
    }
    if (after == std::string::npos) return list;
    const std::size_t open = text.find('(', after);
    if (open == std::string::npos) return list;
    const std::string name = pax::TrimWhite(text.substr(after, open - after));
    // A procedure the server names NAME_id has no parameters of its own.
    if (pax::IEquals(t_.TabName, name + "_" + std::to_string(t_.ID))) return list;
    int depth = 0;
    std::size_t close = std::string::npos;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string::npos) return list;
    const std::string params = text.substr(open + 1, close - open - 1);
    if (pax::TrimWhite(params).empty()) return list;

    // Pieces at commas; a piece with "(" but no ")" goes on with the next
    // (decimal(10,2) stays whole).
    std::vector<std::string> pieces;
    {
        std::string cur;
        bool open = false;  // cur holds a "(" still waiting for its ")"
        std::size_t b = 0;
        for (;;) {
            const std::size_t e = params.find(',', b);
            const std::string piece = params.substr(b, e == std::string::npos ? std::string::npos : e - b);
            cur = open ? cur + "," + piece : piece;
            open = cur.find('(') != std::string::npos && cur.find(')') == std::string::npos;
            if (!open || e == std::string::npos) pieces.push_back(cur);
            if (e == std::string::npos) break;
            b = e + 1;
        }
    }
    const auto& types = c_.DTItems();
    for (const std::string& raw : pieces) {
        const std::string piece = pax::TrimWhite(raw);
        if (piece.empty()) continue;
        const std::size_t blank = piece.find_first_of(" \t\r\n");
        const std::string pname = piece.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : pax::TrimWhite(piece.substr(blank + 1));
        std::string type;
        int32_t len = 0, prec = 0;
        const std::size_t po = rest.find('(');
        if (po != std::string::npos) {
            type = pax::TrimWhite(rest.substr(0, po));
            const std::size_t pc = rest.find(')', po);
            const std::string inner = rest.substr(po + 1, pc == std::string::npos ? std::string::npos : pc - po - 1);
            const std::size_t comma = inner.find(',');
            len = Num(inner.substr(0, comma));
            prec = comma == std::string::npos ? 0 : Num(inner.substr(comma + 1));
        } else {
            type = rest;
        }
        std::string id;
        if (pax::IEquals(type, "int") || pax::IEquals(type, "integer")) {
            id = "2";
        } else if (types) {
            for (const auto& dt : *types)
                if (pax::IEquals(dt->DBTypeName(), type)) {
                    id = dt->ID();
                    break;
                }
        }
        if (id.empty()) continue;
        auto col = AddColumn(*list, pname, id, len, prec, 0, true, "", false);
        NameType(col);
    }
    return list;
}

// ---------- keys and indexes ----------

std::shared_ptr<IdxItems> TableInfReader::ReadIndexes() {
    return read_.indexes ? (this->*read_.indexes)() : nullptr;
}

std::shared_ptr<IdxItems> TableInfReader::SqlServerIndexes() {
    auto list = std::make_shared<IdxItems>();
    list->SetOwner(tab_);
    kelvo::SqlParams p;
    p.Id("db", db_).Int("id", t_.ID).Text("stats", "%_" + HexId(t_.ID));
    auto rs = Run(Sql("indexes", "", p));
    std::shared_ptr<IdxItem> cur;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = pax::TrimWhite(FieldText(*rs, "idxname", 0));
        if (name.empty()) continue;
        if (!cur || cur->IndexName != name) {
            cur = list->TryItem(name);
            if (!cur) {
                const std::string xtype = pax::UCase(pax::TrimWhite(FieldText(*rs, "xtype", 5)));
                const std::string status = pax::TrimWhite(FieldText(*rs, "status", 4));
                xpIdxType type = xpIdxType_Index;
                if (xtype == "PK") type = xpIdxType_PrimaryKey;
                else if (xtype == "UQ") type = xpIdxType_TableConstraints;
                else if (status == "2113554" || status == "2097154") type = xpIdxType_UniqueIndex;
                cur = list->Add(name, pax::TrimWhite(FieldText(*rs, "indid", 3)) == "1", type, false, "");
            }
        }
        const std::string col = pax::TrimWhite(FieldText(*rs, "colname", 1));
        AddKeyColumn(*cur, TableColumn(col), col, false, true);
    }
    return list;
}

std::shared_ptr<IdxItems> TableInfReader::OracleIndexes() {
    auto list = std::make_shared<IdxItems>();
    list->SetOwner(tab_);
    kelvo::SqlParams p;
    p.Text("owner", t_.DBUser).Text("name", t_.TabName);
    auto rs = Run(Sql("indexes", "", p));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = pax::TrimWhite(FieldAt(*rs, 0));
        if (name.empty()) continue;
        auto idx = list->TryItem(name);
        if (!idx) {
            const std::string kind = pax::UCase(pax::TrimWhite(FieldAt(*rs, 1)));
            xpIdxType type = xpIdxType_Index;
            if (kind == "P") type = xpIdxType_PrimaryKey;
            else if (kind == "U") type = xpIdxType_TableConstraints;
            else if (pax::UCase(pax::TrimWhite(FieldAt(*rs, 4))) == "UNIQUE") type = xpIdxType_UniqueIndex;
            idx = list->Add(name, false, type, false, "");
        }
        const std::string colName = pax::TrimWhite(FieldAt(*rs, 5));
        auto col = AddKeyColumn(*idx, TableColumn(colName), colName, false, false);
        if (col) {
            col->SetDataTypeName(col->DataTypeID());
            NameType(col);
        }
    }
    return list;
}

std::shared_ptr<IdxItems> TableInfReader::MySQLIndexes() {
    auto list = std::make_shared<IdxItems>();
    list->SetOwner(tab_);
    auto rs = Run(MySQLSql("indexes"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = pax::TrimWhite(FieldText(*rs, "Key_name", 2));
        if (name.empty()) continue;
        auto idx = list->TryItem(name);
        if (!idx) {
            xpIdxType type;
            if (pax::UCase(name) == "PRIMARY") type = xpIdxType_PrimaryKey;
            else if (Num(FieldText(*rs, "Non_unique", 1)) != 0)
                type = pax::UCase(pax::TrimWhite(FieldText(*rs, "Index_type", 10))) == "FULLTEXT" ? xpIdxType_FullText
                                                                                                : xpIdxType_Index;
            else type = xpIdxType_UniqueIndex;
            idx = list->Add(name, false, type, false, "");
        }
        const std::string col = pax::TrimWhite(FieldText(*rs, "Column_name", 4));
        AddKeyColumn(*idx, TableColumn(col), col, true, true);
    }
    return list;
}

std::shared_ptr<IdxItems> TableInfReader::AccessIndexes() {
    auto list = std::make_shared<IdxItems>();
    list->SetOwner(tab_);
    auto rs = Schema(xpSchemaIndexes, {"", "", "", "", t_.TabName});
    struct Row {
        int32_t ordinal;
        std::string name, unique, clustered, column;
    };
    std::vector<Row> rows;
    const bool ordered = HasField(*rs, "ORDINAL_POSITION");
    for (; !rs->IsEOF(); rs->MoveNext())
        rows.push_back({ordered ? Num(FieldText(*rs, "ORDINAL_POSITION")) : 0, pax::TrimWhite(FieldText(*rs, "INDEX_NAME")),
                        FieldText(*rs, "UNIQUE"), FieldText(*rs, "CLUSTERED"), FieldText(*rs, "COLUMN_NAME")});
    // Each index's columns in key order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ordinal < b.ordinal; });
    for (const Row& r : rows) {
        if (r.name.empty()) continue;
        auto idx = list->TryItem(r.name);
        if (!idx) {
            xpIdxType type = pax::ZoCBool(r.unique) ? xpIdxType_UniqueIndex : xpIdxType_Index;
            if (pax::UCase(r.name) == "PRIMARYKEY" || r.name == "主键") type = xpIdxType_PrimaryKey;
            idx = list->Add(r.name, pax::ZoCBool(r.clustered), type, false, "");
        }
        const std::string colText = pax::TrimWhite(r.column);
        std::shared_ptr<ColItem> from =
            pax::IsNumericText(colText) ? TableColumnAt(Num(colText)) : TableColumn(colText);
        AddKeyColumn(*idx, from, colText, true, true);
    }
    return list;
}

std::shared_ptr<IdxItems> TableInfReader::InformixIndexes() {
    auto list = std::make_shared<IdxItems>();
    list->SetOwner(tab_);
    const std::string prefix = " " + std::to_string(t_.ID) + "_";
    kelvo::SqlParams p;
    p.Int("id", t_.ID).Int("prefixlen", static_cast<int64_t>(prefix.size())).Text("sysprefix", prefix);
    auto rs = Run(Sql("indexes", "", p));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = pax::TrimWhite(FieldText(*rs, "idxname", 0));
        if (name.empty()) continue;
        const std::string kind = pax::UCase(pax::TrimWhite(FieldText(*rs, "idxtype", 1)));
        xpIdxType type = xpIdxType_Index;
        if (kind == "PK") type = xpIdxType_PrimaryKey;
        else if (kind == "UK") type = xpIdxType_TableConstraints;
        else if (kind == "U") type = xpIdxType_UniqueIndex;
        if (auto same = list->TryItem(name)) {
            // An index and the key it backs under one name: the key wins.
            if (type == xpIdxType_PrimaryKey || type == xpIdxType_TableConstraints) same->IdxType = type;
            continue;
        }
        const std::string clustered = pax::UCase(pax::TrimWhite(FieldText(*rs, "clustered", 2)));
        auto idx = list->Add(name, clustered == "C" || pax::ZoCBool(clustered), type, false, "");
        for (int part = 1; part <= 16; ++part) {
            const std::string fname = "part" + std::to_string(part);
            // A descending column is stored as its negative position.
            const int32_t v = std::abs(Num(FieldText(*rs, fname.c_str(), 2 + part)));
            if (v == 0) break;
            auto from = TableColumnAt(v);
            if (from) AddKeyColumn(*idx, from, from->ColName(), true, true);
        }
    }
    return list;
}

// ---------- foreign keys ----------

void TableInfReader::ReadForeignKeys(std::shared_ptr<FKItems>& own, std::shared_ptr<FKItems>& ref) {
    own = std::make_shared<FKItems>();
    ref = std::make_shared<FKItems>();
    if (read_.foreignKeys) (this->*read_.foreignKeys)(*own, *ref);
}

// Rows of one foreign key follow one another; each list groups its rows by
// the referencing table and the key's name. A key whose name the list
// holds already (the same name under another owner) cannot be kept twice:
// the first stays and the other's rows are passed over.
class FKGrouper {
public:
    explicit FKGrouper(FKItems& list) : list_(list) {}
    // The member for this row, or null when its rows are passed over.
    std::shared_ptr<FKItem> For(const std::string& group, const std::string& name,
                                const std::function<std::shared_ptr<FKItem>()>& make) {
        if (group != lastGroup_) {
            lastGroup_ = group;
            cur_ = list_.TryItem(name) ? nullptr : make();
        }
        return cur_;
    }

private:
    FKItems& list_;
    std::string lastGroup_ = "\x01";
    std::shared_ptr<FKItem> cur_;
};

void TableInfReader::SqlServerForeignKeys(FKItems& own, FKItems& ref) {
    kelvo::SqlParams p;
    p.Id("db", db_).Int("id", t_.ID);
    auto rs = Run(Sql("foreignkeys", "", p));
    FKGrouper ownG(own), refG(ref);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string fk = pax::TrimWhite(FieldText(*rs, "fkname", 0));
        const std::string ptuid = pax::TrimWhite(FieldText(*rs, "ptuid", 1));
        const std::string ptname = pax::TrimWhite(FieldText(*rs, "ptname", 2));
        const std::string ftuid = pax::TrimWhite(FieldText(*rs, "ftuid", 3));
        const std::string ftname = pax::TrimWhite(FieldText(*rs, "ftname", 4));
        const std::string pk = pax::TrimWhite(FieldText(*rs, "pkname", 5));
        const std::string group = ftuid + "\x01" + ftname + "\x01" + fk;
        auto make = [&](FKItems& list) -> std::function<std::shared_ptr<FKItem>()> {
            return [&, this] {
                return list.Add(fk, db_, ftuid, ftname, NewKey(fk, xpIdxType_ForeignKey), db_, ptuid, ptname,
                                NewKey(pk, xpIdxType_PrimaryKey));
            };
        };
        auto addColumns = [&](const std::shared_ptr<FKItem>& f) {
            if (!f) return;
            AddNameType(*f->FKeyItem, pax::TrimWhite(FieldText(*rs, "fcname", 6)), FieldText(*rs, "fcxtype", 9));
            AddNameType(*f->PUKeyItem, pax::TrimWhite(FieldText(*rs, "pcname", 7)), FieldText(*rs, "pcxtype", 8));
        };
        if (ftuid == t_.DBUser && ftname == t_.TabName) addColumns(ownG.For(group, fk, make(own)));
        if (ptuid == t_.DBUser && ptname == t_.TabName) addColumns(refG.For(group, fk, make(ref)));
    }
}

void TableInfReader::OracleForeignKeys(FKItems& own, FKItems& ref) {
    kelvo::SqlParams p;
    p.Text("owner", t_.DBUser).Text("name", t_.TabName);
    auto rs = Run(Sql("foreignkeys", "keys", p));
    FKGrouper ownG(own), refG(ref);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string fk = pax::TrimWhite(FieldAt(*rs, 0));
        const std::string ptuid = pax::TrimWhite(FieldAt(*rs, 1));
        const std::string ptname = pax::TrimWhite(FieldAt(*rs, 2));
        const std::string ftuid = pax::TrimWhite(FieldAt(*rs, 3));
        const std::string ftname = pax::TrimWhite(FieldAt(*rs, 4));
        const std::string pk = pax::TrimWhite(FieldAt(*rs, 5));
        const std::string group = ftuid + "\x01" + ftname + "\x01" + fk;
        auto make = [&](FKItems& list) -> std::function<std::shared_ptr<FKItem>()> {
            return [&, this] {
                return list.Add(fk, db_, ftuid, ftname, NewKey(fk, xpIdxType_ForeignKey), db_, ptuid, ptname,
                                NewKey(pk, xpIdxType_PrimaryKey));
            };
        };
        if (ftuid == t_.DBUser && ftname == t_.TabName) ownG.For(group, fk, make(own));
        if (ptuid == t_.DBUser && ptname == t_.TabName) refG.For(group, fk, make(ref));
    }
    // The columns of this table's constraints: its own foreign keys, and
    // its keys that the others refer to, in key order.
    auto columns = [&](const std::vector<std::string>& names, const std::function<void(const std::string&,
                                                                                       const std::string&,
                                                                                       const std::string&)>& add) {
        if (names.empty()) return;
        kelvo::SqlParams q;
        q.Text("owner", t_.DBUser).Text("name", t_.TabName).Texts("names", names);
        auto cs = Run(Sql("foreignkeys", "columns", q));
        for (; !cs->IsEOF(); cs->MoveNext())
            add(pax::TrimWhite(FieldAt(*cs, 0)), pax::TrimWhite(FieldAt(*cs, 1)), FieldAt(*cs, 2));
    };
    std::vector<std::string> names;
    for (const auto& f : own) names.push_back(f->FKName);
    columns(names, [&](const std::string& c, const std::string& col, const std::string& type) {
        for (const auto& f : own)
            if (f->FKName == c) AddNameType(*f->FKeyItem, col, type);
    });
    names.clear();
    for (const auto& f : ref)
        if (std::find(names.begin(), names.end(), f->PUKeyItem->IndexName) == names.end())
            names.push_back(f->PUKeyItem->IndexName);
    columns(names, [&](const std::string& c, const std::string& col, const std::string& type) {
        for (const auto& f : ref)
            if (f->PUKeyItem->IndexName == c) AddNameType(*f->PUKeyItem, col, type);
    });
}

void TableInfReader::MySQLForeignKeys(FKItems& own, FKItems& ref) {
    auto rs = Run(MySQLSql("foreignkeys"));
    FKGrouper ownG(own), refG(ref);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string fk = FieldText(*rs, "fkname", 0);
        const std::string ptdb = FieldText(*rs, "ptdb", 1);
        const std::string ptname = FieldText(*rs, "ptname", 2);
        const std::string ftdb = FieldText(*rs, "ftdb", 3);
        const std::string ftname = FieldText(*rs, "ftname", 4);
        const std::string pk = FieldText(*rs, "pkname", 5);
        const std::string group = ftdb + "\x01" + ftname + "\x01" + fk;
        // MySQL tables carry the owner "dbo" in this browser.
        auto make = [&](FKItems& list) -> std::function<std::shared_ptr<FKItem>()> {
            return [&, this] {
                return list.Add(fk, ftdb, "dbo", ftname, NewKey(fk, xpIdxType_ForeignKey), ptdb, "dbo", ptname,
                                NewKey(pk, xpIdxType_PrimaryKey));
            };
        };
        auto addColumns = [&](const std::shared_ptr<FKItem>& f) {
            if (!f) return;
            AddNameType(*f->FKeyItem, FieldText(*rs, "fcname", 6), FieldText(*rs, "fcxtype", 9));
            AddNameType(*f->PUKeyItem, FieldText(*rs, "pcname", 7), FieldText(*rs, "pcxtype", 8));
        };
        if (ftdb == db_ && ftname == t_.TabName) addColumns(ownG.For(group, fk, make(own)));
        if (ptdb == db_ && ptname == t_.TabName) addColumns(refG.For(group, fk, make(ref)));
    }
}

std::vector<std::pair<std::string, std::string>> TableInfReader::InformixColumnsAt(
    int32_t tabid, const std::vector<int32_t>& positions) {
    std::vector<std::pair<std::string, std::string>> out;
    if (positions.empty()) return out;
    std::vector<int64_t> colnos(positions.begin(), positions.end());
    kelvo::SqlParams p;
    p.Int("tabid", tabid).Ints("colnos", colnos);
    auto rs = Run(Sql("foreignkeys", "columns", p));
    std::map<int32_t, std::pair<std::string, std::string>> byNo;
    for (; !rs->IsEOF(); rs->MoveNext())
        byNo[Num(FieldText(*rs, "colno", 1))] = {pax::TrimWhite(FieldText(*rs, "colname", 0)),
                                             std::to_string(InformixType(Num(FieldText(*rs, "coltype", 2))))};
    // The answer comes in column order; the key's order is that of its parts.
    for (int32_t v : positions) {
        auto it = byNo.find(v);
        if (it != byNo.end()) out.push_back(it->second);
    }
    return out;
}

void TableInfReader::InformixForeignKeys(FKItems& own, FKItems& ref) {
    kelvo::SqlParams p;
    p.Int("id", t_.ID);
    auto rs = Run(Sql("foreignkeys", "keys", p));
    struct Row {
        std::string fk, ptuid, ptname, ftuid, ftname, pk;
        int32_t ftabid, ptabid;
        std::vector<int32_t> parts, pparts;
    };
    std::vector<Row> rows;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        Row r;
        r.fk = pax::TrimWhite(FieldText(*rs, "fkname", 0));
        r.ptuid = pax::TrimWhite(FieldText(*rs, "ptuid", 1));
        r.ptname = pax::TrimWhite(FieldText(*rs, "ptname", 2));
        r.ftuid = pax::TrimWhite(FieldText(*rs, "ftuid", 3));
        r.ftname = pax::TrimWhite(FieldText(*rs, "ftname", 4));
        r.pk = pax::TrimWhite(FieldText(*rs, "pkname", 5));
        r.ftabid = Num(FieldText(*rs, "ftabid", 22));
        r.ptabid = Num(FieldText(*rs, "ptabid", 23));
        auto parts = [&](const char* prefix, int32_t base, std::vector<int32_t>& out) {
            for (int part = 1; part <= 16; ++part) {
                const std::string name = prefix + std::to_string(part);
                const int32_t v = std::abs(Num(FieldText(*rs, name.c_str(), base + part - 1)));
                if (v == 0) break;
                out.push_back(v);
            }
        };
        parts("part", 6, r.parts);
        parts("p_part", 24, r.pparts);
        rows.push_back(std::move(r));
    }
    // The column reads come after the answer is read through: each is a
    // statement of its own on the same client.
    auto own_ = [&](const std::vector<int32_t>& positions) {
        std::vector<std::pair<std::string, std::string>> v;
        for (int32_t pos : positions)
            if (auto c = TableColumnAt(pos)) v.emplace_back(c->ColName(), c->DataTypeID());
        return v;
    };
    for (const Row& r : rows) {
        auto make = [&](FKItems& list) -> std::shared_ptr<FKItem> {
            if (list.TryItem(r.fk)) return nullptr;
            return list.Add(r.fk, db_, r.ftuid, r.ftname, NewKey(r.fk, xpIdxType_ForeignKey), db_, r.ptuid, r.ptname,
                            NewKey(r.pk, xpIdxType_PrimaryKey));
        };
        if (r.ftuid == t_.DBUser && r.ftname == t_.TabName) {
            if (auto f = make(own)) {
                for (const auto& [n, ty] : own_(r.parts)) AddNameType(*f->FKeyItem, n, ty);
                for (const auto& [n, ty] : InformixColumnsAt(r.ptabid, r.pparts)) AddNameType(*f->PUKeyItem, n, ty);
            }
        }
        if (r.ptuid == t_.DBUser && r.ptname == t_.TabName) {
            if (auto f = make(ref)) {
                for (const auto& [n, ty] : own_(r.pparts)) AddNameType(*f->PUKeyItem, n, ty);
                for (const auto& [n, ty] : InformixColumnsAt(r.ftabid, r.parts)) AddNameType(*f->FKeyItem, n, ty);
            }
        }
    }
}

// ---------- triggers and checks ----------

std::vector<TableInfReader::CommentObject> TableInfReader::SqlServerCommentObjects(const char* kind) {
    kelvo::SqlParams p;
    p.Id("db", db_).Int("id", t_.ID);
    auto rs = Run(Sql(kind, "", p));
    std::vector<CommentObject> out;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string id = pax::TrimWhite(FieldText(*rs, "id", 1));
        const std::string piece = FieldText(*rs, "text", 6);
        // A text over 4,000 characters: the rows of one object, in order.
        if (!out.empty() && out.back().id == id) {
            out.back().text += piece;
            continue;
        }
        out.push_back({id, pax::TrimWhite(FieldText(*rs, "name", 0)), pax::TrimWhite(FieldText(*rs, "uid", 2)),
                       pax::TrimWhite(FieldText(*rs, "status", 3)), piece, ParseCatalogDate(FieldText(*rs, "crdate", 4)),
                       ParseCatalogDate(FieldText(*rs, "refdate", 5))});
    }
    return out;
}

std::shared_ptr<TriItems> TableInfReader::ReadTriggers() {
    auto list = std::make_shared<TriItems>();
    if (read_.triggers) (this->*read_.triggers)(*list);
    return list;
}

void TableInfReader::SqlServerTriggers(TriItems& list) {
    for (const auto& o : SqlServerCommentObjects("triggers")) {
        if (o.name.empty() || list.TryItem(o.name)) continue;
        bool ins, del, upd;
        TriggerEvents(o.status, ins, del, upd);
        list.Add(o.id, o.name, ins, del, upd, o.crdate, o.refdate, o.text, o.status, o.uid, tab_);
    }
}

void TableInfReader::InformixTriggers(TriItems& list) {
    kelvo::SqlParams p;
    p.Int("id", t_.ID);
    auto rs = Run(Sql("triggers", "", p));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = pax::TrimWhite(FieldText(*rs, "trigname", 0));
        if (name.empty() || list.TryItem(name)) continue;
        const std::string ev = pax::UCase(pax::TrimWhite(FieldText(*rs, "event", 3)));
        list.Add(pax::TrimWhite(FieldText(*rs, "trigid", 1)), name, ev == "I", ev == "D", ev == "U",
                 kelvo::read::kNoObjectDate, kelvo::read::kNoObjectDate, "", "",
                 pax::TrimWhite(FieldText(*rs, "owner", 2)), tab_);
    }
}

void TableInfReader::MySQLTriggers(TriItems& list) {
    auto rs = Run(MySQLSql("triggers"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const std::string name = FieldText(*rs, "TRIGGER_NAME", 0);
        if (name.empty() || list.TryItem(name)) continue;
        const std::string ev = pax::UCase(pax::TrimWhite(FieldText(*rs, "EVENT_MANIPULATION", 1)));
        const std::string timing = pax::UCase(pax::TrimWhite(FieldText(*rs, "ACTION_TIMING", 2)));
        std::string orientation = pax::UCase(pax::TrimWhite(FieldText(*rs, "ACTION_ORIENTATION", 3)));
        if (orientation.empty()) orientation = "ROW";
        // The catalogue keeps the body; the text is the whole statement
        // that makes the trigger, names quoted.
        const std::string text = "CREATE TRIGGER " + d_.QuoteName(name) + " " + timing + " " + ev + " ON " +
                                 d_.QuoteName(t_.TabName) + " FOR EACH " + orientation + "\n" +
                                 FieldText(*rs, "ACTION_STATEMENT", 4);
        const pax::paxDate created = ParseCatalogDate(FieldText(*rs, "CREATED", 6));
        list.Add(name, name, ev == "INSERT", ev == "DELETE", ev == "UPDATE", created, created, text, timing,
                 FieldText(*rs, "DEFINER", 5), tab_);
    }
}

void TableInfReader::ReadAhead(const Sections& s) {
    if (read_.readAhead) (this->*read_.readAhead)(s);
}

void TableInfReader::MySQLReadAhead(const Sections& s) {
    if (cl_.ScriptType() != xpScriptType_PHP && cl_.ScriptType() != xpScriptType_JSP) return;
    std::vector<std::string> sqls;
    if (s.cols) sqls.push_back(MySQLSql("columns"));
    if (s.keys) sqls.push_back(MySQLSql("indexes"));
    if (s.fks) sqls.push_back(MySQLSql("foreignkeys"));
    if (s.triggers) sqls.push_back(MySQLSql("triggers"));
    if (sqls.size() < 2) return;
    std::string text;
    for (const auto& q : sqls) text += (text.empty() ? "" : ";\n") + q;
    if (d_.SendsDatabase()) cl_.SetCurrDatabase(db_);
    cl_.SetAllResults(true);
    std::string none;
    auto rs = cl_.Execute(text, none);
    // A failed read ahead costs nothing more: each section is then read
    // on its own and reports its own failure.
    for (std::size_t i = 0; rs && cl_.OptStatus() == 0 && i < sqls.size(); ++i) {
        ahead_.emplace_back(sqls[i], rs);
        if (i + 1 == sqls.size() || !rs->IsNextRecordset()) break;
        rs = rs->NextRecordset();
    }
    cl_.SetAllResults(false);
    if (ahead_.size() < sqls.size()) ahead_.clear();
}

std::shared_ptr<RuleItems> TableInfReader::ReadChecks() {
    auto list = std::make_shared<RuleItems>();
    if (read_.checks) (this->*read_.checks)(*list);
    return list;
}

void TableInfReader::SqlServerChecks(RuleItems& list) {
    for (const auto& o : SqlServerCommentObjects("checks")) {
        if (o.name.empty() || list.TryItem(t_.DBUser + "." + o.name)) continue;
        list.Add(o.id, t_.DBUser, o.name, o.text, "", "", o.crdate, o.refdate, false, true, tab_);
    }
}

// ===================== the tree =====================

class TableTree {
public:
    TableTree(DBApp& app, const DCItem& conn, TabItem& tab) : app_(app), t_(tab) {
        r_.oDCItem = &conn;
        db_ = tab.Parent();
        r_.oDBItem = db_.get();
        r_.oTabItem = &tab;
        xpTreeViewKeyType k = xpTreeViewKeyType_Table;
        switch (tab.TabType) {
        case xpTabType_SysTable: k = xpTreeViewKeyType_SysTable; break;
        case xpTabType_View: k = xpTreeViewKeyType_View; break;
        case xpTabType_SP: k = xpTreeViewKeyType_SP; break;
        default: break;
        }
        objectKey_ = Key(k, r_);
        systemTable_ = tab.TabType == xpTabType_SysTable;
    }

    const std::string& ObjectKey() const { return objectKey_; }

    void Columns() {
        if (t_.TabType == xpTabType_View || t_.TabType == xpTabType_SP) {
            // No folder: the columns (parameters) hang under the object.
            app_.RaiseFrmMainDelTVLeftNodes(objectKey_, false);
            const xpTreeViewKeyType k = t_.TabType == xpTabType_View ? xpTreeViewKeyType_ViewCol : xpTreeViewKeyType_SPPara;
            for (const auto& c : *t_.ColItems()) ColumnNode(objectKey_, k, *c, nullptr);
            return;
        }
        const std::string folder =
            Folder(systemTable_ ? xpTreeViewKeyType_SysTabCols : xpTreeViewKeyType_TabCols, T("_Cols", "列"));
        const xpTreeViewKeyType k = systemTable_ ? xpTreeViewKeyType_SysTabCol : xpTreeViewKeyType_TabCol;
        for (const auto& c : *t_.ColItems()) ColumnNode(folder, k, *c, nullptr);
        app_.RaiseFrmMainTvLeftChgChildrenText(folder, t_.ColItems()->Count());
    }

    void Keys(bool showReferences) {
        const std::string folder =
            Folder(systemTable_ ? xpTreeViewKeyType_SysTabKeys : xpTreeViewKeyType_TabKeys, T("_Keys", "键"));
        int32_t n = 0;
        for (const auto& idx : *t_.IdxItems()) {
            if (idx->IdxType != xpIdxType_PrimaryKey && idx->IdxType != xpIdxType_TableConstraints) continue;
            ++n;
            TVKeyRecords r = r_;
            r.oIdxItem = idx.get();
            if (systemTable_) {
                const std::string key = Key(xpTreeViewKeyType_SysTabKey, r);
                Leaf(folder, key, idx->IndexName, "PKey");
                for (const auto& c : *idx->ColItems) ColumnNode(key, xpTreeViewKeyType_SysTabKeyCol, *c, idx.get());
                continue;
            }
            const std::string key = Key(xpTreeViewKeyType_TabKey, r);
            Leaf(folder, key, idx->IndexName, "PKey");
            const std::string cols = Key(xpTreeViewKeyType_TabKeyCols, r);
            FolderNode(key, cols, T("_Cols", "列") + "(" + std::to_string(idx->ColItems->Count()) + ")");
            for (const auto& c : *idx->ColItems) ColumnNode(cols, xpTreeViewKeyType_TabKeyCol, *c, idx.get());
            if (!showReferences) continue;
            const std::string refs = Key(xpTreeViewKeyType_TabKeyByRefFKs, r);
            FolderNode(key, refs, T("_ByRef", "被引用"));
            int32_t m = 0;
            for (const auto& f : *t_.RefFKItems()) {
                if (!f->PUKeyItem || !pax::IEquals(f->PUKeyItem->IndexName, idx->IndexName)) continue;
                ++m;
                TVKeyRecords fr = r_;
                fr.oFKItem = f.get();
                const std::string fkey = Key(xpTreeViewKeyType_TabKeyByRefFK, fr);
                Leaf(refs, fkey, Owned(f->FKDBUser, f->FKTabName) + "(" + f->FKName + ")", "Relation");
                if (f->FKeyItem)
                    for (const auto& c : *f->FKeyItem->ColItems)
                        ColumnNode(fkey, xpTreeViewKeyType_TabKeyByRefFKCol, *c, f->FKeyItem.get(), f.get());
            }
            app_.RaiseFrmMainTvLeftChgChildrenText(refs, m);
        }
        app_.RaiseFrmMainTvLeftChgChildrenText(folder, n);
    }

    void Indexes() {
        const std::string folder =
            Folder(systemTable_ ? xpTreeViewKeyType_SysTabIdxs : xpTreeViewKeyType_TabIdxs, T("_Indexes", "索引"));
        int32_t n = 0;
        for (const auto& idx : *t_.IdxItems()) {
            if (idx->IdxType == xpIdxType_PrimaryKey || idx->IdxType == xpIdxType_TableConstraints ||
                idx->IdxType == xpIdxType_ForeignKey)
                continue;
            ++n;
            TVKeyRecords r = r_;
            r.oIdxItem = idx.get();
            const std::string key = Key(systemTable_ ? xpTreeViewKeyType_SysTabIdx : xpTreeViewKeyType_TabIdx, r);
            Leaf(folder, key, idx->IndexName,
                 !systemTable_ && idx->IdxType == xpIdxType_UniqueIndex ? "UniIdx" : "Index");
            for (const auto& c : *idx->ColItems)
                ColumnNode(key, systemTable_ ? xpTreeViewKeyType_SysTabIdxCol : xpTreeViewKeyType_TabIdxCol, *c,
                           idx.get());
        }
        app_.RaiseFrmMainTvLeftChgChildrenText(folder, n);
    }

    void ForeignKeys() {
        const std::string folder = Folder(xpTreeViewKeyType_TabFKs, T("_FKs", "外键"));
        for (const auto& f : *t_.FKItems()) {
            TVKeyRecords r = r_;
            r.oFKItem = f.get();
            const std::string key = Key(xpTreeViewKeyType_TabFK, r);
            Leaf(folder, key, f->FKName, "Relation");
            const std::string cols = Key(xpTreeViewKeyType_TabFKCols, r);
            const int32_t count = f->FKeyItem ? f->FKeyItem->ColItems->Count() : 0;
            FolderNode(key, cols, T("_Cols", "列") + "(" + std::to_string(count) + ")");
            if (f->FKeyItem)
                for (const auto& c : *f->FKeyItem->ColItems)
                    ColumnNode(cols, xpTreeViewKeyType_TabFKCol, *c, f->FKeyItem.get(), f.get());
            const std::string pkName = f->PUKeyItem ? f->PUKeyItem->IndexName : std::string();
            const std::string pk = Key(xpTreeViewKeyType_TabFKRefPK, r);
            Leaf(key, pk, Owned(f->PKDBUser, f->PKTabName) + "(" + pkName + ")", "PKey");
            if (f->PUKeyItem)
                for (const auto& c : *f->PUKeyItem->ColItems)
                    ColumnNode(pk, xpTreeViewKeyType_TabFKRefPKCol, *c, f->PUKeyItem.get(), f.get());
        }
        app_.RaiseFrmMainTvLeftChgChildrenText(folder, t_.FKItems()->Count());
    }

    void Triggers() {
        const std::string folder = Folder(xpTreeViewKeyType_TabTriggers, T("_Triggers", "触发器"));
        for (const auto& g : *t_.TriItems()) {
            TVKeyRecords r = r_;
            r.oTriItem = g.get();
            Leaf(folder, Key(xpTreeViewKeyType_TabTrigger, r), g->TriggerName, "Trigger");
        }
        app_.RaiseFrmMainTvLeftChgChildrenText(folder, t_.TriItems()->Count());
    }

    void Checks() {
        const std::string folder = Folder(xpTreeViewKeyType_TabChecks, T("_Checkes", "Check约束"));
        for (const auto& k : *t_.CheckItems()) {
            TVKeyRecords r = r_;
            r.oRuleItem = k.get();
            Leaf(folder, Key(xpTreeViewKeyType_TabCheck, r), k->RuleName, "Trigger1");
        }
        app_.RaiseFrmMainTvLeftChgChildrenText(folder, t_.CheckItems()->Count());
    }

private:
    std::string Key(xpTreeViewKeyType k, const TVKeyRecords& r) { return app_.GetTreeViewKey(k, xpDBConnType_Kelvo, r); }
    // A folder of the object: added the first time the branch is built,
    // afterwards only emptied.
    std::string Folder(xpTreeViewKeyType k, const std::string& text) {
        const std::string key = Key(k, r_);
        if (!t_.Expanded)
            FolderNode(objectKey_, key, text);
        else
            app_.RaiseFrmMainDelTVLeftNodes(key, false);
        return key;
    }
    void FolderNode(const std::string& parent, const std::string& key, const std::string& text) {
        app_.RaiseFrmMainTvLeftNodesAdd(parent, xpTRC_tvwChild, key, text, "CloseFolder", "OpenFolder");
    }
    void Leaf(const std::string& parent, const std::string& key, const std::string& text, const char* picture) {
        app_.RaiseFrmMainTvLeftNodesAdd(parent, xpTRC_tvwChild, key, text, picture, "<Null>");
    }
    void ColumnNode(const std::string& parent, xpTreeViewKeyType k, const ColItem& c, const IdxItem* idx,
                    const FKItem* fk = nullptr) {
        TVKeyRecords r = r_;
        r.oColItem = &c;
        r.oIdxItem = idx;
        r.oFKItem = fk;
        Leaf(parent, Key(k, r), c.ColName(), ValueClassWord(c.DataTypeType()));
    }
    // owner.table, or the table alone when the owner is "-".
    static std::string Owned(const std::string& owner, const std::string& table) {
        return owner == "-" ? table : owner + "." + table;
    }

    DBApp& app_;
    TabItem& t_;
    std::shared_ptr<DBItem> db_;
    TVKeyRecords r_;
    std::string objectKey_;
    bool systemTable_ = false;
};

}  // namespace

// ===================== GetTableInf =====================

void DCItem::GetTableInf(const std::shared_ptr<TabItem>& oTabItem, bool IsReload, bool IsRefLeftTree,
                         xpTreeViewKeyType DetTVKey) {
    DBApp* app = parent_;
    RunOpt("GetTableInf", [&] {
        if (!oTabItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        TabItem& t = *oTabItem;
        if (app) {
            app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Refreshing, "", "");
            app->RaiseFrmMainSayMessage(xpMsgType_Text,
                                        T("_GetTabInf", "读取表(视图、存储过程)的详细信息") + "[" + t.TabName + "]",
                                        true, true, true);
        }
        WholeAnswers whole(*kelvoAppForSchema_);
        t.NewItems();

        const kelvo::Dialect::TableDetails details = kelvo::DialectOf(DBSType()).TableDetailsRead();
        const Sections sel = And(Selected(DetTVKey, t.TabType), SystemReads(details, t.TabType, DetTVKey));
        TableInfReader reader(*this, oTabItem);
        // The remarks of the columns just read; the store reports its own
        // failures, the columns were read.
        auto columnRemarks = [&] {
            GetRemInf(xpRemType_Columns, nullptr, oTabItem, nullptr, false, true);
            SetOpt(0, "OK");
            m_Err.SetFunctionName("GetTableInf");
        };
        auto readColumns = [&] {
            auto cols = reader.ReadColumns();
            if (!cols) return;
            reader.ReadTextWithColumns();
            t.SetColItems(cols);
            cols->SetExpanded(true);
            columnRemarks();
        };

        // The sections the reads below will take; one request brings them
        // all where the gateway can answer several results at once.
        const Sections sysReads = SystemReads(details, t.TabType, xpTreeViewKeyType_Unknow);
        Sections plan;
        plan.cols = (sel.cols && (IsReload || !t.ColItems()->Expanded())) ||
                    ((sel.keys || sel.fks) && !t.ColItems()->Expanded() && sysReads.cols);
        plan.keys = sel.keys && (IsReload || !t.IdxItems()->Expanded());
        plan.fks = sel.fks && (IsReload || !t.FKItems()->Expanded() || !t.RefFKItems()->Expanded());
        plan.triggers = sel.triggers && (IsReload || !t.TriItems()->Expanded());
        reader.ReadAhead(plan);

        bool showColumns = sel.cols;
        if (details.procedureFromText && t.TabType == xpTabType_SP) {
            // A procedure's text and parameters are read on every call.
            auto params = reader.ReadProcedureFromText();
            t.SetColItems(params);
            params->SetExpanded(true);
            columnRemarks();
        } else if (sel.cols) {
            if (IsReload || !t.ColItems()->Expanded()) readColumns();
            reader.ReadTextAlways();
        }
        // Keys and foreign keys name the table's columns: a table whose
        // columns are not read yet has them read first.
        if ((sel.keys || sel.fks) && !t.ColItems()->Expanded() && sysReads.cols) readColumns();
        if (plan.keys) {
            auto list = reader.ReadIndexes();
            if (list) {
                t.SetIdxItems(list);
                list->SetExpanded(true);
            }
        }
        if (plan.fks) {
            std::shared_ptr<::FKItems> own, ref;
            reader.ReadForeignKeys(own, ref);
            own->SetExpanded(true);
            ref->SetExpanded(true);
            t.SetFKItems(own);
            t.SetRefFKItems(ref);
        }
        if (plan.triggers) {
            auto list = reader.ReadTriggers();
            list->SetExpanded(true);
            t.SetTriItems(list);
        }
        if (sel.checks && (IsReload || !t.CheckItems()->Expanded())) {
            auto list = reader.ReadChecks();
            list->SetExpanded(true);
            t.SetCheckItems(list);
        }

        if (IsRefLeftTree) {
            if (app) {
                TableTree tree(*app, *this, t);
                if (showColumns) tree.Columns();
                if (sel.keys) {
                    tree.Keys(sysReads.fks);
                    tree.Indexes();
                }
                if (sel.fks && t.TabType == xpTabType_Table) tree.ForeignKeys();
                if (sel.triggers && t.TabType == xpTabType_Table) tree.Triggers();
                if (sel.checks) tree.Checks();
            }
            t.Expanded = true;
        }
        if (app) {
            app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
            app->RaiseFrmMainSayMessage(xpMsgType_OK, T("_OK", "成功"), true, true, true);
        }
        m_Err.Clear();
    });
    if (OptStatus() != 0 && app) {
        app->RaiseMsgBox(OptString(), 16, "Tarvik Kelvo Browser");
        app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Error, "", "");
        app->RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, true);
    }
}
