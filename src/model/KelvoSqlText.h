// Reading SQL text as its database system writes it, without a toolkit:
// a line-by-line tokenizer (keywords, data types, strings, quoted names,
// comments, numbers, variables) whose state carries a comment or a string
// that runs on to the next line, the keyword lists of each system, and the
// masking of the secrets that a statement setting a password carries (so
// that a kept statement never holds one). Positions are UTF-16 units, the
// positions the editors count in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KelvoClassify.h"

namespace kelvo::sql {

enum class TokenKind : int32_t {
    Word = 0,       // a name that is no keyword
    Keyword = 1,
    DataType = 2,
    String = 3,     // a text literal
    QuotedName = 4, // "name", `name` or [name]
    Comment = 5,
    Number = 6,
    Variable = 7,   // @name, @@name, :name
    Symbol = 8,     // operators, commas, brackets
};

struct Token {
    int32_t Start = 0;  // UTF-16 units from the start of the line
    int32_t Length = 0;
    TokenKind Kind = TokenKind::Word;
};

// What runs on from the previous line. 0: nothing.
enum LineState : int32_t {
    LineState_Normal = 0,
    LineState_BlockComment = 1,
    LineState_SingleQuote = 2,
    LineState_DoubleQuote = 3,  // a string (MySQL) or a quoted name
    LineState_BackQuote = 4,
    LineState_Bracket = 5,
};

// How one database system writes its statements.
class Lexicon {
public:
    explicit Lexicon(xpDBSType dbs);
    xpDBSType DBSType() const { return dbs_; }

    bool IsKeyword(std::u16string_view word) const;
    bool IsDataType(std::u16string_view word) const;
    // A keyword, a data type or another word the system reserves: a name
    // that is one of them must be quoted.
    bool IsReserved(std::u16string_view word) const;
    // How the system's statements read, as its dialect tells: whether
    // "..." is a text, "#" starts a comment, a backslash escapes in texts,
    // `name` and [name] are quoted names.
    bool DoubleQuoteIsString() const { return doubleQuoteIsString_; }
    bool HashComment() const { return hashComment_; }
    bool BackslashEscapes() const { return backslashEscapes_; }
    bool BackQuoteNames() const { return backQuoteNames_; }
    bool BracketNames() const { return bracketNames_; }
    // The keywords, in upper case, for a completion list.
    const std::vector<std::u16string>& Keywords() const { return keywords_; }

private:
    xpDBSType dbs_;
    bool doubleQuoteIsString_ = false, hashComment_ = false, backslashEscapes_ = false, backQuoteNames_ = false,
         bracketNames_ = false;
    std::vector<std::u16string> keywords_;  // sorted, upper case
    std::vector<std::u16string> types_;     // sorted, upper case
    std::vector<std::u16string> reserved_;  // sorted, upper case
};

// The word lists of one system, read once and shared (safe from any
// thread); a value that names no system gets the generic rules.
const Lexicon& LexiconOf(xpDBSType dbs);

// The tokens of one line (no line break inside). state: what runs on from
// the previous line; on return, what runs on to the next. Blanks make no
// token.
std::vector<Token> TokenizeLine(const Lexicon& lex, std::u16string_view line, int32_t& state);

// The tokens of a whole text (line breaks "\n" or "\r\n"), positions from
// the start of the text.
std::vector<Token> TokenizeText(const Lexicon& lex, std::u16string_view text);

// The statement with every password it sets replaced by "***": the value
// after IDENTIFIED BY / AS / USING (and REPLACE), inside PASSWORD(...),
// after PASSWORD or a name ending in PASSWORD (MASTER_PASSWORD, @passwd ...)
// with or without "=", and every text argument of sp_password,
// sp_addlogin, sp_addlinkedsrvlogin and sp_addremotelogin; the literal
// arguments of ENCRYPT() and the keys of AES_ENCRYPT(), AES_DECRYPT(),
// DES_ENCRYPT(), DES_DECRYPT(), ENCODE() and DECODE(). A text with a
// character set before it (_utf8mb4'secret') counts as the text. UTF-8.
std::string MaskSecrets(const std::string& sql, xpDBSType dbs);

// A failure text of the statements run without their secrets (those that
// MaskSecrets masks): a server's syntax error quotes the statement from
// where it stopped ("near 'N'secret' ...' at line 1"), possibly cut off
// in the middle of a password. Whatever of a secret a quote of the
// statement holds becomes "***", and so does every secret anywhere else.
std::string MaskQuotedSecrets(const std::string& failure, const std::vector<std::string>& statements, xpDBSType dbs);

// UTF-8 and UTF-16 (invalid UTF-8 bytes become U+FFFD).
std::u16string ToU16(std::string_view utf8);
std::string ToU8(std::u16string_view utf16);

}  // namespace kelvo::sql
