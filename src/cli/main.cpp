// kelvo-cli: runs statements and schema requests against a gateway script
// from the command line, for users who script against a gateway.
//
// Exit codes: 0 success, 1 failure (the message on stderr), 2 usage error,
// 130 cancelled with Ctrl+C.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "CliDeploy.h"
#include "CliInteractive.h"
#include "CliModel.h"
#include "CliOptions.h"
#include "CliOutput.h"
#include "DBApp.h"
#include "DCItem.h"
#include "KelvoApp.h"
#include "KelvoHistory.h"
#include "KelvoMainSettings.h"
#include "KelvoSettings.h"
#include "KelvoSqlText.h"
#include "KelvoText.h"
#include "WebRecordset.h"
#include "export/KelvoExportRun.h"
#include "ZoMLang.h"
#include "dialect/KelvoDialect.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxText.h"

using namespace kelvocli;

namespace {

// The client prints whole results: with slices, this many later slices are
// on their way while one is printed (a slow link's round trips overlap).
constexpr int32_t kDefaultReadAhead = 8;

volatile std::sig_atomic_t g_interrupted = 0;

void OnSigInt(int) { g_interrupted = 1; }

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// A message of the object model library, in the language of the gateway
// library's messages (--lang, else the user's). The command line reaches a
// gateway without the object model, yet shows its answers in the words the
// object model uses when it connects a stored definition.
std::string ModelText(const char* key, const char* defaultText) {
    static MultiLangApp dict;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        dict.LoadDictFile(KelvoSettings().MLDictFilePath, "KelvoMain", KelvoCurrentLanguage());
    }
    return dict.GetText("Main", key, defaultText);
}

// A gateway refuses a wrong handshake and an address locked out after too
// many failures with bare tokens; the user reads what they mean.
std::string Readable(const std::string& text) {
    const std::string answer = pax::TrimWhite(text);
    if (answer == "~HandKeyErr~")
        return ModelText("_HandKeyErr", "握手串不符，设置的握手串必须与网站服务器端脚本的 HAND_KEY 常量设置一致。");
    if (answer == "~ConnErrTomore~") return ModelText("_ConnFailTomore", "连接数据库失败的次数太多");
    return text;
}

// Writes everything or gives up quietly (a closed pipe ends the program
// through the failed write check below).
bool WriteOut(std::string& buf) {
    std::size_t off = 0;
    while (off < buf.size()) {
        ssize_t n = ::write(STDOUT_FILENO, buf.data() + off, buf.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    buf.clear();
    return true;
}

// The progress line on a terminal: rows, bytes and elapsed time, fed by
// NowRunning; a Ctrl+C cancels the running request.
class Progress : public KelvoAppEvents {
public:
    explicit Progress(bool show) : show_(show), start_(std::chrono::steady_clock::now()) {}

    void NowRunning(double, int32_t TotalBytes, bool& IsCancel) override {
        if (g_interrupted) {
            IsCancel = true;
            return;
        }
        bytes_ = TotalBytes;
        Draw(false);
    }
    void AddRows(long n) {
        rows_ += n;
        Draw(false);
    }
    void Clear() {
        if (drawn_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            drawn_ = false;
        }
    }

private:
    void Draw(bool force) {
        if (!show_) return;
        auto now = std::chrono::steady_clock::now();
        if (!force && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        double secs = std::chrono::duration<double>(now - start_).count();
        std::fprintf(stderr, "\r\033[K%ld rows, %ld bytes, %.1f s", rows_, static_cast<long>(bytes_), secs);
        std::fflush(stderr);
        drawn_ = true;
    }

    bool show_;
    bool drawn_ = false;
    long rows_ = 0;
    int32_t bytes_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

// The host of a stored connection: answers the model's questions as the
// window would (the statement, the cancel flag) and logs in with the
// saved password, else KELVO_PWD, else one asked on the terminal.
class StoredHost : public DBAppEvents {
public:
    StoredHost(std::string sql, Progress& p, bool verbose = false, bool yes = false)
        : sql_(std::move(sql)), progress_(p), verbose_(verbose), yes_(yes) {}

    // While the store loads, what the model reports about it (a definition
    // skipped as damaged) is kept, to go to standard error when the load
    // itself succeeded; a failed load says it all in its own message.
    bool Loading = false;
    std::vector<std::string> LoadNotes;
    void EventFrmMainSayMessage(xpMsgType& MsgType, std::string& MsgText, bool&, bool&, bool&) override {
        if (Loading && MsgType == xpMsgType_Fail) LoadNotes.push_back(MsgText);
        else if (verbose_ && !Loading) Say(MsgText);
    }
    // A question of the model: Yes (or OK) with --yes; otherwise it is shown
    // and answered No (or Cancel), so that nothing is changed unasked.
    void EventMsgBox(std::string& Prompt, int32_t& Buttons, std::string& Title, int32_t& MsgBoxRes) override {
        enum { kOK = 1, kCancel = 2, kYes = 6, kNo = 7 };
        const int32_t set = Buttons & 0x0F;  // 0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No
        const bool question = set == 1 || set == 3 || set == 4;
        if (!question) {
            if (verbose_) Say((Title.empty() ? "" : Title + ": ") + Prompt);
            MsgBoxRes = kOK;
            return;
        }
        Say((Title.empty() ? "" : Title + ": ") + Prompt + (yes_ ? " (--yes: yes)" : " (answered no; --yes answers yes)"));
        MsgBoxRes = yes_ ? (set == 1 ? kOK : kYes) : (set == 1 ? kCancel : kNo);
    }

    // The prompt runs one statement after another through the same host.
    void SetSql(std::string sql) { sql_ = std::move(sql); }

    void EventFrmMainGetValue(std::string& GetWhat, std::string& Value, std::string&) override {
        if (GetWhat == "RtbCmd_Text") Value = sql_;
        else if (GetWhat == "RunIsCancel") Value = g_interrupted ? "True" : "False";
        else if (GetWhat == "IsBusy") Value = "False";
    }
    void EventFrmMainSayUseTime(xpSayUseTime&) override {
        bool cancel = false;
        progress_.NowRunning(0, 0, cancel);
    }
    void EventConnKelvo(DCItem& c, int32_t& Step, bool& IsReLogin, bool&, bool& IsExitSub, std::string&) override {
        if (Step != 1) return;
        IsReLogin = false;
        // One login: a refused password ends the run with the gateway's text.
        if (asked_) {
            IsExitSub = true;
            return;
        }
        asked_ = true;
        if (!c.Pwd.empty()) return;
        if (std::optional<std::string> env = Env("KELVO_PWD")) {
            c.Pwd = *env;
        } else if (::isatty(STDIN_FILENO) == 1) {
            c.Pwd = AskPassword(c.DBConnName);
        } else {
            IsExitSub = true;
        }
    }

private:
    static std::string AskPassword(const std::string& name) { return ::AskPassword("Password for " + name + ": "); }

    void Say(const std::string& text) {
        progress_.Clear();
        std::fprintf(stderr, "%s\n", text.c_str());
    }

    std::string sql_;
    Progress& progress_;
    bool verbose_ = false;
    bool yes_ = false;
    bool asked_ = false;
};

class Runner {
public:
    Runner(const CliOptions& o, Progress& p) : o_(o), progress_(p), writer_(MakeWriter(o.format)) {}

    int Fail(const std::string& text) {
        progress_.Clear();
        WriteOut(writer_->Buffer());
        std::fprintf(stderr, "%s\n", Readable(text).c_str());
        return g_interrupted ? 130 : 1;
    }

    // Prints one result; false when reading it failed.
    bool Print(WebRecordset& rs) {
        WebFields& f = rs.Fields();
        if (f.Count() == 0) {
            progress_.Clear();
            std::fprintf(stderr, "%d rows affected\n", rs.RowsAffected());
            return true;
        }
        std::vector<FieldInfo> info;
        for (const auto& fld : f) info.push_back({fld->Name(), fld->DataType(), fld->DefinedSize()});
        writer_->Begin(info);
        if (!writer_->Error().empty()) return error_ = writer_->Error(), false;
        std::vector<std::string_view> values(info.size());
        std::vector<bool> nulls(info.size());
        long pending = 0;
        while (!rs.IsEOF()) {
            if (g_interrupted) return false;
            std::size_t i = 0;
            for (const auto& fld : f) {
                values[i] = fld->ValueView();
                nulls[i] = fld->IsNull();
                ++i;
            }
            writer_->Row(values, nulls);
            if (!writer_->Error().empty()) return error_ = writer_->Error(), false;
            ++pending;
            if (writer_->Buffer().size() > (1u << 16)) {
                if (!WriteOut(writer_->Buffer())) return false;
                progress_.AddRows(pending);
                pending = 0;
            }
            rs.MoveNext();
            if (rs.OptStatus() != 0) {
                error_ = rs.OptString();
                return false;
            }
        }
        progress_.AddRows(pending);
        writer_->End(rs.RowsAffected());
        return WriteOut(writer_->Buffer());
    }

    // Prints a result and every further one.
    int PrintAll(std::shared_ptr<WebRecordset> rs) {
        while (rs) {
            if (!Print(*rs)) return Fail(error_.empty() ? "Operate Canceled" : error_);
            std::shared_ptr<WebRecordset> next = rs->NextRecordset();
            if (!next && rs->OptStatus() != 0) return Fail(rs->OptString());
            rs = next;
        }
        progress_.Clear();
        return g_interrupted ? Fail("Operate Canceled") : 0;
    }

    // The gateway client of --url, with the connection options.
    std::shared_ptr<KelvoApp> MakeApp() {
        auto app = std::make_shared<KelvoApp>();
        app->SetListener(&progress_);
        app->SetConnUrl(o_.url);
        app->SetDriver(o_.driver);
        std::optional<std::string> handKey = o_.handKey ? o_.handKey : Env("KELVO_HANDKEY");
        app->SetHandKey(handKey.value_or(""));
        if (o_.connTimeout) app->SetConnTimeout(*o_.connTimeout);
        if (o_.cmdTimeout) app->SetCmdTimeout(*o_.cmdTimeout);
        if (o_.rowsPerComm) app->SetRowsPerComm(*o_.rowsPerComm);
        if (o_.maxRows) app->SetQryMaxRows(*o_.maxRows);
        app->SetReadAhead(o_.readAhead.value_or(kDefaultReadAhead));
        // A gateway with a certificate of its own: its authority is trusted
        // besides the system's, and the checks stay on.
        app->HttpItem().SetCAFile(o_.caFile);
        if (!o_.proxy.empty()) {
            std::optional<std::string> ppwd = o_.proxyPwd ? o_.proxyPwd : Env("KELVO_PROXY_PWD");
            app->SetProxy(xpNamedProxy, o_.proxyHost, o_.proxyPort, o_.proxyUser.value_or(""), ppwd.value_or(""));
        }
        return app;
    }

    int Run() {
        std::shared_ptr<KelvoApp> app = MakeApp();
        if (o_.action == Action::ScriptVersion) {
            app->GetScriptVersion(o_.driver);
            if (app->OptStatus() != 0) return Fail(app->OptString());
            return PrintPairs({"Version", "ScriptType", "WebSite"},
                              {app->ScriptVersion(), app->ScriptTypeStr(), app->ScriptWebSite()});
        }
        if (o_.action == Action::Paths) {
            std::string root, map;
            app->GetRootAndMapPath(root, map);
            if (app->OptStatus() != 0) return Fail(app->OptString());
            return PrintPairs({"RootPath", "MapPath"}, {root, map});
        }

        std::string sql = o_.sql;
        if (o_.action == Action::File) {
            std::string err;
            if (pax::ReadTextFile(o_.file, sql, err, paxCodePage_Auto) != 0) return Fail(err);
        }
        std::optional<std::string> pwd = o_.pwd ? o_.pwd : Env("KELVO_PWD");
        app->ConnDB(o_.conn, "", pwd.value_or(""));
        if (app->OptStatus() != 0) return Fail(app->OptString());

        std::shared_ptr<WebRecordset> rs;
        if (o_.action == Action::Schema) {
            std::vector<std::string> rest = o_.rest ? SplitList(*o_.rest) : std::vector<std::string>();
            // Restrictions left out are empty.
            if (rest.size() < 16) rest.resize(16);
            rs = app->OpenSchema(o_.schema, rest);
        } else {
            rs = app->Execute(sql);
        }
        if (!rs) return Fail(app->OptString());
        return PrintAll(rs);
    }

    // --list and --connect: the user's connection file, read only: nothing
    // is written beside it, not even the copy the model keeps of a damaged
    // file; a definition that cannot be read is named on standard error.
    int RunStored() {
        std::string sql = o_.sql;
        if (o_.action == Action::File) {
            std::string err;
            if (pax::ReadTextFile(o_.file, sql, err, paxCodePage_Auto) != 0) return Fail(err);
        }
        StoredHost host(sql, progress_);
        DBApp app;
        if (int r = LoadStore(app, host)) return r;

        if (o_.action == Action::List) {
            std::vector<std::vector<std::string>> rows;
            for (const auto& g : *app.KelvoGroupItems()) {
                bool any = false;
                for (const auto& c : *app.WebDCItems())
                    if (c->GroupName == g->GroupName) {
                        rows.push_back({g->GroupName, c->DBConnName, c->Driver, c->ConnUrl(), c->Uid, c->Remark});
                        any = true;
                    }
                if (!any) rows.push_back({g->GroupName, "", "", "", "", ""});
            }
            return PrintTable({"Group", "DBConnName", "Driver", "ConnUrl", "Uid", "Remark"}, rows);
        }

        auto conn = StoredDefinition(app);
        if (!conn) return Fail(NoDefinitionText(app));
        SetSqlExportTarget(o_.table, conn->Driver);  // --format sql: the definition's system
        conn->ConnKelvo();
        if (conn->Status != xpDBConnStatus_Connected)
            return Fail(conn->OptStatus() != 0 ? conn->OptString() : "kelvo-cli: not connected to " + o_.connect);
        app.CurrRightWebDCItemKey = conn->DBConnName;
        app.ExecSQL(kelvo::DialectOf(conn->DBSType()).SendsUnixLineEnds());
        kelvo::AddHistory(conn->DBConnName, "", sql, conn->DBSType());  // the connection's query history
        if (app.OptStatus() != 0 || !app.RsExecSQL) return Fail(app.OptString());
        return PrintAll(app.RsExecSQL);
    }

    // The catalogue and remarks actions: a stored definition (--connect) or
    // one made in memory from the connection options, which is never saved.
    int RunModel() {
        StoredHost host("", progress_, o_.verbose, o_.yes);
        DBApp app;
        std::shared_ptr<DCItem> conn;
        if (!o_.connect.empty()) {
            if (int r = LoadStore(app, host)) return r;
            conn = StoredDefinition(app);
            if (!conn) return Fail(NoDefinitionText(app));
        } else {
            Prepare(app, host);
            conn = UnsavedDefinition(app);
        }
        const bool remarks = o_.action == Action::Remark || o_.action == Action::SetRemark ||
                             o_.action == Action::ExportRemarks || o_.action == Action::ImportRemarks;
        // Asked for remarks, the user wants the remarks store whatever the
        // definition says.
        if (remarks) conn->IsUseRemDB = true;
        conn->ConnKelvo();
        if (conn->Status != xpDBConnStatus_Connected)
            return Fail(conn->OptStatus() != 0 ? conn->OptString() : "kelvo-cli: not connected to " + conn->DBConnName);
        app.CurrRightWebDCItemKey = conn->DBConnName;

        ModelCliContext ctx{o_, app, *conn,
                            [this](const std::vector<std::string>& names, const std::vector<std::vector<Cell>>& rows) {
                                return PrintCells(names, rows);
                            },
                            [this](const std::string& text) { return Fail(text); },
                            // table rows: --browse prints its rows as -e does
                            [this](std::shared_ptr<WebRecordset> rs) { return PrintAll(std::move(rs)); }};
        switch (o_.action) {
        case Action::Databases:
        case Action::Tables:
            return RunCatalogueAction(ctx);
        case Action::Describe:
            return RunDescribeAction(ctx);
        case Action::GenSql:
            return RunGenSqlAction(ctx);
        case Action::Count:
        case Action::Browse:
        case Action::Insert:
        case Action::Update:
        case Action::Delete:
            return RunRowAction(ctx);
        case Action::Drop:
            return RunObjectAction(ctx);
        case Action::Remark:
        case Action::SetRemark:
        case Action::ExportRemarks:
        case Action::ImportRemarks:
            return RunRemarkAction(ctx);
        default:
            return RunPrincipalAction(ctx);
        }
    }

    // ---- the interactive prompt (and statements from standard input) ----
    // A stored definition (--connect) runs each statement as the command
    // window does; --url runs them on one gateway client.
    int RunPrompt() {
        PromptHost h;
        h.readable = [](const std::string& text) { return Readable(text); };
        h.interrupted = [] { return g_interrupted != 0; };
        h.resetInterrupt = [] { g_interrupted = 0; };
        h.clearProgress = [this] { progress_.Clear(); };
        h.format = o_.format;
        const bool terminal = ::isatty(STDIN_FILENO) == 1;
        auto start = [&]() {
            if (terminal) h.historyFile = PromptHistoryFile();
            return terminal ? kelvocli::RunPrompt(h) : RunStatementsFromStdin(h);
        };
        if (!o_.connect.empty()) {
            StoredHost host("", progress_);
            DBApp app;
            if (int r = LoadStore(app, host)) return r;
            auto conn = StoredDefinition(app);
            if (!conn) return Fail(NoDefinitionText(app));
            conn->ConnKelvo();
            if (conn->Status != xpDBConnStatus_Connected)
                return Fail(conn->OptStatus() != 0 ? conn->OptString() : "kelvo-cli: not connected to " + o_.connect);
            app.CurrRightWebDCItemKey = conn->DBConnName;
            h.connName = conn->DBConnName;
            h.backslashEscapes = kelvo::DialectOf(conn->DBSType()).BackslashEscapesInText();
            const bool isUnix = kelvo::DialectOf(conn->DBSType()).SendsUnixLineEnds();
            // The connection's query history, as the window keeps it.
            h.keep = [name = conn->DBConnName, dbs = conn->DBSType()](const std::string& sql) {
                kelvo::AddHistory(name, "", sql, dbs);
            };
            h.run = [&](const std::string& sql, std::string& error) -> std::shared_ptr<WebRecordset> {
                host.SetSql(sql);
                app.ExecSQL(isUnix);
                if (app.OptStatus() != 0 || !app.RsExecSQL) {
                    error = app.OptString();
                    return nullptr;
                }
                return app.RsExecSQL;
            };
            return start();
        }
        std::shared_ptr<KelvoApp> app = MakeApp();
        std::optional<std::string> pwd = o_.pwd ? o_.pwd : Env("KELVO_PWD");
        app->ConnDB(o_.conn, "", pwd.value_or(""));
        if (app->OptStatus() != 0) return Fail(app->OptString());
        h.backslashEscapes = kelvo::DialectForDriver(o_.driver).BackslashEscapesInText();
        h.run = [&](const std::string& sql, std::string& error) -> std::shared_ptr<WebRecordset> {
            std::shared_ptr<WebRecordset> rs = app->Execute(sql);
            if (!rs) error = app->OptString();
            return rs;
        };
        return start();
    }

    // The prompt's line history: in the data folder (--data-path, else the
    // user's), private to the user.
    std::string PromptHistoryFile() const {
        const std::string dir = o_.dataPath.empty() ? KelvoMainSettings().DataPath : o_.dataPath;
        return dir.empty() ? std::string() : dir + "/kelvo-cli.history";
    }
    // ---- end of the interactive prompt ----

private:
    // The definition --connect names, with --cacert over its CA setting;
    // null when the file has none of that name.
    std::shared_ptr<DCItem> StoredDefinition(DBApp& app) const {
        auto conn = app.WebDCItems()->TryItem(o_.connect);
        if (conn && !o_.caFile.empty()) conn->CAFile = o_.caFile;
        return conn;
    }
    std::string NoDefinitionText(const DBApp& app) const {
        return "kelvo-cli: no connection named " + o_.connect + " in " + app.ConnFilePath();
    }

    // The object model without the coordinator and with a read-only store.
    void Prepare(DBApp& app, StoredHost& host) {
        app.SetIsLinkKelvoSrv(false);
        app.SetIsStoreWritable(false);
        // --lang picks the language of the object model's messages too.
        if (o_.lang) app.ChangeLangInf(*o_.lang);
        app.SetListener(&host);
    }

    // Loads the user's connection file (read only); 0 or the exit code.
    int LoadStore(DBApp& app, StoredHost& host) {
        Prepare(app, host);
        if (!o_.dataPath.empty()) KelvoMainSettings().DataPath = o_.dataPath;
        const std::string file = app.ConnFilePath();
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return Fail("kelvo-cli: no connection file " + file);
        host.Loading = true;
        app.LoadWebDCItems(false);
        host.Loading = false;
        if (app.OptStatus() != 0) return Fail(app.OptString());
        for (const std::string& note : host.LoadNotes) {
            progress_.Clear();
            std::fprintf(stderr, "kelvo-cli: %s\n", note.c_str());
        }
        return 0;
    }

    // A definition from --url, --driver and --conn, kept in memory only.
    // The user id travels in the connection text ("uid=…;"), as with -e.
    std::shared_ptr<DCItem> UnsavedDefinition(DBApp& app) {
        auto c = std::make_shared<DCItem>();
        c->DBConnName = "kelvo-cli";
        c->SetParent(&app);
        c->Driver = o_.driver;
        // The system's quote characters, as a stored definition gets them:
        // the statements about a table quote its names with them.
        c->SetSignsFromDBSType();
        std::string text = o_.conn, uid;
        for (std::size_t p = 0; p < text.size();) {
            std::size_t end = text.find(';', p);
            if (end == std::string::npos) end = text.size();
            std::string part = text.substr(p, end - p);
            if (pax::IEquals(pax::TrimWhite(part.substr(0, part.find('='))), "uid") &&
                part.find('=') != std::string::npos) {
                uid = part.substr(part.find('=') + 1);
                text.erase(p, end < text.size() ? end - p + 1 : end - p);
                continue;
            }
            p = end + 1;
        }
        c->Uid = uid;
        c->ConnStr = text;
        c->IsUserConnStr = true;
        c->Pwd = (o_.pwd ? o_.pwd : Env("KELVO_PWD")).value_or("");
        c->HandKey = (o_.handKey ? o_.handKey : Env("KELVO_HANDKEY")).value_or("");
        c->SetConnUrl(o_.url);
        if (o_.connTimeout) c->SetConnTimeout(*o_.connTimeout);
        if (o_.cmdTimeout) c->SetCmdTimeout(*o_.cmdTimeout);
        const int32_t rows = o_.rowsPerComm.value_or(50);
        c->SetRowsPerComm(rows);
        c->SetRowsPerPage(rows);
        c->KelvoApp().SetReadAhead(o_.readAhead.value_or(kDefaultReadAhead));
        c->CAFile = o_.caFile;
        if (!o_.proxy.empty()) {
            c->AccessType = xpNamedProxy;
            c->ProxySrv = o_.proxyHost;
            c->ProxyPort = o_.proxyPort;
            c->ProxyUser = o_.proxyUser.value_or("");
            c->ProxyPwd = (o_.proxyPwd ? o_.proxyPwd : Env("KELVO_PROXY_PWD")).value_or("");
            c->SetProxy();
        }
        app.WebDCItems()->AddDCItem(c);
        return c;
    }

    int PrintCells(const std::vector<std::string>& names, const std::vector<std::vector<Cell>>& rows) {
        std::vector<FieldInfo> info;
        for (const auto& n : names) info.push_back({n, "200", 0});
        writer_->Begin(info);
        std::vector<std::string_view> v(names.size());
        std::vector<bool> nulls(names.size());
        for (const auto& r : rows) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                nulls[i] = i >= r.size() || !r[i];
                v[i] = nulls[i] ? std::string_view() : std::string_view(*r[i]);
            }
            writer_->Row(v, nulls);
        }
        writer_->End(0);
        return WriteOut(writer_->Buffer()) ? 0 : 1;
    }

    int PrintTable(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows) {
        std::vector<FieldInfo> info;
        for (const auto& n : names) info.push_back({n, "200", 0});
        writer_->Begin(info);
        for (const auto& r : rows) {
            std::vector<std::string_view> v(r.begin(), r.end());
            writer_->Row(v, std::vector<bool>(v.size(), false));
        }
        writer_->End(0);
        return WriteOut(writer_->Buffer()) ? 0 : 1;
    }

    int PrintPairs(const std::vector<std::string>& names, const std::vector<std::string>& values) {
        std::vector<FieldInfo> info;
        for (const auto& n : names) info.push_back({n, "200", 0});
        writer_->Begin(info);
        std::vector<std::string_view> v(values.begin(), values.end());
        writer_->Row(v, std::vector<bool>(v.size(), false));
        writer_->End(0);
        return WriteOut(writer_->Buffer()) ? 0 : 1;
    }

    const CliOptions& o_;
    Progress& progress_;
    std::unique_ptr<ResultWriter> writer_;
    std::string error_;
};

}  // namespace

int main(int argc, char** argv) {
    // A failed statement's text is printed and logged without its secrets.
    SetKelvoSecretsMasker(&kelvo::sql::MaskQuotedSecrets);
    std::vector<std::string> args(argv + 1, argv + argc);
    CliOptions o;
    std::string error;
    if (!ParseArgs(args, o, error)) {
        std::fprintf(stderr, "kelvo-cli: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (o.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = OnSigInt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    if (o.debug) KelvoSettings().IsDebug = true;
    if (o.lang) {
        std::string why;
        int32_t r = KelvoChangeLanguage(*o.lang, why);
        if (r != 0 && r != 1) {
            std::fprintf(stderr, "kelvo-cli: --lang %d: %s\n", *o.lang, why.c_str());
            return 2;
        }
    }

    if (o.action == Action::Deploy) return RunDeployAction(o);
    if (o.action == Action::TestUrl) return RunTestUrlAction(o);
    Progress progress(::isatty(STDERR_FILENO) == 1);
    Runner runner(o, progress);
    if (o.prompt) return runner.RunPrompt();
    // --format sql and --output: the INSERT statements' table and system;
    // the result goes to a temporary file beside FILE (standard output
    // points at it), renamed into place only when the whole run succeeded.
    SetSqlExportTarget(o.table, o.driver);
    kelvo::ExportFile output;
    if (!o.output.empty() && (!output.Open(o.output) || ::dup2(output.Fd(), STDOUT_FILENO) < 0)) {
        std::fprintf(stderr, "kelvo-cli: %s\n", output.Error().c_str());
        return 1;
    }
    int rc = IsModelAction(o.action)                             ? runner.RunModel()
             : o.action == Action::List || !o.connect.empty() ? runner.RunStored()
                                                              : runner.Run();
    if (!o.output.empty()) {
        if (rc != 0) {
            output.Discard();
        } else if (!output.Commit()) {
            std::fprintf(stderr, "kelvo-cli: %s\n", output.Error().c_str());
            rc = 1;
        }
    }
    return rc;
}
