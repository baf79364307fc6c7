// The transaction table: entries, their forms and the copies of forms.
#include <gtest/gtest.h>

#include "TxItem.h"

TEST(TxItems, FormsPerType) {
    TxItems t;
    struct Case {
        const char* code;
        xpTxType type;
        bool reqDetail, resDetail;
    } cases[] = {
        {"T0", xpTxType_XmlReqTitleResTitle, false, false},  {"T1", xpTxType_XmlReqTitleResDetail, false, true},
        {"T2", xpTxType_XmlReqDetailResTitle, true, false},  {"T3", xpTxType_XmlReqDetailResDetail, true, true},
        {"T13", xpTxType_FixReqDetailResDetail, true, true}, {"T21", xpTxType_DivReqTitleResDetail, false, true},
        {"T23", xpTxType_DivReqDetailResDetail, true, true},
    };
    for (const auto& c : cases) {
        auto e = t.Add(c.code, c.type, "remark");
        EXPECT_TRUE(e->SSReqTitle() && e->SSResTitle()) << c.code;
        EXPECT_EQ(static_cast<bool>(e->SSReqDetail()), c.reqDetail) << c.code;
        EXPECT_EQ(static_cast<bool>(e->SSResDetail()), c.resDetail) << c.code;
        EXPECT_TRUE(e->SSReqTitle()->IsUseXmlString());  // every family starts tagged
    }
    EXPECT_EQ(t.Count(), 7);
    EXPECT_EQ(t.Item(1)->TxCode(), "T0");
    EXPECT_EQ(t.Item("t3")->TxType(), xpTxType_XmlReqDetailResDetail);

    // A code differing only in letter case is a duplicate.
    EXPECT_THROW(t.Add("t0", xpTxType_XmlReqTitleResTitle, ""), pax::paxRunError);
    EXPECT_EQ(t.Count(), 7);
    EXPECT_THROW(t.Item("Nope"), pax::paxRunError);
    EXPECT_THROW(t.Item(99), pax::paxRunError);

    // Debug titles: code, "[", remark, "][ResDetail]".
    auto d = t.Add("DelGroup", xpTxType_XmlReqDetailResDetail, "删除组");
    EXPECT_EQ(d->SSReqTitle()->DebugTitle(), "DelGroup[删除组][ReqTitle]");
    EXPECT_EQ(d->SSResDetail()->DebugTitle(), "DelGroup[删除组][ResDetail]");
    EXPECT_NE(d->SSResTitle()->DebugFileName().find("TxDebug.txt"), std::string::npos);
}

TEST(TxItems, CopiesHoldDefinitionsNotValues) {
    TxItems t;
    auto e = t.Add("AddGroup", xpTxType_XmlReqTitleResTitle, "增加组");
    auto& rq = *e->SSReqTitle();
    rq.AddItem("TxCode", "交易码", 0, xpAlign_Left, xpSubStrVarType_String, "AddGroup");
    rq.AddItem("GroupName", "组名", 0, xpAlign_Left, xpSubStrVarType_String, "", "lkGroup");
    rq.AddItem("Cnt", "数", 0, xpAlign_Right, xpSubStrVarType_Long, "7");
    rq.SubStrItems().Item("GroupName")->SetStrValue("我的组");

    std::shared_ptr<SubStr> copy;
    e->CopySubStr(copy, xpCopyWhatTxItemSubStr_ReqTitle);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->SubStrItems().Count(), 3);
    const char* names[] = {"TxCode", "GroupName", "Cnt"};
    for (int i = 1; i <= 3; ++i) {
        auto a = rq.SubStrItems().Item(i), b = copy->SubStrItems().Item(i);
        EXPECT_EQ(b->Name(), names[i - 1]);
        EXPECT_EQ(b->Remark(), a->Remark());
        EXPECT_EQ(b->DataType(), a->DataType());
        EXPECT_EQ(b->AlignStyle(), a->AlignStyle());
        EXPECT_EQ(b->LangKey(), a->LangKey());
        EXPECT_EQ(b->StrValue(), a->DefaStrValue()) << b->Name();
    }
    EXPECT_EQ(copy->DebugTitle(), "");  // its own settings, not the entry's
    // The copy is independent of the entry.
    copy->SubStrItems().Item("GroupName")->SetStrValue("x");
    EXPECT_EQ(rq.SubStrItems().Item("GroupName")->StrValue(), "我的组");

    // A detail form the type does not create cannot be copied.
    std::shared_ptr<SubStr> none;
    EXPECT_THROW(e->CopySubStr(none, xpCopyWhatTxItemSubStr_ResDetail), pax::paxRunError);

    std::shared_ptr<TxItem> whole;
    t.CopyTxItem("addgroup", whole);
    ASSERT_TRUE(whole);
    EXPECT_NE(whole.get(), e.get());
    EXPECT_EQ(whole->TxCode(), "AddGroup");
    EXPECT_EQ(whole->Remark(), "增加组");
    EXPECT_EQ(whole->SSReqTitle()->SubStrItems().Item("GroupName")->StrValue(), "");
    EXPECT_EQ(whole->SSReqTitle()->DebugTitle(), "AddGroup[增加组][ReqTitle]");

    t.CopyTxItem("Missing", whole);  // no error, no entry
    EXPECT_FALSE(whole);
}

TEST(TxItems, SendAndReceiveThroughTheEntries) {
    TxItems t;
    auto e = t.Add("Ping", xpTxType_XmlReqTitleResTitle, "");
    e->SSReqTitle()->AddItem("TxCode", "", 0, xpAlign_Left, xpSubStrVarType_String, "Ping");
    e->SSReqTitle()->AddItem("PID", "");
    e->SSReqTitle()->SubStrItems().Item("PID")->SetStrValue("1234");
    std::string msg = e->SSReqTitle()->OutputXmlString();
    EXPECT_EQ(msg, "<TxCode>Ping</TxCode>\r\n<PID>1234</PID>\r\n");
    EXPECT_EQ(TxCodeOf(msg), "Ping");
    EXPECT_EQ(TxCodeOf("no code"), "");
    e->SSReqTitle()->SubStrItems().Item("PID")->SetStrValue("");
    t.Item(TxCodeOf(msg))->SSReqTitle()->FillItemsByXML(msg);
    EXPECT_EQ(e->SSReqTitle()->SubStrItems().Item("PID")->StrValue(), "1234");
}
