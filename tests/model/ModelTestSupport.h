// Shared pieces of the model tests: private log and temporary folders, a
// recording host window, and a connection whose catalogue operations are
// recorded instead of sent.
#pragma once

#include <string>
#include <vector>

#include "DBApp.h"
#include "DCItem.h"
#include "TestSettings.h"

namespace modeltest {

// Private log and temporary folders for one test.
using kelvotest::ScopedSettings;

// A host window that answers the selected node's key and records every
// event it receives, one line per event.
class RecordingHost : public DBAppEvents {
public:
    std::string SelectedKey;
    std::vector<std::string> Events;
    // The status-bar panels as the model left them.
    std::string OtherInf, OtherInf1;
    bool OtherInf1Visible = false;
    bool OtherInfSet = false, OtherInf1Set = false;

    void ClearPanels() {
        OtherInf.clear(), OtherInf1.clear();
        OtherInf1Visible = false;
        OtherInfSet = OtherInf1Set = false;
        Events.clear();
    }

    void EventFrmMainGetValue(std::string& GetWhat, std::string& Value, std::string& Key) override {
        Events.push_back("GetValue(" + GetWhat + "," + Key + ")");
        if (GetWhat == "TvLeft_SelectedItem_Key") Value = SelectedKey;
    }
    void EventFrmMainSetValue(std::string& SetWhat, std::string& Value, std::string& Key) override {
        Events.push_back("SetValue(" + SetWhat + "," + Value + "," + Key + ")");
        if (SetWhat == "SbBottom_Panels_Text" && Key == "OtherInf") OtherInf = Value, OtherInfSet = true;
        if (SetWhat == "SbBottom_Panels_Text" && Key == "OtherInf1") OtherInf1 = Value, OtherInf1Set = true;
        if (SetWhat == "SbBottom_Panels_Visible" && Key == "OtherInf1") {
            OtherInf1Visible = Value == "True";
            OtherInf1Set = true;
        }
    }
    void EventFrmMainSayMessage(xpMsgType& MsgType, std::string& MsgText, bool&, bool&, bool&) override {
        Events.push_back("SayMessage(" + std::to_string(MsgType) + "," + MsgText + ")");
    }
    void EventFrmMainSayLetRunStatus(xpRunStatus& s, std::string& a, std::string& b) override {
        Events.push_back("SayLetRunStatus(" + std::to_string(s) + "," + a + "," + b + ")");
    }
};

// A connection whose catalogue operations record their calls and leave a
// chosen status.
class RecordingDCItem : public DCItem {
public:
    std::vector<std::string> Calls;
    int32_t FailStatus = 0;  // status every call leaves

    void GetTables(const std::shared_ptr<DBItem>& db, xpTabType t, bool r, bool l) override {
        Record("GetTables(" + db->DBName() + "," + std::to_string(t) + "," + B(r) + "," + B(l) + ")");
    }
    void GetDBUsers(const std::shared_ptr<DBItem>& db, bool r, bool l) override {
        Record("GetDBUsers(" + db->DBName() + "," + B(r) + "," + B(l) + ")");
    }
    void GetDBRoles(const std::shared_ptr<DBItem>& db, bool r, bool l) override {
        Record("GetDBRoles(" + db->DBName() + "," + B(r) + "," + B(l) + ")");
    }
    void GetRulesAndDefaults(const std::shared_ptr<DBItem>& db, bool rule, bool r, bool l) override {
        Record("GetRulesAndDefaults(" + db->DBName() + "," + B(rule) + "," + B(r) + "," + B(l) + ")");
    }
    void GetTableInf(const std::shared_ptr<TabItem>& t, bool r, bool l, xpTreeViewKeyType k) override {
        Record("GetTableInf(" + t->Key() + "," + B(r) + "," + B(l) + "," + std::to_string(k) + ")");
    }

private:
    static std::string B(bool v) { return v ? "T" : "F"; }
    void Record(const std::string& call) {
        Calls.push_back(call);
        SetOpt(FailStatus, FailStatus ? "failed" : "OK");
    }
};

}  // namespace modeltest
