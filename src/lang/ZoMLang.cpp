/*
 * Loads a multi-language dictionary, a text file of brace-headed sets holding bracketed key=value
 * entries, and looks texts up in it by set key and entry key. Settings such as the log path come
 * from one process-wide item list that is built on first use. LoadDictFile lists a folder, keeps
 * one file per language id found in names of the form title_digits.ml, picks a language, reads the
 * whole file and parses it into a fresh set collection. That collection replaces the loaded one
 * only when the whole run gets through. ChangLang reloads from the folder and title of the last
 * successful load, so it needs a LoadDictFile before it.
 */
#include "ZoMLang.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "paxAppPath.h"
#include "paxFile.h"
#include "paxIni.h"
#include "paxText.h"

#ifndef KELVO_VERSION
#define KELVO_VERSION "3.0.0"
#endif

namespace {

const char* const kDuplicate = "This key is already associated with an element of this collection";
const char* const kNoCommentEnd = "Missing -->";

// Built on the first call only, as a function-local static. The list is never freed, and the Log
// and Temp folders under the module's folder are created with mode 0700.
paxIniItems& LangIniItems() {
    static paxIniItems* items = [] {
        auto* l = new paxIniItems();  // lives as long as the process
        std::string folder = pax::ModuleFolder(reinterpret_cast<const void*>(&LangIniItems));
        std::string log = pax::RunTimeFolder(folder, "Log"), temp = pax::RunTimeFolder(folder, "Temp");
        l->Add("SoftName", std::string("ZoMLang"));
        l->Add("Version", std::string(KELVO_VERSION));
        l->Add("LogFilePath", log + "/ZoMLang.log");
        l->Add("DebugFilePath", temp + "/ZoMLangDebug.txt");
        l->Add("IsDebug", int32_t{0}, {}, xpIniItemDataType_NumberValue);
        pax::ZoMkDir(log, 0700);
        pax::ZoMkDir(temp, 0700);
        return l;
    }();
    return *items;
}

// Unknown keys give empty text.
std::string SettingText(const char* key) {
    auto item = LangIniItems().TryItem(key);
    return item ? item->ValueText() : std::string();
}

// The language id of a dictionary file name: "<title>_<digits>.ml" without
// regard to letter case; 0 for any other name ("kelvo_2052.ml.bak",
// "kelvo_abc.ml", "xkelvo_2052.ml").
int32_t LangIDOfFileName(std::string_view name, const std::string& lowerTitle) {
    // Example with title "kelvo": "Kelvo_12.ml" lowercases to "kelvo_12.ml" (11 chars). The prefix
    // "kelvo_" is 6 chars, so the digits are substr(6, 11-6-3) = "12", giving 12.
    std::string n = pax::LCase(name);
    std::string prefix = lowerTitle + "_";
    // The length test keeps at least one char between the prefix and ".ml", and keeps the suffix
    // comparison from running past the start.
    if (n.size() <= prefix.size() + 3 || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - 3, 3, ".ml") != 0)
        return 0;
    std::string_view digits = std::string_view(n).substr(prefix.size(), n.size() - prefix.size() - 3);
    // Nine digits at most, so id*10+digit stays within int32_t (999999999 at most).
    if (digits.empty() || digits.size() > 9) return 0;
    int32_t id = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

// Collects the numbers of a list such as "<12><7>". A bracket holding anything but digits ("<a1>",
// "<>") is skipped, and a '<' with no later '>' ends the scan.
std::vector<int32_t> IdsOf(std::string_view list) {
    std::vector<int32_t> ids;
    std::size_t p = 0;
    while ((p = list.find('<', p)) != std::string_view::npos) {
        std::size_t e = list.find('>', p);
        if (e == std::string_view::npos) break;
        std::string_view n = list.substr(p + 1, e - p - 1);
        int32_t v = 0;
        bool ok = !n.empty();
        for (char c : n) {
            if (c < '0' || c > '9') ok = false;
            else v = v * 10 + (c - '0');
        }
        if (ok) ids.push_back(v);
        p = e + 1;
    }
    return ids;
}

// True when id appears in the list GetAboutLangIDList gives for member.
bool InGroup(int32_t id, int32_t member) {
    std::vector<int32_t> g = IdsOf(pax::GetAboutLangIDList(member));
    return std::find(g.begin(), g.end(), id) != g.end();
}

// Adds '/' only when the folder does not already end in '/' or '\'; an empty folder gives the bare
// name.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/' || folder.back() == '\\') return folder + name;
    return folder + "/" + name;
}

}  // namespace

// ---- text lookup ----

std::string MLTextOrDefault(const MLTextLookup& lookup, const char* set, const char* key, const char* defaultText) {
    // Null set or key pointers are passed on as empty strings. An empty lookup, or one that finds
    // nothing, gives the default, and a null default gives empty text.
    try {
        if (lookup)
            if (std::optional<std::string> t = lookup(set ? set : "", key ? key : "")) return *t;
    } catch (...) {
        // A broken dictionary never hides a message: the default stands.
    }
    return defaultText ? defaultText : "";
}

// ---- collections ----

template <class T>
typename MLKeyedItems<T>::Ptr MLKeyedItems<T>::Item(int32_t index) {
    return RunOpt("Item", [&] { return items_.Item(index); });
}
template <class T>
typename MLKeyedItems<T>::Ptr MLKeyedItems<T>::Item(std::string_view key) {
    return RunOpt("Item", [&] { return items_.Item(key); });
}
// Explicit instantiations: only these two element types get these members from this file.
template class MLKeyedItems<MLItem>;
template class MLKeyedItems<MLSetItem>;

// ---- MultiLangApp ----

MultiLangApp::MultiLangApp() : pax::paxOptResult("MultiLangApp") {
    // LoadDictFile reads this setting again, so a log path changed through SetIniItem applies to
    // later loads.
    m_Err.SetLogFileName(SettingText("LogFilePath"));
}

MultiLangApp::~MultiLangApp() = default;

std::string MultiLangApp::IniItem(const std::string& Key) { return SettingText(Key.c_str()); }

// Unknown keys are ignored. A number setting gets Value converted by ZoCLng; other settings keep
// the text.
void MultiLangApp::SetIniItem(const std::string& Key, const std::string& Value) {
    auto item = LangIniItems().TryItem(Key);
    if (!item) return;
    if (item->DataType() == xpIniItemDataType_NumberValue) item->SetValue(pax::ZoCLng(Value));
    else item->SetValue(Value);
}

// One "<name>" per loaded id, using the number itself when GetLangInf gives no name.
std::string MultiLangApp::LangList() const {
    std::string out;
    for (int32_t id : IdsOf(langIDList_)) {
        std::string name = pax::GetLangInf(id);
        out += "<" + (name.empty() ? std::to_string(id) : name) + ">";
    }
    return out;
}

// nullopt when either the set or the entry is missing, so an absent text differs from an empty
// one; GetText turns that into its default.
std::optional<std::string> MultiLangApp::FindText(std::string_view MLSetItemKey, std::string_view MLItemKey) const {
    if (auto set = sets_.items_.TryItem(MLSetItemKey))
        if (auto item = set->items_.items_.TryItem(MLItemKey)) return item->Value();
    return std::nullopt;
}

std::string MultiLangApp::GetText(std::string_view MLSetItemKey, std::string_view MLItemKey,
                                  std::string_view DefaultValue) const {
    return FindText(MLSetItemKey, MLItemKey).value_or(std::string(DefaultValue));
}

// Before any successful load, the remembered folder and title are empty.
int32_t MultiLangApp::ChangLang(int32_t LangID) {
    return LoadDictFile(lastFilePath_, lastFileTitle_, LangID);
}

int32_t MultiLangApp::LoadDictFile(const std::string& FilePath, const std::string& FileTitle, int32_t DefaultLangID) {
    m_Err.SetLogFileName(SettingText("LogFilePath"));
    std::string report;
    RunOpt("LoadDictFile", [&] {
        // The languages that have a file: names in order (as a folder
        // listing shows them), each language once, with the name found on
        // disk whatever its letter case.
        DIR* d = ::opendir(FilePath.c_str());
        if (!d) pax::RaiseRunError(pax::paxErr_PathNotFound, "Path not found: " + FilePath);
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            struct stat st {};
            // Entries that fail fstatat, and directories, are skipped. With AT_SYMLINK_NOFOLLOW a
            // link is judged by itself, so a link to a folder stays in the list.
            if (::fstatat(::dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
            names.push_back(std::move(n));
        }
        ::closedir(d);
        // Case-insensitive order, with ties broken by byte order. "A_1.ml" thus sorts before
        // "a_1.ml", and the first of the two is the one kept below.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            std::string la = pax::LCase(a), lb = pax::LCase(b);
            return la != lb ? la < lb : a < b;
        });
        const std::string lowerTitle = pax::LCase(FileTitle);
        std::vector<std::pair<int32_t, std::string>> files;
        std::string list;
        for (const std::string& n : names) {
            int32_t id = LangIDOfFileName(n, lowerTitle);
            if (id == 0) continue;
            bool seen = false;
            // A later name with an id already taken is dropped; for example "t_12.ml" after
            // "t_012.ml", which sorts first.
            for (const auto& f : files) seen = seen || f.first == id;
            if (seen) continue;
            files.emplace_back(id, n);
            list += "<" + std::to_string(id) + ">";
        }
        langIDList_ = list;
        auto has = [&](int32_t id) {
            for (const auto& f : files)
                if (f.first == id) return true;
            return false;
        };
        // The first id of member's group list that has a file, or 0.
        auto firstOf = [&](int32_t member) {
            for (int32_t id : IdsOf(pax::GetAboutLangIDList(member)))
                if (has(id)) return id;
            return int32_t{0};
        };

        // The language: the one asked for, or the user's with the fallbacks
        // of its group.
        int32_t chosen = 0;
        // An id asked for must have a file; otherwise Fail reports the expected file name.
        if (DefaultLangID != 0) {
            if (!has(DefaultLangID))
                Fail("MultiFile " + FilePath + FileTitle + "_" + std::to_string(DefaultLangID) + ".ml not find!");
            chosen = DefaultLangID;
        } else {
            // Tried in order: the user's own id, the first of the user's group with a file, the
            // cross-group fallbacks, then the group of 1033; when none has a file, Fail.
            const int32_t user = pax::GetUserLangID();
            if (has(user)) chosen = user;
            if (!chosen) chosen = firstOf(user);
            if (!chosen && InGroup(user, 2052)) chosen = firstOf(1028);  // Simplified: try Traditional
            if (!chosen && InGroup(user, 1028)) chosen = firstOf(2052);  // Traditional: try Simplified
            if (!chosen) chosen = firstOf(1033);
            if (!chosen) Fail("Can not find MultiFile!");
        }
        std::string path;
        for (const auto& f : files)
            if (f.first == chosen) path = JoinPath(FilePath, f.second);

        // Read the whole file first: a file that cannot be read leaves the
        // loaded language as it was.
        std::string text, err;
        // A file that cannot be read raises its code and message here, before the loaded sets are
        // touched.
        if (int32_t r = pax::ReadTextFile(path, text, err, paxCodePage_Auto); r != 0) pax::RaiseRunError(r, err);

        // The sets and entries; a line that cannot be taken is reported and
        // the rest still read.
        std::vector<std::string_view> lines;
        // Splits on '\n' and drops one trailing '\r', so CRLF and LF files read alike. A last line
        // without a newline is kept. The views point into text, which lives for the whole run.
        for (std::size_t p = 0; p < text.size();) {
            std::size_t e = text.find('\n', p);
            if (e == std::string::npos) e = text.size();
            std::string_view line(text.data() + p, e - p);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.push_back(line);
            p = e + 1;
        }
        pax::paxCollection<MLSetItem> sets;
        auto note = [&](std::size_t lineIndex, std::string_view name, const char* why) {
            report += "Line:" + std::to_string(lineIndex + 1) + " " + std::string(name) + "(" + why + ")\r\n";
        };
        std::shared_ptr<MLSetItem> cur;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '{') {
                std::string_view t = line;
                while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
                // Trailing spaces and tabs are trimmed before the '}' check; "{}" gives a set with
                // an empty name.
                if (t.size() < 2 || t.back() != '}') continue;
                std::string name(t.substr(1, t.size() - 2));
                if (auto existing = sets.TryItem(name)) {
                    // Reported; its entries go on into the set of that name.
                    note(i, name, kDuplicate);
                    cur = existing;
                } else {
                    cur = sets.Add(name, std::make_shared<MLSetItem>(name, this));
                }
                continue;
            }
            if (line[0] != '[') continue;
            // The first "]=" ends the key, so a key cannot hold "]=" while a value can. A '[' line
            // without it is ignored.
            std::size_t close = line.find("]=");
            if (close == std::string_view::npos || !cur) continue;  // entries before the first set are ignored
            const std::size_t start = i;
            std::string key(line.substr(1, close - 1));
            std::string_view rest = line.substr(close + 2);
            std::string value;
            // "<!--" right after '=' starts a value that runs to the first "-->", joining its
            // lines with CRLF. Example: "[k]=<!--a" then "b-->x" gives "a\r\nb"; text after "-->"
            // is dropped.
            if (rest.substr(0, 4) == "<!--") {
                rest.remove_prefix(4);
                std::size_t end = rest.find("-->");
                if (end != std::string_view::npos) {
                    value = std::string(rest.substr(0, end));
                } else {
                    value = std::string(rest);
                    std::size_t j = i + 1;
                    for (; j < lines.size(); ++j) {
                        std::size_t e = lines[j].find("-->");
                        value += "\r\n";
                        value.append(lines[j].substr(0, e));
                        if (e != std::string_view::npos) break;
                    }
                    if (j >= lines.size()) {
                        // No end: the entry is dropped and the lines after it
                        // are read as they stand.
                        note(start, key, kNoCommentEnd);
                        // i is not advanced here, so the lines searched are read again as ordinary
                        // lines.
                        continue;
                    }
                    i = j;
                }
            } else {
                value = std::string(rest);
            }
            // The first entry of a key in a set wins; later ones are only reported.
            if (cur->items_.items_.Exists(key)) {
                note(start, key, kDuplicate);
                continue;
            }
            cur->items_.items_.Add(key, std::make_shared<MLItem>(key, std::move(value)));
        }

        // Only now does the new language replace the old one.
        sets_.items_ = std::move(sets);
        currentLangID_ = chosen;
        lastFilePath_ = FilePath;
        lastFileTitle_ = FileTitle;
    });
    // A successful load with reported lines ends with status 1 and the report as its text; a
    // failed load keeps its own status.
    if (OptStatus() == 0 && !report.empty()) SetOpt(1, report);
    return OptStatus();
}
