/*
 * Converts SQL text between UTF-8 and UTF-16, builds a word list for each database system from
 * word files, splits SQL into classified tokens line by line, and finds and masks secrets such as
 * passwords and keys. LexiconOf builds one Lexicon per system and shares it; the tokenizer asks it
 * for the system's quoting and comment rules and for keyword and data type lookups. TokenizeText
 * joins the tokens of each line into spans over the whole text, with a state carried from one line
 * to the next. FindSecrets marks secret tokens, and MaskSecrets and MaskQuotedSecrets rewrite text
 * around them. Token offsets count UTF-16 code units, so masking works on the UTF-16 form and
 * converts back to UTF-8 at the end.
 */
#include "KelvoSqlText.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

#include "KelvoSqlWords.h"
#include "dialect/KelvoDialect.h"
#include "paxCodePage.h"

namespace kelvo::sql {

// ---------------------------------------------------------------- UTF-8 / UTF-16

std::u16string ToU16(std::string_view s) {
    std::u16string out;
    // Reserving s.size() is enough, because no UTF-8 sequence yields more UTF-16 units than it has
    // bytes: 1, 2 or 3 bytes give one unit and 4 bytes give two.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // By default a byte gives U+FFFD and consumes itself alone. A stray continuation byte or
        // an invalid lead byte becomes one replacement character, and decoding resumes at the next
        // byte.
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 || (c >> 4) == 0xE || (c >> 3) == 0x1E) {
            // The length comes from the lead byte (110xxxxx gives 2, 1110xxxx gives 3, 11110xxx
            // gives 4), and v keeps the lead byte's payload bits. For example, C3 A9 gives n = 2
            // and v = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
            uint32_t v = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            // A sequence cut off by the end of the input fails, and so does any following byte
            // that is not of the form 10xxxxxx.
            bool ok = i + n <= s.size();
            for (size_t k = 1; ok && k < n; ++k) {
                const unsigned char d = static_cast<unsigned char>(s[i + k]);
                if ((d >> 6) != 0x2) ok = false;
                else v = (v << 6) | (d & 0x3F);
            }
            // Values above U+10FFFF and surrogate code points are refused. On failure only the
            // lead byte is consumed, so the following bytes are read again as bytes of their own.
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) cp = v;
            else n = 1;
        }
        // Code points beyond the BMP become a surrogate pair. For U+1F600: 0xF600 gives high
        // 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

std::string ToU8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate joins a following low surrogate. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        pax::AppendUtf8(out, cp);
    }
    return out;
}

// ---------------------------------------------------------------- word lists

namespace {

// Only ASCII a to z are folded. The word lists are stored through this same function, so lookups
// ignore case for ASCII letters only.
std::u16string Upper(std::u16string_view w) {
    std::u16string u(w);
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return u;
}

// The word list files: one or more words a line, "#" starts a note, a
// line beginning "type:" lists data types, one beginning "reserved:" words
// the system reserves that are neither highlighted nor offered (a name that
// is one of them is quoted all the same).
void ReadWords(std::string_view text, std::vector<std::u16string>& words, std::vector<std::u16string>& types,
               std::vector<std::u16string>& reserved) {
    // For each line, text from "#" on is dropped first, then a "type:" or "reserved:" prefix at
    // the very start of the line picks the target list. The rest is split on whitespace. Words are
    // appended with duplicates kept; SortUnique removes them later.
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto* into = &words;
        if (line.rfind("type:", 0) == 0) {
            into = &types;
            line.erase(0, 5);
        } else if (line.rfind("reserved:", 0) == 0) {
            into = &reserved;
            line.erase(0, 9);
        }
        std::istringstream ws(line);
        std::string w;
        while (ws >> w) into->push_back(Upper(ToU16(w)));
    }
}

void SortUnique(std::vector<std::u16string>& v) {
    // Sorting is required because every lookup below uses std::binary_search.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Any code unit of 0x80 or above starts a word, so non-ASCII letters and surrogate halves stay
// inside names. IsWordChar also admits digits, "$" and "#", so "a#b" is one word even where "#"
// starts a comment; "#" opens a comment only at the start of a token.
bool IsWordStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80; }
bool IsWordChar(char16_t c) { return IsWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$' || c == u'#'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
// The ideographic space and the no-break space count as blanks as well as ASCII whitespace.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0; }

}  // namespace

// Copies the dialect's text rules, then reads the "common" words and, if the dialect names one,
// the system's own file into the same three lists. Sorting afterwards lets both files hold the
// same word.
Lexicon::Lexicon(xpDBSType dbs) : dbs_(dbs) {
    const Dialect::SqlTextRules rules = DialectOf(dbs).SqlText(dbs);
    doubleQuoteIsString_ = rules.doubleQuoteIsString;
    hashComment_ = rules.hashComment;
    backslashEscapes_ = rules.backslashEscapes;
    backQuoteNames_ = rules.backQuoteNames;
    bracketNames_ = rules.bracketNames;
    ReadWords(SqlWordsFile("common"), keywords_, types_, reserved_);
    if (rules.wordsFile) ReadWords(SqlWordsFile(rules.wordsFile), keywords_, types_, reserved_);
    SortUnique(keywords_);
    SortUnique(types_);
    SortUnique(reserved_);
}

// Returns one Lexicon per system number. It is created on first request and never freed, so the
// returned reference stays valid for the rest of the program.
const Lexicon& LexiconOf(xpDBSType dbs) {
    // Never destroyed: a name may still be checked while the program ends.
    // Keyed by the number itself, so that a new system needs no change here.
    static auto* lock = new std::mutex();
    static auto* lexicons = new std::map<int32_t, const Lexicon*>();
    // The lock is held across construction, so two threads asking for the same new system get a
    // single object, and each word file is read once per system.
    const std::lock_guard<std::mutex> hold(*lock);
    // operator[] inserts a null entry on the first request, and the next line fills it.
    const Lexicon*& lex = (*lexicons)[dbs];
    if (!lex) lex = new Lexicon(dbs);
    return *lex;
}

// True for a word in any of the three lists. This is the test that decides whether a name must be
// quoted, even when the word is one that is never highlighted.
bool Lexicon::IsReserved(std::u16string_view word) const {
    const std::u16string u = Upper(word);
    return std::binary_search(keywords_.begin(), keywords_.end(), u) ||
           std::binary_search(types_.begin(), types_.end(), u) ||
           std::binary_search(reserved_.begin(), reserved_.end(), u);
}

bool Lexicon::IsKeyword(std::u16string_view word) const {
    return std::binary_search(keywords_.begin(), keywords_.end(), Upper(word));
}

bool Lexicon::IsDataType(std::u16string_view word) const {
    return std::binary_search(types_.begin(), types_.end(), Upper(word));
}

// ---------------------------------------------------------------- tokenizer

namespace {

// Reads on from i to the end of a quoted run closed by `close`; a doubled
// closing sign stays inside, and so does a backslash escape when allowed.
// Returns the position after the closing sign, or the line's end with
// closed false.
size_t ReadQuoted(std::u16string_view s, size_t i, char16_t close, bool backslash, bool& closed) {
    // Starts just after the opening sign. A doubled close stays inside the run: in 'it''s', the ''
    // pair is skipped and the final ' closes it.
    while (i < s.size()) {
        const char16_t c = s[i];
        // A backslash skips the next unit whatever it is, so \' does not end a text.
        if (backslash && c == u'\\') {
            i += 2;
            continue;
        }
        if (c == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            closed = true;
            return i + 1;
        }
        ++i;
    }
    // When the run is unclosed, the caller stores a line state so that the next line continues
    // inside it.
    closed = false;
    return s.size();
}

}  // namespace

// The state passes in and out by reference. Token starts are relative to this line only, and
// TokenizeText shifts them.
std::vector<Token> TokenizeLine(const Lexicon& lex, std::u16string_view s, int32_t& state) {
    std::vector<Token> out;
    size_t i = 0;
    auto push = [&](size_t start, size_t end, TokenKind k) {
        if (end > start) out.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end - start), k});
    };
    // What runs on from the previous line.
    if (state == LineState_BlockComment) {
        const size_t e = s.find(u"*/");
        if (e == std::u16string_view::npos) {
            push(0, s.size(), TokenKind::Comment);
            return out;
        }
        push(0, e + 2, TokenKind::Comment);
        i = e + 2;
        state = LineState_Normal;
    } else if (state != LineState_Normal) {
        // A continued quote closes on the sign recorded in the state; a bracket state closes on
        // "]".
        const char16_t close = state == LineState_SingleQuote   ? u'\''
                               : state == LineState_DoubleQuote ? u'"'
                               : state == LineState_BackQuote   ? u'`'
                                                                : u']';
        // A single quote is always a text. A double quote is a text only in dialects that say so,
        // and otherwise a name, like back quotes and brackets. Backslash escapes apply only inside
        // texts.
        const bool isText = state == LineState_SingleQuote || (state == LineState_DoubleQuote && lex.DoubleQuoteIsString());
        bool closed = false;
        i = ReadQuoted(s, 0, close, isText && lex.BackslashEscapes(), closed);
        push(0, i, isText ? TokenKind::String : TokenKind::QuotedName);
        if (!closed) return out;
        state = LineState_Normal;
    }
    // Each branch either consumes at least one unit or returns with the state set, so the loop
    // always ends.
    while (i < s.size()) {
        const char16_t c = s[i];
        const char16_t n = i + 1 < s.size() ? s[i + 1] : 0;
        const size_t start = i;
        if (IsBlank(c)) {
            ++i;
        } else if ((c == u'-' && n == u'-') || (c == u'#' && lex.HashComment())) {
            push(start, s.size(), TokenKind::Comment);
            i = s.size();
        } else if (c == u'/' && n == u'*') {
            const size_t e = s.find(u"*/", i + 2);
            if (e == std::u16string_view::npos) {
                push(start, s.size(), TokenKind::Comment);
                state = LineState_BlockComment;
                return out;
            }
            push(start, e + 2, TokenKind::Comment);
            i = e + 2;
        } else if (c == u'\'' || (c == u'"') || (c == u'`' && lex.BackQuoteNames()) || (c == u'[' && lex.BracketNames())) {
            const bool isText = c == u'\'' || (c == u'"' && lex.DoubleQuoteIsString());
            const char16_t close = c == u'[' ? u']' : c;
            bool closed = false;
            i = ReadQuoted(s, i + 1, close, isText && lex.BackslashEscapes(), closed);
            push(start, i, isText ? TokenKind::String : TokenKind::QuotedName);
            if (!closed) {
                // The state records which sign is open, so the next line knows its closing sign
                // and its kind.
                state = c == u'\''   ? LineState_SingleQuote
                        : c == u'"'  ? LineState_DoubleQuote
                        : c == u'`'  ? LineState_BackQuote
                                     : LineState_Bracket;
                return out;
            }
        } else if ((c == u'N' || c == u'n' || c == u'X' || c == u'x') && n == u'\'') {
            // N'text' (national text), X'0A' (bytes)
            bool closed = false;
            // A prefix is recognised only at the start of a token, because inside a word such as
            // "san'" the word branch has already consumed the letter. The text is read from after
            // the quote and is always a String.
            i = ReadQuoted(s, i + 2, u'\'', lex.BackslashEscapes(), closed);
            push(start, i, TokenKind::String);
            if (!closed) {
                state = LineState_SingleQuote;
                return out;
            }
        } else if (IsDigit(c) || (c == u'.' && IsDigit(n))) {
            // Hex numbers are 0x followed by hex digits; otherwise digits, an optional fraction
            // and an exponent. The exponent is taken only when a digit follows it: "1.5e+3" is one
            // Number, while "1e+" leaves "e" for the check below.
            if (c == u'0' && (n == u'x' || n == u'X')) {
                i += 2;
                while (i < s.size() && IsHexDigit(s[i])) ++i;
            } else {
                while (i < s.size() && IsDigit(s[i])) ++i;
                if (i < s.size() && s[i] == u'.') {
                    ++i;
                    while (i < s.size() && IsDigit(s[i])) ++i;
                }
                if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
                    size_t j = i + 1;
                    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
                    if (j < s.size() && IsDigit(s[j])) {
                        i = j;
                        while (i < s.size() && IsDigit(s[i])) ++i;
                    }
                }
            }
            // 12abc is a name in MySQL; no system reads it as a number.
            if (i < s.size() && IsWordChar(s[i])) {
                while (i < s.size() && IsWordChar(s[i])) ++i;
                push(start, i, TokenKind::Word);
            } else {
                push(start, i, TokenKind::Number);
            }
        } else if ((c == u'@' || c == u':') && (IsWordStart(n) || n == u'@')) {
            i += 1;
            if (i < s.size() && s[i] == u'@') ++i;
            while (i < s.size() && IsWordChar(s[i])) ++i;
            push(start, i, TokenKind::Variable);
        } else if (IsWordStart(c)) {
            while (i < s.size() && IsWordChar(s[i])) ++i;
            const auto w = s.substr(start, i - start);
            // Keywords are checked first, so a word in both lists is a Keyword.
            push(start, i, lex.IsKeyword(w) ? TokenKind::Keyword
                           : lex.IsDataType(w) ? TokenKind::DataType
                                               : TokenKind::Word);
        } else {
            // Every other unit is a Symbol of its own, so "<=" gives two tokens.
            ++i;
            push(start, i, TokenKind::Symbol);
        }
    }
    return out;
}

std::vector<Token> TokenizeText(const Lexicon& lex, std::u16string_view text) {
    std::vector<Token> all;
    int32_t state = LineState_Normal;
    size_t lineStart = 0;
    // Splits the text on "\n" and drops a trailing "\r". Using "<=" lets a final empty line after
    // a last "\n" still run, though it yields nothing.
    while (lineStart <= text.size()) {
        size_t e = text.find(u'\n', lineStart);
        const size_t lineEnd = e == std::u16string_view::npos ? text.size() : e;
        size_t contentEnd = lineEnd;
        if (contentEnd > lineStart && text[contentEnd - 1] == u'\r') --contentEnd;
        const bool runsOn = state != LineState_Normal;
        bool first = true;
        for (Token t : TokenizeLine(lex, text.substr(lineStart, contentEnd - lineStart), state)) {
            t.Start += static_cast<int32_t>(lineStart);
            // A text or comment that ran on from the line before is one token.
            if (first && runsOn && !all.empty() && t.Start == static_cast<int32_t>(lineStart) && all.back().Kind == t.Kind)
                all.back().Length = t.Start + t.Length - all.back().Start;
            else
                all.push_back(t);
            first = false;
        }
        // An empty line inside a text or comment belongs to it too.
        if (runsOn && state != LineState_Normal && contentEnd == lineStart && !all.empty())
            all.back().Length = static_cast<int32_t>(lineEnd) - all.back().Start;
        if (e == std::u16string_view::npos) break;
        lineStart = e + 1;
    }
    return all;
}

// ---------------------------------------------------------------- secrets

namespace {

// These are the kinds that can carry a secret value. Keywords, data types, symbols and comments
// are never masked through maskValue.
bool IsValueToken(const Token& t) {
    return t.Kind == TokenKind::String || t.Kind == TokenKind::QuotedName || t.Kind == TokenKind::Number ||
           t.Kind == TokenKind::Word || t.Kind == TokenKind::Variable;
}

bool EndsWith(const std::u16string& s, std::u16string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

namespace {

// The tokens of a statement that hold a secret, as spans of its UTF-16 text.
struct Secrets {
    // text is the UTF-16 form that spans index into. Spans come out in token order, so they ascend
    // and never overlap, which MaskSecrets relies on.
    std::u16string text;
    std::vector<std::pair<size_t, size_t>> spans;  // start, length
};

// Functions whose arguments from the given one on are keys or passwords.
int SecretArgsFrom(const std::u16string& name) {
    // Returns the 0-based index of the first secret argument, or -1 for any other name. Names
    // arrive uppercased from word().
    if (name == u"ENCRYPT") return 0;
    if (name == u"AES_ENCRYPT" || name == u"AES_DECRYPT" || name == u"DES_ENCRYPT" || name == u"DES_DECRYPT" ||
        name == u"ENCODE" || name == u"DECODE")
        return 1;
    return -1;
}

Secrets FindSecrets(const std::string& sql, xpDBSType dbs) {
    const Lexicon& lex = LexiconOf(dbs);
    Secrets out;
    out.text = ToU16(sql);
    const std::u16string& text = out.text;
    // Tokens are taken over the whole statement, so a text that spans lines is one token and can
    // be masked whole.
    std::vector<Token> all = TokenizeText(lex, text);
    // Comments say nothing about the shape of the statement.
    std::vector<Token> t;
    for (const auto& k : all)
        if (k.Kind != TokenKind::Comment) t.push_back(k);
    // Gives the uppercased token text, or an empty string past the end, so look-aheads such as
    // word(j + 2) compare unequal instead of reading out of range.
    auto word = [&](size_t i) {
        return i < t.size() ? Upper(std::u16string_view(text).substr(t[i].Start, t[i].Length)) : std::u16string();
    };
    auto isSym = [&](size_t i, char16_t c) {
        return i < t.size() && t[i].Kind == TokenKind::Symbol && text[t[i].Start] == c;
    };
    // A text with a character set before it (_utf8mb4'secret') is the text.
    auto introduced = [&](size_t i) {
        // Only an introducer directly adjacent to a String qualifies. In _utf8mb4'pw', the word
        // ends exactly where the text begins, so the text's index is returned.
        if (i + 1 < t.size() && t[i].Kind != TokenKind::String && text[t[i].Start] == u'_' &&
            t[i + 1].Kind == TokenKind::String && t[i].Start + t[i].Length == t[i + 1].Start)
            return i + 1;
        return i;
    };
    std::vector<bool> mask(t.size(), false);
    auto maskValue = [&](size_t i) {
        i = introduced(i);
        if (i < t.size() && IsValueToken(t[i])) mask[i] = true;
    };
    // While set, every text or quoted name up to the next ";" is masked.
    bool inLoginProc = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (isSym(i, u';')) {
            inLoginProc = false;
            continue;
        }
        const std::u16string w = word(i);
        if (inLoginProc) {
            // Every text argument of the login procedures may be a password.
            if (t[i].Kind == TokenKind::String || t[i].Kind == TokenKind::QuotedName) mask[i] = true;
            continue;
        }
        if (t[i].Kind == TokenKind::Word || t[i].Kind == TokenKind::Keyword || t[i].Kind == TokenKind::QuotedName) {
            std::u16string name = w;
            // [dbo].[sp_password], master..sp_addlogin
            if (!name.empty() && (name.front() == u'[' || name.front() == u'"')) name = name.substr(1, name.size() - 2);
            if (name == u"SP_PASSWORD" || name == u"SP_ADDLOGIN" || name == u"SP_ADDLINKEDSRVLOGIN" ||
                name == u"SP_ADDREMOTELOGIN") {
                inLoginProc = true;
                continue;
            }
        }
        if (t[i].Kind != TokenKind::Word && t[i].Kind != TokenKind::Keyword && t[i].Kind != TokenKind::Variable &&
            t[i].Kind != TokenKind::DataType)
            continue;
        // The name must be followed by "(". Commas count as argument breaks only at depth 1, and
        // literals are masked at any depth from the first secret argument on. In AES_ENCRYPT(col,
        // 'key'), 'key' lies in argument 1 and is masked; the closing ")" that brings depth back
        // to 0 stops the scan.
        if (const int from = SecretArgsFrom(w); from >= 0 && isSym(i + 1, u'(')) {
            // ENCRYPT('secret'), AES_ENCRYPT(col, 'key'): the literal
            // texts and numbers of the secret arguments.
            int depth = 0, arg = 0;
            for (size_t j = i + 1; j < t.size(); ++j) {
                if (isSym(j, u'(')) {
                    ++depth;
                } else if (isSym(j, u')')) {
                    if (--depth == 0) break;
                } else if (depth == 1 && isSym(j, u',')) {
                    ++arg;
                } else if (arg >= from && (t[j].Kind == TokenKind::String || t[j].Kind == TokenKind::Number)) {
                    mask[j] = true;
                }
            }
            continue;
        }
        if (w == u"IDENTIFIED") {
            // IDENTIFIED [WITH plugin] BY|AS|USING [PASSWORD] secret [REPLACE old]
            size_t j = i + 1;
            // WITH skips both itself and the plugin name.
            if (word(j) == u"WITH") j += 2;
            if (word(j) == u"BY" || word(j) == u"AS" || word(j) == u"USING") {
                ++j;
                // "BY PASSWORD 'hash'" masks the text after PASSWORD.
                if (word(j) == u"PASSWORD" && !isSym(j + 1, u'(')) ++j;
                // When the loop later reaches the PASSWORD token, the function form below masks
                // its argument.
                if (word(j) == u"PASSWORD" && isSym(j + 1, u'(')) continue;  // PASSWORD(...) below
                maskValue(j);
                // After an introducer, REPLACE is looked for after the text itself. This gives "BY
                // 'new' REPLACE 'old'", where both are masked.
                j = introduced(j);
                if (word(j + 1) == u"REPLACE") maskValue(j + 2);
            }
            continue;
        }
        // Matches names such as MASTER_PASSWORD or OLD_PASSWORD by their ending, and also PWD and
        // the uppercased @old and @new.
        const bool pw = EndsWith(w, u"PASSWORD") || EndsWith(w, u"PASSWD") || w == u"PWD" || w == u"@OLD" ||
                        w == u"@NEW";
        if (!pw) continue;
        if (isSym(i + 1, u'(')) {
            // PASSWORD('secret'), OLD_PASSWORD('secret')
            for (size_t j = i + 2; j < t.size() && !isSym(j, u')'); ++j) maskValue(j);
            continue;
        }
        const size_t next = introduced(i + 1);
        if (next < t.size() && (t[next].Kind == TokenKind::String || t[next].Kind == TokenKind::Number)) {
            // OPTIONS (PASSWORD 'secret')
            mask[next] = true;
            continue;
        }
        // PASSWORD = 'secret', SET PASSWORD FOR 'u'@'h' = 'secret',
        // MASTER_PASSWORD='secret', WITH PASSWORD = 'secret' HASHED
        for (size_t j = i + 1; j < t.size() && j < i + 12 && !isSym(j, u';'); ++j)
            if (isSym(j, u'=')) {
                // This leaves "= PASSWORD('x')" for the function form, which applies when the loop
                // reaches that token.
                if (word(j + 1) == u"PASSWORD" || word(j + 1) == u"OLD_PASSWORD") break;  // = PASSWORD('...')
                maskValue(j + 1);
                break;
            }
    }
    for (size_t i = 0; i < t.size(); ++i)
        if (mask[i]) out.spans.emplace_back(t[i].Start, t[i].Length);
    return out;
}

// What a secret token becomes: a quoted one stays quoted, so that the
// statement keeps its shape.
std::u16string MaskedToken(const std::u16string& text, size_t start, size_t length) {
    // Keeps the opening sign and its match: 'x' gives '***', [x] gives [***] and N'x' gives
    // N'***'. Anything else becomes bare ***.
    const char16_t first = text[start];
    if (first == u'\'' || first == u'"' || first == u'`' || first == u'[') {
        std::u16string out(1, first);
        out += u"***";
        out += first == u'[' ? u']' : first;
        return out;
    }
    if ((first == u'N' || first == u'n') && length > 1 && text[start + 1] == u'\'') return u"N'***'";
    return u"***";
}

// The secret's own text, without its quotes (N'x' gives x).
std::u16string SecretText(const std::u16string& text, size_t start, size_t length) {
    // Brackets are kept, and only matching quotes around the text are removed.
    std::u16string t = text.substr(start, length);
    if (t.size() >= 3 && (t[0] == u'N' || t[0] == u'n') && t[1] == u'\'') t.erase(0, 1);
    if (t.size() >= 2 && (t.front() == u'\'' || t.front() == u'"' || t.front() == u'`') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    return t;
}

}  // namespace

std::string MaskSecrets(const std::string& sql, xpDBSType dbs) {
    const Secrets found = FindSecrets(sql, dbs);
    const std::u16string& text = found.text;
    std::u16string out;
    size_t pos = 0;
    // Copies the text between spans and swaps each span for its mask. For SET PASSWORD = 'abc',
    // the result is SET PASSWORD = '***'.
    for (const auto& [start, length] : found.spans) {
        out.append(text, pos, start - pos);
        out += MaskedToken(text, start, length);
        pos = start + length;
    }
    out.append(text, pos, std::u16string::npos);
    return ToU8(out);
}

std::string MaskQuotedSecrets(const std::string& failure, const std::vector<std::string>& statements, xpDBSType dbs) {
    std::u16string msg = ToU16(failure);
    bool changed = false;
    for (const std::string& sql : statements) {
        const Secrets found = FindSecrets(sql, dbs);
        if (found.spans.empty()) continue;
        const std::u16string& text = found.text;
        // Each quote of the statement in the message ("... near 'x' at line
        // 1", possibly cut off in the middle of a secret): whatever of a
        // secret it holds becomes "***".
        for (size_t q = msg.find(u'\''); q != std::u16string::npos && q + 1 < msg.size(); q = msg.find(u'\'', q + 1)) {
            size_t best = 0, bestAt = std::u16string::npos;
            for (size_t p = 0; p < text.size(); ++p) {
                size_t n = 0;
                while (q + 1 + n < msg.size() && p + n < text.size() && msg[q + 1 + n] == text[p + n]) ++n;
                if (n > best) {
                    best = n;
                    bestAt = p;
                }
            }
            if (best < 4) continue;
            std::u16string part = msg.substr(q + 1, best), masked;
            size_t from = 0;
            for (const auto& [start, length] : found.spans) {
                // Intersects each secret with the matched range. Offsets into part are counted
                // from bestAt.
                const size_t b = std::max(start, bestAt), e = std::min(start + length, bestAt + best);
                if (b >= e) continue;
                masked.append(part, from, b - bestAt - from);
                // A secret quoted whole keeps its shape; a piece of one is "***".
                masked += b == start && e == start + length ? MaskedToken(text, start, length) : u"***";
                from = e - bestAt;
            }
            // When no secret overlaps, the message is left unchanged at this quote.
            if (masked.empty() && from == 0) continue;
            masked.append(part, from, std::u16string::npos);
            msg.replace(q + 1, best, masked);
            changed = true;
            // Moves q past the replacement, so the next search starts after the masked text.
            q += masked.size();
        }
        // And anywhere else, every secret as it stands.
        for (const auto& [start, length] : found.spans) {
            const std::u16string secret = SecretText(text, start, length);
            // Secrets shorter than 3 units are not searched for, because they would match too much
            // of an ordinary message.
            if (secret.size() < 3) continue;
            // Every occurrence of the secret's bare text is replaced. The next search starts 3
            // units on, just past the inserted "***".
            for (size_t p = msg.find(secret); p != std::u16string::npos; p = msg.find(secret, p + 3)) {
                msg.replace(p, secret.size(), u"***");
                changed = true;
            }
        }
    }
    // A message with nothing masked is returned as given, so invalid UTF-8 in it is not turned
    // into replacement characters.
    return changed ? ToU8(msg) : failure;
}

}  // namespace kelvo::sql
