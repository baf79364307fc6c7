// The remarks store of a connection: three tables inside the browsed
// database ("kvddbinf" one row per database, "kvdtabinf" one per table,
// view or procedure, "kvdcolinf" one per column or parameter), reading
// remarks into the records, saving one remark, creating the tables, and
// the export and import of one database's remarks as a remarks file.
//
// Every statement is taken from the catalogue files remarks*.sql of the
// connection's system and sent on the catalogue client in the database of
// the record it is about: after another reader has used the client, a
// statement must not land in whatever database that reader left behind.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoMainText.h"
#include "KelvoNames.h"
#include "KelvoSettings.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

constexpr const char* kISQLPlusDriver = "[iSQL*Plus]Oracle 9i";
// The three tables, in the order of every list of them.
constexpr const char* kRemTables[3] = {"kvddbinf", "kvdtabinf", "kvdcolinf"};
constexpr const char* kDropStatements[3] = {"drop_db", "drop_tab", "drop_col"};
constexpr const char* kDropSequences[3] = {"drop_db_seq", "drop_tab_seq", "drop_col_seq"};
// Message-box answers and styles.
constexpr int32_t kYes = 6;
constexpr int32_t kNo = 7;
constexpr int32_t kAskInstall = 36;     // Yes/No, question
constexpr int32_t kAskRebuild = 308;    // Yes/No, exclamation, No preselected
constexpr int32_t kAskMismatch = 292;   // Yes/No, question, No preselected
// Rows of one batch insert of an import.
constexpr std::size_t kBatchRows = 10;

using StoreRules = kelvo::Dialect::RemarksStoreRules;

// Where the store sits on a system, as its dialect tells.
StoreRules RulesOf(int32_t sys) { return kelvo::DialectOf(sys).RemarksStore(sys); }

// The owner of the store when none is set.
std::string DefaultOwner(const StoreRules& r, const std::string& Uid) {
    return r.defaultOwner ? std::string(r.defaultOwner) : pax::LCase(Uid);
}

std::string RTrimBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// A remark as the store keeps it: "<" and ">" as "&lt;" and "&gt;", an
// empty remark as "-". Other users of the store read this form. "&" is
// kept as "&amp;", so that a remark that says "&lt;" reads back as it was
// written and not as "<".
std::string StoredRemark(const std::string& remark) {
    if (remark == "<Null>") return "-";
    std::string s = pax::EncodeRemark(remark);
    return s.empty() ? std::string("-") : s;
}

// A stored remark as the remarks file carries it: as stored, "-" for none.
std::string StoredOrDash(std::string_view stored) { return stored.empty() ? std::string("-") : std::string(stored); }

// The file-name part of a database name that is a file path ("X:\...").
std::string ShortName(const std::string& DBName) {
    if (DBName.size() >= 3 && DBName[1] == ':' && DBName[2] == '\\') {
        const std::size_t p = DBName.find_last_of('\\');
        return DBName.substr(p + 1);
    }
    return DBName;
}

// The type of the single read or save that covers an object of TabType.
xpRemType ObjectRemType(xpTabType t) {
    return t == xpTabType_View ? xpRemType_View : t == xpTabType_SP ? xpRemType_SP : xpRemType_Table;
}

// Names and values of the remarks file are written inside elements: an
// object name with "<" or ">" is carried as "&lt;"/"&gt;" (remarks already
// are, in their stored form), so that no value can close its element.
std::string FileValue(const std::string& v) {
    return pax::ReplaceAll(pax::ReplaceAll(v, "<", "&lt;"), ">", "&gt;");
}
std::string FileName(std::string_view v) {
    return pax::TrimWhite(pax::ReplaceAll(pax::ReplaceAll(v, "&lt;", "<"), "&gt;", ">"));
}

// Widths the store's columns take: GB18030 bytes (the width a varchar of
// the system's code page counts), or where the system counts UTF-8,
// characters for names and bytes for the text column of a remark.
std::size_t Utf8Chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
std::size_t NameWidth(const StoreRules& r, const std::string& s) {
    return r.utf8Widths ? Utf8Chars(s) : static_cast<std::size_t>(pax::LenA(s));
}
std::size_t RemarkWidth(const StoreRules& r, const std::string& s) {
    return r.utf8Widths ? s.size() : static_cast<std::size_t>(pax::LenA(s));
}
bool RemarkFits(const StoreRules& r, const std::string& remark) {
    return r.remarkLimit == 0 || RemarkWidth(r, remark) <= r.remarkLimit;
}

// ---- the remarks file ----

struct RemarkFile {
    int32_t dbsType = 0;
    std::string name, remark;
    struct Tab {
        int32_t type = 0;
        std::string dbuser, name, remark;
    };
    struct Col {
        int32_t type = 0;
        std::string dbuser, tabName, colName, remark;
    };
    std::vector<Tab> tabs;
    std::vector<Col> cols;
};

// A strict reader of the remarks file: the root, one DB element, then
// optionally the objects and the columns, nothing else. Every problem is
// found before anything is changed in the store.
class RemarkFileReader {
public:
    explicit RemarkFileReader(std::string_view text) : t_(text) {
        if (t_.substr(0, 3) == "\xEF\xBB\xBF") t_.remove_prefix(3);
    }

    // "" when the file is sound; otherwise what is wrong.
    std::string Read(const StoreRules& store, RemarkFile& f) {
        std::string_view db, tabs, cols;
        if (!Open("DBRs")) return "no <DBRs> at the start";
        if (!Element("DB", db)) return "no <DB> element";
        const bool hasTabs = Element("Tabs", tabs);
        const bool hasCols = Element("Cols", cols);
        if (!Close("DBRs")) return "no </DBRs> after the last element (the file is cut or holds more)";
        Blanks();
        if (pos_ != t_.size()) return "text after </DBRs>";

        std::map<std::string, std::string_view> v;
        std::string why = Fields(db, {"DBSType", "Name", "Remark"}, v);
        if (!why.empty()) return "<DB>: " + why;
        if (!IsWhole(v["DBSType"])) return "<DB>: DBSType is no number";
        f.dbsType = pax::ZoCLng(v["DBSType"]);
        f.name = FileName(v["Name"]);
        f.remark = StoredOrDash(v["Remark"]);
        if (f.name.empty()) return "<DB>: the name is empty";
        if (NameWidth(store, f.name) > 100) return "<DB>: the name is longer than 100";
        if (!RemarkFits(store, f.remark)) return "<DB>: the remark is too long for the remarks store";

        std::set<std::tuple<int32_t, std::string, std::string>> seen;
        if (hasTabs) {
            RemarkFileReader in(tabs);
            std::string_view one;
            while (in.Element("Tab", one)) {
                const std::string at = "<Tab> " + std::to_string(f.tabs.size() + 1) + ": ";
                why = Fields(one, {"TabType", "DBUser", "Name", "Remark"}, v);
                if (!why.empty()) return at + why;
                RemarkFile::Tab t;
                if (!IsWhole(v["TabType"])) return at + "TabType is no number";
                t.type = pax::ZoCLng(v["TabType"]);
                if (t.type < 1 || t.type > 3) return at + "TabType is not 1, 2 or 3";
                t.dbuser = FileName(v["DBUser"]);
                t.name = FileName(v["Name"]);
                t.remark = StoredOrDash(v["Remark"]);
                if (t.name.empty()) return at + "the name is empty";
                if (NameWidth(store, t.dbuser) > 100) return at + "the owner is longer than 100";
                if (NameWidth(store, t.name) > 255) return at + "the name is longer than 255";
                if (!RemarkFits(store, t.remark)) return at + "the remark is too long for the remarks store";
                if (!seen.insert({t.type, pax::FoldCase(t.dbuser), pax::FoldCase(t.name)}).second)
                    return at + t.dbuser + "." + t.name + " is there twice";
                f.tabs.push_back(std::move(t));
            }
            in.Blanks();
            if (in.pos_ != in.t_.size()) return "<Tabs> holds something else than <Tab> elements";
        }
        if (hasCols) {
            std::set<std::tuple<int32_t, std::string, std::string, std::string>> cseen;
            RemarkFileReader in(cols);
            std::string_view one;
            while (in.Element("Col", one)) {
                const std::string at = "<Col> " + std::to_string(f.cols.size() + 1) + ": ";
                why = Fields(one, {"TabType", "DBUser", "TabName", "ColName", "Remark"}, v);
                if (!why.empty()) return at + why;
                RemarkFile::Col c;
                if (!IsWhole(v["TabType"])) return at + "TabType is no number";
                c.type = pax::ZoCLng(v["TabType"]);
                if (c.type < 1 || c.type > 3) return at + "TabType is not 1, 2 or 3";
                c.dbuser = FileName(v["DBUser"]);
                c.tabName = FileName(v["TabName"]);
                c.colName = FileName(v["ColName"]);
                c.remark = StoredOrDash(v["Remark"]);
                if (c.colName.empty()) return at + "the column name is empty";
                if (NameWidth(store, c.colName) > 255) return at + "the column name is longer than 255";
                if (!RemarkFits(store, c.remark)) return at + "the remark is too long for the remarks store";
                if (!cseen.insert({c.type, pax::FoldCase(c.dbuser), pax::FoldCase(c.tabName), pax::FoldCase(c.colName)})
                         .second)
                    return at + c.dbuser + "." + c.tabName + "." + c.colName + " is there twice";
                f.cols.push_back(std::move(c));
            }
            in.Blanks();
            if (in.pos_ != in.t_.size()) return "<Cols> holds something else than <Col> elements";
        }
        return {};
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsWhole(std::string_view s) {
        const std::string v = pax::TrimWhite(s);
        std::size_t i = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
        if (i >= v.size() || v.size() - i > 9) return false;
        for (; i < v.size(); ++i)
            if (v[i] < '0' || v[i] > '9') return false;
        return true;
    }

    void Blanks() {
        while (pos_ < t_.size() && IsBlank(t_[pos_])) ++pos_;
    }
    bool Open(std::string_view tag) {
        Blanks();
        const std::string o = "<" + std::string(tag) + ">";
        if (t_.compare(pos_, o.size(), o) != 0) return false;
        pos_ += o.size();
        return true;
    }
    bool Close(std::string_view tag) {
        Blanks();
        const std::string c = "</" + std::string(tag) + ">";
        if (t_.compare(pos_, c.size(), c) != 0) return false;
        pos_ += c.size();
        return true;
    }
    // <tag>body</tag> at the reading position (after blanks).
    bool Element(std::string_view tag, std::string_view& body) {
        const std::size_t at = pos_;
        if (!Open(tag)) {
            pos_ = at;
            return false;
        }
        const std::string c = "</" + std::string(tag) + ">";
        const std::size_t e = pax::FindBytes(t_, c, pos_);
        if (e == std::string_view::npos) {
            pos_ = at;
            return false;
        }
        body = t_.substr(pos_, e - pos_);
        pos_ = e + c.size();
        return true;
    }
    // The elements of an item: exactly the names given, each once, in any
    // order, with nothing but blanks between them.
    static std::string Fields(std::string_view body, std::initializer_list<const char*> names,
                              std::map<std::string, std::string_view>& out) {
        out.clear();
        RemarkFileReader in(body);
        for (;;) {
            in.Blanks();
            if (in.pos_ >= in.t_.size()) break;
            if (in.t_[in.pos_] != '<') return "text outside the elements";
            const std::size_t gt = in.t_.find('>', in.pos_);
            if (gt == std::string_view::npos) return "an element without its end";
            const std::string name(in.t_.substr(in.pos_ + 1, gt - in.pos_ - 1));
            if (std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; }) == names.end())
                return "unknown element <" + name + ">";
            std::string_view value;
            if (!in.Element(name, value)) return "<" + name + "> without </" + name + ">";
            if (out.count(name)) return "<" + name + "> is there twice";
            out[name] = value;
        }
        for (const char* n : names)
            if (!out.count(n)) return std::string("no <") + n + ">";
        return {};
    }

    std::string_view t_;
    std::size_t pos_ = 0;
};

// The start-up splash of the window advances while an export or import
// runs: one step at a time, or up to a given count.
class Splash {
public:
    explicit Splash(DBApp* app) : app_(app) {}
    void Step(int32_t cap = INT32_MAX) {
        if (n_ >= cap) return;
        ++n_;
        if (app_) app_->RaiseFrmSplashShowStep();
    }
    void UpTo(int32_t n) {
        while (n_ < n) Step();
    }

private:
    DBApp* app_;
    int32_t n_ = 0;
};

}  // namespace

std::string DBSTypeName(int32_t DBSType) { return kelvo::DialectOf(DBSType).ProductName(DBSType); }

// What one operation on the store needs: the connection, its dialect and
// catalogue client, and whether a statement (rather than the code) failed.
class DCItem::RemarkStore {
public:
    explicit RemarkStore(DCItem& c)
        : c_(c), sys_(c.DBSType()), d_(kelvo::DialectOf(sys_)), rules_(d_.RemarksStore(sys_)),
          cli_(*c.kelvoAppForSchema_) {}

    // A statement failed on the gateway: its result is the operation's, and
    // the recovery may offer to create the store.
    bool statementFailed = false;
    // A nested read or save of a parent record failed: it has reported
    // itself; the operation ends with its result and nothing more.
    bool nestedFailed = false;

    ::KelvoApp& Client() { return cli_; }

    // ---- names ----
    // The remarks owner as the statements write it: RemDBUser, or the
    // system's default owner; in upper case where the system keeps names
    // written unquoted so.
    static std::string Owner(const DCItem& c) {
        const StoreRules r = RulesOf(c.DBSType());
        std::string o = c.RemDBUser;
        if (o.empty()) o = DefaultOwner(r, c.Uid);
        if (r.upperOwner) o = pax::UCase(o);
        return o;
    }
    // The name of table i as a catalogue list shows it: owner.name where
    // the system keeps the tables under an owner, else the bare name.
    static std::string PlainName(const DCItem& c, int i) {
        return RulesOf(c.DBSType()).ownedTables ? Owner(c) + "." + kRemTables[i] : std::string(kRemTables[i]);
    }
    // Which of the three tables a name found in the catalogue is; -1 none.
    int Which(const std::string& found) const {
        const std::string u = pax::UCase(pax::TrimWhite(found));
        for (int i = 0; i < 3; ++i)
            if (u == pax::UCase(PlainName(c_, i))) return i;
        return -1;
    }

    // ---- messages and questions ----
    void Say(xpMsgType t, const std::string& text, bool show) {
        if (c_.parent_) c_.parent_->RaiseFrmMainSayMessage(t, text, true, true, show);
    }
    int32_t Ask(const std::string& prompt, int32_t buttons, const std::string& title) {
        return c_.parent_ ? c_.parent_->RaiseMsgBox(prompt, buttons, title) : kNo;
    }
    void Debug(const std::string& sql) {
        if (c_.parent_ && c_.parent_->IsDebug()) pax::ZoOptLogInf(sql, KelvoSettings().DebugFilePath, true);
    }

    // ---- databases ----
    // The application's current database, when it is one of this
    // connection's.
    std::shared_ptr<DBItem> CurrentDB() const {
        if (!c_.parent_) return nullptr;
        const auto& db = c_.parent_->CurrKelvoItem();
        return (db && db->Parent().get() == &c_) ? db : nullptr;
    }
    // The database a read or save is about.
    std::shared_ptr<DBItem> DatabaseOf(xpRemType t, const std::shared_ptr<DBItem>& db,
                                       const std::shared_ptr<TabItem>& tab, const std::shared_ptr<ColItem>& col) {
        if (db) return db;
        if (tab) return tab->Parent();
        if (col)
            if (auto p = col->Parent()) return p->Parent();
        if (t != xpRemType_DBs) return nullptr;
        // The list of databases is read from the store of the connection's
        // own database.
        if (c_.kelvoItems_)
            for (const auto& d : *c_.kelvoItems_)
                if (d->IsDefaultDB) return d;
        return CurrentDB();
    }
    bool IsSystem(const std::shared_ptr<DBItem>& db) const { return db && pax::IsSysDB(db->DBName(), sys_); }
    // Statements go to the record's own database on the systems whose
    // gateway switches databases; without one, to the connection's own.
    void UseDatabase(const std::shared_ptr<DBItem>& db) { UseDatabase(db ? db->DBName() : std::string()); }
    void UseDatabase(const std::string& name) { cli_.SetCurrDatabase(d_.SendsDatabase() ? name : std::string()); }

    // ---- statements ----
    const kelvo::CatalogueStatement* Find(std::string_view kind, std::string_view name) const {
        const kelvo::CatalogueStatement* st = kelvo::FindCatalogueStatement(d_.Folder(), kind, name);
        // The systems that name the tables bare share one set of reads and saves.
        if (!st && kind == "remarks") st = kelvo::FindCatalogueStatement("generic", kind, name);
        return st;
    }
    bool Has(std::string_view kind, std::string_view name) const { return Find(kind, name) != nullptr; }
    // The statement filled for the system: the owner and the system number
    // are supplied here, the other values from params (only those the
    // statement uses).
    std::string Sql(std::string_view kind, std::string_view name, const kelvo::SqlParams& params = {}) const {
        const kelvo::CatalogueStatement* st = Find(kind, name);
        if (!st) pax::RaiseRunError(pax::paxErr_NoNumber, "no catalogue statement " + std::string(d_.Folder()) + "/" +
                                                              std::string(kind) + ":" + std::string(name));
        kelvo::SqlParams use;
        const auto& all = params.Values();
        for (const auto& p : st->placeholders) {
            auto it = all.find(p.name);
            if (it != all.end()) {
                const auto& v = it->second;
                switch (v.kind) {
                case kelvo::SqlParamKind::Id: use.Id(p.name, v.texts.at(0)); break;
                case kelvo::SqlParamKind::Text: use.Text(p.name, v.texts.at(0)); break;
                case kelvo::SqlParamKind::Int: use.Int(p.name, v.ints.at(0)); break;
                case kelvo::SqlParamKind::Texts: use.Texts(p.name, v.texts); break;
                case kelvo::SqlParamKind::Ints: use.Ints(p.name, v.ints); break;
                }
            } else if (p.name == "owner") {
                if (p.kind == kelvo::SqlParamKind::Id) use.Id("owner", Owner(c_));
                else use.Text("owner", Owner(c_));
            } else if (p.name == "dbstype") {
                use.Int("dbstype", sys_);
            }
        }
        std::string sql, error;
        if (!kelvo::FillSqlTemplate(st->text, d_, use, sql, error))
            pax::RaiseRunError(pax::paxErr_NoNumber, std::string(kind) + ":" + std::string(name) + ": " + error);
        return sql;
    }
    // The lines of a statement that is a list (one statement per line).
    std::vector<std::string> Lines(std::string_view kind, std::string_view name) const {
        const std::string all = Sql(kind, name);
        std::vector<std::string> out;
        for (std::size_t p = 0; p <= all.size();) {
            std::size_t e = all.find('\n', p);
            if (e == std::string::npos) e = all.size();
            std::string line = pax::TrimWhite(std::string_view(all).substr(p, e - p));
            if (!line.empty()) out.push_back(std::move(line));
            p = e + 1;
        }
        return out;
    }

    [[noreturn]] void StatementFailed(int32_t status, const std::string& text) {
        statementFailed = true;
        throw pax::paxRunError(status == 0 ? pax::paxErr_NoNumber : status, text.empty() ? "Operate Error" : text);
    }
    std::shared_ptr<WebRecordset> Run(const std::string& sql, const std::string& pre = {}, bool trans = false,
                                      bool batch = false) {
        std::string list = pre;
        auto rs = cli_.Execute(sql, list, trans, batch, false);
        if (cli_.OptStatus() != 0 || !rs) StatementFailed(cli_.OptStatus(), cli_.OptString());
        return rs;
    }
    // Every row of a read, in one exchange where the gateway allows.
    void Rows(const std::string& sql, const std::function<void(WebRecordset&)>& each, const std::string& pre = {},
              bool trans = false) {
        struct Keep {
            ::KelvoApp& a;
            int32_t v;
            ~Keep() { a.SetQryMaxRows(v); }
        } keep{cli_, cli_.QryMaxRows()};
        cli_.SetQryMaxRows(-1);
        auto rs = Run(sql, pre, trans);
        while (!rs->IsEOF()) {
            each(*rs);
            rs->MoveNext();
            if (rs->OptStatus() != 0) StatementFailed(rs->OptStatus(), rs->OptString());
        }
    }
    // The first row only; false when there is none.
    bool First(const std::string& sql, const std::function<void(WebRecordset&)>& each, const std::string& pre = {},
               bool trans = false) {
        auto rs = Run(sql, pre, trans);
        if (rs->IsEOF()) return false;
        each(*rs);
        return true;
    }
    // A value of the current row ("" for NULL); by name or position.
    static std::string Value(WebRecordset& rs, const char* field) {
        for (const auto& f : rs.Fields())
            if (pax::IEquals(f->Name(), field)) return f->IsNull() ? std::string() : std::string(f->ValueView());
        pax::RaiseRunError(pax::paxErr_NoNumber, std::string("the answer has no field ") + field);
    }
    static std::string ValueAt(WebRecordset& rs, int32_t i) {
        auto f = rs.Fields().Item(i);
        if (!f) pax::RaiseRunError(pax::paxErr_NoNumber, "the answer has no field " + std::to_string(i + 1));
        return f->IsNull() ? std::string() : std::string(f->ValueView());
    }
    static int32_t Int(WebRecordset& rs, const char* field) { return pax::ZoCLng(Value(rs, field)); }
    // Names: without the blanks a fixed-width column pads them with.
    static std::string Name(WebRecordset& rs, const char* field) { return RTrimBlanks(Value(rs, field)); }
    std::string RemarkOf(WebRecordset& rs) const {
        std::string r = Value(rs, "remark");
        return rules_.paddedRemark ? RTrimBlanks(r) : r;
    }

    // ---- the tables that exist ----
    bool HasLookup() const { return rules_.schemaLookup || Has("remarks_tables", "tables"); }
    // The remarks tables found in the database: (which, name as found).
    std::vector<std::pair<int, std::string>> Lookup(const std::shared_ptr<DBItem>& db) {
        std::vector<std::pair<int, std::string>> found;
        std::set<int> have;
        auto take = [&](const std::string& name) {
            const int i = Which(name);
            if (i >= 0 && have.insert(i).second) found.emplace_back(i, pax::TrimWhite(name));
        };
        UseDatabase(db);
        if (rules_.schemaLookup) {
            auto rs = cli_.OpenSchema(xpSchemaTables, {"", "", "", "table"}, "0");
            if (cli_.OptStatus() != 0 || !rs) StatementFailed(cli_.OptStatus(), cli_.OptString());
            for (; !rs->IsEOF(); rs->MoveNext()) take(Value(*rs, "table_name"));
        } else if (Has("remarks_tables", "tables")) {
            const std::string prefix = rules_.lookupAddsOwner ? Owner(c_) + "." : std::string();
            Rows(Sql("remarks_tables", "tables"), [&](WebRecordset& rs) { take(prefix + ValueAt(rs, 0)); });
        }
        return found;
    }

    // ---- reads ----
    void Read(xpRemType t, const std::shared_ptr<DBItem>& db, const std::shared_ptr<TabItem>& tab,
              const std::shared_ptr<ColItem>& col, const std::shared_ptr<DBItem>& where) {
        UseDatabase(where);
        kelvo::SqlParams p;
        switch (t) {
        case xpRemType_DBs: {
            if (!c_.kelvoItems_) return;
            Rows(Sql("remarks", "dbs"), [&](WebRecordset& rs) {
                const std::string name = Name(rs, "name");
                for (const auto& d : *c_.kelvoItems_)
                    if (d->ShortDBName() == name) {
                        d->RemID = Int(rs, "id");
                        d->SetRemark(pax::DecodeRemark(RemarkOf(rs)));
                    }
            });
            return;
        }
        case xpRemType_DB: {
            if (!db) return;
            p.Text("name", db->ShortDBName());
            const bool found = First(Sql("remarks", "db", p), [&](WebRecordset& rs) {
                db->RemID = Int(rs, "id");
                db->SetRemark(pax::DecodeRemark(RemarkOf(rs)));
            });
            // A database without a row has no id: one kept from before the
            // store was made again would attach its objects elsewhere.
            if (!found) db->RemID = 0, db->SetRemark("");
            return;
        }
        case xpRemType_Tables:
        case xpRemType_Views:
        case xpRemType_SPs: {
            if (!db || db->RemID == 0) return;
            const int32_t type = t - 2;
            const auto& list = t == xpRemType_Tables ? db->Tables() : t == xpRemType_Views ? db->Views() : db->SPs();
            if (!list) return;
            std::map<std::pair<std::string, std::string>, std::shared_ptr<TabItem>> byName;
            for (const auto& item : *list)
                if (item->TabType == type) byName[{item->DBUser, item->TabName}] = item;
            p.Int("dbid", db->RemID).Int("tabtype", type);
            Rows(Sql("remarks", "tabs", p), [&](WebRecordset& rs) {
                auto it = byName.find({Name(rs, "dbuser"), Name(rs, "name")});
                if (it == byName.end()) return;
                it->second->RemID = Int(rs, "id");
                it->second->SetRemark(pax::DecodeRemark(RemarkOf(rs)));
            });
            return;
        }
        case xpRemType_Table:
        case xpRemType_View:
        case xpRemType_SP: {
            if (!tab) return;
            auto tdb = tab->Parent();
            if (!tdb || tdb->RemID == 0) return;
            p.Int("dbid", tdb->RemID).Int("tabtype", tab->TabType).Text("dbuser", tab->DBUser).Text("name", tab->TabName);
            const bool found = First(Sql("remarks", "tab", p), [&](WebRecordset& rs) {
                tab->RemID = Int(rs, "id");
                tab->SetRemark(pax::DecodeRemark(RemarkOf(rs)));
            });
            if (!found) tab->RemID = 0, tab->SetRemark("");
            return;
        }
        case xpRemType_Columns: {
            if (!tab || tab->RemID == 0 || !tab->ColItems()) return;
            std::map<std::string, std::shared_ptr<ColItem>> byName;
            for (const auto& c : *tab->ColItems()) byName[c->ColName()] = c;
            p.Int("tabid", tab->RemID);
            Rows(Sql("remarks", "cols", p), [&](WebRecordset& rs) {
                auto it = byName.find(Name(rs, "name"));
                if (it == byName.end()) return;
                it->second->RemID = Int(rs, "id");
                it->second->SetRemark(pax::DecodeRemark(RemarkOf(rs)));
            });
            return;
        }
        case xpRemType_Column: {
            if (!col) return;
            auto ptab = col->Parent();
            if (!ptab || ptab->RemID == 0) return;
            p.Int("tabid", ptab->RemID).Text("name", col->ColName());
            const bool found = First(Sql("remarks", "col", p), [&](WebRecordset& rs) {
                col->RemID = Int(rs, "id");
                col->SetRemark(pax::DecodeRemark(RemarkOf(rs)));
            });
            if (!found) col->RemID = 0, col->SetRemark("");
            return;
        }
        default: return;
        }
    }

    // ---- saves ----
    // Updates the row the lookup finds or inserts it; returns its id.
    int32_t SaveRow(const char* what, const kelvo::SqlParams& p) {
        const std::string w(what);
        int32_t id = 0;
        if (First(Sql("remarks", w, p), [&](WebRecordset& rs) { id = Int(rs, "id"); })) {
            kelvo::SqlParams u = p;
            u.Int("id", id);
            Run(Sql("remarks", w + "_update", u));
            return id;
        }
        const std::string insert = Sql("remarks", w + "_insert", p);
        const std::string select = Sql("remarks", w + "_id", p);
        bool found = false;
        if (c_.Driver == kISQLPlusDriver) {
            Run(insert);
            found = First(select, [&](WebRecordset& rs) { id = Int(rs, "id"); });
        } else {
            // The insert travels before the select of its id, in one request.
            found = First(select, [&](WebRecordset& rs) { id = Int(rs, "id"); }, "<#SQL~>" + insert + "</~SQL#>",
                          c_.IsUseTran);
        }
        if (!found || id == 0) StatementFailed(-1, "the remarks store did not return the id of the row saved");
        return id;
    }

    // Ends the operation with the result of a nested read or save that
    // failed; true when it did.
    bool NestedFailed() {
        if (c_.OptStatus() == 0) return false;
        nestedFailed = true;
        return true;
    }

    void Save(xpRemType t, const std::string& stored, const std::shared_ptr<DBItem>& db,
              const std::shared_ptr<TabItem>& tab, const std::shared_ptr<ColItem>& col, bool IsShowMsg,
              const std::shared_ptr<DBItem>& where) {
        kelvo::SqlParams p;
        p.Text("remark", stored);
        switch (t) {
        case xpRemType_DB: {
            UseDatabase(where);
            p.Text("name", db->ShortDBName());
            db->RemID = SaveRow("db", p);
            db->SetRemark(pax::DecodeRemark(stored));
            return;
        }
        case xpRemType_Table:
        case xpRemType_View:
        case xpRemType_SP: {
            auto tdb = tab->Parent();
            // The database's row, read afresh and made when it is missing.
            c_.GetRemInf(xpRemType_DB, tdb, nullptr, nullptr, false, IsShowMsg);
            if (NestedFailed()) return;
            if (tdb->RemID == 0) {
                c_.SaveRemInf(xpRemType_DB, tdb->Remark(), tdb, nullptr, nullptr, false, IsShowMsg, false);
                if (NestedFailed()) return;
            }
            if (tdb->RemID == 0) StatementFailed(-1, "the remarks store holds no row for database " + tdb->DBName());
            UseDatabase(where);
            p.Int("dbid", tdb->RemID).Int("tabtype", tab->TabType).Text("dbuser", tab->DBUser).Text("name", tab->TabName);
            tab->RemID = SaveRow("tab", p);
            tab->SetRemark(pax::DecodeRemark(stored));
            return;
        }
        case xpRemType_Column: {
            auto ptab = col->Parent();
            auto pdb = ptab->Parent();
            const xpRemType tt = ObjectRemType(ptab->TabType);
            // The object's row, read afresh (its database's first) and made
            // when it is missing.
            c_.GetRemInf(xpRemType_DB, pdb, nullptr, nullptr, false, IsShowMsg);
            if (NestedFailed()) return;
            if (pdb->RemID == 0) ptab->RemID = 0;
            else {
                c_.GetRemInf(tt, nullptr, ptab, nullptr, false, IsShowMsg);
                if (NestedFailed()) return;
            }
            if (ptab->RemID == 0) {
                c_.SaveRemInf(tt, ptab->Remark(), nullptr, ptab, nullptr, false, IsShowMsg, false);
                if (NestedFailed()) return;
            }
            if (ptab->RemID == 0) StatementFailed(-1, "the remarks store holds no row for " + ptab->Key());
            UseDatabase(where);
            p.Int("tabid", ptab->RemID).Text("name", col->ColName());
            col->RemID = SaveRow("col", p);
            col->SetRemark(pax::DecodeRemark(stored));
            return;
        }
        default: return;
        }
    }

    // ---- after a failed read or save ----
    // A statement failed: on a system database the store is suspended; when
    // tables are missing the user may create the store (and a save is then
    // made again). Then the failure is shown.
    void Recover(const std::shared_ptr<DBItem>& where, bool IsShowMsg, const std::function<void()>& again) {
        if (nestedFailed) return;
        if (statementFailed && !c_.remSuspended_ && where && !c_.remCreating_) {
            if (IsSystem(where)) {
                c_.remSuspended_ = true;
            } else {
                const int32_t st = c_.OptStatus();
                const std::string text = c_.OptString();
                // While the tables are checked, and afterwards when all of
                // them are there, reads are not tried again: a read that
                // failed on a whole store would only fail again.
                c_.remSuspended_ = true;
                if (!c_.ChkRemDB(where)) {
                    c_.remSuspended_ = false;
                    const int32_t cst = c_.OptStatus();
                    const std::string ctext = c_.OptString();
                    if (Ask(T("_RemDBNotInstAndIsInstNow", "当前数据库还没有安装备注数据库，是否现在安装？"), kAskInstall,
                            where->DBName()) != kYes) {
                        c_.SetOpt(cst, ctext);
                        return;
                    }
                    bool ask = true;
                    c_.CreateRemDB(ask, where);
                    if (c_.OptStatus() == 0) {
                        if (again) again();
                        return;
                    }
                } else {
                    c_.SetOpt(st, text);
                }
            }
        }
        Say(xpMsgType_Fail, c_.OptString(), IsShowMsg);
    }

private:
    DCItem& c_;
    int32_t sys_;
    const kelvo::Dialect& d_;
    const StoreRules rules_;
    ::KelvoApp& cli_;
};

// ---- opening and checking the store ----

bool DCItem::OpenRemDB() {
    if (!IsUseRemDB) return false;
    if (RemDBUser.empty()) RemDBUser = DefaultOwner(RulesOf(DBSType()), Uid);
    if (parent_) parent_->RaiseFrmMainSayMessage(xpMsgType_Text, T("_ConnRemDB", "连接备注数据库"), true, true, true);
    remOpen_ = true;
    return true;
}

std::string DCItem::GetRemTables(const std::shared_ptr<DBItem>& oDBItem) {
    RemarkStore s(*this);
    std::string out;
    RunOpt("GetRemTables", [&] {
        for (const auto& [which, name] : s.Lookup(oDBItem ? oDBItem : s.CurrentDB())) {
            (void)which;
            out += "<" + name + ">";
        }
    });
    return out;
}

bool DCItem::IsRemDBCreated(const std::shared_ptr<DBItem>& oDBItem) { return !GetRemTables(oDBItem).empty(); }

bool DCItem::ChkRemDB(const std::shared_ptr<DBItem>& oDBItem) {
    RemarkStore s(*this);
    bool ready = false;
    RunOpt("ChkRemDB", [&] {
        const auto db = oDBItem ? oDBItem : s.CurrentDB();
        if (!db) {
            ready = true;
            return;
        }
        if (!s.HasLookup()) {
            ready = true;
            return;
        }
        if (s.Lookup(db).size() == 3) {
            ready = true;
            return;
        }
        Fail(T("_RemDBNotCreated", "备注数据库还没有创建!"));
    });
    return ready;
}

std::string DCItem::RemTabList(bool IsNotIn) {
    const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
    std::string out = IsNotIn ? " not in (" : " in (";
    for (int i = 0; i < 3; ++i) out += (i ? "," : "") + d.TextLiteral(RemarkStore::PlainName(*this, i));
    return out + ")";
}

bool DCItem::IsRemTable(const std::string& DBUser, const std::string& TabName) const {
    const std::string name = pax::TrimWhite(TabName);
    bool named = false;
    for (const char* t : kRemTables) named = named || pax::IEquals(name, t);
    if (!named) return false;
    // Where the tables belong to an owner, another user's table of the same
    // name is an ordinary table.
    if (RulesOf(DBSType()).ownedTables) return pax::IEquals(pax::TrimWhite(DBUser), RemarkStore::Owner(*this));
    return true;
}

// ---- creating the store ----

void DCItem::CreateRemDB(bool& IsAsk, const std::shared_ptr<DBItem>& oDBItem) {
    RemarkStore s(*this);
    int32_t failStatus = 0;
    std::string failText;
    bool shown = false;
    RunOpt("CreateRemDB", [&] {
        struct Creating {
            bool& flag;
            bool was;
            ~Creating() { flag = was; }
        } creating{remCreating_, remCreating_};
        remCreating_ = true;
        s.Say(xpMsgType_Text, T("_CreatingRemDB", "正在创建备注数据库..."), true);
        const auto db = oDBItem ? oDBItem : s.CurrentDB();
        const auto existing = s.Lookup(db);
        if (!s.Has("remarks_create", "create"))
            Fail(T("_RemDBNotSupported", "这种数据库系统不能建立备注数据库") + ": " + DBSTypeName(DBSType()));
        const std::vector<std::string> creates = s.Lines("remarks_create", "create");

        if (!existing.empty() && IsAsk &&
            s.Ask(T("_RemDBExist", "备注数据库已存在，是否重建？"), kAskRebuild, db ? db->DBName() : std::string()) !=
                kYes) {
            remSuspended_ = false;
            shown = true;
            return;
        }

        const bool alone = Driver == kISQLPlusDriver;
        ::KelvoApp& cli = s.Client();
        // Sends a list of statements; a failure is shown and the work goes on.
        auto send = [&](std::vector<std::string>& list) -> bool {
            if (list.empty()) return true;
            std::string pre;
            for (const auto& x : list) pre += "<#SQL~>" + x + "</~SQL#>";
            list.clear();
            s.UseDatabase(db);
            auto rs = cli.Execute("", pre, IsUseTran, false, false);
            if (cli.OptStatus() == 0 && rs) return true;
            const std::string text = cli.OptString().empty() ? std::string("Operate Error") : cli.OptString();
            s.Say(xpMsgType_Fail, text, true);
            if (failStatus == 0) failStatus = cli.OptStatus() == 0 ? -1 : cli.OptStatus(), failText = text;
            return false;
        };
        auto add = [&](const std::string& sql, std::vector<std::string>& list) {
            s.Say(xpMsgType_Text, sql, true);
            s.Debug(sql);
            list.push_back(sql);
            if (alone) send(list);
        };

        std::vector<std::string> list;
        for (const auto& [which, name] : existing) {
            (void)name;
            add(s.Sql("remarks_create", kDropStatements[which]), list);
            if (s.Has("remarks_create", kDropSequences[which])) add(s.Sql("remarks_create", kDropSequences[which]), list);
            send(list);
        }

        bool createdOK = true;
        if (RulesOf(DBSType()).createsAsOneStatement) {
            // One statement: the whole set, each followed by CR LF.
            std::string joined;
            for (const auto& sql : creates) {
                s.Say(xpMsgType_Text, sql, true);
                s.Debug(sql);
                joined += sql + "\r\n";
            }
            list.push_back(joined);
            createdOK = send(list);
        } else {
            const int32_t before = failStatus;
            for (const auto& sql : creates) add(sql, list);
            createdOK = send(list) && failStatus == before;
        }

        if (createdOK) {
            remSuspended_ = false;
            // The database's own row.
            if (db && IsUseRemDB && !alone) {
                SaveRemInf(xpRemType_DB, "", db, nullptr, nullptr, false, true, true);
                if (OptStatus() != 0 && failStatus == 0) failStatus = OptStatus(), failText = OptString();
            }
        }
        if (failStatus == 0) s.Say(xpMsgType_OK, T("_OK", "成功"), true);
        remSuspended_ = false;
        shown = true;
    });
    if (!shown) {
        // The lookup or the code failed: nothing was changed.
        s.Say(xpMsgType_Fail, OptString(), true);
    } else if (failStatus != 0) {
        // The statements that failed were shown one by one; the operation
        // does not pass for done.
        SetOpt(failStatus, failText);
    }
}

// ---- reading and saving remarks ----

int32_t DCItem::GetRemInf(xpRemType RemType, const std::shared_ptr<DBItem>& oDBItem,
                          const std::shared_ptr<TabItem>& oTabItem, const std::shared_ptr<ColItem>& oColItem,
                          bool IsSayOK, bool IsShowMsg) {
    if (RemType < xpRemType_DBs || RemType > xpRemType_Column) {
        SetOpt(0, "OK");
        return 0;
    }
    RemarkStore s(*this);
    std::shared_ptr<DBItem> where;
    RunOpt("GetRemInf", [&] {
        where = s.DatabaseOf(RemType, oDBItem, oTabItem, oColItem);
        if (!IsUseRemDB || s.IsSystem(where) || remSuspended_) return;
        if (!remOpen_ && !OpenRemDB()) return;
        s.Say(xpMsgType_Text, T("_GetRemInf", "读取备注信息"), IsShowMsg);
        s.Read(RemType, oDBItem, oTabItem, oColItem, where);
        if (IsSayOK) s.Say(xpMsgType_OK, T("_OK", "成功"), IsShowMsg);
    });
    if (OptStatus() != 0) s.Recover(where, IsShowMsg, nullptr);
    return 0;
}

int32_t DCItem::SaveRemInf(xpRemType RemType, const std::string& NewRemark, const std::shared_ptr<DBItem>& oDBItem,
                           const std::shared_ptr<TabItem>& oTabItem, const std::shared_ptr<ColItem>& oColItem,
                           bool IsSayOK, bool IsShowMsg, bool IsSayMsg) {
    const bool saves = RemType == xpRemType_DB || RemType == xpRemType_Table || RemType == xpRemType_View ||
                       RemType == xpRemType_SP || RemType == xpRemType_Column;
    if (!saves) {
        SetOpt(0, "OK");
        return 0;
    }
    RemarkStore s(*this);
    std::shared_ptr<DBItem> where;
    const std::string stored = StoredRemark(NewRemark);
    // The store's remark column has a size: a remark beyond it is refused
    // before anything is sent (the server's refusal would otherwise count
    // as a failing store).
    if (const StoreRules rules = RulesOf(DBSType()); !RemarkFits(rules, stored)) {
        RunOpt("SaveRemInf", [&] {
            Fail(T("_RemarkTooLong", "备注太长，备注数据库容纳不下，备注没有保存") + " (" +
                 std::to_string(RemarkWidth(rules, stored)) + " > " + std::to_string(rules.remarkLimit) + ")");
        });
        s.Say(xpMsgType_Fail, OptString(), IsShowMsg);
        return 0;
    }
    auto body = [&] {
        where = s.DatabaseOf(RemType, oDBItem, oTabItem, oColItem);
        // The record the remark belongs to, and the chain up to its database.
        const bool whole = RemType == xpRemType_DB            ? static_cast<bool>(oDBItem)
                           : RemType == xpRemType_Column     ? oColItem && oColItem->Parent() &&
                                                                  oColItem->Parent()->Parent()
                                                             : oTabItem && oTabItem->Parent();
        if (!whole) Fail(T("_RemNoRecord", "没有指定要保存备注的对象"));
        // A remark that cannot be stored is never reported as saved.
        if (!IsUseRemDB) Fail(T("_RemDBNotUsed", "此连接没有启用备注数据库，备注没有保存。"));
        if (s.IsSystem(where)) Fail(T("_RemSysDBNotSaved", "系统数据库不保存备注，备注没有保存。"));
        if (remSuspended_)
            Fail(T("_RemDBSuspended",
                   "读取备注失败后，此连接已暂停使用备注数据库，备注没有保存。请重新创建备注数据库后再试。"));
        if (!remOpen_) OpenRemDB();
        if (IsSayMsg) s.Say(xpMsgType_Text, T("_SaveRemInf", "保存备注信息"), IsShowMsg);
        s.Save(RemType, stored, oDBItem, oTabItem, oColItem, IsShowMsg, where);
        if (s.nestedFailed) return;
        if (IsSayOK && IsSayMsg) s.Say(xpMsgType_OK, T("_OK", "成功"), IsShowMsg);
    };
    RunOpt("SaveRemInf", body);
    if (OptStatus() != 0)
        s.Recover(where, IsShowMsg, [&] {
            // The store was just created: the remark is saved now, once.
            s.statementFailed = false;
            RunOpt("SaveRemInf", body);
            if (OptStatus() != 0 && !s.nestedFailed) s.Say(xpMsgType_Fail, OptString(), IsShowMsg);
        });
    return 0;
}

// ---- export and import ----

void DCItem::ExportDBRemark(const std::string& DBName, const std::string& DBRemFile) {
    RemarkStore s(*this);
    Splash splash(parent_);
    int32_t tabs = 0, cols = 0;
    remDeclined_ = false;
    RunOpt("ExportDBRemark", [&] {
        try {
            splash.Step();
            const std::string shortName = ShortName(DBName);
            s.UseDatabase(DBName);
            kelvo::SqlParams p;
            p.Text("name", shortName);
            int32_t dbid = 0;
            std::string text;
            pax::XMLAddStr(text, "DBRs", "", xpXMLAddWhere_Left, true);
            const bool found = s.First(s.Sql("remarks", "export_db", p), [&](WebRecordset& rs) {
                dbid = RemarkStore::Int(rs, "id");
                pax::XMLAddStr(text, "DB", "", xpXMLAddWhere_Left, true);
                pax::XMLAddStr(text, "DBSType", RemarkStore::Value(rs, "dbstype"), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(text, "Name", FileValue(RemarkStore::Name(rs, "name")), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(text, "Remark", FileValue(StoredOrDash(s.RemarkOf(rs))), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(text, "DB", "", xpXMLAddWhere_Right, true);
            });
            if (!found) Fail(T("_RemDBNotCreated", "备注数据库还没有创建!"));
            splash.Step();

            p.Int("dbid", dbid);
            splash.Step();
            std::string block;
            s.Rows(s.Sql("remarks", "export_tabs", p), [&](WebRecordset& rs) {
                pax::XMLAddStr(block, "Tab", "", xpXMLAddWhere_Left, true);
                pax::XMLAddStr(block, "TabType", RemarkStore::Value(rs, "tabtype"), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(block, "DBUser", FileValue(RemarkStore::Name(rs, "dbuser")), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(block, "Name", FileValue(RemarkStore::Name(rs, "name")), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(block, "Remark", FileValue(StoredOrDash(s.RemarkOf(rs))), xpXMLAddWhere_Both, true, 1);
                pax::XMLAddStr(block, "Tab", "", xpXMLAddWhere_Right, true);
                ++tabs;
                splash.Step(40);
            });
            splash.UpTo(40);
            if (tabs > 0) {
                pax::XMLAddStr(text, "Tabs", "", xpXMLAddWhere_Left, true);
                text += block;
                pax::XMLAddStr(text, "Tabs", "", xpXMLAddWhere_Right, true);
                splash.Step();
                block.clear();
                s.Rows(s.Sql("remarks", "export_cols", p), [&](WebRecordset& rs) {
                    pax::XMLAddStr(block, "Col", "", xpXMLAddWhere_Left, true);
                    pax::XMLAddStr(block, "TabType", RemarkStore::Value(rs, "tabtype"), xpXMLAddWhere_Both, true, 1);
                    pax::XMLAddStr(block, "DBUser", FileValue(RemarkStore::Name(rs, "dbuser")), xpXMLAddWhere_Both,
                                   true, 1);
                    pax::XMLAddStr(block, "TabName", FileValue(RemarkStore::Name(rs, "tabname")), xpXMLAddWhere_Both,
                                   true, 1);
                    pax::XMLAddStr(block, "ColName", FileValue(RemarkStore::Name(rs, "colname")), xpXMLAddWhere_Both,
                                   true, 1);
                    pax::XMLAddStr(block, "Remark", FileValue(StoredOrDash(s.RemarkOf(rs))), xpXMLAddWhere_Both, true,
                                   1);
                    pax::XMLAddStr(block, "Col", "", xpXMLAddWhere_Right, true);
                    if (++cols % 100 == 0) splash.Step(100);
                });
                if (cols > 0) {
                    pax::XMLAddStr(text, "Cols", "", xpXMLAddWhere_Left, true);
                    text += block;
                    pax::XMLAddStr(text, "Cols", "", xpXMLAddWhere_Right, true);
                }
            }
            pax::XMLAddStr(text, "DBRs", "", xpXMLAddWhere_Right, true);
            splash.UpTo(100);

            // Written whole or not at all: a temporary file renamed into place.
            std::string err;
            if (int32_t r = pax::WriteTextFile(DBRemFile, text, err, paxCodePage_GB18030, 0666); r != 0)
                Fail(DBRemFile + ": " + err, r);
            splash.Step();
            s.Say(xpMsgType_Text, T("_ExportTabsRem", "导出表(视图、存储过程)的备注信息") + ":" + std::to_string(tabs), true);
            s.Say(xpMsgType_Text, T("_ExportColsRem", "导出列(存储过程参数)的备注信息") + ":" + std::to_string(cols), true);
        } catch (const pax::paxRunError& e) {
            kelvoAppForSchema_->ZoOptLogInf(std::string(e.what()) + "Line:" + std::to_string(e.Line()),
                                            KelvoSettings().LogFilePath, true);
            throw;
        }
    });
}

void DCItem::ImportDBRemark(const std::string& DBName, const std::string& DBRemFile) {
    RemarkStore s(*this);
    Splash splash(parent_);
    bool cancelled = false;
    remDeclined_ = false;
    RunOpt("ImportDBRemark", [&] {
        // The whole file is read and checked before the store is touched.
        std::string text, err;
        if (int32_t r = pax::ReadTextFile(DBRemFile, text, err, paxCodePage_Auto); r != 0)
            Fail(DBRemFile + ": " + err, r);
        RemarkFile f;
        const std::string why = RemarkFileReader(text).Read(RulesOf(DBSType()), f);
        if (!why.empty()) Fail(T("_DBRFileInvalid", "备注文件格式不正确") + ": " + why);
        const std::string shortName = ShortName(DBName);

        // The database the remarks go to must be able to keep them.
        const auto db = KelvoItems()->TryItem(DBName);
        if (!db) Fail(T("_RemNoSuchDB", "找不到要导入备注的数据库") + ": " + DBName);
        if (!IsUseRemDB) Fail(T("_RemDBNotUsed", "此连接没有启用备注数据库，备注没有保存。"));
        if (s.IsSystem(db)) Fail(T("_RemSysDBNotSaved", "系统数据库不保存备注，备注没有保存。"));
        if (!remOpen_) OpenRemDB();

        if (f.dbsType != DBSType() || f.name != shortName) {
            const std::string prompt = T("_DBNameNotMatch", "数据库名称或类型信息不匹配,是否导入?") + "\r\n" +
                                       T("_ThisDatabase", "当前数据库:") + " {" + DBSTypeName(DBSType()) + "}[" +
                                       shortName + "]\r\n" + T("_DBRFile", "数据库备注文件:") + "{" +
                                       DBSTypeName(f.dbsType) + "}[" + f.name + "]";
            if (s.Ask(prompt, kAskMismatch, T("_ImportDBRemark", "导入数据库备注信息")) != kYes) {
                cancelled = true;
                return;
            }
        }

        // The store holds only what is imported.
        splash.Step();
        bool ask = false;
        CreateRemDB(ask, db);
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        splash.Step();
        // The file holds the stored form; the save stores what it is given.
        SaveRemInf(xpRemType_DB, pax::DecodeRemark(f.remark), db, nullptr, nullptr, false, true, true);
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
        const int32_t dbid = db->RemID;
        if (dbid == 0) Fail(T("_RemDBRowMissing", "备注数据库中没有当前数据库的记录") + ": " + DBName);

        const bool alone = Driver == kISQLPlusDriver;
        // Batches of rows: the head once, one row per tuple.
        auto sendBatch = [&](const std::string& head, std::vector<std::string>& rows) {
            if (rows.empty()) return;
            s.UseDatabase(DBName);
            if (alone) {
                for (const auto& r : rows) s.Run(head + " " + r);
            } else {
                std::string pre;
                for (const auto& r : rows) pre += "<#SQL~>" + r + "</~SQL#>";
                s.Run(head, pre, IsUseTran, true);
            }
            rows.clear();
        };

        splash.Step();
        kelvo::SqlParams p;
        p.Int("dbid", dbid);
        const std::string tabHead = s.Sql("remarks", "import_tab_head");
        std::vector<std::string> rows;
        std::size_t n = 0;
        for (const auto& t : f.tabs) {
            kelvo::SqlParams r = p;
            r.Int("tabtype", t.type).Text("dbuser", t.dbuser).Text("name", t.name).Text("remark", t.remark);
            rows.push_back(s.Sql("remarks", "import_tab_row", r));
            if (rows.size() == kBatchRows) sendBatch(tabHead, rows);
            if (++n % 10 == 0) splash.Step(40);
        }
        sendBatch(tabHead, rows);
        splash.UpTo(40);

        // The ids of the objects, by exact type, owner and name.
        std::map<std::tuple<int32_t, std::string, std::string>, int32_t> ids;
        s.UseDatabase(DBName);
        s.Rows(s.Sql("remarks", "import_map", p), [&](WebRecordset& rs) {
            ids[{RemarkStore::Int(rs, "tabtype"), pax::TrimWhite(RemarkStore::Value(rs, "dbuser")),
                 pax::TrimWhite(RemarkStore::Value(rs, "name"))}] = RemarkStore::Int(rs, "id");
            if (ids.size() % 10 == 0) splash.Step(60);
        });
        splash.UpTo(60);
        if (ids.size() != f.tabs.size())
            Fail(T("_RemImportIncomplete", "导入的备注与备注文件不符") + ": " + std::to_string(ids.size()) + "/" +
                 std::to_string(f.tabs.size()));

        const std::string colHead = s.Sql("remarks", "import_col_head");
        std::size_t imported = 0;
        n = 0;
        for (const auto& c : f.cols) {
            if (++n % 10 == 0) splash.Step(100);
            auto it = ids.find({c.type, c.dbuser, c.tabName});
            if (it == ids.end() || it->second <= 0) continue;
            kelvo::SqlParams r;
            r.Int("tabid", it->second).Text("name", c.colName).Text("remark", c.remark);
            rows.push_back(s.Sql("remarks", "import_col_row", r));
            ++imported;
            if (rows.size() == kBatchRows) sendBatch(colHead, rows);
        }
        sendBatch(colHead, rows);
        splash.UpTo(100);
        s.Say(xpMsgType_Text, T("_ImportTabsRem", "导入表(视图、存储过程)的备注信息") + ":" + std::to_string(ids.size()),
              true);
        s.Say(xpMsgType_Text, T("_ImportColsRem", "导入列(存储过程参数)的备注信息") + ":" + std::to_string(imported),
              true);
    });
    if (cancelled) {
        s.Say(xpMsgType_Text, T("_ImportTabsRem", "导入表(视图、存储过程)的备注信息") + ":0", true);
        s.Say(xpMsgType_Text, T("_ImportColsRem", "导入列(存储过程参数)的备注信息") + ":0", true);
        splash.UpTo(100);
        SetOpt(1, T("_Canceled", "被取消!"));
        remDeclined_ = true;
    }
}
