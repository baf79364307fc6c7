// The hostile tables that every edit path is tried on: names with quotes,
// back quotes, blanks, dots, "--", "/*", Chinese and emoji, reserved words,
// names that differ in letter case only, 64-character names (MySQL names
// hold no emoji: those travel as values); keys of every
// kind (whole numbers, composite, texts with quotes, "%", "_", backslashes,
// line breaks, tabs, leading blanks, emoji; binary with 0x00, 0x27, 0x5C,
// 0xFF; FLOAT, DOUBLE, DECIMAL(30,10), dates, BIT, ENUM); a table without a
// key holding equal rows, a unique key holding NULLs.
//
// Each table has a column "rid" that numbers its rows: an edit is made by
// the browser through the table's own key, as a user makes it, and by a
// reference statement that addresses the same row by rid and writes the
// value meant as its bytes. A test runs both on twin databases and
// compares them whole (mariadb-dump --hex-blob and CHECKSUM TABLE): exactly
// the row meant changed, to exactly the value meant, and nothing else.
//
// To add a case, add a row to a table (and, when it needs one, an edit) or a
// table to Tables(); the tests pick it up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace hostile {

// A text as a MySQL literal that reads the same in every escaping mode:
// its UTF-8 bytes with the character set named.
std::string Text(std::string_view text);
// A name between back quotes, the back quote doubled.
std::string Name(std::string_view name);

// One value of an edit: the column, the value as the user gives it (a
// kelvo-cli --set value, a grid cell) and the literal of the value meant,
// for the reference statement.
struct Cell {
    std::string col, value, ref;
};

struct Edit {
    enum class Kind { Update, SetNull, Delete, Insert };
    Kind kind = Kind::Update;
    int rid = 0;  // the row meant; for an insert the rid it gives
    // The key as the user names it: the values as the browser shows them.
    std::vector<std::pair<std::string, std::string>> key;
    // New values (update, insert); the columns to set to NULL (set-null).
    std::vector<Cell> set;
    // Not empty: the edit is refused before anything is sent, with a reason
    // holding this text.
    std::string refused;
    // Only the command line can say it: a key in another form than the
    // browser shows it, an explicit empty text or the text "NULL" (a grid
    // cell left empty is left out, and "NULL" typed into one is NULL).
    bool cliOnly = false;
};

struct Table {
    std::string name;               // as the database holds it
    std::string body;               // "(columns and keys) options"
    std::vector<std::string> rows;  // value tuples, rid first
    std::vector<Edit> edits;
    // More statements that make the table's neighbours (run in both twins).
    std::string setup;
    // Its FLOAT values leave only through the browse (a result of the
    // server writes a FLOAT with six digits).
    bool hasFloat = false;
    // The columns an export reads back (empty: all; a generated column
    // takes no value).
    std::string exportColumns;
};

const std::vector<Table>& Tables();

// The reference statement of an edit on table t (empty for a refused one).
std::string Reference(const Table& t, const Edit& e);

// The tests run each table in the server's default escaping mode and with
// NO_BACKSLASH_ESCAPES; a case is named "T<table>_<mode>".
enum class Mode { Default, NoBackslashEscapes };
using CaseParam = std::tuple<std::size_t, Mode>;
std::string CaseName(const CaseParam& param);

// ---- the twin databases (the private stack's MariaDB, as root) ----
// The statements that make table t with its rows, its neighbours and a
// table "canary" in a database.
std::string CreateSql(const Table& t);
// The tables a comparison covers: t, its neighbours and "canary".
std::vector<std::string> TableNames(const Table& t);
// A statement as root (the calling test fails when it fails); its output.
std::string Root(const std::string& db, const std::string& sql);
// The whole database as mariadb-dump --hex-blob writes it (the remarks
// store aside), and the CHECKSUM TABLE of each of tables: two databases
// with equal snapshots hold the same rows with the same bytes.
std::string Snapshot(const std::string& db, const std::vector<std::string>& tables);

// The account whose sessions run with NO_BACKSLASH_ESCAPES, with all rights
// on db: the server runs init_connect for every account without SUPER (the
// stack's own account has it, so nothing else changes), and the statement
// sets the mode for this account only.
extern const char* const kNbeUser;
extern const char* const kNbePwd;
void PrepareNbeAccount(const std::string& db);
// The URL of a gateway whose every request opens a new session (so that
// the server runs init_connect for it): the JSP gateway does so; the PHP
// gateway keeps its sessions, and a copy of it that does not is served.
std::string NbeGatewayUrl();

// A test on one table in one mode (CaseParam): the table made in twin
// databases, the browser's edits going to dbA and the reference
// statements to dbB; at its end a line "<label>: <front> <mode> <table>:
// statements N, refused M [reason] ..." for the totals.
class TwinTables : public ::testing::TestWithParam<CaseParam> {
protected:
    explicit TwinTables(std::string label) : label_(std::move(label)) {}

    const Table& T() const { return Tables()[std::get<0>(GetParam())]; }
    bool Nbe() const { return std::get<1>(GetParam()) == Mode::NoBackslashEscapes; }

    // Makes the twins ("<prefix><table><d|n>a" and "...b"), and in the
    // NO_BACKSLASH_ESCAPES mode gives its account dbA.
    void MakeTwins(const std::string& prefix);
    void TearDown() override;

    std::string dbA, dbB;
    int statements = 0;
    std::vector<std::string> refused;

private:
    std::string label_;
};

}  // namespace hostile
