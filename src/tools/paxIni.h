// Settings: lists of named, typed items with built-in defaults, loaded from
// and saved to the key store (paxReg.h) below "SOFTWARE\Tarvik", and the
// byte and character scramblers that protect the enciphered kinds.
//
// Layout for application name A below base path B of a root:
//   B\A\IniItems   one value per item, named after the item (a double word
//                  for numbers and booleans, a text for every other kind)
//   B\A\IniDesc    one text per item: its description
//
// The enciphered kinds are scrambled with the caller's key, itself first
// scrambled with the root's random per-install key (paxReg.h: made once,
// kept in a 0600 file beside the keys) instead of a table built into the
// program. Without that file the stored secrets cannot be read back, and a
// load says so instead of handing out garbage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "paxCollection.h"
#include "paxErr.h"
#include "paxReg.h"
#include "paxText.h"

enum xpIniItemDataType : int32_t {
    xpIniItemDataType_TextValue = 1,
    xpIniItemDataType_EncTextValue = 2,
    xpIniItemDataType_NumberValue = 3,
    xpIniItemDataType_BooleanValue = 4,
    xpIniItemDataType_DateValue = 5,
    xpIniItemDataType_EncDateValue = 6,
    xpIniItemDataType_EncNumberValue = 7,
};

enum xpEncStr_Enc : int32_t {
    xpEncStr_EncWithKeyHead = 0,
    xpEncStr_UnEncWithKeyHead = 1,
    xpEncStr_EncNoKeyHead = 2,
    xpEncStr_UnEncNoKeyHead = 3,
};

// The value of a settings item: empty, text, 32-bit number, floating
// number, boolean or date.
using paxIniValue = std::variant<std::monostate, std::string, int32_t, double, bool, pax::paxDate>;

// Where a program keeps a settings item in a struct S of its own: a text, a
// flag or a number member (none: the item lives in the list only). A
// settings schema names it once, so the defaults come from a default S and
// a loaded list is read back into an S without restating the names.
template <class S>
using paxIniMember = std::variant<std::monostate, std::string S::*, bool S::*, int32_t S::*>;

class paxIniItem;

// The value of the member as a settings value (empty for none).
template <class S>
paxIniValue paxIniMemberValue(const S& s, const paxIniMember<S>& m) {
    return std::visit(
        [&s](auto p) -> paxIniValue {
            if constexpr (std::is_same_v<decltype(p), std::monostate>)
                return {};
            else
                return s.*p;
        },
        m);
}

// Sets the member from an item, converted to the member's kind.
template <class S>
void paxIniSetMember(S& s, const paxIniMember<S>& m, const paxIniItem& item);

class paxIniItem {
public:
    paxIniItem(std::string Name, paxIniValue Value, std::string Description, xpIniItemDataType DataType)
        : name_(std::move(Name)),
          value_(std::move(Value)),
          description_(std::move(Description)),
          dataType_(DataType) {}

    // Writing Name, Value, Description or DataType marks the item changed.
    // (The list keeps finding the item under the name it was added with.)
    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string v) { name_ = std::move(v), isSaveToReg_ = true; }
    const paxIniValue& Value() const noexcept { return value_; }
    void SetValue(paxIniValue v) { value_ = std::move(v), isSaveToReg_ = true; }
    const std::string& Description() const noexcept { return description_; }
    void SetDescription(std::string v) { description_ = std::move(v), isSaveToReg_ = true; }
    xpIniItemDataType DataType() const noexcept { return dataType_; }
    void SetDataType(xpIniItemDataType v) { dataType_ = v, isSaveToReg_ = true; }
    // True when the item changed since it was last loaded or saved.
    bool IsSaveToReg() const noexcept { return isSaveToReg_; }
    void SetIsSaveToReg(bool v) noexcept { isSaveToReg_ = v; }

    // The value read as text, number, boolean or date (the conversions a
    // caller of a setting expects; a value that is no number reads as 0).
    std::string ValueText() const;
    int32_t ValueLong() const;
    double ValueDouble() const;
    bool ValueBool() const;
    pax::paxDate ValueDate() const;
    // True for the enciphered kinds, whose values a dump never shows.
    bool IsSecret() const noexcept;

private:
    std::string name_;
    paxIniValue value_;
    std::string description_;
    xpIniItemDataType dataType_;
    bool isSaveToReg_ = true;
};

// A settings list: items keyed by name (without regard to letter case, a
// name at most once), in the order they were added, reached by 1-based
// position or by name. A failed call leaves OptStatus (457 for a name
// already present, 9 for a position out of range, 5 for a missing name) and
// returns null.
class paxIniItems : public pax::paxOptResult {
public:
    using Ptr = std::shared_ptr<paxIniItem>;
    paxIniItems();

    Ptr Add(const std::string& Name, paxIniValue Value, const std::string& Description = std::string(),
            xpIniItemDataType DataType = xpIniItemDataType_TextValue);
    Ptr Item(int32_t index);
    Ptr Item(std::string_view name);
    // The item or null, leaving OptStatus alone.
    Ptr TryItem(std::string_view name) const { return items_.TryItem(name); }
    int32_t Count() const noexcept { return items_.Count(); }
    void Remove(int32_t index);
    void Remove(std::string_view name);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    pax::paxCollection<paxIniItem> items_;
};

template <class S>
void paxIniSetMember(S& s, const paxIniMember<S>& m, const paxIniItem& item) {
    if (auto p = std::get_if<std::string S::*>(&m))
        s.**p = item.ValueText();
    else if (auto b = std::get_if<bool S::*>(&m))
        s.**b = item.ValueBool();
    else if (auto n = std::get_if<int32_t S::*>(&m))
        s.**n = item.ValueLong();
}

namespace pax {

// The base path used when a caller passes none.
inline constexpr const char* kDefaultRegBasePath = "SOFTWARE\\Tarvik";

// ---- scramblers ----

// Keyed byte substitution of the GB18030 bytes of a text: scrambling gives two
// upper-case hexadecimal digits a byte (after a random head byte in mode
// xpEncStr_EncWithKeyHead); unscrambling reads them back. The empty text on
// any failure.
std::string EncUnicodeStr(std::string_view strSourse, std::string_view strEncKey, int32_t lngOpt);
// The same on printable characters (32-126): the result is printable text
// of the same length (plus the head in mode xpEncStr_EncWithKeyHead).
std::string EncCharStr(std::string_view strSourse, std::string_view strEncKey, int32_t lngOpt);
// The same as EncUnicodeStr, telling a failure apart from an empty result.
bool EncUnicodeStrChecked(std::string_view strSourse, std::string_view strEncKey, int32_t lngOpt, std::string& out);

// ---- values ----

// A date as settings store it: "M/dd/yyyy hh:mm:ss".
std::string IniDateText(const paxDate& d);
// Reads that text (and the other date texts ZoCDate1 knows); false when it
// is no date.
bool ParseIniDate(std::string_view text, paxDate& d);
// A value as text: numbers in decimal, booleans "True"/"False", dates as above.
std::string IniValueText(const paxIniValue& v);

// ---- loading and saving ----

// Loads every item of the list from B\A\IniItems and B\A\IniDesc below
// RegRoot. An item with no stored value keeps its default (and, with
// IsSaveDefault, gets it written, descriptions too). An item that cannot be
// read does not stop the load: the others are still loaded, the item keeps
// its value, and the first such error is the result (-1 and its text in
// OptString; 0 and "OK" otherwise). Every loaded item is marked unchanged; so
// is an item whose stored value could not be read, so that a later save
// does not write its default over what is stored.
int32_t LoadIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                     std::string& OptString, bool IsSaveDefault = false, const std::string& BasePath = std::string(),
                     int32_t RegRoot = xpRegRoot_HKEY_LOCAL_MACHINE);
// Writes every changed item (value and description), in one locked update
// of each key, and marks them unchanged. A value of the wrong kind stops the
// save at that item with "oIniItem.Name=" + name + "Data Type Error"; the
// items before it are written.
int32_t SaveIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                     std::string& OptString, const std::string& BasePath = std::string(),
                     int32_t RegRoot = xpRegRoot_HKEY_LOCAL_MACHINE);
// The same list in the text file BasePath (or the program folder) + "/" +
// AppName + ".ini", one line "[name(description)]=stored form" an item.
// Enciphered values use the per-user root's key.
int32_t LoadIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                      std::string& OptString, const std::string& BasePath = std::string());
int32_t SaveIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                      std::string& OptString, const std::string& BasePath = std::string());

// One line "Name=Value" an item; the values of the enciphered kinds show as
// "***".
std::string IniItemsText(const paxIniItems& oIniItems);
// Appends the current time and IniItemsText to a log file. 0 or -1.
int32_t LogIniItems(const paxIniItems& oIniItems, const std::string& FilePath);

// The tools library's own settings (SoftName "PAXTools", Version,
// LogFilePath, DebugFilePath, IsDebug, the file kind lists), built with
// their defaults at first use, when the folders of the two paths are made.
// Not loaded from the store.
paxIniItems& ToolsIniItems();

}  // namespace pax

// The tools object: the settings and key store functions with the result
// convention (each call sets OptStatus and OptString).
class paxToolsApp : public pax::paxOptResult {
public:
    paxToolsApp();

    int32_t LoadIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                         std::string& OptString, bool IsSaveDefault = false,
                         const std::string& BasePath = std::string(),
                         int32_t RegRoot = xpRegRoot_HKEY_LOCAL_MACHINE);
    int32_t SaveIniItems(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                         std::string& OptString, const std::string& BasePath = std::string(),
                         int32_t RegRoot = xpRegRoot_HKEY_LOCAL_MACHINE);
    int32_t LoadIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                          std::string& OptString, const std::string& BasePath = std::string());
    int32_t SaveIniItems1(const std::string& AppName, paxIniItems& oIniItems, const std::string& EncKey,
                          std::string& OptString, const std::string& BasePath = std::string());
    int32_t LogIniItems(const paxIniItems& oIniItems, const std::string& FilePath);
    // Sets the value of an item of the tools library's own list.
    void SetIniItem(const std::string& Key, paxIniValue vData);
    paxIniItems& IniItems() { return pax::ToolsIniItems(); }

    std::string GetRegString(int32_t hKey, const std::string& Path, const std::string& ValueName,
                             std::string& OptString);
    int32_t GetRegDWord(int32_t hKey, const std::string& Path, const std::string& ValueName, std::string& OptString);
    int32_t SaveRegString(int32_t hKey, const std::string& Path, const std::string& ValueName,
                          const std::string& sData, std::string& OptString);
    int32_t SaveRegDWord(int32_t hKey, const std::string& Path, const std::string& ValueName, int32_t lData,
                         std::string& OptString);
    int32_t SaveRegKey(int32_t hKey, const std::string& Path, std::string& OptString);
    int32_t DelRegKey(int32_t hKey, const std::string& Key, std::string& OptString);
    int32_t DelRegValue(int32_t hKey, const std::string& Path, const std::string& ValueName, std::string& OptString);

    std::string EncCharStr(const std::string& strSourse, const std::string& strEncKey, int32_t lngOpt);
    std::string EncUnicodeStr(const std::string& strSourse, const std::string& strEncKey, int32_t lngOpt);

private:
    // Runs a call that reports status and text itself, under the result convention.
    template <class F>
    int32_t Report(std::string_view name, std::string& OptString, F&& call);
};
