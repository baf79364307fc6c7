// Text and value functions of the tools object: byte-counted texts (GB18030
// bytes), tag and marker texts, and conversions of texts into values.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "paxRunError.h"

enum xpXMLAddWhere : int32_t {
    xpXMLAddWhere_Left = 0,
    xpXMLAddWhere_Right = 1,
    xpXMLAddWhere_Both = 2,
};

enum xpChangeHTML : int32_t {
    xpChangeHTML_DisableHTML = 1,
    xpChangeHTML_EnableHTML = 2,
    xpChangeHTML_DisableHTMLOnlySymbol = 3,
    xpChangeHTML_EnableHTMLOnlySymbol = 4,
};

// Alignment codes of StrAlign and of fixed-width fields.
enum xpAlign : int32_t {
    xpAlign_Left = 0,
    xpAlign_Right = 1,
    xpAlign_Center = 2,
};

namespace pax {

// A date and time to the second, the value type of dates in messages.
struct paxDate {
    int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    auto operator<=>(const paxDate&) const = default;
    // "yyyy-mm-dd hh:mm:ss"
    std::string ToString() const;
    // The 14-digit form "yyyymmddhhmmss" that messages carry.
    std::string To14() const;
    static bool IsValid(int y, int mo, int d, int h, int mi, int s) noexcept;
};

// Currency: 64-bit fixed point with four decimals (value = Scaled / 10000).
struct paxCurrency {
    int64_t Scaled = 0;
    auto operator<=>(const paxCurrency&) const = default;
    // Shortest decimal form: "12.5", "-3", "0.0001".
    std::string ToString() const;
    double ToDouble() const noexcept { return static_cast<double>(Scaled) / 10000.0; }
};

// ---- byte-oriented texts (GB18030 bytes; positions 1-based) ----
// A GBK character counts its two bytes, ASCII one, every other character
// four. A cut that falls inside a character gives one "?" for each of its
// bytes on this side of the cut, so the result always has the byte width
// asked for.

int32_t LenA(std::string_view strData);
std::string LeftA(std::string_view strData, int32_t lngLength);
std::string RightA(std::string_view strData, int32_t lngLength);
// lngLength <= 0 means up to the end. lngStart < 1 raises an invalid-argument error.
std::string MidA(std::string_view strData, int32_t lngStart, int32_t lngLength = 0);
// Byte position of the first occurrence as decimal text, "0" when absent.
// Matches start only on character boundaries.
std::string InStrA(std::string_view strSourse, std::string_view strCompare);
std::string InStrA1(int32_t Start, std::string_view Source, std::string_view Compare);
// Padded with blanks or cut to exactly intLen bytes (xpAlign codes).
// Center with more characters than intLen raises an invalid-argument error.
std::string StrAlign(std::string_view strData, int32_t intLen, int32_t intStyle);

// ---- tag and marker texts ----

void XMLAddStr(std::string& MainStr, std::string_view XMLSign, std::string_view XMLValue,
               int32_t AddWhere = xpXMLAddWhere_Both, bool IsCrlf = false, int32_t LeftTab = 0);
// Value of the first element named XMLSign; cuts the element out of SourceStr.
std::string XmlGetStr(std::string& SourceStr, std::string_view XMLSign);
// Text between two markers (positions counted in characters).
std::string GetStr(std::string& SourceStr, std::string_view strBegin, std::string_view strEnd, bool IsCut);
// The same on byte strings (positions counted in bytes).
std::string GetStrB(std::string& SourceStr, std::string_view strBegin, std::string_view strEnd, bool IsCut);

// Takes elements one after another out of a large text without copying or
// cutting it: each Next() searches from where the last element taken ended,
// with the same end-marker rule as XmlGetStr. For elements that follow each
// other in the text this gives what repeated XmlGetStr calls give, in linear
// total time.
class XmlCursor {
public:
    explicit XmlCursor(std::string_view text, std::size_t offset = 0) : text_(text), pos_(offset) {}
    // The value of the next element named sign, or an empty view when there
    // is none (the cursor then stays where it was). found tells the two
    // empty cases apart.
    std::string_view Next(std::string_view sign, bool* found = nullptr);
    // Same, with explicit begin and end markers.
    std::string_view NextBetween(std::string_view begin, std::string_view end, bool* found = nullptr);
    std::size_t Offset() const noexcept { return pos_; }
    void SetOffset(std::size_t p) noexcept { pos_ = p; }
    std::string_view Rest() const noexcept { return text_.substr(pos_ < text_.size() ? pos_ : text_.size()); }

private:
    std::string_view text_;
    std::size_t pos_;
};

// ---- conversions ----

// True when the text is a number by the numeric-text rule (blanks around,
// sign, digits with grouping commas, decimal point, exponent, or &H / &O).
bool IsNumericText(std::string_view text);
// 32-bit integer, halves rounded to even; non-numeric gives 0; out of range
// raises an overflow error.
int32_t ZoCLng(std::string_view vData);
paxCurrency ZoCCur(std::string_view vData);
// From "yyyymmddhhmmss"; anything else gives 2000-01-01 00:00:00.
paxDate ZoCDate(std::string_view vData);
// From a date text ("2004-01-15", "2004/1/15 9:30", "1/15/2004 09:30:00",
// "20040115", with "T" or blank before the time); 2000-01-01 otherwise.
paxDate ZoCDate1(std::string_view vData);
bool ZoCBool(std::string_view vData);
std::string ZoHex(int32_t Number);
// Current local time "M/d/yyyy hh:mm:ss.fff".
std::string ZoNow();
// Two upper-case hex digits per GB18030 byte, and back.
std::string UnicodeStrToHexStr(std::string_view UnicodeString);
std::string HexStrToUniCodeStr(std::string_view HexString);
std::string ChangeHTML(std::string_view strInput, int32_t lngOpt);
// Attribute values between double quotes in the tagged texts we write
// ourselves: "&", '"', "<" and ">" become entities, and back. Unescaping
// turns "&amp;" into "&" last, so an escaped "&lt;" reads back as "&lt;".
std::string XmlEscapeAttr(std::string_view value);
std::string XmlUnescapeAttr(std::string_view value);

// ---- small helpers used across the libraries ----

// Position of needle in hay at or after byte from (npos when absent): a
// plain byte search, the markers of our texts being ASCII.
std::size_t FindBytes(std::string_view hay, std::string_view needle, std::size_t from = 0) noexcept;
// "True" or "False": how flags travel in messages, events and stored files.
inline const char* BoolText(bool v) noexcept { return v ? "True" : "False"; }
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string Trim(std::string_view s);  // blanks only, as the text functions trim
std::string TrimWhite(std::string_view s);  // blanks, tabs, CR and LF
// Lower and upper case of every letter (Cyrillic, Greek, Latin with marks
// ... as well as ASCII); the byte length of the text can change.
std::string LCase(std::string_view s);
std::string UCase(std::string_view s);
// ASCII letters only, every byte staying where it is: for finding ASCII
// markers in a text and using the position in the original.
std::string LCaseAscii(std::string_view s);
// The form in which two names that differ only in letter case are equal:
// the key of names compared without regard to letter case.
std::string FoldCase(std::string_view s);
// Equal without regard to the letter case of any letter.
bool IEquals(std::string_view a, std::string_view b);
// Banker's rounding of value / 10^k.
long double RoundHalfEven(long double v) noexcept;

}  // namespace pax
