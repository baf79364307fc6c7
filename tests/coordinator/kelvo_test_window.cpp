// A browser window without a window, for the coordinator tests: an
// application object (IsServer false) that loads the user's connection
// file, links to the coordinator (starting it when its work file is
// missing or stale, as every window does) and then follows commands read
// from stdin, one a line. It reports on stdout, one line each:
//
//   READY <pid> <link status>           after the start
//   EVENT <event>(<args>)                events raised to the host window
//   DOWN <code>                          a request that came from the coordinator
//   DONE <command> <status> <text>       a command finished (status: OptStatus)
//   ANSWER <text>                        the coordinator's answer to "raw"
//   ELSEWHERE <list>                     connections open in other windows
//   GROUPS <list>                        the groups of this window's model
//   CLOSED                               the coordinator asked it to close; it ends
//
// Commands: group NAME | delgroup NAME | conn NAME PWD | status TB SB X Y |
// font NAME SIZE | raw TEXT | elsewhere | groups | heartbeat | down | quit
//
// With the argument "shutdown" it is what the browser started with
// "/shutdown" is: it only asks the coordinator to end ("DONE down ...").
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "DBApp.h"
#include "KelvoTxTable.h"
#include "paxErr.h"
#include "paxEventLoop.h"

namespace {

void Say(const std::string& line) {
    const std::string l = line + "\n";
    std::size_t off = 0;
    while (off < l.size()) {
        const ssize_t n = ::write(1, l.data() + off, l.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        off += static_cast<std::size_t>(n);
    }
}

std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

class Host : public DBAppEvents {
public:
    bool Closing = false;
    void EventFrmMainSetValue(std::string& what, std::string& value, std::string& key) override {
        Say("EVENT SetValue(" + what + "," + value + "," + key + ")");
        if (what == "CloseKelvo") Closing = true;
    }
    void EventFrmMainTvLeftNodesAdd(std::string&, xpTreeRelationshipConstants&, std::string& key, std::string& text,
                                    std::string&, std::string&) override {
        Say("EVENT TvLeftNodesAdd(" + key + "," + text + ")");
    }
    void EventFrmMainDelTVLeftNodes(std::string& key, bool&) override { Say("EVENT DelTVLeftNodes(" + key + ")"); }
    void EventAddNewWebDCItem(DCItem& c) override { Say("EVENT AddNewWebDCItem(" + c.DBConnName + ")"); }
    void EventDelWebDCItem(std::string& name) override { Say("EVENT DelWebDCItem(" + name + ")"); }
    void EventMsgBox(std::string& prompt, int32_t&, std::string&, int32_t& res) override {
        Say("EVENT MsgBox(" + OneLine(prompt) + ")");
        res = 1;
    }
};

std::shared_ptr<SubStr> Form(const char* code, const std::map<std::string, std::string>& fields) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string(code))->CopySubStr(ss, 0);
    ss->SubStrItems().Item(std::string("TxCode"))->SetStrValue(code);
    for (const auto& [k, v] : fields) ss->SubStrItems().Item(k)->SetStrValue(v);
    return ss;
}

}  // namespace

int main(int argc, char** argv) {
    Host host;
    DBApp app;
    app.SetListener(&host);
    if (const char* p = std::getenv("KELVO_SRV_PROGRAM")) app.SetKelvoSrvProgram(p);
    if (argc > 1 && std::string(argv[1]) == "shutdown") {
        app.DownKelvoSrv();
        Say("DONE down " + std::to_string(app.OptStatus()) + " " + OneLine(app.OptString()));
        return app.OptStatus() == 0 ? 0 : 1;
    }
    app.LoadConnItems();
    app.LoadWebDCItems(false);
    FileTxCli* link = app.KelvoSrvLink();
    Say("READY " + std::to_string(::getpid()) + " " + std::to_string(link ? link->OptStatus() : -99));

    // Requests from the coordinator, each as the link takes it (two may
    // come closer together than any sampling would see).
    FileTxCli* hooked = nullptr;
    paxZoTimer watch;
    watch.OnTimer = [&] {
        FileTxCli* l = app.KelvoSrvLink();
        if (!l || l == hooked) return;
        hooked = l;
        l->DownTxSeen = [](const std::string& text) {
            if (!text.empty()) Say("DOWN " + TxCodeOf(text) + " " + OneLine(pax::MaskSecrets(text)));
        };
    };
    watch.OnTimer();
    watch.SetInterval(0.02);
    watch.SetEnabled(true);

    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
    std::string buf;
    bool eof = false;
    while (!host.Closing && !eof) {
        pax::Delay(20);
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(0, chunk, sizeof chunk);
            if (n > 0) {
                buf.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) eof = true;
            break;
        }
        std::size_t nl;
        while (!host.Closing && (nl = buf.find('\n')) != std::string::npos) {
            const std::string line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            std::istringstream in(line);
            std::string cmd;
            in >> cmd;
            auto done = [&](int32_t st, const std::string& text) {
                Say("DONE " + cmd + " " + std::to_string(st) + " " + OneLine(pax::MaskSecrets(text)));
            };
            if (cmd == "group" || cmd == "delgroup") {
                std::string name;
                in >> name;
                auto f = Form(cmd == "group" ? "AddNewGroup" : "DelGroup", {{"GroupName", name}});
                if (cmd == "group")
                    app.AddNewGroup(*f);
                else
                    app.DelGroup(*f);
                done(app.OptStatus(), app.OptString());
            } else if (cmd == "conn") {
                std::string name, pwd;
                in >> name >> pwd;
                auto f = Form("AddNewWebDCItem", {{"DBConnName", name},
                                                  {"ConnUrl", "http://127.0.0.1:9/kelvo.php"},
                                                  {"ConnType", "1"},
                                                  {"Driver", "MySQL"},
                                                  {"Uid", "tester"},
                                                  {"Pwd", pwd},
                                                  {"ConnStr", "Driver=MySQL;UID=tester;PWD=" + pwd},
                                                  {"IsSavePwd", "True"},
                                                  {"ProxyPwd", pwd + "P"},
                                                  {"HandKey", pwd + "H"},
                                                  {"GroupName", "My Group"}});
                app.AddNewWebDCItem(*f);
                done(app.OptStatus(), app.OptString());
            } else if (cmd == "status") {
                std::string tb, sb, x, y;
                in >> tb >> sb >> x >> y;
                auto f = Form("SaveLastStatus", {{"ToolBar", tb}, {"StatusBar", sb}, {"x", x}, {"y", y}});
                app.SaveLastStatus(*f);
                done(app.OptStatus(), app.OptString());
            } else if (cmd == "font") {
                std::string name, size;
                in >> name >> size;
                auto f = Form("SetCmdTextFont", {{"TextFontName", name},
                                                 {"TextFontSize", size},
                                                 {"TextFontBold", "True"},
                                                 {"TextFontItalic", "False"},
                                                 {"TextFontStrikethru", "False"},
                                                 {"TextFontUnderline", "True"}});
                app.SetCmdTextFont(*f);
                done(app.OptStatus(), app.OptString());
            } else if (cmd == "raw") {
                std::string text;
                std::getline(in, text);
                if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                FileTxCli* l = app.KelvoSrvLink();
                if (!l) {
                    done(-1, "no link");
                    continue;
                }
                l->SendUpTx(text, true);
                if (l->OptStatus() == 0) Say("ANSWER " + OneLine(l->UpTxResString()));
                done(l->OptStatus(), l->OptString());
            } else if (cmd == "elsewhere") {
                Say("ELSEWHERE " + app.ConnOpenElsewhere());
            } else if (cmd == "groups") {
                std::string list;
                for (const auto& g : *app.KelvoGroupItems()) list += "<" + g->GroupName + ">";
                Say("GROUPS " + list);
            } else if (cmd == "heartbeat") {
                app.HeartbeatTick();
                FileTxCli* l = app.KelvoSrvLink();
                done(l ? l->OptStatus() : -99, l ? l->OptString() : "no link");
            } else if (cmd == "down") {
                app.DownKelvoSrv();
                done(app.OptStatus(), app.OptString());
            } else if (cmd == "quit") {
                app.NewCloseWindow(false);
                done(app.OptStatus(), app.OptString());
                return 0;
            } else if (!cmd.empty()) {
                done(-1, "unknown command");
            }
        }
    }
    if (host.Closing) Say("CLOSED");
    return 0;
}
