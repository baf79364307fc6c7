#include "StackConnection.h"

#include <gtest/gtest.h>

#include "DBApp.h"
#include "KelvoTxTable.h"
#include "stack.h"

namespace kelvo_it {

std::shared_ptr<DCItem> AddStackConnection(DBApp& app, const std::string& name, const std::string& db,
                                           const std::map<std::string, std::string>& extra) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(ss, 0);
    std::map<std::string, std::string> d = {
        {"DBConnName", name},
        {"ConnUrl", StackValue("KELVO_STACK_URL")},
        {"ConnType", "1"},
        {"Driver", StackValue("KELVO_STACK_DRIVER")},
        // The JSP driver names the server with "server=", the PHP one with "host=".
        {"ConnStr", std::string(JspFront() ? "server=" : "host=") + "127.0.0.1:" + StackValue("KELVO_STACK_DB_PORT") +
                        ";database=" + db + ";"},
        {"Uid", StackValue("KELVO_STACK_DB_USER")},
        {"Pwd", StackValue("KELVO_STACK_DB_PWD")},
        {"HandKey", StackValue("KELVO_STACK_HANDKEY")},
        {"IsSavePwd", "True"},
        {"CmdTimeout", "60"},
        {"ConnTimeout", "10"},
        {"RowsPerComm", "50"},
        {"IsUseRemDB", "False"},
        {"GroupName", "My Group"}};
    // extra is applied after the defaults, so on a shared key the caller's value wins:
    // {"RowsPerComm", "10"} replaces "50".
    for (const auto& [k, v] : extra) d[k] = v;
    for (const auto& [k, v] : d) ss->SubStrItems().Item(k)->SetStrValue(v);
    auto c = std::make_shared<DCItem>();
    c->FillFromDefinition(*ss, &app);
    app.WebDCItems()->AddDCItem(c);
    return c;
}

std::shared_ptr<DCItem> OpenStackConnection(DBApp& app, const std::string& name, const std::string& db,
                                            const std::map<std::string, std::string>& extra) {
    auto c = AddStackConnection(app, name, db, extra);
    c->ConnKelvo();
    // EXPECT_EQ rather than ASSERT: the test goes on and still gets the connection back, with
    // OptString carrying the reason into the failure message.
    EXPECT_EQ(c->Status, xpDBConnStatus_Connected) << c->OptString();
    return c;
}

}  // namespace kelvo_it
