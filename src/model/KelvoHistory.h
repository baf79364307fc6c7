// The statements run on each connection, kept in the data folder: one file
// per connection ("History/<hex of the name>.hist"), newest last, at most
// kHistoryMaxEntries entries and kHistoryMaxBytes bytes (the oldest go
// first). A statement is kept with every password it sets masked
// (kelvo::sql::MaskSecrets); a statement longer than kHistoryMaxStatement
// bytes is not kept. Both the browser window and kelvo-cli add to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KelvoClassify.h"

namespace kelvo {

constexpr size_t kHistoryMaxEntries = 1000;
constexpr size_t kHistoryMaxBytes = 1024 * 1024;
constexpr size_t kHistoryMaxStatement = 64 * 1024;

struct HistoryEntry {
    std::string Time;    // local time "YYYY-MM-DD HH:MM:SS"
    std::string DBName;  // the current database when it ran ("" when none)
    std::string SQL;     // as run, passwords masked
    bool operator==(const HistoryEntry&) const = default;
};

// The history folder of a data folder, and a connection's file in it.
std::string HistoryFolder(const std::string& dataPath);
std::string HistoryFilePath(const std::string& dataPath, const std::string& connName);

// Keeps one statement run on connName (in the data folder of the model's
// settings). dbs: the connection's database system, for reading its
// quoting; xpDBSType_Unknow masks as every system would. Returns false
// (with the reason in error when given) when nothing was kept: a blank or
// too long statement, or a file that cannot be written.
bool AddHistory(const std::string& connName, const std::string& sql);
bool AddHistory(const std::string& connName, const std::string& dbName, const std::string& sql, xpDBSType dbs,
                std::string* error = nullptr);
// The same into a given data folder.
bool AddHistoryAt(const std::string& dataPath, const std::string& connName, const std::string& dbName,
                  const std::string& sql, xpDBSType dbs, std::string* error = nullptr);

// A connection's history, oldest first (empty when there is none or the
// file cannot be read).
std::vector<HistoryEntry> ReadHistory(const std::string& connName);
std::vector<HistoryEntry> ReadHistoryAt(const std::string& dataPath, const std::string& connName);

// ---- the parts, for the tests and the window ----

// The statement as it is kept: passwords masked, surrounding blanks gone.
std::string HistoryStatement(const std::string& sql, xpDBSType dbs);
// The file text and back; a line that cannot be read is skipped.
std::string HistoryFileText(const std::vector<HistoryEntry>& entries);
std::vector<HistoryEntry> ParseHistoryFile(const std::string& text);
// Drops the oldest entries until at most maxEntries remain and the file
// text is at most maxBytes long.
void BoundHistory(std::vector<HistoryEntry>& entries, size_t maxEntries, size_t maxBytes);
// True when every blank-separated word of filter occurs (letter case
// ignored) in the statement, the database or the time.
bool HistoryMatches(const HistoryEntry& e, const std::string& filter);

}  // namespace kelvo
