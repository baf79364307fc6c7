// Multi-language texts: dictionary files, one per language and title, and
// the lookup of a text by set name and key with the caller's default.
//
// A dictionary file "<title>_<language id>.ml" (the id a decimal language
// identifier: 2052 Chinese (PRC), 1033 English (United States) ...) holds
// GB18030 (GBK included) or UTF-8 text:
//   ; comment
//   {Main}
//   [__NotConnected]=Not connected to a database!
//   [_Long]=<!--first line
//   second line-->
// Set names and keys compare without regard to letter case.
//
// The library keeps its own copy of the tools (linked privately), so it
// never loads PAXTools itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ZoMLangBind.h"
#include "paxCollection.h"
#include "paxErr.h"

class MultiLangApp;

class MLItem {
public:
    MLItem(std::string Key, std::string Value) : key_(std::move(Key)), value_(std::move(Value)) {}
    const std::string& Key() const noexcept { return key_; }
    const std::string& Value() const noexcept { return value_; }

private:
    std::string key_;
    std::string value_;
};

// The entries of one set (MLItems) or the loaded sets (MLSetItems), in file
// order. Item gives null (and OptStatus 9 or 5) for a position or key that
// is not there.
template <class T>
class MLKeyedItems : public pax::paxOptResult {
public:
    using Ptr = std::shared_ptr<T>;
    explicit MLKeyedItems(const char* className) : pax::paxOptResult(className) {}
    Ptr Item(int32_t index);
    Ptr Item(std::string_view key);
    Ptr TryItem(std::string_view key) const { return items_.TryItem(key); }
    int32_t Count() const noexcept { return items_.Count(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    friend class MultiLangApp;
    pax::paxCollection<T> items_;
};

class MLItems : public MLKeyedItems<MLItem> {
public:
    MLItems() : MLKeyedItems("MLItems") {}
};

class MLSetItem {
public:
    MLSetItem(std::string Key, MultiLangApp* Parent) : key_(std::move(Key)), parent_(Parent) {}
    const std::string& Key() const noexcept { return key_; }
    MultiLangApp* Parent() const noexcept { return parent_; }
    ::MLItems& MLItems() noexcept { return items_; }
    const ::MLItems& MLItems() const noexcept { return items_; }

private:
    friend class MultiLangApp;
    std::string key_;
    MultiLangApp* parent_;
    ::MLItems items_;
};

// Both kinds are built inside the library, with its error handling.
extern template class MLKeyedItems<MLItem>;
extern template class MLKeyedItems<MLSetItem>;

class MLSetItems : public MLKeyedItems<MLSetItem> {
public:
    MLSetItems() : MLKeyedItems("MLSetItems") {}
};

// A library's lookup of its messages in its dictionary: set and key to the
// entry's text, none when the dictionary has no such entry. An entry that
// exists and is empty ("[_Remark]=") is the empty text, not a missing one.
using MLTextLookup = std::function<std::optional<std::string>(const char* set, const char* key)>;
// The lookup's text, or defaultText when there is no lookup, it has no such
// entry or it fails: a broken dictionary never hides a message.
std::string MLTextOrDefault(const MLTextLookup& lookup, const char* set, const char* key, const char* defaultText);

class MultiLangApp : public pax::paxOptResult {
public:
    MultiLangApp();
    ~MultiLangApp() override;

    ::MLSetItems& MLSetItems() noexcept { return sets_; }
    const ::MLSetItems& MLSetItems() const noexcept { return sets_; }
    // Language of the loaded file; 0 while none is loaded.
    int32_t CurrentLangID() const noexcept { return currentLangID_; }
    // Languages that have a file, "<2052><1033>", in file name order.
    const std::string& LangIDList() const noexcept { return langIDList_; }
    // The same languages by name, "<中文(中华人民共和国)><English (United States)>".
    std::string LangList() const;
    // Bound windows, "<frmMain>..." (none until windows are bound).
    std::string BindFormList() const { return bindFormList_; }

    // Finds the languages of FilePath, chooses one (DefaultLangID, or the
    // user's language with its fallbacks when 0) and loads its file.
    // OptStatus 0: loaded; 1: loaded, with the lines it skipped listed in
    // OptString as "Line:<n> <name>(<reason>)" CR LF each; other: not
    // loaded, and the previous sets and CurrentLangID stay. Returns OptStatus.
    int32_t LoadDictFile(const std::string& FilePath, const std::string& FileTitle, int32_t DefaultLangID);
    // Loads another language from the folder and title of the last load.
    int32_t ChangLang(int32_t LangID);
    // The entry's text, or DefaultValue when the set or key does not exist
    // (an entry that exists gives its text, the empty one included).
    // Never fails and leaves OptStatus alone.
    std::string GetText(std::string_view MLSetItemKey, std::string_view MLItemKey,
                        std::string_view DefaultValue) const;
    // The entry's text; none when the set or key does not exist.
    std::optional<std::string> FindText(std::string_view MLSetItemKey, std::string_view MLItemKey) const;

    // Window binding (ZoMLangBind.cpp). BindForm puts "<name>" in front of
    // BindFormList unless it is there already.
    void BindForm(const std::string& FormName);
    void ClearBindForm();
    // Writes the texts of the window's set into the window (fonts of the
    // controls only with IsFont). Fails with "Form not Binded!" or
    // " MultiLang Set not found(<name>)"; a property that cannot be set is
    // skipped silently. Returns OptStatus.
    int32_t RefreshBindForm(MLForm& frmAny, bool IsFont);
    // The window's current texts as a dictionary set, each line ending in CR LF.
    std::string MKDictString(MLForm& frmAny, bool IsFont);

    // The library's own settings (SoftName "ZoMLang", Version, LogFilePath,
    // DebugFilePath, IsDebug), built with their defaults at first use.
    static std::string IniItem(const std::string& Key);
    static void SetIniItem(const std::string& Key, const std::string& Value);

private:
    ::MLSetItems sets_;
    int32_t currentLangID_ = 0;
    std::string langIDList_;
    std::string bindFormList_;
    std::string lastFilePath_;
    std::string lastFileTitle_;
};
