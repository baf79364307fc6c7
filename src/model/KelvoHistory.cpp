#include "KelvoHistory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <sstream>

#include "KelvoMainSettings.h"
#include "KelvoSqlText.h"
#include "paxEscape.h"
#include "paxFile.h"

namespace kelvo {

namespace {

constexpr const char* kHeader = "KelvoHistory 1\n";

// The history is a file a user may edit: an escape it does not know is
// read leniently rather than losing the entry.
std::string Unescape(std::string_view s) {
    std::string out;
    pax::UnescapeLineField(s, out, true);
    return out;
}

std::string EntryLine(const HistoryEntry& e) {
    return pax::EscapeLineField(e.Time) + "\t" + pax::EscapeLineField(e.DBName) + "\t" +
           pax::EscapeLineField(e.SQL) + "\n";
}

std::string NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Keeps the window and kelvo-cli from losing each other's entries: the
// read, add and rewrite happen under one lock.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open((folder + "/history.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

std::string HistoryFolder(const std::string& dataPath) { return dataPath + "/History"; }

std::string HistoryFilePath(const std::string& dataPath, const std::string& connName) {
    // Any name (Chinese, "/", "..") gives a plain file name.
    static const char* hex = "0123456789abcdef";
    std::string name;
    for (unsigned char c : connName) {
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    if (name.size() > 200) {
        // The file-name limit of the usual file systems: a long name keeps
        // its start and a digest of the whole, so that two long names that
        // begin alike still get files of their own.
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (unsigned char c : connName) h = (h ^ c) * 1099511628211ull;
        name.resize(184);
        for (int i = 15; i >= 0; --i) name += hex[(h >> (i * 4)) & 15];
    }
    return HistoryFolder(dataPath) + "/" + name + ".hist";
}

std::string HistoryStatement(const std::string& sql, xpDBSType dbs) {
    std::string s = sql;
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    s = s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    if (dbs != xpDBSType_Unknow) return sql::MaskSecrets(s, dbs);
    // Read as every system would. MySQL's reading runs a text on past a
    // backslash-quote, so it masks at least what the others would; the
    // plain reading then catches what "#" comments hid from it.
    return sql::MaskSecrets(sql::MaskSecrets(s, xpDBSType_MySQL), xpDBSType_Unknow);
}

std::string HistoryFileText(const std::vector<HistoryEntry>& entries) {
    std::string out = kHeader;
    for (const auto& e : entries) out += EntryLine(e);
    return out;
}

std::vector<HistoryEntry> ParseHistoryFile(const std::string& text) {
    std::vector<HistoryEntry> out;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {
            first = false;
            if (line + "\n" == kHeader) continue;
        }
        const auto t1 = line.find('\t');
        const auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        out.push_back({Unescape(line.substr(0, t1)), Unescape(line.substr(t1 + 1, t2 - t1 - 1)),
                       Unescape(line.substr(t2 + 1))});
    }
    return out;
}

void BoundHistory(std::vector<HistoryEntry>& entries, size_t maxEntries, size_t maxBytes) {
    size_t drop = entries.size() > maxEntries ? entries.size() - maxEntries : 0;
    size_t bytes = std::char_traits<char>::length(kHeader);
    for (size_t i = drop; i < entries.size(); ++i) bytes += EntryLine(entries[i]).size();
    while (drop < entries.size() && bytes > maxBytes) bytes -= EntryLine(entries[drop++]).size();
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
}

bool HistoryMatches(const HistoryEntry& e, const std::string& filter) {
    const std::string hay = Lower(e.SQL) + "\n" + Lower(e.DBName) + "\n" + e.Time;
    std::istringstream words(Lower(filter));
    std::string w;
    while (words >> w)
        if (hay.find(w) == std::string::npos) return false;
    return true;
}

bool AddHistoryAt(const std::string& dataPath, const std::string& connName, const std::string& dbName,
                  const std::string& sql, xpDBSType dbs, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (dataPath.empty() || connName.empty()) return fail("no data folder or connection");
    const std::string kept = HistoryStatement(sql, dbs);
    if (kept.empty()) return fail("blank statement");
    if (kept.size() > kHistoryMaxStatement) return fail("statement too long to keep");
    const std::string folder = HistoryFolder(dataPath);
    // Statements can name private data: the folder is the user's alone.
    if (const std::string r = pax::ZoMkDir(dataPath, 0700); r != "OK") return fail(r);
    if (const std::string r = pax::EnsurePrivateFolder(folder); r != "OK") return fail(r);
    FolderLock lock(folder);
    const std::string path = HistoryFilePath(dataPath, connName);
    std::vector<HistoryEntry> entries;
    std::string text, err;
    if (pax::ReadTextFile(path, text, err, paxCodePage_UTF8) == 0) entries = ParseHistoryFile(text);
    entries.push_back({NowText(), dbName, kept});
    BoundHistory(entries, kHistoryMaxEntries, kHistoryMaxBytes);
    if (pax::WriteFileAtomic(path, HistoryFileText(entries), err, 0600) != 0) return fail(err);
    return true;
}

bool AddHistory(const std::string& connName, const std::string& dbName, const std::string& sql, xpDBSType dbs,
                std::string* error) {
    return AddHistoryAt(KelvoMainSettings().DataPath, connName, dbName, sql, dbs, error);
}

bool AddHistory(const std::string& connName, const std::string& sql) {
    return AddHistory(connName, "", sql, xpDBSType_Unknow, nullptr);
}

std::vector<HistoryEntry> ReadHistoryAt(const std::string& dataPath, const std::string& connName) {
    std::string text, err;
    if (dataPath.empty() || pax::ReadTextFile(HistoryFilePath(dataPath, connName), text, err, paxCodePage_UTF8) != 0)
        return {};
    return ParseHistoryFile(text);
}

std::vector<HistoryEntry> ReadHistory(const std::string& connName) {
    return ReadHistoryAt(KelvoMainSettings().DataPath, connName);
}

}  // namespace kelvo
