// Filling a recordset from answer texts, without a gateway.
#include <gtest/gtest.h>

#include "GatewayDouble.h"
#include "TestSettings.h"
#include "WebRecordset.h"

using kelvotest::GatewayAnswer;

namespace {

// Builds the recordset with a null gateway, so every row has to come from the given text; the
// second argument is 2 for every test here.
std::shared_ptr<WebRecordset> Filled(const std::string& answer) {
    auto rs = std::make_shared<WebRecordset>(nullptr);
    rs->FillXmlText(answer, 2);
    return rs;
}

// The fixture's settings_ member is constructed before each test body and destroyed after it.
class RecordsetTest : public ::testing::Test {
protected:
    kelvotest::ScopedSettings settings_;
};

TEST_F(RecordsetTest, AnswerWithoutFieldsHasNoRows) {
    // Only a head: RecordsAffected feeds RowsAffected, EOF 1 makes IsEOF true, and with no Fields
    // block there are zero fields.
    auto rs = Filled("OK<Head><RecordsAffected>7</RecordsAffected><EOF>1</EOF><IsNextRecordset>0</IsNextRecordset></Head>");
    EXPECT_EQ(rs->OptStatus(), 0);
    EXPECT_EQ(rs->Fields().Count(), 0);
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->RowsAffected(), 7);
    EXPECT_FALSE(rs->IsNextRecordset());
}

TEST_F(RecordsetTest, FieldDescriptionsAndRowValues) {
    // The first field has an empty name and an empty DefinedSize; the first row has no ~0_ value;
    // the second row marks ~0_ with Null and has a raw "<" inside ~1_.
    auto rs = Filled(
        "OK<Fields><Field Name=\"\" Type=\"200\" DefinedSize=\"\"><Field DefinedSize=\"4\" Name=\"b\" Type=\"3\">"
        "</Fields><RowValue><~1_>b</~1_></RowValue><RowValue><~0_><Null></~0_><~1_>x<y</~1_></RowValue>"
        "<Head><EOF>1</EOF></Head>");
    ASSERT_EQ(rs->OptStatus(), 0) << rs->OptString();
    ASSERT_EQ(rs->Fields().Count(), 2);
    auto c1 = rs->Fields().Item(0);
    // An unnamed field is named after its 1-based position, here Col1, and an empty DefinedSize
    // reads as 0.
    EXPECT_EQ(c1->Name(), "Col1");
    EXPECT_EQ(c1->DataType(), "200");
    EXPECT_EQ(c1->DefinedSize(), 0);
    // Name lookup ignores case: "B" finds the field declared as "b".
    EXPECT_EQ(rs->Fields().Item("B")->DefinedSize(), 4);
    EXPECT_EQ(rs->Fields().Item("B")->DataType(), "3");
    EXPECT_EQ(c1->Value(), "");
    EXPECT_EQ(rs->Fields().Item("b")->Value(), "b");
    rs->MoveNext();
    EXPECT_TRUE(c1->IsNull());
    EXPECT_EQ(rs->Fields().Item(1)->Value(), "x<y");
    // An unknown name gives nullptr and leaves a non-zero status on the field list rather than on
    // the recordset.
    EXPECT_EQ(rs->Fields().Item("nope"), nullptr);
    EXPECT_NE(rs->Fields().OptStatus(), 0);
}

// A later slice with a short head has its first row within the first bytes
// of the text; every value of that row is read.
TEST_F(RecordsetTest, LaterSliceWithShortHead) {
    auto rs = Filled(GatewayAnswer({"a", "b"}, {{"1", "x"}}, 0));
    // The second slice carries no Fields block and keeps the fields of the first; a value holding
    // markup such as "y<b>z" is read whole.
    rs->FillXmlText("OK<Head><EOF>1</EOF></Head><RowValue><~0_>3</~0_><~1_>y<b>z</~1_></RowValue>", 2);
    ASSERT_EQ(rs->OptStatus(), 0) << rs->OptString();
    EXPECT_EQ(rs->Fields().Item("a")->Value(), "3");
    EXPECT_EQ(rs->Fields().Item("b")->Value(), "y<b>z");
}

TEST_F(RecordsetTest, EndOfResultRule) {
    // With three rows and EOF 1, the row number runs 1, 2, 3, and moving past row 3 gives row 4
    // with IsEOF true.
    auto rs = Filled(GatewayAnswer({"a"}, {{"1"}, {"2"}, {"3"}}, 1));
    EXPECT_EQ(rs->CurrRowNo(), 1);
    EXPECT_EQ(rs->Fields().Item("a")->Value(), "1");
    rs->MoveNext();
    rs->MoveNext();
    EXPECT_EQ(rs->CurrRowNo(), 3);
    EXPECT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->Fields().Item("a")->Value(), "3");
    rs->MoveNext();
    EXPECT_EQ(rs->CurrRowNo(), 4);
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->OptStatus(), 0);
    // Past the end is no error.
    rs->MoveNext();
    EXPECT_EQ(rs->OptStatus(), 0);
}

TEST_F(RecordsetTest, MissingEofInTheFirstHeadEndsTheResult) {
    // The head lacks EOF, yet with no gateway, moving past the only row ends the result instead of
    // failing.
    auto rs = Filled("OK<Head></Head><Fields><Field Name=\"a\"></Fields><RowValue><~0_>1</~0_></RowValue>");
    EXPECT_EQ(rs->OptStatus(), 0);
    EXPECT_FALSE(rs->IsEOF());
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->OptStatus(), 0);  // no request: the result ended
}

TEST_F(RecordsetTest, PageCounts) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 120; ++i) rows.push_back({std::to_string(i)});
    // At 50 rows a page, 120 rows need three pages (50, 50, 20), and row 51 is the first row of
    // page 2.
    auto rs = Filled(GatewayAnswer({"n"}, rows, 1));
    EXPECT_EQ(rs->TotalPages(), 3);  // 50 rows a page
    while (rs->CurrRowNo() < 51) rs->MoveNext();
    EXPECT_EQ(rs->Fields().Item("n")->Value(), "51");
    EXPECT_EQ(rs->CurrPageNo(), 2);
}

TEST_F(RecordsetTest, DamagedAnswersFailClearly) {
    struct Case {
        const char* name;
        std::string answer;
    };
    const std::string head = "<Head><EOF>1</EOF></Head>";
    const Case cases[] = {
        {"no head", "OK<Fields><Field Name=\"a\"></Fields><RowValue><~0_>1</~0_></RowValue>"},
        {"head not closed", "OK<Head><EOF>1</EOF><Fields><Field Name=\"a\"></Fields>"},
        {"duplicate field", "OK" + head + "<Fields><Field Name=\"a\"><Field Name=\"A\"></Fields>"},
        {"field list cut", "OK" + head + "<Fields><Field Name=\"a\"><Field Na"},
        {"field cut", "OK" + head + "<Fields><Field Name=\"a\"></Fields>x<Fields>"},
        {"row not closed", "OK" + head + "<Fields><Field Name=\"a\"></Fields><RowValue><~0_>1</~0_></RowValue>"
                                         "<RowValue><~0_>2</~0"},
    };
    for (const auto& c : cases) {
        auto rs = Filled(c.answer);
        // The "field cut" case is expected to load, so it skips the failure checks below.
        if (std::string(c.name) == "field cut") {
            // A second, unclosed "<Fields>" after a whole one is just text.
            EXPECT_EQ(rs->OptStatus(), 0) << c.name;
            continue;
        }
        // Each damaged answer must set a non-zero status, a message other than "OK", and leave the
        // recordset at EOF.
        EXPECT_NE(rs->OptStatus(), 0) << c.name;
        EXPECT_FALSE(rs->OptString().empty()) << c.name;
        EXPECT_NE(rs->OptString(), "OK") << c.name;
        EXPECT_TRUE(rs->IsEOF()) << c.name;
    }
}

TEST_F(RecordsetTest, NoiseNeverCrashes) {
    std::string noise;
    // A fixed byte pattern (i times 7919, low byte kept), so each run feeds the same 5000 bytes.
    for (int i = 0; i < 5000; ++i) noise.push_back(static_cast<char>((i * 7919) & 0xFF));
    for (const std::string& a : {noise, "OK" + noise, "OK<Head><EOF>0</EOF></Head><Fields>" + noise}) {
        auto rs = Filled(a);
        rs->MoveNext();
        rs->MoveNextPage();
        // Whatever the input, the recordset ends either at EOF or on a positive row number.
        EXPECT_TRUE(rs->IsEOF() || rs->CurrRowNo() > 0);
    }
}

}  // namespace
