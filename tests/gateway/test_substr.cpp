/*
 * Checks SubStr, a list of named, typed fields that is written out and read back either as a run
 * of XML-like elements or as fixed-width text with optional length heads. Each test adds items
 * with AddItem and sets values as text. It then checks what OutputXmlString or OutputString
 * produce and what FillItemsByXML or FillItems put back. After each call the object keeps a status
 * number and a text of the form "Method...OK", and the tests read both. The fixture gives each
 * test its own settings and scratch directory, which the debug dump test writes into.
 */
#include <gtest/gtest.h>

#include "KelvoSettings.h"
#include "SubStr.h"
#include "TestSettings.h"

namespace {

class SubStrTest : public ::testing::Test {
protected:
    kelvotest::ScopedSettings settings_;
    // Members are initialized in declaration order, so settings_ is built before Dir() is read
    // here; swapping the two lines would read an unbuilt object.
    const std::string dir_ = settings_.Dir();
};

// A message may lack a field: it reads as empty and setting it does nothing.
TEST_F(SubStrTest, FieldsByName) {
    auto s = std::make_shared<SubStr>();
    s->AddItem("TxCode")->SetStrValue("Ping");
    // Field lookup ignores letter case: "txcode" finds the item added as "TxCode".
    EXPECT_EQ(SubStrField(*s, "txcode"), "Ping");
    EXPECT_EQ(SubStrField(*s, "PID"), "");
    // A null pointer reads as a message with no fields and gives empty text instead of failing.
    EXPECT_EQ(SubStrField(std::shared_ptr<SubStr>(), "TxCode"), "");
    EXPECT_TRUE(SetSubStrField(*s, "TxCode", "Pong"));
    // The refused set adds no item, as the count of 1 below shows.
    EXPECT_FALSE(SetSubStrField(*s, "PID", "1"));
    // Each element is written on its own line ended by CRLF.
    EXPECT_EQ(s->OutputXmlString(), "<TxCode>Pong</TxCode>\r\n");
    EXPECT_EQ(s->SubStrItems().Count(), 1);
}

TEST_F(SubStrTest, TaggedOutputAndResultTexts) {
    SubStr s;
    // With no items both output forms give empty text.
    EXPECT_EQ(s.OutputXmlString("t"), "");
    EXPECT_EQ(s.OutputString("t"), "");
    ASSERT_TRUE(s.AddItem("TxCode"));
    // OptString names the last method run; ASSERT stops the test if AddItem returned null, since
    // later lines use the items.
    EXPECT_EQ(s.OptString(), "AddItem...OK");
    s.AddItem("PID")->SetStrValue("1234");
    // Item takes a name in any case here and a 1-based position below.
    s.SubStrItems().Item("txcode")->SetStrValue("Ping");
    EXPECT_EQ(s.OutputXmlString("t"), "<TxCode>Ping</TxCode>\r\n<PID>1234</PID>\r\n");
    EXPECT_EQ(s.OptStatus(), 0);
    EXPECT_EQ(s.OptString(), "OutputXmlString...OK");
    // Sort numbers follow the order of AddItem calls, so PID, added second, has 2.
    EXPECT_EQ(s.SubStrItems().Item(2)->SortNo(), 2);
}

TEST_F(SubStrTest, DuplicateNameInAnyCaseIsRefused) {
    SubStr s;
    s.AddItem("Name");
    // The names compare equal ignoring case, so the add is refused with a null result and status
    // 457.
    EXPECT_EQ(s.AddItem("NAME"), nullptr);
    EXPECT_EQ(s.OptStatus(), 457);
    // rfind at position 0 checks only that the text starts with the method name; the rest of the
    // error text is not fixed here.
    EXPECT_EQ(s.OptString().rfind("AddItem...", 0), 0u);
    EXPECT_NE(s.OptString(), "AddItem...OK");
    EXPECT_EQ(s.SubStrItems().Count(), 1);
    // The object stays usable.
    EXPECT_NE(s.AddItem("Other"), nullptr);
    // The refused add took no sort number: Other is numbered as the second item, not the third.
    EXPECT_EQ(s.SubStrItems().Item("other")->SortNo(), 2);
}

TEST_F(SubStrTest, MissingElementClearsValueToTheEmptyTextOfItsType) {
    SubStr s;
    s.AddItem("I", "", 0, xpAlign_Left, xpSubStrVarType_Integer, "7");
    s.AddItem("L", "", 0, xpAlign_Left, xpSubStrVarType_Long, "7");
    s.AddItem("D", "", 0, xpAlign_Left, xpSubStrVarType_Double, "1.5");
    s.AddItem("B", "", 0, xpAlign_Left, xpSubStrVarType_Boolean, "TRUE");
    s.AddItem("T", "", 0, xpAlign_Left, xpSubStrVarType_Date, "20040115093000");
    s.AddItem("S", "", 0, xpAlign_Left, xpSubStrVarType_String, "dflt");
    // A Long is held as int32_t, while an Integer, checked below, is int16_t.
    EXPECT_EQ(std::get<int32_t>(s.SubStrItems().Item("L")->Value()), 7);
    // The XML holds none of the six elements, so every item is reset, and the call still reports
    // OK.
    s.FillItemsByXML("<Other>1</Other>", "t");
    EXPECT_EQ(s.OptString(), "FillItemsByXML...OK");
    for (const auto& it : s.SubStrItems()) EXPECT_EQ(it->StrValue(), "") << it->Name();
    auto& items = s.SubStrItems();
    EXPECT_EQ(std::get<int16_t>(items.Item("I")->Value()), 0);
    EXPECT_EQ(std::get<int32_t>(items.Item("L")->Value()), 0);
    EXPECT_EQ(std::get<double>(items.Item("D")->Value()), 0.0);
    EXPECT_FALSE(std::get<bool>(items.Item("B")->Value()));
    // The empty value of a Date is 2000-01-01 00:00:00, not a zero date.
    EXPECT_EQ(std::get<pax::paxDate>(items.Item("T")->Value()), (pax::paxDate{2000, 1, 1, 0, 0, 0}));
    EXPECT_EQ(std::get<std::string>(items.Item("S")->Value()), "");
}

TEST_F(SubStrTest, TagMatchIsExactInCaseAndEmptyElementsAreEmpty) {
    SubStr s;
    s.AddItem("A");
    s.AddItem("C");
    // Tags match in exact case: "<a>" does not fill A, the empty "<A></A>" gives it empty text,
    // and C gets "3".
    s.FillItemsByXML("<a>x</a><A></A><C>3</C>");
    EXPECT_EQ(s.SubStrItems().Item("A")->StrValue(), "");
    EXPECT_EQ(s.SubStrItems().Item("C")->StrValue(), "3");
}

TEST_F(SubStrTest, NestedTaggedTextSurvivesARoundTrip) {
    // Carrier before B: the inner element goes with the carrier's value.
    SubStr s;
    s.AddItem("Carrier")->SetStrValue("<B>1</B>\r\n<X>2</X>");
    s.AddItem("B")->SetStrValue("outer");
    std::string text = s.OutputXmlString("t");
    SubStr r;
    r.AddItem("Carrier");
    r.AddItem("B");
    // B reads "outer", not the "1" nested inside Carrier's text, and Carrier keeps its inner
    // elements and CRLF unchanged.
    r.FillItemsByXML(text);
    EXPECT_EQ(r.SubStrItems().Item("Carrier")->StrValue(), "<B>1</B>\r\n<X>2</X>");
    EXPECT_EQ(r.SubStrItems().Item("B")->StrValue(), "outer");
}

TEST_F(SubStrTest, TypedValues) {
    struct Case {
        xpSubStrVarType type;
        const char* text;
        SubStrValue want;
    };
    // Worked results: a Boolean takes "TRUE", "true" and "-1" as true and anything else as false.
    // A Date takes only the 14 digits from year to second. 2.5 gives 2 and 13.5 gives 14,
    // consistent with halves going to the even neighbour. An Integer out of range or not a number
    // gives 0. Thousands separators are accepted. A Currency keeps four decimals, so 12.34567
    // gives 123457. The unknown type 9 holds no value.
    const Case cases[] = {
        {xpSubStrVarType_Boolean, "TRUE", true},
        {xpSubStrVarType_Boolean, "true", true},
        {xpSubStrVarType_Boolean, "-1", true},
        {xpSubStrVarType_Boolean, "FALSE", false},
        {xpSubStrVarType_Boolean, "0", false},
        {xpSubStrVarType_Boolean, "yes", false},
        {xpSubStrVarType_Date, "20040115093000", pax::paxDate{2004, 1, 15, 9, 30, 0}},
        {xpSubStrVarType_Date, "2004-01-15", pax::paxDate{2000, 1, 1, 0, 0, 0}},
        {xpSubStrVarType_Integer, "2.5", int16_t(2)},
        {xpSubStrVarType_Integer, "40000", int16_t(0)},
        {xpSubStrVarType_Integer, "abc", int16_t(0)},
        {xpSubStrVarType_Long, "13.5", int32_t(14)},
        {xpSubStrVarType_Single, "1,234.5", 1234.5f},
        {xpSubStrVarType_Double, "-2.5E3", -2500.0},
        {xpSubStrVarType_Currency, "12.34567", pax::paxCurrency{123457}},
        {xpSubStrVarType_Decimal, "0.25", SubStrDecimal{0.25L}},
        {xpSubStrVarType_String, " a ", std::string(" a ")},
        {static_cast<xpSubStrVarType>(9), "x", std::monostate{}},
    };
    for (const auto& c : cases) {
        SubStr s;
        auto it = s.AddItem("V", "", 0, xpAlign_Left, c.type);
        it->SetStrValue(c.text);
        EXPECT_EQ(it->Value(), c.want) << c.type << " " << c.text;
    }
    // A Long out of range keeps the previous value.
    SubStr s;
    auto it = s.AddItem("L", "", 0, xpAlign_Left, xpSubStrVarType_Long, "5");
    it->SetStrValue("99999999999");
    // Unlike the Integer case "40000", which gives 0, an out-of-range Long leaves the 5 in place.
    EXPECT_EQ(std::get<int32_t>(it->Value()), 5);
}

TEST_F(SubStrTest, FixedFormWithFirstHeadLeftOut) {
    SubStr s;
    s.SetIsUseXmlString(false);
    // FIRST_NULL leaves out the head of the first field only; with the Decimal head type B's head
    // is written as the digits 01.
    s.SetFieldLenHead(xpSubStrFieldHead_FIRST_NULL);
    s.SetFieldLenHeadType(xpFieldLenHeadType_Decimal);
    // With these settings spaces are kept, so padding stays in the output.
    EXPECT_FALSE(s.IsRemoveSpace());
    s.AddItem("A", "", 4, xpAlign_Left)->SetStrValue("ab");
    s.AddItem("B", "", 3, xpAlign_Right)->SetStrValue("7");
    // A is "ab  " (width 4, left); B has head "01" for its one character, then "  7" (width 3,
    // right), giving 9 characters with or without a tag.
    EXPECT_EQ(s.OutputString("t"), "ab  01  7");
    EXPECT_EQ(s.OutputString(), "ab  01  7");
    // TotalLen is 4 + 2 + 3: both widths plus the one head written.
    EXPECT_EQ(s.TotalLen(), 9);

    SubStr r;
    r.SetIsUseXmlString(false);
    r.SetFieldLenHead(xpSubStrFieldHead_FIRST_NULL);
    r.SetFieldLenHeadType(xpFieldLenHeadType_Decimal);
    r.AddItem("A", "", 4, xpAlign_Left);
    r.AddItem("B", "", 3, xpAlign_Right);
    r.FillItems("xy  01  9");
    EXPECT_EQ(r.OptString(), "FillItems...OK");
    // A takes the first 4 characters, the two head characters are skipped, and B takes the last 3
    // with their padding.
    EXPECT_EQ(r.SubStrItems().Item("A")->StrValue(), "xy  ");
    EXPECT_EQ(r.SubStrItems().Item("B")->StrValue(), "  9");
    // A short text is padded to TotalLen.
    r.FillItems("q");
    // The text "q" is first padded to 9 characters, so B reads three spaces.
    EXPECT_EQ(r.SubStrItems().Item("A")->StrValue(), "q   ");
    EXPECT_EQ(r.SubStrItems().Item("B")->StrValue(), "   ");
}

TEST_F(SubStrTest, FixedFormTrimmedWithHexHeadsRoundTripsMultibyteText) {
    SubStr s;
    s.SetIsUseXmlString(false);
    // Without the head settings used above, spaces are removed by default, so values are written
    // trimmed.
    EXPECT_TRUE(s.IsRemoveSpace());
    auto a = s.AddItem("A", "", 30, xpAlign_Left);
    a->SetStrValue("abcdefghijklmnopqrstuvwxyz");
    // The head is the data length in two hex digits: 26 letters give 1A.
    EXPECT_EQ(a->FieldDataLenHead(), "1A");
    auto b = s.AddItem("B", "", 6, xpAlign_Right);
    b->SetStrValue("中文");
    // Right alignment pads to width 6 counting each of these two characters as two, so two spaces
    // go in front; the head 04 counts them the same way.
    EXPECT_EQ(b->StrValue(), "  中文");
    EXPECT_EQ(b->FieldDataLenHead(), "04");
    std::string out = s.OutputString("t");
    // Trimmed output carries each head and only the data, without padding.
    EXPECT_EQ(out, "1Aabcdefghijklmnopqrstuvwxyz04中文");
    // TotalLen still counts full widths and heads, 2 + 30 + 2 + 6 = 40, not the length of the
    // output.
    EXPECT_EQ(s.TotalLen(), 40);

    SubStr r;
    r.SetIsUseXmlString(false);
    r.AddItem("A", "", 30, xpAlign_Left);
    r.AddItem("B", "", 6, xpAlign_Right);
    r.FillItems(out);
    // Reading back restores the padding to each field's width and alignment.
    EXPECT_EQ(r.SubStrItems().Item("A")->StrValue(), "abcdefghijklmnopqrstuvwxyz    ");
    EXPECT_EQ(r.SubStrItems().Item("B")->StrValue(), "  中文");
    // Garbage heads count as 0 and never crash.
    r.FillItems("zz\xff\xfe");
    // The unreadable heads are read as length 0, and the status stays 0.
    EXPECT_EQ(r.OptStatus(), 0);
}

TEST_F(SubStrTest, SettingAlignmentRepadsTheValue) {
    SubStr s;
    s.SetIsUseXmlString(false);
    // The default text is stored as given; a new alignment pads it.
    auto it = s.AddItem("A", "", 4, xpAlign_Left, xpSubStrVarType_String, "ab");
    EXPECT_EQ(it->StrValue(), "ab");
    it->SetAlignStyle(xpAlign_Right);
    EXPECT_EQ(it->StrValue(), "  ab");
    // Center of a text wider than the field is refused without a throw.
    it->SetAlignStyle(xpAlign_Left);
    SubStr t;
    t.SetIsUseXmlString(false);
    auto c = t.AddItem("C", "", 2, xpAlign_Center);
    c->SetStrValue("abc");
    EXPECT_NE(c->OptStatus(), 0);
}

TEST_F(SubStrTest, DebugDumpAndErrorRecordsMaskSecrets) {
    // Debug output is switched on in the shared settings before the object is made.
    KelvoSettings().IsDebug = true;
    SubStr s;
    s.SetDebugTitle("Msg");
    s.SetDebugFileName(dir_ + "/dump.txt");
    // The second argument here is "password"; the dump shows it in parentheses while the value
    // appears only as ***.
    s.AddItem("Pwd", "password")->SetStrValue("s3cret");
    // The content of a HandKey element inside a value is also kept out of the dump, as checked
    // below.
    s.AddItem("Body")->SetStrValue("<HandKey>hk123</HandKey>");
    s.OutputXmlString("Unit");
    std::string dump = kelvotest::ReadBytes(dir_ + "/dump.txt");
    EXPECT_NE(dump.find("{{{Msg_OutputXmlString_Unit}}}\r\n"), std::string::npos);
    EXPECT_NE(dump.find("[ 1][ Pwd][ 0][XML][(00)]<<<***>>>(password)\r\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("s3cret"), std::string::npos);
    EXPECT_EQ(dump.find("hk123"), std::string::npos);

    // "pwd" repeats "Pwd" ignoring case; the refusal writes an ErrOcc record with the method and
    // number 457 to the settings' debug file, apart from the dump file.
    s.AddItem("pwd");
    std::string rec = kelvotest::ReadBytes(KelvoSettings().DebugFilePath);
    EXPECT_NE(rec.find("<ErrOcc>\r\n"), std::string::npos);
    EXPECT_NE(rec.find("<ErrSub>SubStr.AddItem\r\n"), std::string::npos);
    EXPECT_NE(rec.find("<ErrNum>457\r\n"), std::string::npos);
    EXPECT_NE(rec.find("</ErrOcc>\r\n"), std::string::npos);
}

}  // namespace
