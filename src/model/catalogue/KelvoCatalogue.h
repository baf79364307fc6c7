// Catalogue statements kept as data: one file per database system and
// object kind, catalogue/<system>/<kind>.sql, embedded into the library at
// build time (embed_catalogue.cmake); nothing is read from disk at run
// time. <system> is the folder name of a dialect (Dialect::Folder():
// sqlserver, oracle, informix, sybase, access, mysql, db2, pgsql, generic), <kind>
// names what the statements read (databases, tables, columns, keys,
// indexes, foreignkeys, triggers, datatypes, users, roles …), in lower case
// letters, digits and "_".
//
// File format:
//
//   -- Notes: every line that begins with "--" is a note and is never sent.
//   -- @param int:id  the object's id         (one line per parameter)
//   -- @statement columns                     (optional, see below)
//   select colname,coltype from informix.syscolumns where tabid = {{int:id}}
//
// A file without "-- @statement" lines holds one statement with the empty
// name. With them, each such line begins a statement of that name, and
// everything that is not a note must follow one; variants of a statement
// (say, with or without the system objects) are statements of their own.
// A statement's text is its lines joined by a line feed, without the
// blank lines around it and the blanks at its end. Placeholders are those
// of dialect/KelvoSqlTemplate.h; each must be declared by an "@param" line
// of its file with the same kind, and each declared parameter must be used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialect/KelvoDialect.h"
#include "dialect/KelvoSqlTemplate.h"

namespace kelvo {

struct CatalogueStatement {
    std::string folder, kind, name;
    std::string text;
    std::vector<SqlPlaceholder> placeholders;
};

// Reads one catalogue file: its statements, and what is wrong with it
// (each problem a line naming folder/kind). Used for the embedded files and
// by the tests.
void ReadCatalogueFile(std::string_view folder, std::string_view kind, std::string_view text,
                       std::vector<CatalogueStatement>& statements, std::vector<std::string>& problems);

// Every embedded statement, and the problems found in the embedded files
// (none in a sound build; a test keeps it so). A file with a problem
// contributes no statement.
const std::vector<CatalogueStatement>& CatalogueStatements();
const std::vector<std::string>& CatalogueProblems();

// The statement of a system's folder, kind and name; nullptr when there is
// none.
const CatalogueStatement* FindCatalogueStatement(std::string_view folder, std::string_view kind,
                                                 std::string_view name = {});

// The statement of the dialect's system, filled with params. False with a
// message when there is no such statement or it cannot be filled.
bool CatalogueSQL(const Dialect& dialect, std::string_view kind, std::string_view name, const SqlParams& params,
                  std::string& sql, std::string& error);

}  // namespace kelvo
