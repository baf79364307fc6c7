// Byte-counted texts, markers, conversions and letter case, against the
// real GB18030 code page of the C library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

#include "paxCodePage.h"
#include "paxCollection.h"
#include "paxText.h"

using namespace pax;

namespace {
// "中" is D6 D0 and "文" is CE C4 (two bytes, as in GBK); "😀" is the
// four-byte 94 39 FC 36, whose second and fourth bytes are the digits "9"
// and "6".
const std::string kCn = "中文ab";
const std::string kEmoji = "a😀b";

// One conversion through the C library's own GBK converter: what the
// system read and wrote before it spoke GB18030. false when GBK refuses.
bool ThroughGbk(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char buf[64];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size(), dstLeft = sizeof buf;
    char* dst = buf;
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) && srcLeft == 0;
    iconv_close(cd);
    out.assign(buf, static_cast<std::size_t>(dst - buf));
    return ok;
}
// The characters whose GB18030-2005 code the C library's converter does
// not give: private-use characters it has no code for (their two-byte codes
// go to later Unicode characters there), and those later characters, which
// have four-byte codes of their own in GB18030-2005.
const struct {
    unsigned long cp;
    std::string code;
} k2005[] = {
    {0xE78D, "\xA6\xD9"}, {0xE78E, "\xA6\xDA"}, {0xE78F, "\xA6\xDB"}, {0xE790, "\xA6\xDC"},
    {0xE791, "\xA6\xDD"}, {0xE792, "\xA6\xDE"}, {0xE793, "\xA6\xDF"}, {0xE794, "\xA6\xEC"},
    {0xE795, "\xA6\xED"}, {0xE796, "\xA6\xF3"}, {0xE816, "\xFE\x51"}, {0xE817, "\xFE\x52"},
    {0xE818, "\xFE\x53"}, {0xE81E, "\xFE\x59"}, {0xE826, "\xFE\x61"}, {0xE82B, "\xFE\x66"},
    {0xE82C, "\xFE\x67"}, {0xE831, "\xFE\x6C"}, {0xE832, "\xFE\x6D"}, {0xE83B, "\xFE\x76"},
    {0xE843, "\xFE\x7E"}, {0xE854, "\xFE\x90"}, {0xE855, "\xFE\x91"}, {0xE864, "\xFE\xA0"},
    {0x9FB4, "\x82\x35\x90\x37"}, {0x9FB5, "\x82\x35\x90\x38"}, {0x9FB6, "\x82\x35\x90\x39"},
    {0x9FB7, "\x82\x35\x91\x30"}, {0x9FB8, "\x82\x35\x91\x31"}, {0x9FB9, "\x82\x35\x91\x32"},
    {0x9FBA, "\x82\x35\x91\x33"}, {0x9FBB, "\x82\x35\x91\x34"}, {0xFE10, "\x84\x31\x82\x36"},
    {0xFE11, "\x84\x31\x82\x37"}, {0xFE12, "\x84\x31\x82\x38"}, {0xFE13, "\x84\x31\x82\x39"},
    {0xFE14, "\x84\x31\x83\x30"}, {0xFE15, "\x84\x31\x83\x31"}, {0xFE16, "\x84\x31\x83\x32"},
    {0xFE17, "\x84\x31\x83\x33"}, {0xFE18, "\x84\x31\x83\x34"}, {0xFE19, "\x84\x31\x83\x35"},
    {0x20087, "\x95\x32\x90\x31"}, {0x20089, "\x95\x32\x90\x33"}, {0x200CC, "\x95\x32\x97\x30"},
    {0x215D7, "\x95\x36\xB9\x37"}, {0x2298F, "\x96\x30\xBA\x35"}, {0x241FE, "\x96\x35\xB6\x30"},
};

const std::string* Code2005(unsigned long cp) {
    for (const auto& f : k2005)
        if (f.cp == cp) return &f.code;
    return nullptr;
}

// The C library's converter over all of a text, one character per line of
// the output (empty for one it refuses).
std::vector<std::string> ThroughLibc(const char* to, const char* from, const std::string& lines) {
    iconv_t cd = iconv_open(to, from);
    std::vector<std::string> out;
    std::string cur;
    std::size_t pos = 0;
    char buf[65536];
    auto take = [&](const char* b, std::size_t k) {
        for (std::size_t i = 0; i < k; ++i) {
            if (b[i] == '\n') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += b[i];
            }
        }
    };
    while (pos < lines.size()) {
        char* src = const_cast<char*>(lines.data() + pos);
        std::size_t srcLeft = lines.size() - pos, dstLeft = sizeof buf;
        char* dst = buf;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        take(buf, static_cast<std::size_t>(dst - buf));
        pos = static_cast<std::size_t>(src - lines.data());
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        cur.clear();
        pos = lines.find('\n', pos);
    }
    iconv_close(cd);
    return out;
}

std::string HexBytes(std::string_view b) {
    std::string h;
    char x[4];
    for (unsigned char c : b) {
        std::snprintf(x, sizeof x, "%02X", c);
        h += x;
    }
    return h;
}

std::string FourByte(unsigned long linear) {
    std::string b(4, '\0');
    b[3] = static_cast<char>(0x30 + linear % 10);
    linear /= 10;
    b[2] = static_cast<char>(0x81 + linear % 126);
    linear /= 126;
    b[1] = static_cast<char>(0x30 + linear % 10);
    b[0] = static_cast<char>(0x81 + linear / 10);
    return b;
}
}  // namespace

TEST(CodePage, EveryScalarValueBothWaysAsGb18030Of2005) {
    // Every Unicode scalar value but the line break, one per line, through
    // the C library's converter: what GB18030 writes for it, but for the
    // characters of the table above, where GB18030-2005 says otherwise.
    std::string lines;
    std::vector<unsigned long> cps;
    for (unsigned long cp = 0; cp <= 0x10FFFF; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == '\n') continue;
        AppendUtf8(lines, cp);
        lines += '\n';
        cps.push_back(cp);
    }
    const std::vector<std::string> libc = ThroughLibc("GB18030", "UTF-8", lines);
    ASSERT_EQ(libc.size(), cps.size());
    std::size_t fixed = 0, refused = 0;
    std::string all, text;
    for (std::size_t k = 0; k < cps.size(); ++k) {
        const unsigned long cp = cps[k];
        std::string u;
        AppendUtf8(u, cp);
        text += u;
        const std::string* fix = Code2005(cp);
        if (fix) ++fixed;
        if (libc[k].empty()) ++refused;
        const std::string want = fix ? *fix : libc[k];
        ASSERT_FALSE(want.empty()) << std::hex << "U+" << cp;
        const std::string got = Utf8ToGb18030(u);
        ASSERT_EQ(got, want) << std::hex << "U+" << cp;
        ASSERT_EQ(Gb18030ToUtf8(got), u) << std::hex << "U+" << cp;
        if (cp >= 0x10000) {
            ASSERT_EQ(got, FourByte(189000 + (cp - 0x10000))) << std::hex << cp;
        }
        all += got;
    }
    EXPECT_EQ(fixed, std::size(k2005));
    EXPECT_EQ(refused, 24u) << "the private-use characters the C library has no code for";
    // Whole texts convert as their characters do.
    EXPECT_TRUE(Utf8ToGb18030(text) == all);
    EXPECT_TRUE(Gb18030ToUtf8(all) == text);
}

TEST(CodePage, EveryCodeReadsAsTheCharacterThatWritesIt) {
    // Every two-byte code and every four-byte code of the basic plane is a
    // character, and that character is written with the same code: the
    // mapping is one to one. So are the codes of U+10000 … U+10FFFF; the
    // four-byte codes between and beyond are no character.
    auto check = [](const std::string& code) {
        const std::string u = Gb18030ToUtf8(code);
        ASSERT_TRUE(IsValidUtf8(u) && Utf8CharCount(u) == 1 && u != "?")
            << "code " << HexBytes(code);
        ASSERT_EQ(Utf8ToGb18030(u), code);
    };
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    for (unsigned long linear = 0; linear < 39420; ++linear) check(FourByte(linear));
    for (unsigned long linear = 189000; linear < 189000 + 0x100000; linear += 97) check(FourByte(linear));
    check(FourByte(189000 + 0xFFFFF));
    for (unsigned long linear : {39420ul, 100000ul, 188999ul, 189000ul + 0x100000, 1587599ul})
        EXPECT_EQ(Gb18030ToUtf8(FourByte(linear)), "?") << linear;
}

TEST(CodePage, EveryCharacterRoundTrips) {
    struct Case {
        const char* what;
        std::string text, bytes;  // bytes empty: only the round trip is checked
    } cases[] = {
        {"Chinese", "中文", "\xD6\xD0\xCE\xC4"},
        {"emoji", "😀", "\x94\x39\xFC\x36"},
        {"CJK Extension B", "𠀀", "\x95\x32\x82\x36"},  // U+20000
        {"Hangul", "한", "\x83\x36\x84\x33"},
        {"Arabic", "مرحبا", ""},
        {"Latin with marks", "Ärzte", "\x81\x30\x87\x32rzte"},
        {"Cyrillic (in GBK)", "Банк", ""},
        {"euro sign: its GB18030 code", "€", "\xA2\xE3"},
        {"symbols and a tag character", "\u2603\u26A1\U000E0041\u00A0", ""},
        {"mixed", "测试组 😀 a", ""},
    };
    for (const auto& c : cases) {
        const std::string g = Utf8ToGb18030(c.text);
        if (!c.bytes.empty()) {
            EXPECT_EQ(g, c.bytes) << c.what;
        }
        EXPECT_EQ(g.find('?'), std::string::npos) << c.what;
        EXPECT_EQ(Gb18030ToUtf8(g), c.text) << c.what;
    }
    EXPECT_TRUE(IsValidUtf8("中文"));
    EXPECT_FALSE(IsValidUtf8("\xD6\xD0"));
}

TEST(CodePage, GbkBytesReadAndCountAsBefore) {
    // Every two-byte sequence GBK reads means the same in GB18030.
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string in{static_cast<char>(lead), static_cast<char>(trail)};
            std::string old;
            if (!ThroughGbk("UTF-8", "GBK", in, old)) continue;
            ++checked;
            ASSERT_EQ(Gb18030ToUtf8(in), old) << std::hex << lead << " " << trail;
        }
    ASSERT_GT(checked, 20000);
    // GBK as Windows writes it keeps the euro sign in the single byte 0x80.
    EXPECT_EQ(Gb18030ToUtf8("a\x80" "b"), "a€b");
    // Every character of the basic plane that GBK wrote is written in the
    // same bytes, so byte counts stay; only the euro sign takes its GB18030
    // code instead of the byte that GB18030 leaves unassigned.
    for (unsigned long cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string u, old;
        AppendUtf8(u, cp);
        if (!ThroughGbk("GBK", "UTF-8", u, old) || old.empty() || cp == 0x20AC) continue;
        ASSERT_EQ(Utf8ToGb18030(u), old) << std::hex << cp;
    }
}

TEST(CodePage, ReadingMatchesTheConverterOnAnyBytes) {
    // The reader works from tables; on any mix of bytes it must read what
    // one pass of the C library's converter over the whole text reads (with
    // the euro byte and "?" for what it refuses), but for the codes of the
    // table above, which read as GB18030-2005 has them.
    auto reference = [](const std::string& in) {
        iconv_t cd = iconv_open("UTF-8", "GB18030");
        std::string out;
        std::size_t pos = 0;
        while (pos < in.size()) {
            char buf[256];
            char* src = const_cast<char*>(in.data() + pos);
            std::size_t srcLeft = in.size() - pos, dstLeft = sizeof buf;
            char* dst = buf;
            std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            pos = static_cast<std::size_t>(src - in.data());
            if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (static_cast<unsigned char>(in[pos]) == 0x80) {
                out += "€";
                ++pos;
            } else {
                out += '?';
                pos += Gb18030CharLen(in, pos);
            }
        }
        iconv_close(cd);
        return out;
    };
    // Where the text holds a code of the table, the parts around it are
    // read apart and the code as the table says.
    auto reference2005 = [&](const std::string& in) {
        std::string out;
        std::size_t from = 0;
        for (std::size_t i = 0; i < in.size();) {
            const std::size_t w = Gb18030CharLen(in, i);
            const std::string code = in.substr(i, w);
            for (const auto& f : k2005) {
                if (f.code != code) continue;
                out += reference(in.substr(from, i - from));
                AppendUtf8(out, f.cp);
                from = i + w;
                break;
            }
            i += w;
        }
        return out + reference(in.substr(from));
    };
    std::mt19937 rng(20261213);
    const std::string pieces[] = {"a", "<~0_>", "\xD6\xD0", "\xA2\xE3", "\x94\x39\xFC\x36", "\x80", "\x81",
                                  "\xFF", "\x84\x31\x82\x36", "\x81\x30", "9", "\xFE\xFE", "\x81\x40",
                                  "\xA6\xD9", "\xFE\x51", "\x95\x32\x90\x31", "\x84\x31\xA5\x30"};
    for (int round = 0; round < 3000; ++round) {
        std::string in;
        const int n = static_cast<int>(rng() % 24);
        for (int k = 0; k < n; ++k) {
            if (rng() % 3 == 0) {
                in += static_cast<char>(rng() % 256);
            } else {
                in += pieces[rng() % std::size(pieces)];
            }
        }
        ASSERT_EQ(Gb18030ToUtf8(in), reference2005(in)) << "round " << round;
    }
}

TEST(CodePage, MalformedInputBecomesQuestionMarksOrTheReplacementCharacter) {
    // "?" in files and byte counts; U+FFFD on the gateway wire, where a lost
    // character must not pass for a real "?".
    const std::string fffd = "\xEF\xBF\xBD", fffdGb = "\x84\x31\xA4\x37";
    const auto wire = paxBadInput_Replacement;
    struct Case {
        const char* what;
        std::string got, want;
    } cases[] = {
        {"broken UTF-8", Utf8ToGb18030("a\xFF" "b"), "a?b"},
        {"surrogate in UTF-8", Utf8ToGb18030("a\xED\xA0\x80" "b"), "a?b"},
        {"overlong UTF-8 and a cut character", Utf8ToGb18030("\xC0\x80\xE4\xB8"), "???"},
        {"half a two-byte character at the end", Gb18030ToUtf8("a\xD6"), "a?"},
        {"a lead byte before a blank", Gb18030ToUtf8("\x81 x"), "? x"},
        {"a four-byte code after U+FFFF", Gb18030ToUtf8("a\x84\x31\xA5\x30" "b"), "a?b"},
        {"a four-byte code beyond U+10FFFF", Gb18030ToUtf8("\xE3\x32\x9A\x36"), "?"},
        {"0xFF", Gb18030ToUtf8("\xFF"), "?"},
        {"wire: broken UTF-8", Utf8ToGb18030("a\xFF" "b", wire), "a" + fffdGb + "b"},
        {"wire: surrogate in UTF-8", Utf8ToGb18030("\xED\xA0\x80", wire), fffdGb},
        {"wire: a real question mark", Utf8ToGb18030("?", wire), "?"},
        {"wire: 0xFF and a cut character", Gb18030ToUtf8("\xFF" "a\xD6", wire), fffd + "a" + fffd},
        {"wire: no such four-byte code", Gb18030ToUtf8("\x84\x31\xA5\x30", wire), fffd},
        {"wire: the euro byte of old GBK writers", Gb18030ToUtf8("\x80", wire), "€"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(CodePage, WhatCanTravelExactly) {
    // Well-formed UTF-8 reaches the database as it is, every character
    // included; a text that is not, or that holds U+FFFD (where a gateway or
    // its driver lost a character), does not.
    for (const char* ok : {"", "plain", "中文 😀 \xEE\x9E\x8D \xEF\xB8\x90 \xF0\xA0\x82\x87", "?", "\x7F"})
        EXPECT_TRUE(CanTravelExactly(ok)) << ok;
    for (const char* bad : {"a\xFF", "\xED\xA0\x80", "\xC0\x80", "\xE4\xB8", "a\xEF\xBF\xBD" "b", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(CanTravelExactly(bad)) << HexBytes(bad);
}

TEST(CodePage, CharacterWidths) {
    const std::string g = Utf8ToGb18030("a中😀€");  // 61 | D6 D0 | 94 39 FC 36 | A2 E3
    std::vector<std::size_t> widths;
    for (std::size_t i = 0; i < g.size(); i += Gb18030CharLen(g, i)) widths.push_back(Gb18030CharLen(g, i));
    EXPECT_EQ(widths, (std::vector<std::size_t>{1, 2, 4, 2}));
    // A four-byte sequence cut short is no four-byte character.
    EXPECT_EQ(Gb18030CharLen("\x94\x39\xFC", 0), 1u);
    EXPECT_EQ(Gb18030CharLen("\xD6", 0), 1u);
}

TEST(CodePage, SlicesKeepTheirWidth) {
    const std::string g = Utf8ToGb18030("中😀b");  // D6 D0 | 94 39 FC 36 | 62
    struct Case {
        std::size_t b, e;
        std::string want;
    } cases[] = {
        {0, 7, "中😀b"},
        {0, 3, "中?"},     // the first byte of the emoji
        {0, 5, "中???"},   // three of its four bytes
        {2, 6, "😀"},
        {3, 7, "???b"},    // begins on the emoji's second byte
        {3, 5, "??"},      // both edges inside the emoji
        {1, 2, "?"},       // the second byte of "中"
        {4, 4, ""},
    };
    for (const auto& c : cases) {
        const std::string got = Gb18030SliceToUtf8(g, c.b, c.e);
        EXPECT_EQ(got, c.want) << c.b << ".." << c.e;
        EXPECT_EQ(Utf8ToGb18030(got).size(), c.e - c.b) << c.b << ".." << c.e;
    }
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
        {"LeftA cut after an emoji's first byte", LeftA(kEmoji, 2), "a?"},
        {"LeftA cut inside an emoji", LeftA(kEmoji, 4), "a???"},
        {"LeftA whole emoji", LeftA(kEmoji, 5), "a😀"},
        {"RightA cut inside an emoji", RightA(kEmoji, 3), "??b"},
        {"MidA the emoji", MidA(kEmoji, 2, 4), "😀"},
        {"MidA inside the emoji", MidA(kEmoji, 3, 2), "??"},
        // The emoji's second byte is "9" and its fourth "6": a match must
        // start a character.
        {"InStrA no match inside a four-byte character", InStrA("😀", "9"), "0"},
        {"InStrA after a four-byte character", InStrA("😀69", "9"), "6"},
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
    EXPECT_EQ(LenA(""), 0);
    // GBK characters count as they always did, every other character four.
    struct Len {
        const char* text;
        int32_t bytes;
    } lens[] = {{"a😀b", 6}, {"中", 2}, {"Банк", 8}, {"Ärzte", 8}, {"𠀀", 4}, {"한국", 8}, {"€", 2}};
    for (const auto& l : lens) EXPECT_EQ(LenA(l.text), l.bytes) << l.text;
    // Every cut keeps the byte width asked for.
    const std::string mixed = "中a😀文b𠀀";
    const int32_t len = LenA(mixed);
    EXPECT_EQ(len, 14);
    for (int n = 0; n <= len; ++n) {
        EXPECT_EQ(LenA(LeftA(mixed, n)), n) << n;
        EXPECT_EQ(LenA(RightA(mixed, n)), n) << n;
        if (n > 0) {
            EXPECT_EQ(LenA(MidA(mixed, n, 3)), std::min(3, len - n + 1)) << n;
        }
    }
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
        {"😀x", 6, xpAlign_Left, "😀x "},
        {"a😀", 3, xpAlign_Left, "a??"},      // a cut four-byte character: one "?" a byte
        {"😀", 6, xpAlign_Right, "  😀"},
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
    // Names outside GBK (the password stores key on this) keep every letter.
    EXPECT_EQ(UnicodeStrToHexStr("Ä😀"), "813087329439FC36");
    EXPECT_EQ(HexStrToUniCodeStr("813087329439FC36"), "Ä😀");
    EXPECT_NE(UnicodeStrToHexStr("Банк"), UnicodeStrToHexStr("банк"));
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

TEST(LetterCase, EveryLetterFolds) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {LCase("Банк"), "банк"},
        {UCase("архив"), "АРХИВ"},
        {LCase("ÄRZTE ÖL Ü"), "ärzte öl ü"},
        {UCase("straße"), "STRAßE"},  // no single upper-case letter: stays
        {LCase("ΣΟΦΌΣ"), "σοφόσ"},
        {LCase("Abc中文"), "abc中文"},
        {UCase("𐐨"), "𐐀"},              // beyond the basic plane (Deseret)
        {LCase("A\xFF" "B"), "a\xFF" "b"},  // bytes that are no UTF-8 stay
        {LCaseAscii("ÄA中B"), "Äa中b"},
        {FoldCase("Straße"), "straße"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

    struct Eq {
        const char *a, *b;
        bool equal;
    } eqs[] = {
        {"Банк", "банк", true},    {"Äa", "äa", true},      {"ΣΟΦΟΣ", "σοφος", true},  // final sigma
        {"\u212A", "k", true},     {"ſ", "S", true},        {"MyGroup", "mygroup", true},
        {"Банк", "Банка", false},  {"ı", "i", false},       {"İ", "i", false},
        {"中", "中", true},          {"a", "b", false},       {"", "", true},
    };
    for (const auto& e : eqs) EXPECT_EQ(IEquals(e.a, e.b), e.equal) << e.a << " / " << e.b;
}

TEST(LetterCase, SortingByLowerCasedNames) {
    std::vector<std::string> names = {"БАНК", "архив", "Zeta", "alpha", "Ärzte", "中文"};
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return LCase(a) < LCase(b); });
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta", "Ärzte", "архив", "БАНК", "中文"}));
}

TEST(LetterCase, CollectionKeysIgnoreTheCaseOfEveryLetter) {
    paxCollection<int> c;
    c.Add("Банк", std::make_shared<int>(1));
    c.Add("Äa", std::make_shared<int>(2));
    c.Add("中文", std::make_shared<int>(3));
    struct Dup {
        const char* key;
    } dups[] = {{"банк"}, {"БАНК"}, {"äa"}, {"ÄA"}, {"中文"}};
    for (const auto& d : dups) {
        try {
            c.Add(d.key, std::make_shared<int>(9));
            ADD_FAILURE() << d.key << " was added";
        } catch (const paxRunError& e) {
            EXPECT_EQ(e.Number(), paxErr_KeyExists) << d.key;
        }
    }
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(*c.Item("бАнК"), 1);
    EXPECT_EQ(*c.Item("äA"), 2);
    EXPECT_EQ(c.KeyAt(1), "Банк");  // kept as given
    c.Remove("БАНК");
    EXPECT_FALSE(c.Exists("Банк"));
    EXPECT_EQ(c.Count(), 2);
}

// Exact keys, for the names of a database's objects: "CaseDb" and "casedb"
// are two members, and each key finds its own only.
TEST(LetterCase, ExactCollectionKeysTellCaseApart) {
    paxCollection<int> c;
    c.SetExactKeys(true);
    c.Add("CaseDb", std::make_shared<int>(1));
    c.Add("casedb", std::make_shared<int>(2));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(*c.Item("CaseDb"), 1);
    EXPECT_EQ(*c.Item("casedb"), 2);
    EXPECT_EQ(c.TryItem("CASEDB"), nullptr);
    EXPECT_FALSE(c.Exists("CASEDB"));
    EXPECT_THROW(c.Add("casedb", std::make_shared<int>(9)), paxRunError);
    c.Remove("casedb");
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(*c.Item("CaseDb"), 1);
    c.Remove(1);
    EXPECT_EQ(c.Count(), 0);
}
