// Byte-counted texts, markers and conversions, against the real GBK code page.
#include <gtest/gtest.h>

#include <string>

#include "paxCodePage.h"
#include "paxText.h"

using namespace pax;

namespace {
// "中" is D6 D0 and "文" is CE C4 in GBK; "😀" and "€" are not both in GBK:
// the emoji is not, the euro sign is (0x80).
const std::string kCn = "中文ab";
const std::string kEmoji = "a😀b";
}  // namespace

TEST(CodePage, RoundTripAndUnrepresentable) {
    EXPECT_EQ(Utf8ToGbk("中"), "\xD6\xD0");
    EXPECT_EQ(GbkToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(Utf8ToGbk("€"), "\x80");
    // A character GBK cannot hold converts as one "?".
    EXPECT_EQ(Utf8ToGbk(kEmoji), "a?b");
    // Broken UTF-8 and broken GBK give "?" rather than being dropped.
    EXPECT_EQ(Utf8ToGbk("a\xFF" "b"), "a?b");
    EXPECT_EQ(GbkToUtf8("a\xD6"), "a?");
    EXPECT_TRUE(IsValidUtf8("中文"));
    EXPECT_FALSE(IsValidUtf8("\xD6\xD0"));
}

TEST(TextBytes, LengthAndCuts) {
    struct Case {
        const char* what;
        std::string got, want;
    } cases[] = {
        {"LeftA whole char", LeftA(kCn, 2), "中"},
        {"LeftA cut inside second char", LeftA(kCn, 3), "中?"},
        {"LeftA beyond end", LeftA(kCn, 99), kCn},
        {"LeftA zero", LeftA(kCn, 0), ""},
        {"RightA ascii tail", RightA(kCn, 2), "ab"},
        {"RightA cut inside", RightA(kCn, 3), "?ab"},
        {"MidA from second byte", MidA(kCn, 2, 3), "?文"},
        {"MidA to end", MidA(kCn, 3), "文ab"},
        {"MidA zero length is to end", MidA(kCn, 5, 0), "ab"},
        {"MidA beyond end", MidA(kCn, 10, 2), ""},
        {"MidA ascii", MidA("abcdef", 2, 3), "bcd"},
        {"Emoji counts as ?", LeftA(kEmoji, 2), "a?"},
        {"InStrA", InStrA(kCn, "ab"), "5"},
        {"InStrA absent", InStrA(kCn, "x"), "0"},
        {"InStrA empty compare", InStrA(kCn, ""), "1"},
        {"InStrA empty source", InStrA("", ""), "0"},
        {"InStrA1 from byte", InStrA1(4, "abcabc", "a"), "4"},
        {"InStrA1 past end", InStrA1(9, "abc", "a"), "0"},
        // 0x40 '@' is also the trail byte of some GBK characters ("丂" = 81 40):
        // a match must start a character.
        {"InStrA no trail-byte match", InStrA("丂", "@"), "0"},
        {"InStrA after trail-byte lookalike", InStrA("丂@", "@"), "3"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(LenA(kCn), 6);
    EXPECT_EQ(LenA(kEmoji), 3);
    EXPECT_EQ(LenA(""), 0);
    // Every cut keeps the byte width asked for.
    for (int n = 0; n <= 6; ++n) EXPECT_EQ(LenA(LeftA(kCn, n)), n) << n;
    EXPECT_THROW(MidA(kCn, 0, 1), paxRunError);
}

TEST(TextBytes, StrAlign) {
    struct Case {
        std::string text;
        int width, style;
        std::string want;
    } cases[] = {
        {"7", 3, xpAlign_Right, "  7"},
        {"ab", 4, xpAlign_Left, "ab  "},
        {"ab", 5, xpAlign_Center, "  ab "},    // 1.5 rounds to 2
        {"ab", 7, xpAlign_Center, "  ab   "},  // 2.5 rounds to 2
        {"abcdef", 4, xpAlign_Right, "cdef"},
        {"abcdef", 4, xpAlign_Left, "abcd"},
        {"ab", 4, 9, "ab  "},                  // unknown style pads left
        {"中文", 3, xpAlign_Left, "中?"},      // a cut half becomes "?", width stays 3 bytes
        {"中", 4, xpAlign_Right, "  中"},
        {"中", 4, xpAlign_Center, "  中"},     // blank count uses characters: (4-1)/2 -> 2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrAlign(c.text, c.width, c.style), c.want) << c.text << "/" << c.width << "/" << c.style;
        EXPECT_EQ(LenA(StrAlign(c.text, c.width, c.style)), c.width);
    }
    EXPECT_THROW(StrAlign("abcdef", 4, xpAlign_Center), paxRunError);
}

TEST(Markers, GetStrAndXmlGetStr) {
    std::string s = "<A></A><B>x</B>";
    EXPECT_EQ(XmlGetStr(s, "A"), "");
    EXPECT_EQ(s, "<A></A><B>x</B>");
    EXPECT_EQ(XmlGetStr(s, "B"), "x");
    EXPECT_EQ(s, "<A></A>");

    s = "<A></A><A>y</A>";
    EXPECT_EQ(XmlGetStr(s, "A"), "</A><A>y");
    EXPECT_EQ(s, "");

    s = "<A>1</A><A>2</A>";
    EXPECT_EQ(XmlGetStr(s, "A"), "1");
    EXPECT_EQ(XmlGetStr(s, "A"), "2");
    EXPECT_EQ(s, "");

    s = "<a>x</a>";
    EXPECT_EQ(XmlGetStr(s, "A"), "");  // exact letter case

    s = "C:\\dir\\f.txt";
    EXPECT_EQ(GetStr(s, "", "\\", false), "C:");
    s = "\\\\srv\\f.txt";
    EXPECT_EQ(GetStr(s, "", "\\", false), "\\");

    s = "key=val;";
    EXPECT_EQ(GetStr(s, "key=", ";", false), "val");
    EXPECT_EQ(s, "key=val;");
    EXPECT_EQ(GetStr(s, "key=", ";", true), "val");
    EXPECT_EQ(s, "");

    s = "pre[x]rest";
    EXPECT_EQ(GetStr(s, "[", "", true), "x]rest");
    EXPECT_EQ(s, "pre");

    // The end marker search skips one whole character, not one byte.
    s = "<A>中</A>";
    EXPECT_EQ(XmlGetStr(s, "A"), "中");

    // GetStrB counts bytes.
    std::string b = "\xD6\xD0<X>\xCE\xC4</X>";
    EXPECT_EQ(GetStrB(b, "<X>", "</X>", true), "\xCE\xC4");
    EXPECT_EQ(b, "\xD6\xD0");
}

TEST(Markers, CursorMatchesRepeatedXmlGetStr) {
    std::string text = "<H>h</H>\r\n<R>1</R><R></R><R>中</R><R>x</R>tail";
    std::string cut = text;
    XmlCursor cur(text);
    EXPECT_EQ(cur.Next("H"), XmlGetStr(cut, "H"));
    for (int i = 0; i < 5; ++i) {
        bool found = false;
        std::string viaCursor(cur.Next("R", &found));
        EXPECT_EQ(viaCursor, XmlGetStr(cut, "R")) << i;
    }
    bool found = true;
    EXPECT_EQ(cur.Next("R", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(cur.Rest(), "tail");
}

TEST(Markers, XMLAddStr) {
    std::string m = "x";
    XMLAddStr(m, "A", "1", xpXMLAddWhere_Both, true, 2);
    EXPECT_EQ(m, "x\t\t<A>1</A>\r\n");
    m.clear();
    XMLAddStr(m, "A", "ignored", xpXMLAddWhere_Left, false, 0);
    XMLAddStr(m, "A", "ignored", xpXMLAddWhere_Right, false, 0);
    EXPECT_EQ(m, "<A></A>");
    m.clear();
    XMLAddStr(m, "A", "<b>&", xpXMLAddWhere_Both);  // nothing escaped
    EXPECT_EQ(m, "<A><b>&</A>");
}

TEST(Conversions, Numbers) {
    struct Case {
        const char* text;
        int32_t lng;
    } lngs[] = {
        {"12.5", 12}, {"13.5", 14}, {"-2.5", -2}, {"abc", 0}, {"", 0}, {" 42 ", 42}, {"1,000", 1000},
        {"1e3", 1000}, {"2.5e-1", 0}, {"0.51", 1}, {"&HFF", 255}, {"&HFFFFFFFF", -1}, {"+7", 7},
        {"1.2.3", 0}, {"12abc", 0}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
    };
    for (const auto& c : lngs) EXPECT_EQ(ZoCLng(c.text), c.lng) << c.text;
    EXPECT_THROW(ZoCLng("2147483648"), paxRunError);
    EXPECT_THROW(ZoCLng("1e40"), paxRunError);
    try {
        ZoCLng("99999999999");
        FAIL();
    } catch (const paxRunError& e) {
        EXPECT_EQ(e.Number(), paxErr_Overflow);
    }

    EXPECT_EQ(ZoCCur("12.34567").Scaled, 123457);
    EXPECT_EQ(ZoCCur("0.00005").Scaled, 0);  // half to even
    EXPECT_EQ(ZoCCur("0.00015").Scaled, 2);
    EXPECT_EQ(ZoCCur("-1.5").ToString(), "-1.5");
    EXPECT_EQ(ZoCCur("x").Scaled, 0);
    EXPECT_EQ(ZoCCur("922337203685477.5807").Scaled, INT64_MAX);
    EXPECT_THROW(ZoCCur("922337203685478"), paxRunError);

    struct B {
        const char* text;
        bool v;
    } bools[] = {{"yes", false}, {"2", true}, {"TRUE", true}, {"true", true}, {"-1", true},
                 {"0", false},   {"FALSE", false}, {"0.0", false}, {"0.001", true}, {"", false}};
    for (const auto& c : bools) EXPECT_EQ(ZoCBool(c.text), c.v) << c.text;

    EXPECT_EQ(ZoHex(255), "&HFF");
    EXPECT_EQ(ZoHex(-1), "&HFFFFFFFF");
    EXPECT_EQ(ZoHex(0), "&H0");
}

TEST(Conversions, Dates) {
    EXPECT_EQ(ZoCDate("20040115093000"), (paxDate{2004, 1, 15, 9, 30, 0}));
    EXPECT_EQ(ZoCDate("2004-01-15"), paxDate{});
    EXPECT_EQ(ZoCDate("20040230000000"), paxDate{});  // no such day
    EXPECT_EQ(ZoCDate("20040229235959"), (paxDate{2004, 2, 29, 23, 59, 59}));
    EXPECT_EQ(ZoCDate(""), paxDate{});
    EXPECT_EQ(paxDate{}.ToString(), "2000-01-01 00:00:00");

    struct Case {
        const char* text;
        paxDate want;
    } cases[] = {
        {"2004-01-15", {2004, 1, 15, 0, 0, 0}},
        {"2004/1/5 9:30", {2004, 1, 5, 9, 30, 0}},
        {"1/15/2004 09:30:15", {2004, 1, 15, 9, 30, 15}},
        {"2004-01-15T10:11:12.345", {2004, 1, 15, 10, 11, 12}},
        {"7/9/2004 2:05:33 PM", {2004, 7, 9, 14, 5, 33}},
        {"not a date", {}},
        {"2004-13-01", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ZoCDate1(c.text), c.want) << c.text;
}

TEST(Conversions, NowHexAndHtml) {
    std::string now = ZoNow();
    ASSERT_GT(now.size(), 4u);
    EXPECT_EQ(now[now.size() - 4], '.');
    for (std::size_t i = now.size() - 3; i < now.size(); ++i) EXPECT_TRUE(isdigit(static_cast<unsigned char>(now[i])));

    EXPECT_EQ(UnicodeStrToHexStr("A"), "41");
    EXPECT_EQ(UnicodeStrToHexStr("中"), "D6D0");
    EXPECT_EQ(HexStrToUniCodeStr("D6D041"), "中A");
    EXPECT_EQ(HexStrToUniCodeStr("414"), "A\x04");  // a last single digit counts alone
    EXPECT_EQ(HexStrToUniCodeStr("4G"), "");

    struct Case {
        const char* in;
        int opt;
        const char* out;
    } html[] = {
        {"a<b>", xpChangeHTML_DisableHTMLOnlySymbol, "a&lt;b&gt;"},
        {"a&lt;b&gt;", xpChangeHTML_EnableHTMLOnlySymbol, "a<b>"},
        {"<br> a\tb\r\n", xpChangeHTML_DisableHTML, "<br>&nbsp;a&nbsp;&nbsp;&nbsp;&nbsp;b<br>"},
        {"&lt;x&gt;&nbsp;&nbsp;&nbsp;&nbsp;y&nbsp;z", xpChangeHTML_EnableHTML, "<x>\ty z"},
        {"<a>", 99, "<a>"},
    };
    for (const auto& c : html) EXPECT_EQ(ChangeHTML(c.in, c.opt), c.out) << c.in;
}
