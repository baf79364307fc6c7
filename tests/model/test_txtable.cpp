// The transaction code table: every code, its fields, types, remarks and
// defaults, in order, against a golden text; filling requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "KelvoTxTable.h"
#include "ModelTestSupport.h"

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

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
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
    EXPECT_EQ(dump, ReadAll(path));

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
    ASSERT_EQ(names.size(), 30u);
    auto add = t.Item("AddNewWebDCItem")->SSReqTitle();
    auto upd = t.Item("UpdateWebDCItem")->SSReqTitle();
    ASSERT_EQ(add->SubStrItems().Count(), 32);  // TxCode, the fields, SQLFileList
    ASSERT_EQ(upd->SubStrItems().Count(), 31);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(add->SubStrItems().Item(i + 2)->Name(), names[i]);
        EXPECT_EQ(upd->SubStrItems().Item(i + 2)->Name(), names[i]);
    }
    EXPECT_EQ(add->SubStrItems().Item(32)->Name(), "SQLFileList");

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
