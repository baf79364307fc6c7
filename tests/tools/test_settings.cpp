// Settings lists and the key store under them, against real files in
// temporary roots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"
#include "paxTools.h"

namespace fs = std::filesystem;
using namespace pax;

namespace {

// Contains blanks, so every key path built from it has a folder name with spaces; Key() and
// Stored() both put it directly after kBase.
const char* const kApp = "Tarvik Kelvo Browser";
const char* const kBase = "SOFTWARE\\Tarvik";
// Passed to every load and save, and used by PreparedKey to scramble the per-root key file; its
// characters are used as they stand.
const char* const kEncKey = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
// SetUp points each of these two roots at its own folder under the temporary directory through the
// registry environment variables.
constexpr int32_t kUser = xpRegRoot_HKEY_CURRENT_USER;
constexpr int32_t kMachine = xpRegRoot_HKEY_LOCAL_MACHINE;

// Keeps the permission bits plus the set-id and sticky bits (mask 07777); lstat reports a link
// itself. A missing path gives 0, which fails any mode expectation.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The tests take a new inode number as the sign that a save rewrote the values file; a missing
// file gives 0.
ino_t InodeOf(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return st.st_ino;
}

// Every kind of item, with defaults.
void FillDefaults(paxIniItems& l) {
    // Seven items, one of each data type; the first-start test expects exactly seven stored
    // values, so adding an item here changes that count.
    l.Add("LogFilePath", std::string("/opt/kelvo/Log/Kelvo.log"), "log file");
    // Sixteen blanks; the first-start test checks this default is still there after a load that
    // found nothing.
    l.Add("Pwd", std::string("                "), "password store", xpIniItemDataType_EncTextValue);
    l.Add("MaxMsgRows", int32_t{100}, "lines", xpIniItemDataType_NumberValue);
    l.Add("IsDebug", false, "debug", xpIniItemDataType_BooleanValue);
    // Stored in clear as "2/03/2001 04:05:06": month unpadded, day and time fields padded to two
    // digits.
    l.Add("LastDate", paxDate{2001, 2, 3, 4, 5, 6}, "", xpIniItemDataType_DateValue);
    l.Add("InitDate", paxDate{2004, 7, 9, 14, 5, 33}, "first start", xpIniItemDataType_EncDateValue);
    // Stored enciphered as a 16-character right-aligned number, 14 blanks then "42", as the
    // stored-forms test deciphers it.
    l.Add("Secret42", int32_t{42}, "", xpIniItemDataType_EncNumberValue);
}

// Each test gets a fresh temporary folder whose user and machine subfolders serve as the two
// roots. SetUp does not create them, so a root exists only after something is written to it.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer t.data()
        // rather than a copy.
        std::string t = (fs::temp_directory_path() / "kelvo-settings-XXXXXX").string();
        dir = mkdtemp(t.data());
        userRoot = dir / "user";
        machineRoot = dir / "machine";
        // Overwrite flag 1 replaces any root the test environment already set, so no test touches
        // a real store.
        setenv(kUserRegistryEnv, userRoot.c_str(), 1);
        setenv(kMachineRegistryEnv, machineRoot.c_str(), 1);
    }
    void TearDown() override {
        // The variables are cleared and the folder removed with an error_code, so a failed removal
        // does not throw during teardown.
        unsetenv(kUserRegistryEnv);
        unsetenv(kMachineRegistryEnv);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Mirrors the on-disk layout: each backslash part of kBase, then the app name and the leaf,
    // becomes a folder, and that key's values live in a ".values" file inside it.
    fs::path Key(const fs::path& root, const char* leaf) const {
        return root / "SOFTWARE" / "Tarvik" / kApp / leaf;
    }
    // Reads the key through the store itself and drops the error text; callers then Find single
    // values by name.
    paxRegValues Stored(int32_t root, const char* leaf) const {
        paxRegValues v;
        std::string err;
        ReadRegKey(root, std::string(kBase) + "\\" + kApp + "\\" + leaf, v, err);
        return v;
    }
    // The key the values of a root are scrambled with.
    std::string PreparedKey(const fs::path& root) const {
        // The key file holds the random key followed by a line end, which is stripped. The
        // deterministic no-head mode then turns it into the same string on every call.
        std::string install = kelvotest::ReadBytes(root / ".scramble-key");
        while (!install.empty() && install.back() == '\n') install.pop_back();
        return EncUnicodeStr(kEncKey, install, xpEncStr_EncNoKeyHead);
    }

    fs::path dir, userRoot, machineRoot;
};

}  // namespace

// Without the save-defaults flag, a load from an empty root returns -1 and writes nothing. With
// the flag, it stores every default and returns 0.
TEST_F(Settings, FirstStartKeepsDefaultsAndWritesThemOnlyWhenAsked) {
    paxIniItems l;
    FillDefaults(l);
    std::string opt;
    // The boolean argument asks the load to write the defaults when nothing is stored.
    EXPECT_EQ(LoadIniItems(kApp, l, kEncKey, opt, false, kBase, kMachine), -1);
    EXPECT_EQ(opt, "RegOpenKey Fail");
    EXPECT_EQ(l.Item("MaxMsgRows")->ValueLong(), 100);
    EXPECT_EQ(l.Item("Pwd")->ValueText(), "                ");
    EXPECT_FALSE(fs::exists(machineRoot)) << "a load without saving defaults writes nothing";

    EXPECT_EQ(LoadIniItems(kApp, l, kEncKey, opt, true, kBase, kMachine), 0) << opt;
    EXPECT_EQ(opt, "OK");
    // A successful saving load clears every item's change flag, so a later SaveIniItems has
    // nothing to write.
    for (const auto& item : l) EXPECT_FALSE(item->IsSaveToReg()) << item->Name();
    paxRegValues v = Stored(kMachine, "IniItems");
    ASSERT_EQ(v.Values().size(), 7u);
    // Numbers and booleans are both stored as double words.
    EXPECT_EQ(v.Find("MaxMsgRows")->Type, paxRegType_DWord);
    EXPECT_EQ(v.Find("IsDebug")->Type, paxRegType_DWord);
    EXPECT_EQ(v.Find("LastDate")->Text, "2/03/2001 04:05:06");
    // Descriptions go to the sibling key IniDesc, one value per item name.
    EXPECT_EQ(Stored(kMachine, "IniDesc").Find("Pwd")->Text, "password store");

    // A list with other defaults now reads what was written.
    paxIniItems again;
    again.Add("MaxMsgRows", int32_t{5}, "", xpIniItemDataType_NumberValue);
    again.Add("InitDate", paxDate{}, "", xpIniItemDataType_EncDateValue);
    // Returns 0 although the key holds five values this list lacks, so stored values without an
    // item are ignored.
    EXPECT_EQ(LoadIniItems(kApp, again, kEncKey, opt, false, kBase, kMachine), 0) << opt;
    EXPECT_EQ(again.Item("MaxMsgRows")->ValueLong(), 100);
    EXPECT_EQ(again.Item("InitDate")->ValueDate(), (paxDate{2004, 7, 9, 14, 5, 33}));
    // The description is read back from IniDesc, replacing the empty one given to Add.
    EXPECT_EQ(again.Item("InitDate")->Description(), "first start");
}

// Each case saves value as its type and loads into an item that starts empty; expect is the
// converted value when the stored form changes it.
TEST_F(Settings, EveryKindRoundTrips) {
    struct Case {
        const char* name;
        xpIniItemDataType type;
        paxIniValue value;
        paxIniValue expect;  // monostate: the value itself
    } cases[] = {
        {"Text", xpIniItemDataType_TextValue, std::string("C:\\dir\\中文\ttab\nline"), {}},
        {"EmptyText", xpIniItemDataType_TextValue, std::string(), {}},
        {"EncText", xpIniItemDataType_EncTextValue, std::string("秘密 pass;word=1"), {}},
        {"EncEmpty", xpIniItemDataType_EncTextValue, std::string(), {}},
        {"Number", xpIniItemDataType_NumberValue, int32_t{-2147483647}, {}},
        {"NumberMin", xpIniItemDataType_NumberValue, int32_t{-2147483647 - 1}, {}},
        {"NumberFromDouble", xpIniItemDataType_NumberValue, 2.5, int32_t{2}},
        {"NumberFromText", xpIniItemDataType_NumberValue, std::string("9"), int32_t{9}},
        {"BoolTrue", xpIniItemDataType_BooleanValue, true, {}},
        {"BoolFromNumber", xpIniItemDataType_BooleanValue, int32_t{-1}, true},
        {"Date", xpIniItemDataType_DateValue, paxDate{1999, 12, 31, 23, 59, 58}, {}},
        {"EncDate", xpIniItemDataType_EncDateValue, paxDate{2026, 1, 2, 3, 4, 5}, {}},
        {"EncNumber", xpIniItemDataType_EncNumberValue, int32_t{-7}, {}},
        {"EncNumberBig", xpIniItemDataType_EncNumberValue, int32_t{2147483647}, {}},
        {"EncNumberFraction", xpIniItemDataType_EncNumberValue, 1.5, {}},
    };
    paxIniItems out;
    for (const auto& c : cases) out.Add(c.name, c.value, std::string("desc of ") + c.name, c.type);
    std::string opt;
    ASSERT_EQ(SaveIniItems(kApp, out, kEncKey, opt, kBase, kUser), 0) << opt;
    for (const auto& item : out) EXPECT_FALSE(item->IsSaveToReg()) << item->Name();

    paxIniItems in;
    // The loading items start with no value and no description, so every value and description
    // checked below comes from the store.
    for (const auto& c : cases) in.Add(c.name, paxIniValue{}, "", c.type);
    ASSERT_EQ(LoadIniItems(kApp, in, kEncKey, opt, false, kBase, kUser), 0) << opt;
    for (const auto& c : cases) {
        const paxIniValue& want = std::holds_alternative<std::monostate>(c.expect) ? c.value : c.expect;
        EXPECT_EQ(in.Item(c.name)->Value(), want) << c.name;
        EXPECT_EQ(in.Item(c.name)->Description(), std::string("desc of ") + c.name);
    }
}

TEST_F(Settings, StoredFormsHideSecretsAndPadNumbers) {
    paxIniItems l;
    FillDefaults(l);
    l.Item("Pwd")->SetValue(std::string("hunter2-secret"));
    std::string opt;
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;

    std::string file = kelvotest::ReadBytes(Key(userRoot, "IniItems") / ".values");
    // The raw file is searched for the secret and for the year of the enciphered date; neither may
    // appear in clear.
    EXPECT_EQ(file.find("hunter2"), std::string::npos);
    EXPECT_EQ(file.find("2004"), std::string::npos) << "an enciphered date is not readable";

    std::string key = PreparedKey(userRoot);
    paxRegValues v = Stored(kUser, "IniItems");
    // Stored secrets carry a head, so they are deciphered in with-head mode using the key
    // PreparedKey builds from the root's key file.
    EXPECT_EQ(EncUnicodeStr(v.Find("Secret42")->Text, key, xpEncStr_UnEncWithKeyHead), "              42");
    EXPECT_EQ(EncUnicodeStr(v.Find("InitDate")->Text, key, xpEncStr_UnEncWithKeyHead), "7/09/2004 14:05:33");
    EXPECT_EQ(EncUnicodeStr(v.Find("Pwd")->Text, key, xpEncStr_UnEncWithKeyHead), "hunter2-secret");
}

// With-head scrambling may differ from call to call, yet it must always decipher. No-head
// scrambling must be repeatable. Every key, including the empty one, is tried against every text.
TEST(Scramblers, RoundTripAndRandomHead) {
    const char* texts[] = {"", "a", "hunter2", "中文密码 with blanks", "              42", "~!@#$%^&*()_+|"};
    const char* keys[] = {"", "k", "a much longer key of 64 characters ....................."};
    for (const char* k : keys) {
        for (const char* t : texts) {
            std::string a = EncUnicodeStr(t, k, xpEncStr_EncWithKeyHead);
            std::string b = EncUnicodeStr(t, k, xpEncStr_EncWithKeyHead);
            EXPECT_EQ(EncUnicodeStr(a, k, xpEncStr_UnEncWithKeyHead), t) << t << " / " << k;
            EXPECT_EQ(EncUnicodeStr(b, k, xpEncStr_UnEncWithKeyHead), t);
            std::string n = EncUnicodeStr(t, k, xpEncStr_EncNoKeyHead);
            EXPECT_EQ(n, EncUnicodeStr(t, k, xpEncStr_EncNoKeyHead)) << "a fixed head scrambles the same";
            EXPECT_EQ(EncUnicodeStr(n, k, xpEncStr_UnEncNoKeyHead), t);
            // The text-string scrambler outputs only uppercase hexadecimal digits, which is why
            // the malformed-input checks below give "".
            EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);

            // The character scrambler accepts printable ASCII only. Its output is one character
            // longer than the input ("a" gives 2 characters, "" gives 1) and stays within 32 to
            // 126.
            std::string c = EncCharStr(t, k, xpEncStr_EncWithKeyHead);
            if (IsAscii(t)) {
                EXPECT_EQ(c.size(), std::string(t).size() + 1);
                for (char ch : c) EXPECT_TRUE(ch >= 32 && ch <= 126);
                EXPECT_EQ(EncCharStr(c, k, xpEncStr_UnEncWithKeyHead), t);
                EXPECT_EQ(EncCharStr(EncCharStr(t, k, xpEncStr_EncNoKeyHead), k, xpEncStr_UnEncNoKeyHead), t);
            } else {
                EXPECT_EQ(c, "") << "characters outside 32-126 are refused";
            }
        }
    }
    // The random head: of a handful of scramblings of one text, not all agree.
    std::set<std::string> seen;
    // Eight scramblings of one text; the test passes when at least two differ.
    for (int i = 0; i < 8; ++i) seen.insert(EncUnicodeStr("same", "k", xpEncStr_EncWithKeyHead));
    EXPECT_GT(seen.size(), 1u);
    // Input that is not hexadecimal, or has an odd number of digits, deciphers to "".
    EXPECT_EQ(EncUnicodeStr("XYZ", "k", xpEncStr_UnEncWithKeyHead), "") << "not hexadecimal";
    EXPECT_EQ(EncUnicodeStr("ABC", "k", xpEncStr_UnEncWithKeyHead), "") << "odd length";
    // Enciphered with one key and deciphered with another, the text does not come back.
    EXPECT_NE(EncUnicodeStr(EncUnicodeStr("hunter2", "k1", 0), "k2", xpEncStr_UnEncWithKeyHead), "hunter2");
}

TEST_F(Settings, ScrambleKeyIsRandomPerInstallAndPrivate) {
    paxIniItems l;
    FillDefaults(l);
    l.Item("Pwd")->SetValue(std::string("same secret"));
    std::string opt;
    // The user save cleared Pwd's change flag, so it is set again to have the machine save write
    // it.
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;
    l.Item("Pwd")->SetValue(std::string("same secret"));
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kMachine), 0) << opt;

    std::string userKey = kelvotest::ReadBytes(userRoot / ".scramble-key"), machineKey = kelvotest::ReadBytes(machineRoot / ".scramble-key");
    // Each root's key file is readable by its owner only, whatever the root.
    EXPECT_EQ(ModeOf(userRoot / ".scramble-key"), 0600u);
    EXPECT_EQ(ModeOf(machineRoot / ".scramble-key"), 0600u);
    EXPECT_EQ(userKey.size(), 129u);  // 128 characters and a line end
    EXPECT_NE(userKey, machineKey);
    // Different key files also give different prepared keys, so a value from one root does not
    // decipher in the other.
    EXPECT_NE(PreparedKey(userRoot), PreparedKey(machineRoot));

    // Made once: later saves and loads use the same key.
    l.Item("Pwd")->SetValue(std::string("changed"));
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;
    // The key file is made once: a second save leaves its bytes unchanged.
    EXPECT_EQ(kelvotest::ReadBytes(userRoot / ".scramble-key"), userKey);
    paxIniItems in;
    in.Add("Pwd", std::string(), "", xpIniItemDataType_EncTextValue);
    ASSERT_EQ(LoadIniItems(kApp, in, kEncKey, opt, false, kBase, kUser), 0) << opt;
    EXPECT_EQ(in.Item("Pwd")->ValueText(), "changed");

    // Without its key file a stored secret cannot be read: the load says so,
    // the item keeps its value and a save does not write over the secret.
    fs::remove(userRoot / ".scramble-key");
    std::string before = kelvotest::ReadBytes(Key(userRoot, "IniItems") / ".values");
    paxIniItems lost;
    lost.Add("Pwd", std::string("default"), "", xpIniItemDataType_EncTextValue);
    lost.Add("MaxMsgRows", int32_t{1}, "", xpIniItemDataType_NumberValue);
    // The load reports the missing key file by name and returns -1, but the plain MaxMsgRows still
    // loads its stored 100.
    EXPECT_EQ(LoadIniItems(kApp, lost, kEncKey, opt, false, kBase, kUser), -1);
    EXPECT_NE(opt.find(".scramble-key"), std::string::npos) << opt;
    EXPECT_EQ(lost.Item("Pwd")->ValueText(), "default");
    EXPECT_EQ(lost.Item("MaxMsgRows")->ValueLong(), 100);
    // Every item in lost is new and flagged, yet the save returns 0 and leaves the values file
    // byte for byte as it was.
    ASSERT_EQ(SaveIniItems(kApp, lost, kEncKey, opt, kBase, kUser), 0) << opt;
    EXPECT_EQ(kelvotest::ReadBytes(Key(userRoot, "IniItems") / ".values"), before);
}

TEST_F(Settings, ABadItemDoesNotStopTheLoadNorGetOverwritten) {
    paxIniItems l;
    FillDefaults(l);
    l.Item("Pwd")->SetValue(std::string("saved password"));
    l.Item("MaxMsgRows")->SetValue(int32_t{250});
    std::string opt;
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;
    // A boolean stored as the text "1" and a text stored as a double word.
    const std::string path = std::string(kBase) + "\\" + kApp + "\\IniItems";
    // Rewrites two values with the wrong stored kinds: the text "1" under a boolean, and the
    // double word 7 under a text item.
    ASSERT_EQ(SaveRegString(kUser, path, "IsDebug", "1", opt), 0);
    ASSERT_EQ(SaveRegDWord(kUser, path, "LogFilePath", 7, opt), 0);
    std::string before = kelvotest::ReadBytes(Key(userRoot, "IniItems") / ".values");

    // The outcome must be the same with and without the save-defaults flag: bad values are never
    // replaced by defaults.
    for (bool saveDefault : {false, true}) {
        paxIniItems in;
        FillDefaults(in);
        EXPECT_EQ(LoadIniItems(kApp, in, kEncKey, opt, saveDefault, kBase, kUser), -1);
        // LogFilePath comes before IsDebug in FillDefaults, so the text is the one for a double
        // word read as text. The key store test gets the same text for that case.
        EXPECT_EQ(opt, " Read from registry value error ") << "the first bad item in list order";
        // The items after the bad ones are loaded all the same.
        EXPECT_EQ(in.Item("Pwd")->ValueText(), "saved password");
        EXPECT_EQ(in.Item("MaxMsgRows")->ValueLong(), 250);
        EXPECT_EQ(in.Item("IsDebug")->ValueBool(), false) << "keeps its default";
        // Even the unreadable items end unflagged, which is what keeps the next save from writing
        // over them.
        for (const auto& item : in) EXPECT_FALSE(item->IsSaveToReg()) << item->Name();
        // ... and saving such a list writes nothing over the stored values.
        ASSERT_EQ(SaveIniItems(kApp, in, kEncKey, opt, kBase, kUser), 0) << opt;
        EXPECT_EQ(kelvotest::ReadBytes(Key(userRoot, "IniItems") / ".values"), before);
    }

    paxIniItems one;
    one.Add("IsDebug", false, "", xpIniItemDataType_BooleanValue);
    EXPECT_EQ(LoadIniItems(kApp, one, kEncKey, opt, false, kBase, kUser), -1);
    // Alone, IsDebug reports the text for a text value read as a double word, the same one the key
    // store test gets.
    EXPECT_EQ(opt, "从注册表中读取的值类型不匹配");

    // A value that is missing is reported, and the items after it load.
    paxIniItems partial;
    partial.Add("NotStored", int32_t{3}, "", xpIniItemDataType_NumberValue);
    partial.Add("MaxMsgRows", int32_t{1}, "", xpIniItemDataType_NumberValue);
    EXPECT_EQ(LoadIniItems(kApp, partial, kEncKey, opt, false, kBase, kUser), -1);
    // A missing value gives this text while the later item still loads its 250.
    EXPECT_EQ(opt, "RegQueryValueEx Fail");
    EXPECT_EQ(partial.Item("MaxMsgRows")->ValueLong(), 250);
    EXPECT_TRUE(partial.Item("NotStored")->IsSaveToReg()) << "nothing stored: a save may write it";
}

TEST_F(Settings, SavingWritesOnlyChangedItems) {
    paxIniItems l;
    FillDefaults(l);
    std::string opt;
    // A saving load on an empty root writes the defaults and leaves every item unflagged.
    ASSERT_EQ(LoadIniItems(kApp, l, kEncKey, opt, true, kBase, kUser), 0) << opt;
    fs::path values = Key(userRoot, "IniItems") / ".values";
    ino_t ino = InodeOf(values);
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;
    EXPECT_EQ(InodeOf(values), ino) << "nothing changed, nothing written";

    l.Item("MaxMsgRows")->SetValue(int32_t{7});
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;
    // After one change the file is rewritten and the inode changes.
    EXPECT_NE(InodeOf(values), ino);
    EXPECT_EQ(Stored(kUser, "IniItems").Find("MaxMsgRows")->DWord, 7u);
    EXPECT_FALSE(l.Item("MaxMsgRows")->IsSaveToReg());

    // A value of the wrong kind stops the save at that item.
    l.Item("MaxMsgRows")->SetValue(int32_t{8});
    l.Item("LastDate")->SetValue(std::string("not a date"));
    l.Item("Secret42")->SetValue(int32_t{43});
    // Items are written in list order. MaxMsgRows comes before LastDate and is saved; the bad text
    // in LastDate stops the save, so Secret42 is not written.
    EXPECT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), -1);
    EXPECT_EQ(opt, "oIniItem.Name=LastDateData Type Error");
    EXPECT_EQ(Stored(kUser, "IniItems").Find("MaxMsgRows")->DWord, 8u) << "items before it are written";
    EXPECT_EQ(EncUnicodeStr(Stored(kUser, "IniItems").Find("Secret42")->Text, PreparedKey(userRoot),
                            xpEncStr_UnEncWithKeyHead),
              "              42")
        << "items after it are not";

    paxIniItems bad;
    bad.Add("NoSuchValue", std::string("x"), "", xpIniItemDataType_NumberValue);
    // The text "x" cannot be stored as a Number. Nothing is stored, so saving the default fails
    // with the type error text, here ending in a blank.
    EXPECT_EQ(LoadIniItems(kApp, bad, kEncKey, opt, true, kBase, kUser), -1);
    EXPECT_EQ(opt, "oIniItem.Name=NoSuchValue Data Type Error ");
}

TEST(SettingsList, NamesAreUniqueWithoutCase) {
    paxIniItems l;
    // Add returns the new item, or nullptr when the name exists already in any case.
    ASSERT_TRUE(l.Add("Pwd", std::string("a")));
    // Indexes start at 1: Item(1) is the first item, and Item(2) in a one-item list gives nullptr.
    EXPECT_TRUE(l.Item(1)->IsSaveToReg()) << "a new item counts as changed";
    EXPECT_EQ(l.Add("PWD", std::string("b")), nullptr);
    // OptStatus reports the last call: 457 after a refused duplicate, 0 after a find, 9 for a bad
    // index, 5 for an unknown name.
    EXPECT_EQ(l.OptStatus(), 457);
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Item("pwd")->ValueText(), "a");
    EXPECT_EQ(l.OptStatus(), 0);
    EXPECT_EQ(l.Item(2), nullptr);
    EXPECT_EQ(l.OptStatus(), 9);
    EXPECT_EQ(l.Item("none"), nullptr);
    EXPECT_EQ(l.OptStatus(), 5);
    // The flag is cleared by hand, then set again by the description change.
    l.Item(1)->SetIsSaveToReg(false);
    l.Item(1)->SetDescription("d");
    EXPECT_TRUE(l.Item(1)->IsSaveToReg()) << "writing a description marks the item";
}

TEST_F(Settings, KeyStoreFunctionsAndTheirErrorTexts) {
    paxToolsApp tools;
    std::string opt;
    const std::string p = "SOFTWARE\\Tarvik\\Probe";
    // Reading from a key that does not exist yet gives "" and status -1. The save below creates
    // the whole path.
    EXPECT_EQ(tools.GetRegString(kUser, p, "A", opt), "");
    EXPECT_EQ(opt, "RegOpenKey Fail");
    EXPECT_EQ(tools.OptStatus(), -1);
    // The text holds a NUL at index 2; the read further down returns only "ab".
    EXPECT_EQ(tools.SaveRegString(kUser, p, "Text", std::string("ab\0cd", 5), opt), 0);
    EXPECT_EQ(tools.OptStatus(), 0);
    EXPECT_EQ(tools.OptString(), "OK");
    EXPECT_EQ(tools.SaveRegDWord(kUser, p, "Word", -2, opt), 0);

    struct Case {
        const char* path;
        const char* name;
        bool dword;
        const char* text;
    } reads[] = {
        {"software\\TARVIK\\probe", "TEXT", false, "OK"},  // names without case
        {"SOFTWARE\\Tarvik\\Probe", "Missing", false, "RegQueryValueEx Fail"},
        {"SOFTWARE\\Tarvik\\Probe", "Word", false, " Read from registry value error "},
        {"SOFTWARE\\Tarvik\\Probe", "Text", true, "从注册表中读取的值类型不匹配"},
        {"SOFTWARE\\Tarvik\\Nothing", "Text", false, "RegOpenKey Fail"},
    };
    for (const auto& c : reads) {
        if (c.dword) tools.GetRegDWord(kUser, c.path, c.name, opt);
        else tools.GetRegString(kUser, c.path, c.name, opt);
        EXPECT_EQ(opt, c.text) << c.path << " " << c.name;
        EXPECT_EQ(tools.OptStatus(), std::string(c.text) == "OK" ? 0 : -1);
    }
    EXPECT_EQ(tools.GetRegString(kUser, p, "text", opt), "ab") << "a text ends at its first NUL";
    EXPECT_EQ(tools.GetRegDWord(kUser, p, "word", opt), -2);
    EXPECT_EQ(fs::directory_entry(userRoot / "SOFTWARE" / "Tarvik").exists(), true);
    std::size_t keys = 0;
    for (auto& e : fs::directory_iterator(userRoot / "SOFTWARE" / "Tarvik")) keys += e.is_directory();
    // Writes and reads under several spellings of the path leave a single folder under
    // SOFTWARE/Tarvik.
    EXPECT_EQ(keys, 1u) << "a key written under another case is the same key";

    EXPECT_EQ(tools.SaveRegKey(kUser, p + "\\Sub", opt), 0);
    // A key with a sub-key cannot be deleted. Deleting a missing value fails, and value names in
    // deletes also ignore case.
    EXPECT_EQ(tools.DelRegKey(kUser, p, opt), -1);
    EXPECT_EQ(opt, "RegDeleteKey Fail") << "a key with sub-keys stays";
    EXPECT_EQ(tools.DelRegValue(kUser, p, "missing", opt), -1);
    EXPECT_EQ(opt, "RegDeleteValue Fail");
    EXPECT_EQ(tools.DelRegValue(kUser, p, "WORD", opt), 0);
    // After the delete, the read returns 0 and reports the value as missing.
    EXPECT_EQ(tools.GetRegDWord(kUser, p, "Word", opt), 0);
    EXPECT_EQ(opt, "RegQueryValueEx Fail");
    EXPECT_EQ(tools.DelRegKey(kUser, p + "\\sub", opt), 0);
    // Once the sub-key is gone, the parent deletes and its folder disappears.
    EXPECT_EQ(tools.DelRegKey(kUser, p, opt), 0);
    EXPECT_FALSE(fs::exists(userRoot / "SOFTWARE" / "Tarvik" / "Probe"));

    // Roots this store does not keep.
    EXPECT_EQ(tools.SaveRegString(xpRegRoot_HKEY_CLASSES_ROOT, p, "A", "x", opt), -1);
    EXPECT_EQ(opt, "RegCreateKey Fail");
    tools.GetRegString(xpRegRoot_HKEY_USERS, p, "A", opt);
    EXPECT_EQ(opt, "RegOpenKey Fail");
}

TEST_F(Settings, KeyNamesStayInsideTheirRoot) {
    // Paths with "..", forward slashes, dot names, percent codes and empty parts must each
    // round-trip without leaving the user root.
    const char* paths[] = {"..\\..\\escape", "a/b\\c", ".hidden\\.", "%2F", "SOFTWARE\\\\Tarvik\\"};
    std::string opt;
    for (const char* p : paths) {
        ASSERT_EQ(SaveRegString(kUser, p, "v", p, opt), 0) << p;
        std::string back;
        EXPECT_EQ(GetRegString(kUser, p, "v", back, opt), 0) << p;
        EXPECT_EQ(back, p);
    }
    std::string k1, k2;
    GetRegString(kUser, "a/b\\c", "v", k1, opt);
    GetRegString(kUser, "%2F", "v", k2, opt);
    // "a/b\c" and "%2F" must map to different keys; otherwise the second save would overwrite the
    // first value.
    EXPECT_NE(k1, k2);
    // Nothing beside the root.
    std::size_t n = 0;
    // Counts entries of the temporary folder other than "user". The machine root is absent because
    // nothing was saved there.
    for (auto& e : fs::directory_iterator(dir)) n += e.path().filename() != "user";
    EXPECT_EQ(n, 0u);
    // Empty parts of "SOFTWARE\\Tarvik\" are dropped, so that value lands in the SOFTWARE/Tarvik
    // key itself.
    EXPECT_TRUE(fs::exists(userRoot / "SOFTWARE" / "Tarvik" / ".values")) << "empty names are skipped";
}

TEST_F(Settings, UserRootIsPrivateMachineRootIsReadable) {
    ::umask(022);
    paxIniItems l;
    FillDefaults(l);
    std::string opt;
    ASSERT_EQ(SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser), 0) << opt;
    // Walks from the IniItems key up to, but not including, the temporary folder, so the user root
    // folder itself is checked too.
    for (fs::path p = Key(userRoot, "IniItems"); p != dir; p = p.parent_path())
        EXPECT_EQ(ModeOf(p), 0700u) << p;
    EXPECT_EQ(ModeOf(Key(userRoot, "IniItems") / ".values"), 0600u);
    // Each key also holds a ".lock" file next to ".values", with the same owner-only mode.
    EXPECT_EQ(ModeOf(Key(userRoot, "IniItems") / ".lock"), 0600u);
    EXPECT_EQ(ModeOf(Key(userRoot, "IniDesc") / ".values"), 0600u);

    ASSERT_EQ(SaveRegString(kMachine, "SOFTWARE\\Tarvik\\M", "v", "x", opt), 0);
    EXPECT_EQ(ModeOf(machineRoot / "SOFTWARE"), 0755u);
    EXPECT_EQ(ModeOf(machineRoot / "SOFTWARE" / "Tarvik" / "M" / ".values"), 0644u);
}

TEST_F(Settings, AValuesFileThatDoesNotParseIsNeverOverwritten) {
    std::string opt;
    ASSERT_EQ(SaveRegString(kUser, "SOFTWARE\\Tarvik\\X", "v", "x", opt), 0);
    fs::path values = userRoot / "SOFTWARE" / "Tarvik" / "X" / ".values";
    // A header, one good value line, then a line that is not a value.
    const std::string damaged = "#tarvik-registry 1\nsz\tv\tx\nthis line is not a value\n";
    std::ofstream(values, std::ios::binary | std::ios::trunc) << damaged;
    std::string v;
    // A file that does not parse reads as if the key were missing, and a write to it fails rather
    // than replacing it.
    EXPECT_EQ(GetRegString(kUser, "SOFTWARE\\Tarvik\\X", "v", v, opt), -1);
    EXPECT_EQ(opt, "RegOpenKey Fail");
    EXPECT_EQ(SaveRegString(kUser, "SOFTWARE\\Tarvik\\X", "w", "y", opt), -1);
    EXPECT_EQ(opt, "RegSetValueEx Fail");
    EXPECT_EQ(kelvotest::ReadBytes(values), damaged);
}

TEST_F(Settings, TwoProcessesSavingOneKeyLoseNothing) {
    constexpr int kRounds = 150;
    int go[2];
    // Both processes block reading this pipe until the parent writes two bytes, one for each, so
    // their saves overlap.
    ASSERT_EQ(pipe(go), 0);
    // Each process saves its own new item per round into the same key; a save
    // that read the key before the other's write and wrote after it would
    // drop the other's item.
    auto work = [&](const char* who) {
        char c;
        if (read(go[0], &c, 1) != 1) return false;
        for (int i = 0; i < kRounds; ++i) {
            paxIniItems l;
            // A new item name per round, so each save adds a value the other process must not
            // drop.
            l.Add(std::string(who) + std::to_string(i), int32_t{i}, who, xpIniItemDataType_NumberValue);
            l.Add("Pwd_" + std::string(who), std::string("secret ") + who, "", xpIniItemDataType_EncTextValue);
            std::string opt;
            if (SaveIniItems(kApp, l, kEncKey, opt, kBase, kUser) != 0) return false;
        }
        return true;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The forked copy ends with _exit and reports through its exit code, so it runs no exit
    // handlers of the copied test process.
    if (child == 0) _exit(work("B_") ? 0 : 1);
    ASSERT_EQ(write(go[1], "gg", 2), 2);  // both start together
    bool ok = work("A_");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(go[0]);
    close(go[1]);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // 150 numbered items per process plus two secrets, loaded with -1 as the starting value; any
    // number still -1 afterwards was lost.
    paxIniItems all;
    for (const char* who : {"A_", "B_"}) {
        for (int i = 0; i < kRounds; ++i)
            all.Add(std::string(who) + std::to_string(i), int32_t{-1}, "", xpIniItemDataType_NumberValue);
        all.Add("Pwd_" + std::string(who), std::string(), "", xpIniItemDataType_EncTextValue);
    }
    std::string opt;
    EXPECT_EQ(LoadIniItems(kApp, all, kEncKey, opt, false, kBase, kUser), 0) << opt;
    int lost = 0;
    for (const auto& item : all)
        if (item->DataType() == xpIniItemDataType_NumberValue && item->ValueLong() == -1) ++lost;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(all.Item("Pwd_A_")->ValueText(), "secret A_");
    EXPECT_EQ(all.Item("Pwd_B_")->ValueText(), "secret B_") << "both used the one key made first";
}

TEST_F(Settings, DumpsMaskTheEnciphered) {
    paxIniItems l;
    FillDefaults(l);
    l.Item("Pwd")->SetValue(std::string("hunter2"));
    // Lines are name=value. Every enciphered type shows *** whatever its value; plain text and
    // numbers show as stored.
    std::string text = IniItemsText(l);
    EXPECT_NE(text.find("LogFilePath=/opt/kelvo/Log/Kelvo.log\n"), std::string::npos);
    EXPECT_NE(text.find("Pwd=***\n"), std::string::npos);
    EXPECT_NE(text.find("Secret42=***\n"), std::string::npos);
    EXPECT_NE(text.find("InitDate=***\n"), std::string::npos);
    EXPECT_NE(text.find("MaxMsgRows=100\n"), std::string::npos);

    paxToolsApp tools;
    fs::path log = dir / "dump.log";
    // LogIniItems writes the same masked form to a file, so the secret appears there neither.
    EXPECT_EQ(tools.LogIniItems(l, log.string()), 0);
    std::string logged = kelvotest::ReadBytes(log);
    EXPECT_EQ(logged.find("hunter2"), std::string::npos);
    EXPECT_NE(logged.find("Pwd=***"), std::string::npos);
}

TEST_F(Settings, TextFileVariantRoundTrips) {
    paxIniItems l;
    FillDefaults(l);
    l.Item("Pwd")->SetValue(std::string("ini secret"));
    std::string opt;
    // Writes dir/Kelvo.ini with one "[Name(description)]=value" line per item, CRLF line ends,
    // owner-only mode, and secrets enciphered.
    ASSERT_EQ(SaveIniItems1("Kelvo", l, kEncKey, opt, dir.string()), 0) << opt;
    std::string file = kelvotest::ReadBytes(dir / "Kelvo.ini");
    EXPECT_NE(file.find("[LogFilePath(log file)]=/opt/kelvo/Log/Kelvo.log\r\n"), std::string::npos);
    EXPECT_NE(file.find("[MaxMsgRows(lines)]=100\r\n"), std::string::npos);
    EXPECT_EQ(file.find("ini secret"), std::string::npos);
    EXPECT_EQ(ModeOf(dir / "Kelvo.ini"), 0600u);

    paxIniItems in;
    in.Add("pwd", std::string(), "", xpIniItemDataType_EncTextValue);
    in.Add("MaxMsgRows", int32_t{0}, "", xpIniItemDataType_NumberValue);
    in.Add("InitDate", paxDate{}, "", xpIniItemDataType_EncDateValue);
    in.Add("NotInFile", std::string("x"), "desc");
    // The file load matches names without case ("pwd") and reads each description back from its
    // line.
    ASSERT_EQ(LoadIniItems1("Kelvo", in, kEncKey, opt, dir.string()), 0) << opt;
    EXPECT_EQ(in.Item("pwd")->ValueText(), "ini secret");
    EXPECT_EQ(in.Item("MaxMsgRows")->ValueLong(), 100);
    EXPECT_EQ(in.Item("MaxMsgRows")->Description(), "lines");
    EXPECT_EQ(in.Item("InitDate")->ValueDate(), (paxDate{2004, 7, 9, 14, 5, 33}));
    // An item absent from the file has its default value and description replaced by empty ones,
    // and the load still returns 0.
    EXPECT_EQ(in.Item("NotInFile")->ValueText(), "");
    EXPECT_EQ(in.Item("NotInFile")->Description(), "");
}

TEST_F(Settings, RootsFollowTheirVariablesAndTheProgramFolder) {
    // The roots follow the two environment variables SetUp set.
    EXPECT_EQ(RegRootFolder(kUser), userRoot.string());
    EXPECT_EQ(RegRootFolder(kMachine), machineRoot.string());
    unsetenv(kUserRegistryEnv);
    unsetenv(kMachineRegistryEnv);
    const char* oldXdg = getenv("XDG_CONFIG_HOME");
    std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    // Without the variable, the user root falls under XDG_CONFIG_HOME, which is restored right
    // after.
    EXPECT_EQ(UserRegistryRoot(), (dir / "cfg" / "tarvik" / "registry").string());
    if (oldXdg) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    // The tests run from the build folder: the machine root sits beside them.
    EXPECT_EQ(MachineRegistryRoot(), ProgramFolder() + "/etc/registry");

    fs::create_directories(dir / "prefix" / "bin");
    // A bin folder counts as installed only once share/kelvo exists under the same prefix.
    EXPECT_FALSE(IsInstalledFolder((dir / "prefix" / "bin").string()));
    fs::create_directories(dir / "prefix" / "share" / "kelvo");
    EXPECT_TRUE(IsInstalledFolder((dir / "prefix" / "bin").string()));
    EXPECT_FALSE(IsPortableFolder((dir / "prefix" / "bin").string()));
    // The packaged layout keeps the private libraries in lib/kelvo: they find
    // share/kelvo too, and never write beside themselves.
    const std::string share = (dir / "prefix" / "share" / "kelvo").string();
    // bin, lib and lib/kelvo under the prefix all find the same share folder, and ShippedFolder
    // takes its subfolders from there.
    for (const char* sub : {"bin", "lib", "lib/kelvo"}) {
        SCOPED_TRACE(sub);
        fs::create_directories(dir / "prefix" / sub);
        EXPECT_EQ(InstalledShareFolder((dir / "prefix" / sub).string()), share);
        EXPECT_EQ(ShippedFolder((dir / "prefix" / sub).string(), "Lang"), share + "/Lang");
        EXPECT_FALSE(IsPortableFolder((dir / "prefix" / sub).string()));
    }
    fs::create_directories(dir / "prefix" / "lib" / "other");
    // Another folder under lib finds no share folder, so ShippedFolder falls back to a subfolder
    // beside it.
    EXPECT_EQ(InstalledShareFolder((dir / "prefix" / "lib" / "other").string()), "");
    EXPECT_EQ(ShippedFolder((dir / "prefix" / "lib" / "other").string(), "Lang"),
              (dir / "prefix" / "lib" / "other" / "Lang").string());
    // A writable folder alone is no portable copy: the marker file makes one.
    fs::create_directories(dir / "p");
    EXPECT_FALSE(IsPortableFolder((dir / "p").string()));
    // Without the marker, run-time folders are not put inside the program folder; rfind at
    // position 0 checks that Temp does not even start with its path.
    EXPECT_NE(RunTimeFolder((dir / "p").string(), "Log"), (dir / "p" / "Log").string());
    EXPECT_NE(RunTimeFolder((dir / "p").string(), "Temp").rfind((dir / "p").string(), 0), 0u);
    fs::create_directories(dir / "p" / kPortableMarker);
    // Only a file counts as the marker; a folder of that name does not, even once the folder is
    // removed and an empty file written.
    EXPECT_FALSE(IsPortableFolder((dir / "p").string())) << "a folder of that name is no marker";
    fs::remove(dir / "p" / kPortableMarker);
    std::ofstream(dir / "p" / kPortableMarker) << "";
    EXPECT_TRUE(IsPortableFolder((dir / "p").string()));
    EXPECT_EQ(RunTimeFolder((dir / "p").string(), "Log"), (dir / "p" / "Log").string()) << "a portable copy";
}
