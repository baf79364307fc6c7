/*
 * Builds SQL editor completions from an in-memory catalogue of tables, views and their columns.
 * CatalogueOf copies these from an already-read database. Completions calls WordAt to find the
 * word at the caret and the qualifier before a dot. It then tokenizes the statement to collect the
 * tables it names and their aliases, and offers columns, tables or keywords. Each offer is matched
 * case-insensitively against the prefix, kept once by its lower-case form and quoted by the
 * lexicon's rules.
 */
#include "SqlEditLogic.h"

#include <algorithm>
#include <map>
#include <set>

#include "DCItem.h"
#include "KelvoRecords.h"
#include "paxText.h"

namespace kelvo::sqledit {

using sql::ToU16;
using sql::ToU8;
using sql::TokenKind;

namespace {

// Any code unit from 0x80 up counts as a name character, except the no-break space, the ranges
// 0x3000–0x303F and 0xFF00–0xFF0F.
bool IsNameChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || (c >= 0x80 && c != 0x3000 && c != 0xA0 && !(c >= 0x3000 && c <= 0x303F) &&
                         !(c >= 0xFF00 && c <= 0xFF0F));
}

// Only ASCII letters are lowered, so non-ASCII names compare by exact code unit.
std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return out;
}

// An empty prefix matches every name.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// "name", [name], `name` without the quotes (a doubled closing quote once).
std::u16string Unquote(std::u16string_view s) {
    // The last code unit is dropped as the closing quote without being checked. A doubled closing
    // quote inside the name is kept once: "\"a\"\"b\"" gives a"b.
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'[' || s.front() == u'`')) {
        const char16_t close = s.front() == u'[' ? u']' : s.front();
        std::u16string out;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            out += s[i];
            if (s[i] == close && i + 2 < s.size() && s[i + 1] == close) ++i;
        }
        return out;
    }
    return std::u16string(s);
}

// A name is left bare only when it is non-empty, does not start with a digit, and is made of name
// characters without "$". On a bracket system "Order Details" becomes [Order Details], and a "]"
// inside the name is doubled.
std::string Quoted(const std::string& name, const sql::Lexicon& lex) {
    const std::u16string n = ToU16(name);
    bool plain = !n.empty() && !(n[0] >= u'0' && n[0] <= u'9');
    for (char16_t c : n) plain = plain && IsNameChar(c) && c != u'$';
    if (plain) return name;
    const char16_t open = lex.BackQuoteNames() ? u'`' : lex.BracketNames() ? u'[' : u'"';
    const char16_t close = open == u'[' ? u']' : open;
    std::u16string out(1, open);
    for (char16_t c : n) {
        out += c;
        if (c == close) out += c;
    }
    out += close;
    return ToU8(out);
}

}  // namespace

// Tables come before views. An owner of "-" is stored as empty, null items are skipped, and a
// table without a column list gets no columns.
CompletionCatalogue CatalogueOf(const DBItem& db) {
    CompletionCatalogue cat;
    for (const auto& list : {db.Tables(), db.Views()}) {
        if (!list) continue;
        for (const auto& t : *list) {
            if (!t) continue;
            CompletionTable ct;
            ct.Owner = t->DBUser == "-" ? std::string() : t->DBUser;
            ct.Name = t->TabName;
            if (const auto& cols = t->ColItems())
                for (const auto& c : *cols)
                    if (c) ct.Columns.push_back(c->ColName());
            cat.Tables.push_back(std::move(ct));
        }
    }
    return cat;
}

CompletionCatalogue CatalogueOf(DCItem& conn, const std::string& dbName) {
    const auto& dbs = conn.KelvoItems();
    if (!dbs) return {};
    for (const auto& db : *dbs)
        if (db && pax::IEquals(db->DBName(), dbName)) return CatalogueOf(*db);
    return {};
}

CompletionWord WordAt(std::u16string_view text, int32_t cursor) {
    CompletionWord w;
    // The cursor is clamped to the text. For "select t.na" with the cursor at 11, Start is 9,
    // Length is 2 and Prefix is "na". AfterDot is set and Qualifier is "t".
    const size_t end = static_cast<size_t>(std::clamp<int32_t>(cursor, 0, static_cast<int32_t>(text.size())));
    size_t b = end;
    while (b > 0 && IsNameChar(text[b - 1])) --b;
    w.Start = static_cast<int32_t>(b);
    w.Length = static_cast<int32_t>(end - b);
    w.Prefix = std::u16string(text.substr(b, end - b));
    // Without a dot in front of the word, AfterDot stays false and Qualifier stays empty.
    if (b == 0 || text[b - 1] != u'.') return w;
    w.AfterDot = true;
    size_t q = b - 1;  // the "."
    if (q > 0 && (text[q - 1] == u'"' || text[q - 1] == u']' || text[q - 1] == u'`')) {
        const char16_t close = text[q - 1];
        const char16_t open = close == u']' ? u'[' : close;
        // Back to the opening quote; a doubled quote sign is inside the name.
        size_t o = q - 1;
        bool found = false;
        while (o > 0) {
            --o;
            if (text[o] != open) continue;
            // For a double quote or backquote, a pair of quote signs is stepped over as a quote
            // inside the name. A "[" opener is never paired.
            if (open == close && o > 0 && text[o - 1] == open) {
                --o;
                continue;
            }
            found = true;
            break;
        }
        // With no opening quote found, AfterDot is still true but Qualifier stays empty.
        if (found) w.Qualifier = Unquote(text.substr(o, q - o));
    } else {
        size_t s = q;
        while (s > 0 && IsNameChar(text[s - 1])) --s;
        w.Qualifier = std::u16string(text.substr(s, q - s));
    }
    return w;
}

std::vector<std::string> Completions(const CompletionCatalogue& cat, const sql::Lexicon& lex,
                                     std::u16string_view text, int32_t cursor) {
    const CompletionWord w = WordAt(text, cursor);
    std::vector<std::string> out;
    std::set<std::u16string> seen;
    // Each candidate is filtered by the prefix, deduplicated by its lower-case form and quoted. So
    // a name offered twice keeps the place of its first offer.
    auto offer = [&](const std::string& name) {
        const std::u16string n = ToU16(name);
        if (!StartsWithNoCase(n, w.Prefix)) return;
        if (!seen.insert(Lower(n)).second) return;
        out.push_back(Quoted(name, lex));
    };
    // Each table by its name in lower case, read once per call (the first
    // of names equal but for the case wins): every word of the statement is
    // looked up.
    std::map<std::u16string, const CompletionTable*> byName;
    for (const auto& t : cat.Tables) byName.emplace(Lower(ToU16(t.Name)), &t);
    auto findTable = [&](const std::u16string& name) -> const CompletionTable* {
        const auto it = byName.find(Lower(name));
        return it == byName.end() ? nullptr : it->second;
    };

    // The tables the statement names, and their aliases: a table name
    // (owner.name too) followed by [AS] a name that is no keyword.
    std::vector<const CompletionTable*> named;
    std::map<std::u16string, const CompletionTable*> aliases;
    std::vector<sql::Token> toks;
    for (const auto& t : sql::TokenizeText(lex, text))
        if (t.Kind != TokenKind::Comment) toks.push_back(t);
    auto tokText = [&](size_t i) { return std::u16string(text.substr(toks[i].Start, toks[i].Length)); };
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].Kind != TokenKind::Word && toks[i].Kind != TokenKind::QuotedName) continue;
        // The word being typed names nothing yet.
        if (toks[i].Start == w.Start && toks[i].Length == w.Length) continue;
        const CompletionTable* t = findTable(Unquote(tokText(i)));
        if (!t) continue;
        // owner.table: the part after the dot is the table
        if (i + 2 < toks.size() && tokText(i + 1) == u"." &&
            (toks[i + 2].Kind == TokenKind::Word || toks[i + 2].Kind == TokenKind::QuotedName))
            if (const CompletionTable* t2 = findTable(Unquote(tokText(i + 2)))) {
                // This is reached only when the part before the dot is itself a table name.
                // Otherwise that token is passed over, and the table after the dot is found on a
                // later pass of the loop.
                t = t2;
                i += 2;
            }
        if (std::find(named.begin(), named.end(), t) == named.end()) named.push_back(t);
        size_t j = i + 1;
        // Example: in "from orders AS o" or "from orders o", o becomes an alias of orders. A later
        // alias with the same lower-case name replaces the earlier one.
        if (j < toks.size() && toks[j].Kind == TokenKind::Keyword && Lower(tokText(j)) == u"as") ++j;
        if (j < toks.size() && (toks[j].Kind == TokenKind::Word || toks[j].Kind == TokenKind::QuotedName) &&
            !(toks[j].Start == w.Start && toks[j].Length == w.Length))
            aliases[Lower(Unquote(tokText(j)))] = t;
    }

    if (w.AfterDot) {
        const std::u16string q = Lower(w.Qualifier);
        // An alias is tried before a table of that name.
        const CompletionTable* t = aliases.count(q) ? aliases[q] : findTable(w.Qualifier);
        if (t) {
            for (const auto& c : t->Columns) offer(c);
            return out;
        }
        // A qualifier that is neither an alias nor a table is taken as an owner. "dbo." then lists
        // the tables whose owner is dbo, ignoring case.
        for (const auto& tab : cat.Tables)
            if (Lower(ToU16(tab.Owner)) == q) offer(tab.Name);
        return out;
    }
    for (const auto* t : named)
        for (const auto& c : t->Columns) offer(c);
    // Tables are offered in the order of their lower-case names, after the columns of the named
    // tables.
    for (const auto& [lower, t] : byName) offer(t->Name);
    // Keywords are offered only once at least one letter has been typed.
    if (!w.Prefix.empty())
        for (const auto& k : lex.Keywords()) offer(ToU8(k));
    return out;
}

}  // namespace kelvo::sqledit
