// Pieces of the application-object tests: a private home (settings roots,
// data, temporary and log folders of its own, so that no test touches the
// real user's files), a host window that records every event, and file
// helpers.
#pragma once

#include "TestFiles.h"
#include "TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DBApp.h"
#include "KelvoMainSettings.h"
#include "KelvoSettings.h"
#include "paxCodePage.h"
#include "paxIni.h"

namespace apptest {

using kelvotest::ReadBytes;
using kelvotest::WriteBytes;

// UTF-8 text with LF line ends as a file in the code page (GB18030) with CR LF line ends.
inline std::string AsFileBytes(const std::string& text) {
    // Puts CR before each LF, so "a\nb" becomes "a\r\nb". Text that already has CR LF would end up
    // with CR CR LF.
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // The code-page conversion comes after the line-end change; CR and LF are single bytes with
    // the same values in GB18030.
    return pax::Utf8ToGb18030(crlf);
}

// A home of its own for one test: HOME, the XDG folders and both settings
// roots point into a fresh temporary folder, and the machine-wide settings
// put the data, temporary and log folders there too (child processes read
// the same settings).
class TempHome {
public:
    // home_ is declared before saved_, so the temporary home exists before the current library
    // settings are copied for the destructor. Only path strings are built here; none of these
    // folders is created.
    explicit TempHome(const std::map<std::string, std::string>& extraMachine = {})
        : home_(kelvotest::MakeTempDir("kelvo_app")), saved_(KelvoSettings()) {
        Dir = home_.Dir();
        DataPath = Dir + "/data";
        TempPath = Dir + "/temp";
        LogPath = Dir + "/log/Kelvo.log";
        std::map<std::string, std::string> m = {{"DataPath", DataPath},
                                                {"TempPath", TempPath},
                                                {"LogFilePath", LogPath},
                                                {"DebugFilePath", TempPath + "/KelvoDebug.txt"},
                                                {"MLDictFilePath", Dir + "/lang"}};
        // Extra entries add to the defaults or replace them by name, so passing {"DataPath", x}
        // moves only the data folder.
        for (const auto& [k, v] : extraMachine) m[k] = v;
        SetMachine(m);
    }
    // Restores the library settings copied at construction and resets the main settings to their
    // defaults, so the next test starts from a clean state.
    ~TempHome() {
        KelvoSettings() = saved_;
        KelvoMainSettings() = KelvoMainDefaultSettings();
    }
    // Not copyable: two copies would each restore settings and each own the same home.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // Writes machine-wide text settings.
    void SetMachine(const std::map<std::string, std::string>& values) {
        paxIniItems l;
        // Every value is stored as a text item, including numbers given as strings.
        for (const auto& [k, v] : values) l.Add(k, v, "", xpIniItemDataType_TextValue);
        std::string opt;
        pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE);
    }
    void SetMachineNumber(const std::string& name, int32_t value, xpIniItemDataType type) {
        paxIniItems l;
        // Boolean items get value != 0 as a bool; every other type stores the integer as is.
        if (type == xpIniItemDataType_BooleanValue)
            l.Add(name, value != 0, "", type);
        else
            l.Add(name, value, "", type);
        std::string opt;
        pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_LOCAL_MACHINE);
    }
    void SetUserNumber(const std::string& name, int32_t value) {
        paxIniItems l;
        l.Add(name, value, "", xpIniItemDataType_NumberValue);
        std::string opt;
        // Unlike SetMachine and SetMachineNumber, this writes to the current user's settings root.
        pax::SaveIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_CURRENT_USER);
    }
    // The saved passwords as stored now.
    std::string StoredPwd(const char* which = "Pwd") const {
        paxIniItems l;
        // Declaring the item as encrypted text makes LoadIniItems decode it with the main key. The
        // current user's root is read, which is where the saved passwords are looked up.
        l.Add(which, std::string(), "", xpIniItemDataType_EncTextValue);
        std::string opt;
        pax::LoadIniItems(KelvoMainAppName(), l, KelvoMainEncKey(), opt, false, KelvoMainRegBasePath(),
                          xpRegRoot_HKEY_CURRENT_USER);
        return l.Item(std::string_view(which))->ValueText();
    }

    // The connection file name is joined to the private data folder.
    std::string ConnFile() const { return DataPath + "/" + KelvoConnFileName(); }
    // The whole log as raw bytes, read afresh on each call.
    std::string Log() const { return ReadBytes(LogPath); }

    std::string Dir, DataPath, TempPath, LogPath;

private:
    kelvotest::ScopedHome home_;
    KelvoLibSettings saved_;
};

// A host window that records every event as one line and answers the
// model's questions from a table.
class AppHost : public DBAppEvents {
public:
    // One line per event in arrival order, with the event's name and its arguments as text.
    std::vector<std::string> Events;
    std::map<std::string, std::string> Values;  // answers of EventFrmMainGetValue
    // Step handler of EventConnKelvo; by default a host without a login
    // dialog.
    std::function<void(DCItem&, int32_t, bool&, bool&, bool&, std::string&)> OnConnKelvo;
    // Runs after the table answer, so it sees that answer and can replace it.
    std::function<void(const std::string&, std::string&)> OnGetValue;
    // Given back as the result of every EventMsgBox.
    int32_t MsgBoxAnswer = 1;

    // Returns the events that start with prefix, in order; rfind(prefix, 0) == 0 is a starts-with
    // test. For example, Of("SetValue(") gives only the SetValue lines.
    std::vector<std::string> Of(const std::string& prefix) const {
        std::vector<std::string> r;
        for (const auto& e : Events)
            if (e.rfind(prefix, 0) == 0) r.push_back(e);
        return r;
    }

    void EventFrmMainSayMessage(xpMsgType& t, std::string& m, bool&, bool&, bool&) override {
        Events.push_back("SayMessage(" + std::to_string(t) + "," + m + ")");
    }
    void EventFrmMainSayLetRunStatus(xpRunStatus& s, std::string& a, std::string& b) override {
        Events.push_back("SayLetRunStatus(" + std::to_string(s) + "," + a + "," + b + ")");
    }
    void EventFrmMainSayUseTime(xpSayUseTime& o) override {
        // SayOnly timings are not recorded; every other option is.
        if (o != xpSayUseTime_SayOnly) Events.push_back("SayUseTime(" + std::to_string(o) + ")");
    }
    void EventFrmMainShowRightDBConnInf(bool& f) override {
        Events.push_back(std::string("ShowRightDBConnInf(") + (f ? "True" : "False") + ")");
    }
    void EventFrmMainGetValue(std::string& what, std::string& value, std::string& key) override {
        // RunIsCancel queries are answered but not recorded. When neither the table nor OnGetValue
        // has an answer, value is left as the caller passed it.
        if (what != "RunIsCancel") Events.push_back("GetValue(" + what + "," + key + ")");
        auto it = Values.find(what);
        if (it != Values.end()) value = it->second;
        if (OnGetValue) OnGetValue(what, value);
    }
    void EventFrmMainSetValue(std::string& what, std::string& value, std::string& key) override {
        Events.push_back("SetValue(" + what + "," + value + "," + key + ")");
    }
    void EventDelWebDCItem(std::string& name) override { Events.push_back("DelWebDCItem(" + name + ")"); }
    void EventFrmMainDelTVLeftNodes(std::string& key, bool& inc) override {
        Events.push_back("DelTVLeftNodes(" + key + "," + (inc ? "True" : "False") + ")");
    }
    void EventLoadWebDCItemsOK() override { Events.push_back("LoadWebDCItemsOK"); }
    void EventConnKelvo(DCItem& c, int32_t& step, bool& reLogin, bool& chg, bool& exitSub,
                        std::string& opt) override {
        // The step is recorded before the handler runs. Without a handler, the base DBAppEvents
        // behaviour answers.
        Events.push_back("ConnKelvo(" + std::to_string(step) + ")");
        if (OnConnKelvo)
            OnConnKelvo(c, step, reLogin, chg, exitSub, opt);
        else
            DBAppEvents::EventConnKelvo(c, step, reLogin, chg, exitSub, opt);
    }
    void EventAddNewWebDCItem(DCItem& c) override { Events.push_back("AddNewWebDCItem(" + c.DBConnName + ")"); }
    void EventFrmMainSetCurrRightView(xpRightView& v) override {
        Events.push_back("SetCurrRightView(" + std::to_string(v) + ")");
    }
    void EventDisConnKelvo(std::string& key, std::string& name) override {
        Events.push_back("DisConnKelvo(" + key + "," + name + ")");
    }
    void EventFrmMainOptTsCmdClick() override { Events.push_back("OptTsCmdClick"); }
    void EventFrmMainTvLeftNodesAdd(std::string& rel, xpTreeRelationshipConstants& r, std::string& key,
                                    std::string& text, std::string& img, std::string& sel) override {
        Events.push_back("TvLeftNodesAdd(" + rel + "," + std::to_string(r) + "," + key + "," + text + "," + img +
                         "," + sel + ")");
    }
    void EventFrmMainDisableMenu(xpMenu& m) override { Events.push_back("DisableMenu(" + std::to_string(m) + ")"); }
    void EventMsgBox(std::string& prompt, int32_t& buttons, std::string& title, int32_t& res) override {
        Events.push_back("MsgBox(" + prompt + "," + std::to_string(buttons) + "," + title + ")");
        // Each message box gets the same answer, set by the test beforehand.
        res = MsgBoxAnswer;
    }
};

}  // namespace apptest
