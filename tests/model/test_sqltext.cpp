// The SQL tokenizer of the editors, the masking of passwords and the
// statement history, by tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "KelvoHistory.h"
#include "KelvoSqlText.h"

using namespace kelvo::sql;
namespace fs = std::filesystem;

namespace {

// The tokens of a text as "kind:text" separated by blanks (K keyword,
// T type, S string, Q quoted name, C comment, N number, V variable, W word,
// Y symbol).
std::string Show(xpDBSType dbs, const std::string& text) {
    const Lexicon lex(dbs);
    // Tokens give Start and Length in UTF-16 code units of this converted text, so a Chinese
    // character counts as one unit; each token's text is cut from the same u16string and turned
    // back into UTF-8.
    const std::u16string t = ToU16(text);
    std::string out;
    for (const auto& k : TokenizeText(lex, t)) {
        // The letter is chosen by the integer value of the token's kind, so this string must list
        // the letters in the numeric order of TokenKind: 'W' for the kind whose value is 0, 'K'
        // for 1, and so on up to 'Y'.
        static const char kinds[] = "WKTSQCNVY";
        // The blank goes only between tokens, so a text with no tokens shows as the empty string
        // and no case ends in a trailing blank.
        if (!out.empty()) out += ' ';
        out += kinds[static_cast<int>(k.Kind)];
        out += ':';
        out += ToU8(t.substr(k.Start, k.Length));
    }
    return out;
}

}  // namespace

TEST(SqlTokens, ByTable) {
    // Each case pairs a system and an input with the token string Show must give. The system
    // matters: '#' is a comment for MySQL but a symbol for SQL Server, and a backslash ends or
    // escapes a quote depending on the system.
    struct Case {
        xpDBSType dbs;
        std::string text, tokens;
    } cases[] = {
        {xpDBSType_MySQL, "select id from t where n=1.5e3", "K:select W:id K:from W:t K:where W:n Y:= N:1.5e3"},
        {xpDBSType_MySQL, "SELECT 'it''s', \"a\\\"b\" -- note", "K:SELECT S:'it''s' Y:, S:\"a\\\"b\" C:-- note"},
        {xpDBSType_MySQL, "# all\nselect `order` from x", "C:# all K:select Q:`order` K:from W:x"},
        {xpDBSType_SQLServer, "select [a b], \"c\" from t # x", "K:select Q:[a b] Y:, Q:\"c\" K:from W:t Y:# W:x"},
        {xpDBSType_SQLServer, "select top 5 @n, @@rowcount, N'中文'",
         "K:select K:top N:5 V:@n Y:, V:@@rowcount Y:, S:N'中文'"},
        {xpDBSType_Oracle, "create table t (a varchar2(10), b number)",
         "K:create K:table W:t Y:( W:a T:varchar2 Y:( N:10 Y:) Y:, W:b T:number Y:)"},
        // a comment and a text that run on to the next lines
        {xpDBSType_MySQL, "a /* one\n\ntwo */ b", "W:a C:/* one\n\ntwo */ W:b"},
        {xpDBSType_MySQL, "x = 'l1\nl2' y", "W:x Y:= S:'l1\nl2' W:y"},
        {xpDBSType_Oracle, "0x1F 12abc .5", "N:0x1F W:12abc N:.5"},
        // MySQL: a backslash escapes in texts; elsewhere it is a character
        {xpDBSType_MySQL, "'a\\'b' c", "S:'a\\'b' W:c"},
        {xpDBSType_SQLServer, "'a\\' c", "S:'a\\' W:c"},
        // a word is a keyword for its system only
        {xpDBSType_MySQL, "limit top", "K:limit W:top"},
        {xpDBSType_SQLServer, "limit top", "W:limit K:top"},
        {xpDBSType_MySQL, "表名 数量", "W:表名 W:数量"},
    };
    // The input text is streamed with a failure, so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(Show(c.dbs, c.text), c.tokens) << c.text;
}

// How every system number reads a statement: its quoted names, texts,
// comments and its own words. A number that names no system reads as the
// generic one.
TEST(SqlTokens, RulesOfEverySystem) {
    // "..." text, # comment, backslash escape, `name`, [name], own words
    const char* const want[] = {
        "------",  // 0 unknown
        "----BW",  // 1 SQL Server
        "-----W",  // 2 Oracle
        "-----W",  // 3 Informix
        "----BW",  // 4 Sybase
        "----BW",  // 5 Access
        "----B-",  // 6 FoxPro
        "------",  // 7 dBase
        "----B-",  // 8 Visual FoxPro
        "TCEQ-W",  // 9 MySQL
        "------",  // 10 Paradox
        "-----W",  // 11 DB2
        "----B-",  // 12 Excel
        "------",  // 13 PostgreSQL
        "------",  // 14 none
        "------",  // -1 none
    };
    // The generic lexicon is the baseline for the last column: a system has "own words" only when
    // its keyword list is strictly longer than this one's.
    const Lexicon common(xpDBSType_Unknow);
    // Builds a six-letter signature in the same column order as the want table: T, C, E, Q, B, W,
    // with '-' for a rule the lexicon does not have. For MySQL this gives "TCEQ-W".
    auto rules = [&](const Lexicon& lex) {
        return std::string(lex.DoubleQuoteIsString() ? "T" : "-") + (lex.HashComment() ? "C" : "-") +
               (lex.BackslashEscapes() ? "E" : "-") + (lex.BackQuoteNames() ? "Q" : "-") +
               (lex.BracketNames() ? "B" : "-") + (lex.Keywords().size() > common.Keywords().size() ? "W" : "-");
    };
    // Sixteen rows: i from 0 to 14 is cast directly, and i == 15 becomes -1, so the last row
    // checks that a negative value also reads as the generic system.
    for (int32_t i = 0; i < 16; ++i) {
        const auto dbs = static_cast<xpDBSType>(i == 15 ? -1 : i);
        EXPECT_EQ(rules(Lexicon(dbs)), want[i]) << "system " << static_cast<int32_t>(dbs);
        // LexiconOf is checked against the same row as a freshly built Lexicon, so the shared
        // instance for a system must follow the same rules.
        EXPECT_EQ(rules(LexiconOf(dbs)), want[i]) << "shared, system " << static_cast<int32_t>(dbs);
    }
}

TEST(SqlTokens, LineStateCarriesOn) {
    const Lexicon lex(xpDBSType_MySQL);
    // The state is passed by reference and updated by each call, so it carries an open comment or
    // text from one line to the next; it starts as Normal.
    int32_t state = LineState_Normal;
    // The block comment is not closed on this line, so the call leaves the state at BlockComment.
    auto t = TokenizeLine(lex, u"select /* open", state);
    EXPECT_EQ(state, LineState_BlockComment);
    t = TokenizeLine(lex, u"still */ 'x", state);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Kind, TokenKind::Comment);
    EXPECT_EQ(t[0].Length, 8);
    EXPECT_EQ(state, LineState_SingleQuote);
    // Starting inside the text, "y'" closes it and "1" is a number, so the state is back to
    // Normal.
    t = TokenizeLine(lex, u"y' 1", state);
    EXPECT_EQ(state, LineState_Normal);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Kind, TokenKind::String);
    EXPECT_EQ(t[1].Kind, TokenKind::Number);
}

TEST(SqlSecrets, MaskedByTable) {
    struct Case {
        xpDBSType dbs;
        std::string sql, kept;
    } cases[] = {
        {xpDBSType_MySQL, "CREATE USER 'u'@'%' IDENTIFIED BY 'Pa$$w0rd'", "CREATE USER 'u'@'%' IDENTIFIED BY '***'"},
        {xpDBSType_MySQL, "alter user u identified with mysql_native_password by \"s3\"",
         "alter user u identified with mysql_native_password by \"***\""},
        {xpDBSType_MySQL, "GRANT ALL ON *.* TO u IDENTIFIED BY PASSWORD '*AB12'",
         "GRANT ALL ON *.* TO u IDENTIFIED BY PASSWORD '***'"},
        {xpDBSType_MySQL, "SET PASSWORD FOR 'u'@'h' = PASSWORD('it''s')", "SET PASSWORD FOR 'u'@'h' = PASSWORD('***')"},
        {xpDBSType_MySQL, "SET PASSWORD FOR 'u'@'h' = 'plain\\'x'", "SET PASSWORD FOR 'u'@'h' = '***'"},
        {xpDBSType_MySQL, "set password = 'x'", "set password = '***'"},
        {xpDBSType_MySQL, "select password('a'), old_password('b')", "select password('***'), old_password('***')"},
        {xpDBSType_MySQL, "CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='m'",
         "CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='***'"},
        {xpDBSType_MySQL, "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r', PASSWORD 'o')",
         "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r', PASSWORD '***')"},
        {xpDBSType_MySQL, "create user u identified by 'a\nb'", "create user u identified by '***'"},
        {xpDBSType_Oracle, "ALTER USER scott IDENTIFIED BY tiger REPLACE lion", "ALTER USER scott IDENTIFIED BY *** REPLACE ***"},
        {xpDBSType_Oracle, "create user \"A\" identified by \"Q w\"", "create user \"A\" identified by \"***\""},
        {xpDBSType_SQLServer, "CREATE LOGIN l WITH PASSWORD = N'p@ss', CHECK_POLICY = OFF",
         "CREATE LOGIN l WITH PASSWORD = N'***', CHECK_POLICY = OFF"},
        {xpDBSType_SQLServer, "ALTER LOGIN l WITH PASSWORD = 0x0100AB HASHED", "ALTER LOGIN l WITH PASSWORD = *** HASHED"},
        {xpDBSType_SQLServer, "ALTER LOGIN l WITH PASSWORD = 'n' OLD_PASSWORD = 'o'",
         "ALTER LOGIN l WITH PASSWORD = '***' OLD_PASSWORD = '***'"},
        {xpDBSType_SQLServer, "exec sp_password 'old', 'new', 'sa'", "exec sp_password '***', '***', '***'"},
        {xpDBSType_SQLServer, "EXEC master..sp_addlogin @loginame='l', @passwd='p'; select 'kept'",
         "EXEC master..sp_addlogin @loginame='***', @passwd='***'; select 'kept'"},
        {xpDBSType_SyBase, "sp_addlogin 'l', 'secret'", "sp_addlogin '***', '***'"},
        // a comment changes nothing
        {xpDBSType_MySQL, "create user u identified /* c */ by 'x'", "create user u identified /* c */ by '***'"},
        // a text with its character set before it, as mysqldump and SHOW CREATE USER write it
        {xpDBSType_MySQL, "CREATE USER 'u'@'%' IDENTIFIED BY _utf8mb4'Pa55w0rd'",
         "CREATE USER 'u'@'%' IDENTIFIED BY _utf8mb4'***'"},
        {xpDBSType_MySQL, "SET PASSWORD = _latin1'x' ; SELECT _utf8mb4'kept'", "SET PASSWORD = _latin1'***' ; SELECT _utf8mb4'kept'"},
        // the texts of ENCRYPT() and the keys of the encryption functions
        {xpDBSType_MySQL, "SELECT ENCRYPT('secret', 'ab'), ENCRYPT(pwd)", "SELECT ENCRYPT('***', '***'), ENCRYPT(pwd)"},
        {xpDBSType_MySQL, "SELECT AES_ENCRYPT(card, 'k3y'), aes_decrypt(x, _utf8mb4'k2', 'iv')",
         "SELECT AES_ENCRYPT(card, '***'), aes_decrypt(x, _utf8mb4'***', '***')"},
        {xpDBSType_MySQL, "INSERT INTO t VALUES (AES_ENCRYPT('data', UNHEX(SHA2('pass', 512))))",
         "INSERT INTO t VALUES (AES_ENCRYPT('data', UNHEX(SHA2('***', ***))))"},
        {xpDBSType_MySQL, "SELECT DES_ENCRYPT('x', 7), DECODE(c, \"k\")", "SELECT DES_ENCRYPT('x', ***), DECODE(c, \"***\")"},
        // nothing to hide
        {xpDBSType_MySQL, "select * from users where password_hint = 'x'", "select * from users where password_hint = 'x'"},
        {xpDBSType_MySQL, "select encrypted, aes_key from t where e = 'x'", "select encrypted, aes_key from t where e = 'x'"},
        {xpDBSType_MySQL, "select '密码' as t", "select '密码' as t"},
    };
    // MaskSecrets replaces only the content of each secret with ***. Quotes, an N prefix and a
    // character set introducer such as _utf8mb4 stay; a bare value such as an Oracle password or a
    // hex literal is replaced whole; a column passed as the argument, as in ENCRYPT(pwd), is kept.
    for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.sql, c.dbs), c.kept) << c.sql;
}

// A server's syntax error quotes the statement from where it stopped,
// possibly cut off inside a password: whatever of a secret it quotes is
// masked, the rest of the message stays.
TEST(SqlSecrets, FailureTextsQuoteNoSecret) {
    // The statement the failures below are taken from; it holds its secret in an N'...' text.
    const std::string sql = "CREATE USER u IDENTIFIED BY N'Sx9secret!' PASSWORD EXPIRE BOGUS";
    struct Case {
        std::string failure, kept;
    } cases[] = {
        {"(1064) You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server "
         "version for the right syntax to use near 'N'Sx9secret!' PASSWORD EXPIRE BOGUS' at line 1",
         "(1064) You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server "
         "version for the right syntax to use near 'N'***' PASSWORD EXPIRE BOGUS' at line 1"},
        {"near 'N'Sx9sec' at line 1", "near '***' at line 1"},
        {"near 'ecret!' PASSWORD EXPIRE BOGUS' at line 1", "near '*** PASSWORD EXPIRE BOGUS' at line 1"},
        {"Unknown password Sx9secret! here", "Unknown password *** here"},
        {"near 'BOGUS' at line 1", "near 'BOGUS' at line 1"},
    };
    // MaskQuotedSecrets gets the failure text, the statements that were sent and the system. A
    // secret of those statements is masked in the failure even when it is quoted only in part:
    // "Sx9sec" is its beginning and "ecret!" its end. Text that is no secret, such as 'BOGUS',
    // stays.
    for (const auto& c : cases)
        EXPECT_EQ(MaskQuotedSecrets(c.failure, {"SET NAMES utf8mb4", sql}, xpDBSType_MySQL), c.kept) << c.failure;
    // When the statements sent hold no secret, a quoted text passes unchanged, even one that also
    // appears in the statement.
    EXPECT_EQ(MaskQuotedSecrets("near 'x' at line 1", {"select 'x'"}, xpDBSType_MySQL), "near 'x' at line 1");
}

// Not knowing the system, a secret in either reading is masked.
TEST(SqlSecrets, UnknownSystemMasksEitherReading) {
    // HistoryStatement trims the blanks around the statement. With the system unknown, 'a\'b'
    // reads either as one text or as 'a\' followed by b', and the mask covers the whole of it.
    EXPECT_EQ(kelvo::HistoryStatement("  SET PASSWORD = 'a\\'b'  ", xpDBSType_Unknow), "SET PASSWORD = '***'");
    // One reading ends the text at \' and the other runs on to Z. The rest of the statement is
    // lower case, so a Q or Z left in the result could only come from the secret: neither reading
    // leaves any of it.
    const std::string kept = kelvo::HistoryStatement("create user u identified by 'Q\\' Z'", xpDBSType_Unknow);
    EXPECT_EQ(kept.find('Q'), std::string::npos) << kept;
    EXPECT_EQ(kept.find('Z'), std::string::npos) << kept;
}

// Each process uses a folder of its own under the temporary directory, named by its process id.
// The folder is removed before each test, so an earlier run leaves nothing behind, and again after
// it.
class History : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kelvo_hist_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(History, KeptPerConnectionNewestLastAndMasked) {
    const std::string data = dir_.string();
    // AddHistoryAt takes the data folder, the connection name, the database, the statement and the
    // system. The trailing newline is not kept (checked at 348), and a connection name holding '/'
    // still gives one file in the history folder (checked at 361).
    ASSERT_TRUE(kelvo::AddHistoryAt(data, "本地/连接", "demo", "select 1\n", xpDBSType_MySQL));
    // Another connection gets a file of its own, so its entry is not among the three read back at
    // 346.
    ASSERT_TRUE(kelvo::AddHistoryAt(data, "other", "", "select 2", xpDBSType_MySQL));
    // A tab and a CRLF inside the statement survive the write and the read (checked at 349).
    ASSERT_TRUE(kelvo::AddHistoryAt(data, "本地/连接", "demo", "select 'a\tb'\r\nfrom t", xpDBSType_MySQL));
    // The password is masked before it is written; 369 checks the raw bytes of the file for it.
    ASSERT_TRUE(kelvo::AddHistoryAt(data, "本地/连接", "mysql", "CREATE USER x IDENTIFIED BY 'TopSecret1'",
                                    xpDBSType_MySQL));
    std::string why;
    // A statement of blanks only is refused, and the optional why receives the reason.
    EXPECT_FALSE(kelvo::AddHistoryAt(data, "本地/连接", "", " \r\n ", xpDBSType_MySQL, &why));
    // A statement one byte over kHistoryMaxStatement is refused.
    EXPECT_FALSE(kelvo::AddHistoryAt(data, "本地/连接", "", std::string(kelvo::kHistoryMaxStatement + 1, 'x'),
                                     xpDBSType_MySQL, &why));

    // Entries come back oldest first: the three accepted statements of this connection, without
    // the two refused ones.
    const auto h = kelvo::ReadHistoryAt(data, "本地/连接");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].SQL, "select 1");
    EXPECT_EQ(h[1].SQL, "select 'a\tb'\r\nfrom t");
    EXPECT_EQ(h[1].DBName, "demo");
    EXPECT_EQ(h[2].SQL, "CREATE USER x IDENTIFIED BY '***'");
    // 19 characters is the length of a time in the form "2026-01-01 00:00:00", the form used by
    // the entries at 377.
    EXPECT_EQ(h[2].Time.size(), 19u);
    EXPECT_EQ(kelvo::ReadHistoryAt(data, "other").size(), 1u);
    // Long names that begin alike keep files of their own.
    const std::string longA(150, 'a'), longB = longA + "b";
    // The two names agree on their first 150 characters, yet give two different paths.
    EXPECT_NE(kelvo::HistoryFilePath(data, longA + "x"), kelvo::HistoryFilePath(data, longA + "y"));
    // Even for a 151-character name, the file name stays within 205 bytes.
    EXPECT_LE(fs::path(kelvo::HistoryFilePath(data, longB)).filename().string().size(), 205u);

    // The file is the user's alone and holds no secret.
    const std::string path = kelvo::HistoryFilePath(data, "本地/连接");
    // The file lies directly in the history folder, so the '/' in the connection name does not
    // make a subfolder.
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(kelvo::HistoryFolder(data)));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The file may be read and written by its owner only (0600), and the folder is open to its
    // owner only (0700).
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(kelvo::HistoryFolder(data).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The file is read as binary, so the search at 369 sees the bytes exactly as stored.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("TopSecret1"), std::string::npos);
}

TEST_F(History, BoundedInEntriesAndBytes) {
    const std::string data = dir_.string();
    // A full file, then two more.
    std::vector<kelvo::HistoryEntry> full;
    // The file is written directly through HistoryFileText with three entries more than
    // kHistoryMaxEntries, so it starts over the bound that adds keep.
    for (size_t i = 0; i < kelvo::kHistoryMaxEntries + 3; ++i)
        full.push_back({"2026-01-01 00:00:00", "", "select " + std::to_string(i)});
    fs::create_directories(kelvo::HistoryFolder(data));
    // HistoryFileText gives the whole file text, header included. The folder is made first because
    // nothing has been added yet.
    std::ofstream(kelvo::HistoryFilePath(data, "c"), std::ios::binary) << kelvo::HistoryFileText(full);
    // Two adds bring the total to kHistoryMaxEntries + 5 entries, numbered 0 to kHistoryMaxEntries
    // + 4. Keeping the newest kHistoryMaxEntries drops entries 0 to 4, so the oldest left is
    // "select 5".
    for (size_t i = kelvo::kHistoryMaxEntries + 3; i < kelvo::kHistoryMaxEntries + 5; ++i)
        ASSERT_TRUE(kelvo::AddHistoryAt(data, "c", "", "select " + std::to_string(i), xpDBSType_MySQL));
    auto h = kelvo::ReadHistoryAt(data, "c");
    ASSERT_EQ(h.size(), kelvo::kHistoryMaxEntries);
    EXPECT_EQ(h.front().SQL, "select 5");
    EXPECT_EQ(h.back().SQL, "select " + std::to_string(kelvo::kHistoryMaxEntries + 4));

    // Long statements: the file stays within its byte bound.
    const std::string big(kelvo::kHistoryMaxStatement - 10, 'y');
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(kelvo::AddHistoryAt(data, "c", "", "select '" + big + "'", xpDBSType_MySQL));
    // After the adds, the file stays within kHistoryMaxBytes and still holds the newest statement
    // (checked at 393).
    EXPECT_LE(fs::file_size(kelvo::HistoryFilePath(data, "c")), kelvo::kHistoryMaxBytes);
    h = kelvo::ReadHistoryAt(data, "c");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back().SQL, "select '" + big + "'");
}

// The entries hold a backslash, a tab, a CRLF, a Chinese character and an embedded NUL, which the
// third string gets by being built with its length of 14. All of them must round-trip through the
// file text.
TEST(HistoryParts, FileTextRoundTripAndFilter) {
    const std::vector<kelvo::HistoryEntry> e = {
        {"2026-01-02 03:04:05", "demo", "select '\\n' -- a\tb\r\nfrom 表"},
        {"2026-01-02 03:04:06", "", "update t set a=1"},
        {"2026-01-02 03:04:07", "", std::string("select 'a\0b\\0'", 14)},
    };
    // The comparison requires HistoryEntry to have ==.
    EXPECT_EQ(kelvo::ParseHistoryFile(kelvo::HistoryFileText(e)), e);
    // a line a user edited: an unknown escape gives its character, a lone backslash stays
    const auto edited = kelvo::ParseHistoryFile("KelvoHistory 1\nt\t\tselect '\\q' \\\n");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].SQL, "select 'q' \\");
    // a damaged line is skipped, the rest read
    EXPECT_EQ(kelvo::ParseHistoryFile("KelvoHistory 1\ngarbage\n" + kelvo::HistoryFileText({e[1]}).substr(15)).size(),
              1u);
    // A filter's words must all appear, in any order and any letter case, in the time, the
    // database or the statement. "update a=1" matches "update t set a=1", and no entry holds both
    // "select" and "update".
    struct Case {
        std::string filter;
        bool first, second;
    } cases[] = {
        {"", true, true},   {"SELECT", true, false}, {"表", true, false},   {"demo", true, false},
        {"03:04:06", false, true}, {"update a=1", false, true}, {"select update", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kelvo::HistoryMatches(e[0], c.filter), c.first) << c.filter;
        EXPECT_EQ(kelvo::HistoryMatches(e[1], c.filter), c.second) << c.filter;
    }
}
