// What the SQL editors complete, without a toolkit: the word being typed at
// the caret (and the name before a "." in front of it), and the names to
// offer for it from the catalogue the connection has already read (tables,
// views and their columns; aliases given in the statement are followed).
// Nothing is read from the gateway here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KelvoSqlText.h"

class DBItem;
class DCItem;

namespace kelvo::sqledit {

struct CompletionTable {
    std::string Owner;
    std::string Name;
    std::vector<std::string> Columns;  // empty while not read
};

struct CompletionCatalogue {
    std::vector<CompletionTable> Tables;  // tables and views of the current database
};

// The tables and views of a database and the columns read so far.
CompletionCatalogue CatalogueOf(const DBItem& db);
// The same for a connection's database by name (empty when that database
// is not read); nothing is read from the gateway.
CompletionCatalogue CatalogueOf(DCItem& conn, const std::string& dbName);

// The word at the caret: [Start, Start + Length) is replaced by the chosen
// name; Qualifier is the name before a "." in front of it (quotes taken
// off), empty when there is no ".".
struct CompletionWord {
    int32_t Start = 0;
    int32_t Length = 0;
    std::u16string Prefix;
    std::u16string Qualifier;
    bool AfterDot = false;
};
CompletionWord WordAt(std::u16string_view text, int32_t cursor);

// The names to offer at the caret, each once, letter case of the prefix
// ignored: after "x." the columns of the table (or alias) x, or the tables
// of the owner x; otherwise the columns of the tables the statement names,
// then the tables, then (with a prefix) the keywords. A name that is not a
// plain word is offered quoted for the system.
std::vector<std::string> Completions(const CompletionCatalogue& cat, const sql::Lexicon& lex,
                                     std::u16string_view text, int32_t cursor);

}  // namespace kelvo::sqledit
