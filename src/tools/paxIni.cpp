/*
 * Stores a set of named, typed items either in registry-style keys or in a line-based text file,
 * and scrambles the secret item types on the way out and back in. Each saver turns items into
 * stored forms with ToStored, and each loader turns them back with FromStored. Both share one
 * PreparedKey per call, which fetches the per-install key at most once. The item flag IsSaveToReg
 * ties loads to saves: a load clears it wherever a stored value was met, SaveIniItems writes only
 * flagged items, and every saver clears the flag only after its writes succeed. paxToolsApp wraps
 * each of these through RunOpt and Report, and ToolsIniItems holds the process-wide defaults that
 * the application reads its log path from.
 */
#include "paxIni.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sys/stat.h>
#include <vector>

#include "paxAppPath.h"
#include "paxCodePage.h"
#include "paxFile.h"

#ifndef KELVO_VERSION
// Used as the value of the "Version" item in ToolsIniItems when the build defines none.
#define KELVO_VERSION "3.0.0"
#endif

namespace pax {
namespace {

// Constants of the scramblers: the key used when a caller gives none, and
// the head of the modes without a random head. They are not what protects
// stored secrets (the per-install key does); they only make the functions
// total.
constexpr std::string_view kDefaultScrambleKey = "Tarvik.PAXTools.DefaultScrambleKey";
// The fixed head replaces the random head in the NoKeyHead modes, which makes their output depend
// only on the text and the key.
constexpr int kFixedHeadByte = 0x5A;
// Lies inside 32..126, the range EncCharStr works in, so the head arithmetic there stays within
// printable characters.
constexpr int kFixedHeadChar = 'K';

// Scrambled bytes are written as uppercase hex pairs. HexDigit also accepts lowercase when reading
// them back.
const char* const kHex = "0123456789ABCDEF";

// Returns -1 for any character that is not a hex digit, which makes unscrambling reject the whole
// text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Keeps the low eight bits of RandomU64, so the random head of EncWithKeyHead is 0..255.
int RandomByte() { return static_cast<int>(RandomU64() & 0xFF); }

// The three enciphered types are the ones whose stored form goes through the scrambler and that
// IsSecret masks.
bool IsEncType(int32_t t) {
    return t == xpIniItemDataType_EncTextValue || t == xpIniItemDataType_EncDateValue ||
           t == xpIniItemDataType_EncNumberValue;
}

// Number and Boolean items are stored as DWord values; every other type is stored as a string.
bool IsDWordType(int32_t t) { return t == xpIniItemDataType_NumberValue || t == xpIniItemDataType_BooleanValue; }

// Accepts every value from TextValue to EncNumberValue inclusive; anything outside that range is
// reported as a data type error by the loaders.
bool IsKnownType(int32_t t) { return t >= xpIniItemDataType_TextValue && t <= xpIniItemDataType_EncNumberValue; }

std::string NumberText(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", v);
    return b;
}

// A value as a 32-bit number (numbers, booleans and numeric texts); false
// for anything else or a number out of range.
bool ToLong(const paxIniValue& v, int32_t& out) {
    // A paxRunError raised by any of the conversions below yields false instead of escaping.
    try {
        if (auto p = std::get_if<int32_t>(&v)) return out = *p, true;
        if (auto p = std::get_if<bool>(&v)) return out = *p ? 1 : 0, true;
        if (auto p = std::get_if<double>(&v)) {
            if (!std::isfinite(*p)) return false;
            // The value is rounded first and then range-checked, so 3e9 gives false rather than a
            // wrapped number.
            long double r = RoundHalfEven(*p);
            if (r < INT32_MIN || r > INT32_MAX) return false;
            return out = static_cast<int32_t>(r), true;
        }
        if (auto p = std::get_if<std::string>(&v)) {
            if (!IsNumericText(*p)) return false;
            return out = ZoCLng(*p), true;
        }
    } catch (const paxRunError&) {
    }
    return false;
}

// The number text of an enciphered number.
bool ToNumberText(const paxIniValue& v, std::string& out) {
    // A numeric text is kept as its trimmed text rather than reformatted. A non-finite double
    // gives false.
    if (auto p = std::get_if<int32_t>(&v)) return out = std::to_string(*p), true;
    if (auto p = std::get_if<bool>(&v)) return out = *p ? "1" : "0", true;
    if (auto p = std::get_if<double>(&v)) return std::isfinite(*p) ? (out = NumberText(*p), true) : false;
    if (auto p = std::get_if<std::string>(&v)) {
        if (!IsNumericText(*p)) return false;
        out = Trim(*p);
        return true;
    }
    return false;
}

// A numeric text as a number: a 32-bit number when whole and in range.
paxIniValue NumberFromText(std::string_view text) {
    // A text that is not numeric gives 0 rather than a failure, so the accessors built on this
    // never fail.
    std::string t = TrimWhite(text);
    if (!IsNumericText(t)) return int32_t{0};
    try {
        paxCurrency c = ZoCCur(t);
        if (c.Scaled % 10000 == 0) {
            int64_t whole = c.Scaled / 10000;
            if (whole >= INT32_MIN && whole <= INT32_MAX) return static_cast<int32_t>(whole);
        }
        return c.ToDouble();
    } catch (const paxRunError&) {
        // When ZoCCur throws, strtod takes over. An infinite result gives 0.
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        return std::isfinite(d) ? paxIniValue(d) : paxIniValue(int32_t{0});
    }
}

// The caller's key prepared with the root's per-install key, fetched at
// first need: a load that meets no enciphered item never touches the key
// file, and only a write makes one.
class PreparedKey {
public:
    PreparedKey(int32_t root, std::string encKey) : root_(root), encKey_(std::move(encKey)) {}

    // forWrite picks EnsureScrambleKey, which may create the install key, over GetScrambleKey,
    // which only reads it. The first success is cached for every later item. A failure is not
    // cached, so the next call tries again.
    bool Get(bool forWrite, std::string& key, std::string& err) {
        if (ready_) return key = prepared_, true;
        std::string install;
        int32_t r = forWrite ? EnsureScrambleKey(root_, install, err) : GetScrambleKey(root_, install, err);
        if (r != 0) return false;
        // An empty caller key uses the install key as it is. Otherwise the caller key is scrambled
        // with the install key in the NoKeyHead mode, whose fixed head gives the same prepared key
        // on every run; reading back a value saved in an earlier run needs exactly that.
        prepared_ = encKey_.empty() ? install : EncUnicodeStr(encKey_, install, xpEncStr_EncNoKeyHead);
        ready_ = true;
        key = prepared_;
        return true;
    }

private:
    int32_t root_;
    std::string encKey_;
    std::string prepared_;
    // Kept apart from prepared_ so that an empty prepared key still counts as fetched.
    bool ready_ = false;
};

// The stored form of an item's value. err gets the reason on failure (a
// data type error unless the key could not be had).
bool ToStored(const paxIniItem& item, PreparedKey& key, paxRegValue& out, std::string& err, bool& typeError) {
    typeError = false;
    const paxIniValue& v = item.Value();
    int32_t t = item.DataType();
    // Every item starts as a String form under its own name, so the text, date and secret branches
    // only fill Text.
    out = paxRegValue{item.Name(), paxRegType_String, {}, 0};
    // Asks for the key for writing, which may create the key file. EncWithKeyHead draws a random
    // head, so the same plaintext is stored differently on each save.
    auto scramble = [&](const std::string& plain) {
        std::string k;
        if (!key.Get(true, k, err)) return false;
        out.Text = EncUnicodeStr(plain, k, xpEncStr_EncWithKeyHead);
        return true;
    };
    switch (t) {
    case xpIniItemDataType_TextValue:
    case xpIniItemDataType_EncTextValue: {
        auto s = std::get_if<std::string>(&v);
        // A value of the wrong alternative falls through to the type error at the end.
        if (!s) break;
        if (t == xpIniItemDataType_TextValue) return out.Text = *s, true;
        return scramble(*s);
    }
    case xpIniItemDataType_NumberValue:
    case xpIniItemDataType_BooleanValue: {
        int32_t n;
        // Any value ToLong accepts is taken, numeric texts included. A negative number is stored
        // as its unsigned bit pattern, e.g. -1 as 0xFFFFFFFF.
        if (!ToLong(v, n)) break;
        out.Type = paxRegType_DWord;
        out.DWord = static_cast<uint32_t>(n);
        return true;
    }
    case xpIniItemDataType_DateValue:
    case xpIniItemDataType_EncDateValue: {
        auto d = std::get_if<paxDate>(&v);
        if (!d) break;
        if (t == xpIniItemDataType_DateValue) return out.Text = IniDateText(*d), true;
        return scramble(IniDateText(*d));
    }
    case xpIniItemDataType_EncNumberValue: {
        std::string n;
        if (!ToNumberText(v, n)) break;
        // Left-pads with spaces to 16 characters, e.g. "42" becomes 14 spaces then "42", so every
        // number up to 16 characters scrambles to the same length. NumberFromText trims the spaces
        // on reading.
        if (n.size() < 16) n.insert(0, 16 - n.size(), ' ');
        return scramble(n);
    }
    default: break;
    }
    // Reached for a type outside the switch or for a value whose alternative the type cannot
    // store.
    typeError = true;
    return false;
}

// Done means the value was set and Kept means it was left as it was. NoKey means the install key
// could not be had, and only NoKey is reported as an error by the loaders.
enum class FromResult { Done, Kept, NoKey };

// Turns a stored form back into the item's value. A form that does not
// convert leaves the value as it is (Kept).
FromResult FromStored(paxIniItem& item, const paxRegValue& stored, PreparedKey& key, std::string& err) {
    int32_t t = item.DataType();
    // Fetches the key for reading only, so loading never creates the key file. A text that is not
    // well-formed hex of even length gives Kept.
    auto unscramble = [&](std::string& plain) -> FromResult {
        std::string k;
        if (!key.Get(false, k, err)) return FromResult::NoKey;
        return EncUnicodeStrChecked(stored.Text, k, xpEncStr_UnEncWithKeyHead, plain) ? FromResult::Done
                                                                                       : FromResult::Kept;
    };
    // Stops at the first NUL, dropping a stored terminator and anything after it.
    std::string text = stored.Text.substr(0, stored.Text.find('\0'));
    paxIniValue v;
    switch (t) {
    case xpIniItemDataType_TextValue: v = text; break;
    case xpIniItemDataType_EncTextValue: {
        std::string plain;
        FromResult r = unscramble(plain);
        if (r != FromResult::Done) return r;
        v = plain;
        break;
    }
    // The DWord is read back as signed, mirroring ToStored: 0xFFFFFFFF gives -1.
    case xpIniItemDataType_NumberValue: v = static_cast<int32_t>(stored.DWord); break;
    case xpIniItemDataType_BooleanValue: v = stored.DWord != 0; break;
    case xpIniItemDataType_DateValue:
    case xpIniItemDataType_EncDateValue: {
        std::string plain = text;
        if (t == xpIniItemDataType_EncDateValue) {
            FromResult r = unscramble(plain);
            if (r != FromResult::Done) return r;
        }
        paxDate d;
        // An unreadable date keeps the item's current value.
        if (!ParseIniDate(plain, d)) return FromResult::Kept;
        v = d;
        break;
    }
    case xpIniItemDataType_EncNumberValue: {
        std::string plain;
        FromResult r = unscramble(plain);
        if (r != FromResult::Done) return r;
        // NumberFromText trims the padding spaces and gives an int32 for whole in-range numbers,
        // otherwise a double.
        v = NumberFromText(plain);
        break;
    }
    default: return FromResult::Kept;
    }
    item.SetValue(std::move(v));
    return FromResult::Done;
}

std::string DataTypeError(const std::string& name, bool loading) {
    // The two operations have always worded this differently.
    return "oIniItem.Name=" + name + (loading ? " Data Type Error " : "Data Type Error");
}

// An empty base uses kDefaultRegBasePath. Parts are joined with backslashes, e.g. base "B", app
// "App" and leaf "IniItems" give "B\App\IniItems".
std::string KeyPath(const std::string& base, const std::string& app, const char* leaf) {
    std::string b = base.empty() ? std::string(kDefaultRegBasePath) : base;
    return b + "\\" + app + "\\" + leaf;
}

// An empty BasePath uses ProgramFolder. A slash is added only when missing, so "/opt/p" with "App"
// gives "/opt/p/App.ini".
std::string IniFilePath(const std::string& AppName, const std::string& BasePath) {
    std::string folder = BasePath.empty() ? ProgramFolder() : BasePath;
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder + AppName + ".ini";
}

// Local time as month and day without padding, a four-digit year, then the zero-padded 24-hour
// time. localtime_r writes into lt and shares no static buffer.
std::string LogTimeText() {
    time_t now = time(nullptr);
    tm lt{};
    localtime_r(&now, &lt);
    char b[48];
    std::snprintf(b, sizeof b, "%d/%d/%04d %02d:%02d:%02d", lt.tm_mon + 1, lt.tm_mday, lt.tm_year + 1900, lt.tm_hour,
                  lt.tm_min, lt.tm_sec);
    return b;
}

}  // namespace

// ---- scramblers ----

bool EncUnicodeStrChecked(std::string_view strSourse, std::string_view strEncKey, int32_t lngOpt, std::string& out) {
    // out is cleared first, so every failure leaves it empty.
    out.clear();
    if (lngOpt < xpEncStr_EncWithKeyHead || lngOpt > xpEncStr_UnEncNoKeyHead) return false;
    bool scrambling = lngOpt == xpEncStr_EncWithKeyHead || lngOpt == xpEncStr_EncNoKeyHead;
    std::string in;
    // When scrambling, the input is the text's GB18030 bytes. When unscrambling, it is the bytes
    // decoded from the hex pairs.
    if (scrambling) {
        in = Utf8ToGb18030(strSourse);
    } else {
        // An odd length or any non-hex character fails before the key is touched.
        if (strSourse.size() % 2 != 0) return false;
        in.reserve(strSourse.size() / 2);
        for (std::size_t i = 0; i < strSourse.size(); i += 2) {
            int hi = HexDigit(strSourse[i]), lo = HexDigit(strSourse[i + 1]);
            if (hi < 0 || lo < 0) return false;
            in.push_back(static_cast<char>(hi * 16 + lo));
        }
    }
    std::string key = Utf8ToGb18030(strEncKey);
    // An empty key falls back to the built-in key, so an empty key still scrambles.
    if (key.empty()) key = std::string(kDefaultScrambleKey);
    int k = 0;
    // k is the byte sum of the key modulo 255; bytes summing to 300 give 45.
    for (unsigned char c : key) k = (k + c) % 255;

    int h;
    std::size_t start = 0;
    std::string res;
    switch (lngOpt) {
    case xpEncStr_EncWithKeyHead:
        // The random head is emitted first and travels inside the hex, where UnEncWithKeyHead
        // reads it back from the first input byte.
        h = RandomByte();
        res.push_back(static_cast<char>(h));
        break;
    case xpEncStr_UnEncWithKeyHead:
        // Without at least the head byte there is nothing to unscramble.
        if (in.empty()) return false;
        h = static_cast<unsigned char>(in[0]);
        start = 1;
        break;
    // Both NoKeyHead modes use the fixed head and store no head byte.
    default: h = kFixedHeadByte; break;
    }
    res.reserve(res.size() + in.size());
    const std::size_t klen = key.size();
    for (std::size_t j = start; j < in.size(); ++j) {
        // Counting from 1, the first data byte uses key[1 % klen]: key[1], or key[0] for a
        // one-byte key.
        std::size_t i = j - start + 1;  // byte number from 1
        int e = static_cast<unsigned char>(key[i % klen]) + h + k;
        int d = static_cast<unsigned char>(in[j]);
        int r;
        if (scrambling) {
            // Wraps by 255 into 0..255. With d=200 and e=100, 300 becomes 45. Unscrambling
            // computes 45-100=-55, plus 255 gives 200 again.
            r = d + e;
            while (r >= 256) r -= 255;
        } else {
            r = d - e;
            while (r < 0) r += 255;
        }
        res.push_back(static_cast<char>(r));
    }
    if (scrambling) {
        // Two hex digits per byte, head first, so a 3-byte input with a head gives 8 characters.
        out.reserve(res.size() * 2);
        for (unsigned char c : res) {
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    } else {
        // The unscrambled bytes are GB18030 and are turned back into UTF-8.
        out = Gb18030ToUtf8(res);
    }
    return true;
}

// Failure and an empty result look the same here; EncUnicodeStrChecked tells them apart.
std::string EncUnicodeStr(std::string_view strSourse, std::string_view strEncKey, int32_t lngOpt) {
    std::string out;
    if (!EncUnicodeStrChecked(strSourse, strEncKey, lngOpt, out)) return {};
    return out;
}

std::string EncCharStr(std::string_view strSourse, std::string_view strEncKey, int32_t lngOpt) {
    // An invalid mode or any character outside printable ASCII 32..126 gives the empty text.
    if (lngOpt < xpEncStr_EncWithKeyHead || lngOpt > xpEncStr_UnEncNoKeyHead) return {};
    for (char c : strSourse)
        if (c < 32 || c > 126) return {};
    bool scrambling = lngOpt == xpEncStr_EncWithKeyHead || lngOpt == xpEncStr_EncNoKeyHead;
    std::string key = Utf8ToGb18030(strEncKey);
    if (key.empty()) key = std::string(kDefaultScrambleKey);
    int k = 0;
    // The key sum is taken modulo 94 here, not 255 as in EncUnicodeStrChecked.
    for (unsigned char c : key) k = (k + c) % 94;
    int h;
    std::size_t start = 0;
    std::string out;
    switch (lngOpt) {
    case xpEncStr_EncWithKeyHead:
        // The head is drawn from 32..126, so the head is printable too and is written as the first
        // output character.
        h = 32 + static_cast<int>(RandomU64() % 95);
        out.push_back(static_cast<char>(h));
        break;
    case xpEncStr_UnEncWithKeyHead:
        if (strSourse.empty()) return {};
        h = static_cast<unsigned char>(strSourse[0]);
        start = 1;
        break;
    default: h = kFixedHeadChar; break;
    }
    const std::size_t klen = key.size();
    // Characters wrap by 95 within 32..126. With 'A' (65) and e=100, 165 becomes 70; unscrambling
    // computes 70-100=-30, plus 95 gives 65. Output has the input's length, plus the head when
    // there is one.
    for (std::size_t j = start; j < strSourse.size(); ++j) {
        std::size_t i = j - start + 1;
        int e = static_cast<unsigned char>(key[i % klen]) + h + k;
        int c = static_cast<unsigned char>(strSourse[j]);
        int r;
        if (scrambling) {
            r = c + e;
            while (r > 126) r -= 95;
        } else {
            r = c - e;
            while (r < 32) r += 95;
        }
        out.push_back(static_cast<char>(r));
    }
    return out;
}

// ---- values ----

std::string IniDateText(const paxDate& d) {
    // The month is unpadded and the day padded, then a four-digit year and the 24-hour time.
    char b[48];
    std::snprintf(b, sizeof b, "%d/%02d/%04d %02d:%02d:%02d", d.Month, d.Day, d.Year, d.Hour, d.Minute, d.Second);
    return b;
}

// Empty or whitespace-only text fails and leaves d unchanged.
bool ParseIniDate(std::string_view text, paxDate& d) {
    std::string t = TrimWhite(text);
    if (t.empty()) return false;
    paxDate r = ZoCDate1(t);
    // ZoCDate1 answers 1/01/2000 for anything it cannot read: accept that
    // date only when the text says so.
    if (r == paxDate{}) {
        // The default date in this module's own format, plus a few common spellings, are the only
        // texts that may yield the default date.
        paxDate probe{};
        bool says2000 = t == IniDateText(probe) || t == "1/1/2000" || t == "1/01/2000" || t == "2000-01-01" ||
                        t == "2000-01-01 00:00:00" || t == "1/1/2000 00:00:00";
        if (!says2000) return false;
    }
    d = r;
    return true;
}

// Booleans become "True"/"False" and doubles go through NumberText. Any other alternative gives
// the empty text.
std::string IniValueText(const paxIniValue& v) {
    if (auto p = std::get_if<std::string>(&v)) return *p;
    if (auto p = std::get_if<int32_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v)) return NumberText(*p);
    if (auto p = std::get_if<bool>(&v)) return *p ? "True" : "False";
    if (auto p = std::get_if<paxDate>(&v)) return IniDateText(*p);
    return {};
}

}  // namespace pax

// ---- paxIniItem ----

std::string paxIniItem::ValueText() const { return pax::IniValueText(value_); }

// A numeric text returns whole in-range numbers directly. A fractional or large one goes through
// ToLong, and anything that fails there gives 0.
int32_t paxIniItem::ValueLong() const {
    int32_t n = 0;
    if (auto p = std::get_if<std::string>(&value_)) {
        paxIniValue num = pax::NumberFromText(*p);
        if (auto i = std::get_if<int32_t>(&num)) return *i;
        return pax::ToLong(num, n) ? n : 0;
    }
    return pax::ToLong(value_, n) ? n : 0;
}

// A text goes through NumberFromText, so non-numeric text is 0.0. Dates also give 0.0.
double paxIniItem::ValueDouble() const {
    if (auto p = std::get_if<double>(&value_)) return *p;
    if (auto p = std::get_if<int32_t>(&value_)) return *p;
    if (auto p = std::get_if<bool>(&value_)) return *p ? 1.0 : 0.0;
    if (auto p = std::get_if<std::string>(&value_)) {
        paxIniValue num = pax::NumberFromText(*p);
        if (auto d = std::get_if<double>(&num)) return *d;
        // NumberFromText yields only int32_t or double, so after the double check the value is an
        // int32_t.
        return std::get<int32_t>(num);
    }
    return 0.0;
}

// Text is read by ZoCBool. Every other value is true when its ValueDouble is non-zero, so a date
// is false.
bool paxIniItem::ValueBool() const {
    if (auto p = std::get_if<bool>(&value_)) return *p;
    if (auto p = std::get_if<std::string>(&value_)) return pax::ZoCBool(*p);
    return ValueDouble() != 0.0;
}

// A non-date value, or text that ParseIniDate cannot read, gives a default-constructed paxDate,
// because ParseIniDate assigns only on success.
pax::paxDate paxIniItem::ValueDate() const {
    if (auto p = std::get_if<pax::paxDate>(&value_)) return *p;
    pax::paxDate d;
    if (auto p = std::get_if<std::string>(&value_)) pax::ParseIniDate(*p, d);
    return d;
}

// IniItemsText prints "***" for these instead of the value.
bool paxIniItem::IsSecret() const noexcept { return pax::IsEncType(dataType_); }

// ---- paxIniItems ----

paxIniItems::paxIniItems() : pax::paxOptResult("paxIniItems") {}

// The item is built with the given name and handed to items_ under that same name. RunOpt records
// the outcome under "Add".
paxIniItems::Ptr paxIniItems::Add(const std::string& Name, paxIniValue Value, const std::string& Description,
                                  xpIniItemDataType DataType) {
    return RunOpt("Add", [&] {
        return items_.Add(Name, std::make_shared<paxIniItem>(Name, std::move(Value), Description, DataType));
    });
}

// By position or by name through items_, with RunOpt recording the outcome under the operation's
// name.
paxIniItems::Ptr paxIniItems::Item(int32_t index) {
    return RunOpt("Item", [&] { return items_.Item(index); });
}

paxIniItems::Ptr paxIniItems::Item(std::string_view name) {
    return RunOpt("Item", [&] { return items_.Item(name); });
}

void paxIniItems::Remove(int32_t index) {
    RunOpt("Remove", [&] { items_.Remove(index); });
}

void paxIniItems::Remove(std::string_view name) {
    RunOpt("Remove", [&] { items_.Remove(name); });
}

namespace pax {

// ---- loading and saving ----

int32_t LoadIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                     std::string& OptString, bool IsSaveDefault, const std::string& BasePath, int32_t RegRoot) {
    const std::string valPath = KeyPath(BasePath, AppName, "IniItems");
    const std::string descPath = KeyPath(BasePath, AppName, "IniDesc");
    std::string firstErr;
    auto note = [&](const std::string& e) {
        if (firstErr.empty()) firstErr = e;
    };
    // One key object for all items, so the install key file is read at most once per load.
    PreparedKey key(RegRoot, EncKey);

    paxRegValues vals, descs;
    std::string openErr;
    // When the values key cannot be read, every item later notes openErr and keeps its value.
    bool haveKey = ReadRegKey(RegRoot, valPath, vals, openErr) == 0;
    std::string ignored;
    ReadRegKey(RegRoot, descPath, descs, ignored);  // items without a description are fine

    if (IsSaveDefault) {
        bool anyMissing = false;
        for (const auto& item : oIniItems)
            if (!haveKey || !vals.Find(item->Name())) anyMissing = true;
        if (anyMissing) {
            // Only values that are missing get their defaults, and that is
            // decided under the key's lock: a value another process wrote a
            // moment ago is read, not overwritten.
            std::vector<std::shared_ptr<paxIniItem>> written;
            std::vector<std::string> typeErrors;
            paxRegValues fresh;
            std::string err;
            int32_t r = UpdateRegKey(
                RegRoot, valPath,
                [&](paxRegValues& v) {
                    // The outputs are cleared at the start of each run of the callback, so the
                    // results reflect only its latest run.
                    written.clear();
                    typeErrors.clear();
                    for (const auto& item : oIniItems) {
                        if (v.Find(item->Name())) continue;
                        paxRegValue stored;
                        std::string why;
                        bool typeError;
                        if (!ToStored(*item, key, stored, why, typeError)) {
                            typeErrors.push_back(typeError ? DataTypeError(item->Name(), true) : why);
                            continue;
                        }
                        if (stored.Type == paxRegType_DWord) v.SetDWord(stored.Name, stored.DWord);
                        else v.SetString(stored.Name, stored.Text);
                        written.push_back(item);
                    }
                    // A copy of the values as updated, so the read phase below sees both the new
                    // defaults and values other processes wrote, without reading the key again.
                    fresh = v;
                    // True only when at least one default was added.
                    return !written.empty();
                },
                err);
            // On failure no descriptions are written and vals stays as first read.
            if (r != 0) {
                note(err);
                written.clear();
            } else {
                vals = std::move(fresh);
                haveKey = true;
            }
            // Descriptions are written only for items whose default was just written; existing
            // descriptions are left alone.
            if (!written.empty()) {
                int32_t rd = UpdateRegKey(
                    RegRoot, descPath,
                    [&](paxRegValues& d) {
                        for (const auto& item : written) d.SetString(item->Name(), item->Description());
                        descs = d;
                        return true;
                    },
                    err);
                if (rd != 0) note(err);
            }
            // Type errors are noted after any write error, so a write failure comes first in
            // firstErr.
            for (const auto& e : typeErrors) note(e);
        }
    }

    for (const auto& item : oIniItems) {
        if (!haveKey) {
            note(openErr);
            continue;
        }
        if (!IsKnownType(item->DataType())) {
            note(DataTypeError(item->Name(), true));
            continue;
        }
        const paxRegValue* v = vals.Find(item->Name());
        if (!v) {
            // The item keeps its default and its IsSaveToReg flag, so a later SaveIniItems writes
            // that default.
            note(kRegQueryValueExFail);
            continue;
        }
        // From here on the item has a stored value: whatever happens, the
        // item is not left marked changed, so that a later save cannot write
        // its default over that value.
        bool wantDWord = IsDWordType(item->DataType());
        if (wantDWord != (v->Type == paxRegType_DWord)) {
            // E.g. a Number item stored as a string notes kRegNotDWord and keeps its current
            // value.
            note(wantDWord ? kRegNotDWord : kRegNotString);
            item->SetIsSaveToReg(false);
            continue;
        }
        std::string err;
        // Kept is silent: a value that does not convert simply stays as it was.
        if (FromStored(*item, *v, key, err) == FromResult::NoKey) note(err);
        // A description is taken only from a String entry and is cut at the first NUL.
        if (const paxRegValue* d = descs.Find(item->Name()); d && d->Type == paxRegType_String)
            item->SetDescription(d->Text.substr(0, d->Text.find('\0')));
        item->SetIsSaveToReg(false);
    }
    // The first error wins, and -1 is returned even though the other items loaded.
    OptString = firstErr.empty() ? std::string(kRegOK) : firstErr;
    return firstErr.empty() ? 0 : -1;
}

int32_t SaveIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                     std::string& OptString, const std::string& BasePath, int32_t RegRoot) {
    const std::string valPath = KeyPath(BasePath, AppName, "IniItems");
    const std::string descPath = KeyPath(BasePath, AppName, "IniDesc");
    PreparedKey key(RegRoot, EncKey);
    // Every flagged item is converted before storage is touched, so key creation and type errors
    // happen first.
    std::vector<std::pair<std::shared_ptr<paxIniItem>, paxRegValue>> toWrite;
    std::string stopErr;
    for (const auto& item : oIniItems) {
        // Only items marked changed are written; loads clear the flag.
        if (!item->IsSaveToReg()) continue;
        paxRegValue stored;
        std::string why;
        bool typeError;
        if (!ToStored(*item, key, stored, why, typeError)) {
            // Stops at the first failing item, but the items converted before it are still written
            // below before the error is returned.
            stopErr = typeError ? DataTypeError(item->Name(), false) : why;
            break;
        }
        toWrite.emplace_back(item, std::move(stored));
    }
    if (!toWrite.empty()) {
        std::string err;
        int32_t r = UpdateRegKey(
            RegRoot, valPath,
            [&](paxRegValues& v) {
                for (const auto& [item, stored] : toWrite) {
                    if (stored.Type == paxRegType_DWord) v.SetDWord(stored.Name, stored.DWord);
                    else v.SetString(stored.Name, stored.Text);
                }
                return true;
            },
            err);
        if (r == 0) {
            // Descriptions are written only after the values were written successfully.
            r = UpdateRegKey(
                RegRoot, descPath,
                [&](paxRegValues& d) {
                    for (const auto& entry : toWrite) d.SetString(entry.first->Name(), entry.first->Description());
                    return true;
                },
                err);
        }
        // On failure every flag stays set, so a retry writes the same items again.
        if (r != 0) {
            OptString = err;
            return -1;
        }
        // Flags are cleared only after both keys were updated.
        for (const auto& entry : toWrite) entry.first->SetIsSaveToReg(false);
    }
    if (!stopErr.empty()) {
        OptString = stopErr;
        return -1;
    }
    OptString = kRegOK;
    return 0;
}

int32_t LoadIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                      std::string& OptString, const std::string& BasePath) {
    std::string text, err;
    // A read failure returns before any item changes.
    if (ReadTextFile(IniFilePath(AppName, BasePath), text, err, paxCodePage_Auto) != 0) {
        OptString = err;
        return -1;
    }
    // Lines by their lower-cased "[name(" prefix.
    std::vector<std::string_view> lines;
    // Splits on "\n" and drops a trailing "\r", so CRLF and LF files read alike.
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string_view line(text.data() + p, e - p);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        p = e + 1;
    }
    // The file format always takes its install key from the current-user root.
    PreparedKey key(xpRegRoot_HKEY_CURRENT_USER, EncKey);
    std::string firstErr;
    for (const auto& item : oIniItems) {
        // Compared case-insensitively, and the first matching line wins: "[Port(" matches
        // "[PORT(tcp)]=80".
        const std::string prefix = "[" + item->Name() + "(";
        std::string_view found;
        bool has = false;
        for (std::string_view line : lines) {
            if (line.size() >= prefix.size() && IEquals(line.substr(0, prefix.size()), prefix)) {
                found = line;
                has = true;
                break;
            }
        }
        int32_t t = item->DataType();
        // Unlike the registry load, an absent item is reset rather than keeping its default:
        // Boolean to false, Number and EncNumber to 0, and every other type, dates included, to
        // the empty text.
        if (!has) {
            item->SetDescription({});
            if (t == xpIniItemDataType_BooleanValue) item->SetValue(false);
            else if (IsDWordType(t) || t == xpIniItemDataType_EncNumberValue) item->SetValue(int32_t{0});
            else item->SetValue(std::string());
            item->SetIsSaveToReg(false);
            continue;
        }
        std::string_view rest = found.substr(prefix.size());
        // The first ")]=" ends the description: in "[Port(tcp)]=80" the rest is "tcp)]=80", so
        // close is 3, the description is "tcp" and the stored text is "80".
        std::size_t close = rest.find(")]=");
        if (close == std::string_view::npos) {
            // A malformed line keeps the item's value and notes a data type error.
            if (firstErr.empty()) firstErr = DataTypeError(item->Name(), true);
            item->SetIsSaveToReg(false);
            continue;
        }
        item->SetDescription(std::string(rest.substr(0, close)));
        std::string stored(rest.substr(close + 3));
        paxRegValue v{item->Name(), paxRegType_String, stored, 0};
        // Numeric text becomes the DWord. Non-numeric text, or a conversion that throws, gives 0.
        if (IsDWordType(t)) {
            v.Type = paxRegType_DWord;
            int32_t n = 0;
            try {
                n = IsNumericText(stored) ? ZoCLng(stored) : 0;
            } catch (const paxRunError&) {
            }
            v.DWord = static_cast<uint32_t>(n);
        }
        std::string why;
        // The line's value is wrapped as a paxRegValue, so the registry path's FromStored decodes
        // it too.
        if (FromStored(*item, v, key, why) == FromResult::NoKey && firstErr.empty()) firstErr = why;
        item->SetIsSaveToReg(false);
    }
    OptString = firstErr.empty() ? std::string(kRegOK) : firstErr;
    return firstErr.empty() ? 0 : -1;
}

int32_t SaveIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                      std::string& OptString, const std::string& BasePath) {
    // Every item is written, flagged or not, because the whole file is rewritten.
    PreparedKey key(xpRegRoot_HKEY_CURRENT_USER, EncKey);
    std::string out;
    for (const auto& item : oIniItems) {
        paxRegValue stored;
        std::string why;
        bool typeError;
        // Any conversion failure returns before the file is touched.
        if (!ToStored(*item, key, stored, why, typeError)) {
            OptString = typeError ? DataTypeError(item->Name(), false) : why;
            return -1;
        }
        // DWords are printed signed, matching the signed read in FromStored.
        std::string value =
            stored.Type == paxRegType_DWord ? std::to_string(static_cast<int32_t>(stored.DWord)) : stored.Text;
        // One item a line: a line break, or a description that would end the
        // name early, could not be read back.
        const std::string& desc = item->Description();
        if (value.find_first_of("\r\n") != std::string::npos || desc.find_first_of("\r\n") != std::string::npos ||
            item->Name().find_first_of("\r\n(") != std::string::npos || desc.find(")]=") != std::string::npos) {
            OptString = DataTypeError(item->Name(), false);
            return -1;
        }
        // One CRLF-terminated "[name(desc)]=value" line per item.
        out += "[" + item->Name() + "(" + desc + ")]=" + value + "\r\n";
    }
    std::string err;
    // Enciphered values are no business of other users.
    if (WriteFileAtomic(IniFilePath(AppName, BasePath), out, err, 0600) != 0) {
        OptString = err;
        return -1;
    }
    // Flags are cleared only after the file was written.
    for (const auto& item : oIniItems) item->SetIsSaveToReg(false);
    OptString = kRegOK;
    return 0;
}

std::string IniItemsText(const paxIniItems& oIniItems) {
    std::string out;
    for (const auto& item : oIniItems)
        out += item->Name() + "=" + (item->IsSecret() ? std::string("***") : item->ValueText()) + "\n";
    return out;
}

int32_t LogIniItems(const paxIniItems& oIniItems, const std::string& FilePath) {
    // A timestamp line, then the items. The bool from AppendLog becomes 0 or -1.
    return AppendLog(FilePath, LogTimeText() + "\n" + IniItemsText(oIniItems)) ? 0 : -1;
}

paxIniItems& ToolsIniItems() {
    // Built on first call; the static's initialisation runs once even when threads race.
    static paxIniItems* items = [] {
        auto* l = new paxIniItems();  // lives as long as the process: no order-of-exit trouble
        // The folder of the module that contains this function. The log and temp folders are
        // derived from it.
        std::string folder = ModuleFolder(reinterpret_cast<const void*>(&ToolsIniItems));
        std::string log = RunTimeFolder(folder, "Log"), temp = RunTimeFolder(folder, "Temp");
        l->Add("SoftName", std::string("PAXTools"));
        l->Add("Version", std::string(KELVO_VERSION));
        l->Add("LogFilePath", log + "/PAXTools.log");
        l->Add("DebugFilePath", temp + "/PAXToolsDebug.txt");
        // Stored enciphered as a number, 0 by default.
        l->Add("IsDebug", int32_t{0}, {}, xpIniItemDataType_EncNumberValue);
        l->Add("AspFileList", std::string(".asp;.php;.aspx;.php4;"));
        l->Add("HtmlFileList", std::string(".htm;.html;"));
        l->Add("ImgFileList", std::string(".gif;.jpg;.png;"));
        l->Add("JsFileList", std::string(".js;"));
        l->Add("OtherFileList", std::string(".txt;.exe;.swf;"));
        // Both folders are created with owner-only permissions.
        ZoMkDir(log, 0700);
        ZoMkDir(temp, 0700);
        return l;
    }();
    return *items;
}

}  // namespace pax

// ---- paxToolsApp ----

paxToolsApp::paxToolsApp() : pax::paxOptResult("paxToolsApp") {
    // The error log follows the shared LogFilePath item when it exists.
    if (auto log = pax::ToolsIniItems().TryItem("LogFilePath")) m_Err.SetLogFileName(log->ValueText());
}

template <class F>
int32_t paxToolsApp::Report(std::string_view name, std::string& OptString, F&& call) {
    // The call writes OptString itself. When RunOpt leaves a status of 0, that result and text are
    // recorded by SetOpt; otherwise RunOpt's failure replaces both the return value and OptString.
    int32_t r = RunOpt(name, [&] { return call(); });
    if (OptStatus() == 0) {
        SetOpt(r, OptString);
    } else {
        OptString = this->OptString();
        r = OptStatus();
    }
    return r;
}

int32_t paxToolsApp::LoadIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                                  std::string& OptString, bool IsSaveDefault, const std::string& BasePath,
                                  int32_t RegRoot) {
    return Report("LoadIniItems", OptString, [&] {
        return pax::LoadIniItems(AppName, oIniItems, EncKey, OptString, IsSaveDefault, BasePath, RegRoot);
    });
}

int32_t paxToolsApp::SaveIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                                  std::string& OptString, const std::string& BasePath, int32_t RegRoot) {
    return Report("SaveIniItems", OptString,
                  [&] { return pax::SaveIniItems(AppName, oIniItems, EncKey, OptString, BasePath, RegRoot); });
}

int32_t paxToolsApp::LoadIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                                   std::string& OptString, const std::string& BasePath) {
    return Report("LoadIniItems1", OptString,
                  [&] { return pax::LoadIniItems1(AppName, oIniItems, EncKey, OptString, BasePath); });
}

int32_t paxToolsApp::SaveIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                                   std::string& OptString, const std::string& BasePath) {
    return Report("SaveIniItems1", OptString,
                  [&] { return pax::SaveIniItems1(AppName, oIniItems, EncKey, OptString, BasePath); });
}

int32_t paxToolsApp::LogIniItems(const paxIniItems& oIniItems, const std::string& FilePath) {
    std::string text;
    // The public method has no OptString, so a local text carries "OK" or "Can not write <path>"
    // to Report.
    return Report("LogIniItems", text, [&] {
        int32_t r = pax::LogIniItems(oIniItems, FilePath);
        text = r == 0 ? "OK" : "Can not write " + FilePath;
        return r;
    });
}

void paxToolsApp::SetIniItem(const std::string& Key, paxIniValue vData) {
    RunOpt("SetIniItem", [&] {
        auto item = pax::ToolsIniItems().TryItem(Key);
        // An unknown key calls Fail with paxErr_InvalidArgument.
        if (!item) Fail("Invalid procedure call or argument", pax::paxErr_InvalidArgument);
        item->SetValue(std::move(vData));
        // Changing LogFilePath (matched case-insensitively) also moves this object's error log.
        if (pax::IEquals(Key, "LogFilePath")) m_Err.SetLogFileName(item->ValueText());
    });
}

std::string paxToolsApp::GetRegString(int32_t hKey, const std::string& Path, const std::string& ValueName,
                                      std::string& OptString) {
    // Report's status is dropped here, so failure shows only in OptString and the object's state,
    // and the value stays empty.
    std::string value;
    Report("GetRegString", OptString, [&] { return pax::GetRegString(hKey, Path, ValueName, value, OptString); });
    return value;
}

int32_t paxToolsApp::GetRegDWord(int32_t hKey, const std::string& Path, const std::string& ValueName,
                                 std::string& OptString) {
    // As with GetRegString: on failure the result stays 0 and only OptString tells.
    int32_t value = 0;
    Report("GetRegDWord", OptString, [&] { return pax::GetRegDWord(hKey, Path, ValueName, value, OptString); });
    return value;
}

int32_t paxToolsApp::SaveRegString(int32_t hKey, const std::string& Path, const std::string& ValueName,
                                   const std::string& sData, std::string& OptString) {
    return Report("SaveRegString", OptString,
                  [&] { return pax::SaveRegString(hKey, Path, ValueName, sData, OptString); });
}

int32_t paxToolsApp::SaveRegDWord(int32_t hKey, const std::string& Path, const std::string& ValueName, int32_t lData,
                                  std::string& OptString) {
    return Report("SaveRegDWord", OptString,
                  [&] { return pax::SaveRegDWord(hKey, Path, ValueName, lData, OptString); });
}

int32_t paxToolsApp::SaveRegKey(int32_t hKey, const std::string& Path, std::string& OptString) {
    return Report("SaveRegKey", OptString, [&] { return pax::SaveRegKey(hKey, Path, OptString); });
}

int32_t paxToolsApp::DelRegKey(int32_t hKey, const std::string& Key, std::string& OptString) {
    return Report("DelRegKey", OptString, [&] { return pax::DelRegKey(hKey, Key, OptString); });
}

int32_t paxToolsApp::DelRegValue(int32_t hKey, const std::string& Path, const std::string& ValueName,
                                 std::string& OptString) {
    return Report("DelRegValue", OptString, [&] { return pax::DelRegValue(hKey, Path, ValueName, OptString); });
}

std::string paxToolsApp::EncCharStr(const std::string& strSourse, const std::string& strEncKey, int32_t lngOpt) {
    // Failure of the scrambler shows as the empty text, the same as for empty input.
    return RunOpt("EncCharStr", [&] { return pax::EncCharStr(strSourse, strEncKey, lngOpt); });
}

std::string paxToolsApp::EncUnicodeStr(const std::string& strSourse, const std::string& strEncKey, int32_t lngOpt) {
    return RunOpt("EncUnicodeStr", [&] { return pax::EncUnicodeStr(strSourse, strEncKey, lngOpt); });
}
