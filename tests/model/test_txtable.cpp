// The transaction code table: every code, its fields, types, remarks and
// defaults, in order, against a golden text; filling requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "KelvoTxTable.h"
#include "ModelTestSupport.h"
#include "TestFiles.h"

namespace {

std::string Visible(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void DumpForm(std::ostringstream& o, const char* title, SubStr& form) {
    o << title << "\n";
    for (const auto& it : form.SubStrItems()) {
        o << it->Name() << "|" << it->DataType() << "|" << it->Remark() << "|" << it->DefaStrValue() << "\n";
        // No fixed width, alignment 0, no language key: not worth a column.
        EXPECT_EQ(it->DataLen(), 0) << it->Name();
        EXPECT_EQ(it->AlignStyle(), 0) << it->Name();
        EXPECT_EQ(it->LangKey(), "") << it->Name();
    }
    o << "Text " << Visible(form.OutputXmlString()) << "\n";
}

std::string DumpTable(TxItems& t) {
    std::ostringstream o;
    for (const auto& e : t) {
        o << "== " << e->TxCode() << " [" << e->Remark() << "] type " << e->TxType() << "\n";
        EXPECT_FALSE(e->SSReqDetail()) << e->TxCode();
        EXPECT_FALSE(e->SSResDetail()) << e->TxCode();
        DumpForm(o, "ReqTitle", *e->SSReqTitle());
        DumpForm(o, "ResTitle", *e->SSResTitle());
    }
    return o.str();
}

class TxTableTest : public ::testing::Test {
protected:
    modeltest::ScopedSettings settings_;
};

TEST_F(TxTableTest, EveryCodeMatchesTheGoldenText) {
    TxItems t;
    BuildKelvoTxItems(t);
    const std::string dump = DumpTable(t);
    const std::string path = std::string(MODEL_GOLDEN_DIR) + "/tx_table.txt";
    if (std::getenv("KELVO_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << dump;
    EXPECT_EQ(dump, kelvotest::ReadBytes(path));

    const char* order[] = {"DownKelvoSrv",  "CloseKelvo",      "NewCloseWindow", "AddNewGroup",
                           "KelvoGroupRename", "DelGroup",     "SaveLastStatus", "AddNewUsedUrl",
                           "AddNewWebDCItem", "UpdateWebDCItem", "DelWebDCItem", "KelvoConnRename",
                           "ConnKelvo",      "DisConnKelvo",   "AddNewSQLFile",  "SetCmdTextFont"};
    ASSERT_EQ(t.Count(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.Item(i + 1)->TxCode(), order[i]);
}

TEST_F(TxTableTest, ConnectionDefinitionFieldsInOrder) {
    TxItems t;
    BuildKelvoTxItems(t);
    const auto& names = KelvoConnDefFieldNames();
    ASSERT_EQ(names.size(), 31u);
    auto add = t.Item("AddNewWebDCItem")->SSReqTitle();
    auto upd = t.Item("UpdateWebDCItem")->SSReqTitle();
    ASSERT_EQ(add->SubStrItems().Count(), 33);  // TxCode, the fields, SQLFileList
    ASSERT_EQ(upd->SubStrItems().Count(), 32);
    for (int i = 0; i < 31; ++i) {
        EXPECT_EQ(add->SubStrItems().Item(i + 2)->Name(), names[i]);
        EXPECT_EQ(upd->SubStrItems().Item(i + 2)->Name(), names[i]);
    }
    EXPECT_EQ(add->SubStrItems().Item(33)->Name(), "SQLFileList");

    // The store's empty definition record: a copy of the request title.
    std::shared_ptr<SubStr> rec;
    t.Item("UpdateWebDCItem")->CopySubStr(rec, xpCopyWhatTxItemSubStr_ReqTitle);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->SubStrItems().Item("TxCode")->StrValue(), "UpdateWebDCItem");
}

TEST_F(TxTableTest, EveryProcessBuildsTheSameBytes) {
    // The process-wide table and a second build write identical texts,
    // also after values were set and the defaults brought back by a copy.
    TxItems other;
    BuildKelvoTxItems(other);
    ASSERT_EQ(KelvoTxItems().Count(), other.Count());
    for (int i = 1; i <= other.Count(); ++i) {
        std::shared_ptr<SubStr> a, b;
        KelvoTxItems().Item(i)->CopySubStr(a, xpCopyWhatTxItemSubStr_ReqTitle);
        other.Item(i)->CopySubStr(b, xpCopyWhatTxItemSubStr_ReqTitle);
        EXPECT_EQ(a->OutputXmlString(), b->OutputXmlString());
        KelvoTxItems().Item(i)->CopySubStr(a, xpCopyWhatTxItemSubStr_ResTitle);
        other.Item(i)->CopySubStr(b, xpCopyWhatTxItemSubStr_ResTitle);
        EXPECT_EQ(a->OutputXmlString(), b->OutputXmlString());
    }
    // A second build into the same table refuses the duplicate codes.
    EXPECT_THROW(BuildKelvoTxItems(other), pax::paxRunError);
}

TEST_F(TxTableTest, FillWithAMissingField) {
    TxItems t;
    BuildKelvoTxItems(t);
    auto e = t.Item("NewCloseWindow");
    SubStr& rq = *e->SSReqTitle();
    // Set values first: filling must clear what the previous message left.
    rq.SubStrItems().Item("PID")->SetStrValue("77");
    rq.SubStrItems().Item("IsOpen")->SetStrValue("True");

    rq.FillItemsByXML("<TxCode>NewCloseWindow</TxCode>\r\n<PID>4242</PID>\r\n");
    ASSERT_EQ(rq.OptStatus(), 0) << rq.OptString();
    EXPECT_EQ(rq.SubStrItems().Item("PID")->StrValue(), "4242");
    EXPECT_EQ(std::get<int32_t>(rq.SubStrItems().Item("PID")->Value()), 4242);
    EXPECT_EQ(rq.SubStrItems().Item("IsOpen")->StrValue(), "");
    EXPECT_FALSE(std::get<bool>(rq.SubStrItems().Item("IsOpen")->Value()));

    // A Long field missing reads as 0.
    SubStr& ls = *t.Item("SaveLastStatus")->SSReqTitle();
    ls.FillItemsByXML("<TxCode>SaveLastStatus</TxCode><ToolBar>1</ToolBar>");
    EXPECT_EQ(std::get<int32_t>(ls.SubStrItems().Item("x")->Value()), 0);
    EXPECT_EQ(std::get<int32_t>(ls.SubStrItems().Item("ToolBar")->Value()), 1);

    // A request sent without setting TxCode still names its code, and the
    // receiver finds the entry by it.
    SubStr& dg = *t.Item("DelGroup")->SSReqTitle();
    dg.SubStrItems().Item("GroupName")->SetStrValue("组A");
    const std::string text = dg.OutputXmlString();
    EXPECT_EQ(TxCodeOf(text), "DelGroup");
    EXPECT_EQ(text, "<TxCode>DelGroup</TxCode>\r\n<GroupName>组A</GroupName>\r\n");
}

}  // namespace

namespace {

// A side that notes which of its handlers ran and answers with it.
class NotingSide : public KelvoTxHandlers {
public:
    std::vector<std::string> Ran;
    DBApp& TxApp() override { throw std::logic_error("no application object in this test"); }

#define KELVO_NOTE(code)                 \
    void code(KelvoTxCall& c) override { \
        Ran.push_back(#code);            \
        c.Result(0, #code);              \
    }
    KELVO_NOTE(DownKelvoSrv)
    KELVO_NOTE(CloseKelvo)
    KELVO_NOTE(NewCloseWindow)
    KELVO_NOTE(AddNewGroup)
    KELVO_NOTE(KelvoGroupRename)
    KELVO_NOTE(DelGroup)
    KELVO_NOTE(SaveLastStatus)
    KELVO_NOTE(AddNewUsedUrl)
    KELVO_NOTE(AddNewWebDCItem)
    KELVO_NOTE(UpdateWebDCItem)
    KELVO_NOTE(DelWebDCItem)
    KELVO_NOTE(KelvoConnRename)
    KELVO_NOTE(ConnKelvo)
    KELVO_NOTE(DisConnKelvo)
    KELVO_NOTE(AddNewSQLFile)
    KELVO_NOTE(SetCmdTextFont)
    KELVO_NOTE(DownKelvoSrvAnswered)
    KELVO_NOTE(CloseKelvoAnswered)
#undef KELVO_NOTE
};

}  // namespace

// Both ends dispatch through the table: every code reaches the handler
// named after it (and its answer the answer handler, where a side waits for
// one), whatever letter case the message uses; the coordinator passes on
// every request but the window layout, and takes over from a dead
// coordinator exactly the changes of what it keeps.
TEST_F(TxTableTest, EveryCodeReachesItsHandler) {
    const std::set<std::string> kept = {"AddNewGroup",  "KelvoGroupRename", "DelGroup",        "SaveLastStatus",
                                        "AddNewUsedUrl", "AddNewWebDCItem",  "UpdateWebDCItem", "DelWebDCItem",
                                        "KelvoConnRename", "AddNewSQLFile",  "SetCmdTextFont"};
    const std::set<std::string> answered = {"DownKelvoSrv", "CloseKelvo"};
    for (const auto& e : KelvoTxItems()) {
        const std::string code = e->TxCode();
        SCOPED_TRACE(code);
        const KelvoTxRoute* route = KelvoTxRouteOf(pax::LCase(code));
        ASSERT_TRUE(route);
        EXPECT_EQ(route->ForwardToWindows, code != "SaveLastStatus");
        EXPECT_EQ(route->TakenOverFromDeadCoordinator, kept.count(code) == 1);
        EXPECT_EQ(route->Answered != nullptr, answered.count(code) == 1);

        NotingSide side;
        KelvoTxCall call;
        std::string why;
        ASSERT_EQ(HandleKelvoTxRequest(side, "<TxCode>" + code + "</TxCode>", call, why), KelvoTxOutcome::Handled)
            << why;
        EXPECT_EQ(side.Ran, std::vector<std::string>{code});
        EXPECT_NE(call.Response->OutputXmlString().find("<ResString>" + code + "</ResString>"), std::string::npos);

        side.Ran.clear();
        KelvoTxCall answer;
        ASSERT_EQ(HandleKelvoTxAnswer(side, "<TxCode>" + code + "</TxCode><ResCode>0</ResCode>", answer),
                  KelvoTxOutcome::Handled);
        EXPECT_EQ(side.Ran, answered.count(code) ? std::vector<std::string>{code + "Answered"}
                                                 : std::vector<std::string>{});
    }
    NotingSide side;
    KelvoTxCall call;
    std::string why;
    EXPECT_EQ(HandleKelvoTxRequest(side, "<TxCode>NoSuchCode</TxCode>", call, why), KelvoTxOutcome::UnknownCode);
    EXPECT_EQ(HandleKelvoTxRequest(side, "no code at all", call, why), KelvoTxOutcome::UnknownCode);
    EXPECT_TRUE(side.Ran.empty());
    EXPECT_EQ(KelvoTxRouteOf("NoSuchCode"), nullptr);
}
