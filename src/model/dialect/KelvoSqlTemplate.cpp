/*
 * Statement templates are checked and filled here. Walk is the one scanner that both
 * ParseSqlTemplate and FillSqlTemplate use, so a template is read the same way when its
 * placeholders are listed and when it is written out. SqlParams collects the named values.
 * FillSqlTemplate first parses the template and matches every placeholder against those values,
 * then walks the template a second time to write the text and the dialect-written values. The
 * statement is handed out only when both passes succeed.
 */
#include "dialect/KelvoSqlTemplate.h"

#include <algorithm>
#include <set>

namespace kelvo {

namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";

// Exact, case-sensitive match of the word before the colon against the five kind words. "ID" or
// "int " (with a blank) is no kind, so the whole placeholder is refused; kind is set only on a
// match.
bool KindOf(std::string_view word, SqlParamKind& kind) {
    static const struct {
        std::string_view word;
        SqlParamKind kind;
    } kKinds[] = {{"id", SqlParamKind::Id},
                  {"text", SqlParamKind::Text},
                  {"int", SqlParamKind::Int},
                  {"texts", SqlParamKind::Texts},
                  {"ints", SqlParamKind::Ints}};
    for (const auto& k : kKinds)
        if (k.word == word) {
            kind = k.kind;
            return true;
        }
    return false;
}

// ASCII only: letters and "_" in any place, digits in every place but the first, so "a1" is a name
// and "1a" is not.
bool IsNameChar(char c, bool first) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// An empty name is refused, so "{{id:}}" is malformed.
bool IsName(std::string_view s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!IsNameChar(s[i], i == 0)) return false;
    return true;
}

// Walks the template: literal text to onText, each placeholder to
// onPlaceholder. False with a message at the first malformed placeholder.
template <class Text, class Placeholder>
bool Walk(std::string_view tmpl, std::string& error, Text onText, Placeholder onPlaceholder) {
    std::size_t pos = 0;
    while (pos < tmpl.size()) {
        // Each round copies the text up to the next "{{" and then consumes one whole placeholder;
        // a template without "{{" goes to onText in one piece.
        const std::size_t open = tmpl.find(kOpen, pos);
        if (open == std::string_view::npos) {
            onText(tmpl.substr(pos));
            break;
        }
        // Called even with empty text, e.g. between two adjacent placeholders.
        onText(tmpl.substr(pos, open - pos));
        // The search for the close starts after the opening pair, so "{{}}" gives an empty inner
        // text. The first "}}" ends the placeholder, and "{{{id:x}}" gives the inner text "{id:x",
        // whose kind "{id" is unknown.
        const std::size_t close = tmpl.find(kClose, open + kOpen.size());
        // At most 40 characters from the stray "{{" go into the message, however long the template
        // is.
        const std::size_t shown = std::min<std::size_t>(tmpl.size() - open, 40);
        if (close == std::string_view::npos) {
            error = "unclosed placeholder at \"" + std::string(tmpl.substr(open, shown)) + "\"";
            return false;
        }
        const std::string_view inner = tmpl.substr(open + kOpen.size(), close - open - kOpen.size());
        // The first colon splits kind and name, so "{{text:a:b}}" has the name "a:b", which IsName
        // refuses.
        const std::size_t colon = inner.find(':');
        SqlParamKind kind{};
        if (colon == std::string_view::npos || !KindOf(inner.substr(0, colon), kind) ||
            !IsName(inner.substr(colon + 1))) {
            error = "malformed placeholder {{" + std::string(inner) +
                    "}} (expected {{id:name}}, {{text:name}}, {{int:name}}, {{texts:name}} or {{ints:name}})";
            return false;
        }
        // The callback may stop the walk, and it sets error itself when it does.
        if (!onPlaceholder(kind, inner.substr(colon + 1))) return false;
        // When a placeholder ends the template, pos equals its size and no empty trailing text is
        // passed.
        pos = close + kClose.size();
    }
    return true;
}

}  // namespace

std::string_view SqlParamKindName(SqlParamKind kind) {
    switch (kind) {
    case SqlParamKind::Id: return "id";
    case SqlParamKind::Text: return "text";
    case SqlParamKind::Int: return "int";
    case SqlParamKind::Texts: return "texts";
    case SqlParamKind::Ints: return "ints";
    }
    // Reached only for a value outside the five enumerators.
    return "?";
}

bool ParseSqlTemplate(std::string_view tmpl, std::vector<SqlPlaceholder>& placeholders, std::string& error) {
    placeholders.clear();
    error.clear();
    // std::less<> lets find take the string_view name without building a string; each name is
    // stored with the kind of its first use.
    std::map<std::string, SqlParamKind, std::less<>> seen;
    const bool ok = Walk(
        tmpl, error, [](std::string_view) {},
        [&](SqlParamKind kind, std::string_view name) {
            auto it = seen.find(name);
            if (it == seen.end()) {
                // On first use the name joins the list in order of appearance; a later use of the
                // same kind adds nothing, so "{{id:t}} … {{id:t}}" lists t once.
                seen.emplace(std::string(name), kind);
                placeholders.push_back({kind, std::string(name)});
                return true;
            }
            if (it->second != kind) {
                error = "parameter \"" + std::string(name) + "\" is used as " +
                        std::string(SqlParamKindName(it->second)) + " and as " +
                        std::string(SqlParamKindName(kind));
                return false;
            }
            return true;
        });
    // On failure the list is emptied, so no caller works with the placeholders found before the
    // faulty one.
    if (!ok) placeholders.clear();
    return ok;
}

// Each setter keeps exactly one entry per name and replaces an earlier value of any kind. Id and
// Text put their one value in texts, and Int puts its one value in ints, which the front() calls
// of FillSqlTemplate rely on.
SqlParams& SqlParams::Id(const std::string& name, std::string value) {
    values_[name] = Value{SqlParamKind::Id, {std::move(value)}, {}};
    return *this;
}

SqlParams& SqlParams::Text(const std::string& name, std::string value) {
    values_[name] = Value{SqlParamKind::Text, {std::move(value)}, {}};
    return *this;
}

SqlParams& SqlParams::Int(const std::string& name, int64_t value) {
    values_[name] = Value{SqlParamKind::Int, {}, {value}};
    return *this;
}

SqlParams& SqlParams::Texts(const std::string& name, std::vector<std::string> values) {
    values_[name] = Value{SqlParamKind::Texts, std::move(values), {}};
    return *this;
}

SqlParams& SqlParams::Ints(const std::string& name, std::vector<int64_t> values) {
    values_[name] = Value{SqlParamKind::Ints, {}, std::move(values)};
    return *this;
}

bool FillSqlTemplate(std::string_view tmpl, const Dialect& dialect, const SqlParams& params, std::string& sql,
                     std::string& error) {
    sql.clear();
    error.clear();
    std::vector<SqlPlaceholder> placeholders;
    // A malformed template is refused before any value is looked at.
    if (!ParseSqlTemplate(tmpl, placeholders, error)) return false;

    // Every value must be used and every placeholder given, with its kind.
    std::set<std::string> used;
    for (const auto& p : placeholders) used.insert(p.name);
    // The values map is ordered, so when several values are unused the first by name is reported.
    for (const auto& [name, value] : params.Values())
        if (!used.count(name)) {
            error = "parameter \"" + name + "\" is not used by the statement";
            return false;
        }
    // After this loop every placeholder has a value of its own kind, which the at() and front()
    // calls of the writing pass depend on.
    for (const auto& p : placeholders) {
        auto it = params.Values().find(p.name);
        if (it == params.Values().end()) {
            error = "parameter \"" + p.name + "\" is not given";
            return false;
        }
        if (it->second.kind != p.kind) {
            error = "parameter \"" + p.name + "\" is given as " + std::string(SqlParamKindName(it->second.kind)) +
                    " but the statement takes " + std::string(SqlParamKindName(p.kind));
            return false;
        }
    }

    // A NUL in any text or identifier refuses the whole statement; whole numbers need no such
    // check.
    auto noNul = [&](const std::string& name, const std::string& v) {
        if (v.find('\0') == std::string::npos) return true;
        error = "parameter \"" + name + "\" holds a NUL character";
        return false;
    };
    // Literals are joined by "," with no blank: {"a","b"} gives TextLiteral("a") + "," +
    // TextLiteral("b").
    auto joinTexts = [&](const std::string& name, const std::vector<std::string>& v, std::string& out) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!noNul(name, v[i])) return false;
            if (i) out += ',';
            out += dialect.TextLiteral(v[i]);
        }
        return true;
    };
    // E.g. {1, -2, 30} gives "1,-2,30".
    auto joinInts = [](const std::vector<int64_t>& v, std::string& out) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            out += std::to_string(v[i]);
        }
    };

    // The statement is built locally and moved into sql only at the end, so sql stays empty when
    // any placeholder fails.
    std::string out;
    out.reserve(tmpl.size() + 32);
    // This second walk meets no malformed placeholder, because the same template parsed above; its
    // failures come from the values.
    const bool ok = Walk(
        tmpl, error, [&](std::string_view text) { out.append(text); },
        [&](SqlParamKind kind, std::string_view nameView) {
            const std::string name(nameView);
            // at() cannot throw here, since every placeholder's name was checked to have a value.
            const SqlParams::Value& v = params.Values().at(name);
            switch (kind) {
            case SqlParamKind::Id: {
                const std::string& id = v.texts.front();
                if (!noNul(name, id)) return false;
                if (id.empty()) {
                    error = "parameter \"" + name + "\": an empty name can not be written";
                    return false;
                }
                // A system without quote characters takes the name only as a plain identifier,
                // written bare; any other name is refused rather than written unquoted.
                if (!dialect.CanQuote()) {
                    if (!dialect.IsPlainIdentifier(id)) {
                        error = "parameter \"" + name + "\": " + std::string(dialect.Name()) +
                                " has no quote characters for the name \"" + id + "\"";
                        return false;
                    }
                    out += id;
                } else {
                    out += dialect.QuoteName(id);
                }
                return true;
            }
            case SqlParamKind::Text:
                if (!noNul(name, v.texts.front())) return false;
                out += dialect.TextLiteral(v.texts.front());
                return true;
            case SqlParamKind::Int:
                out += std::to_string(v.ints.front());
                return true;
            case SqlParamKind::Texts:
                // An empty list is refused rather than written as nothing.
                if (v.texts.empty()) {
                    error = "parameter \"" + name + "\": the list is empty";
                    return false;
                }
                return joinTexts(name, v.texts, out);
            case SqlParamKind::Ints:
                if (v.ints.empty()) {
                    error = "parameter \"" + name + "\": the list is empty";
                    return false;
                }
                joinInts(v.ints, out);
                return true;
            }
            // Reached only for a kind outside the enumerators.
            return false;
        });
    if (!ok) return false;
    sql = std::move(out);
    return true;
}

}  // namespace kelvo
