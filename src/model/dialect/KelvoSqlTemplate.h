// Statement templates with named parameters, filled by a dialect.
//
// A placeholder is written {{kind:name}}, the name being a letter or "_"
// followed by letters, digits and "_". The kind says how the dialect writes
// the value:
//
//   {{id:name}}     an identifier, always between the system's quote
//                   characters with the closing one doubled inside
//   {{text:name}}   a text literal, escaped for the system
//   {{int:name}}    a whole number, in decimal
//   {{texts:name}}  text literals joined by "," (at least one)
//   {{ints:name}}   whole numbers joined by "," (at least one)
//
// Everything else in a template is copied as it is. "{{" occurs in no SQL
// that these statements need; wherever it does occur, it must open a valid
// placeholder, so a stray one is an error and never text sent by mistake.
// No name or value is ever put into a statement any other way.
//
// Filling refuses, with a message: a malformed placeholder, a name used
// with two kinds, a placeholder without a value, a value given that the
// template does not use, a value of another kind than the placeholder's,
// an empty identifier, an identifier that the system cannot quote and that
// is no plain identifier, a NUL character in an identifier or a text, an
// empty list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dialect/KelvoDialect.h"

namespace kelvo {

enum class SqlParamKind { Id, Text, Int, Texts, Ints };

// The kind's name as written in a placeholder ("id", "text" …).
std::string_view SqlParamKindName(SqlParamKind kind);

struct SqlPlaceholder {
    SqlParamKind kind;
    std::string name;
};

// The placeholders of a template, in order of appearance, each name once.
// False with a message when a placeholder is malformed, of an unknown
// kind, or a name is used with two kinds.
bool ParseSqlTemplate(std::string_view tmpl, std::vector<SqlPlaceholder>& placeholders, std::string& error);

// Named values for one template. Setting a name again replaces its value.
class SqlParams {
public:
    SqlParams& Id(const std::string& name, std::string value);
    SqlParams& Text(const std::string& name, std::string value);
    SqlParams& Int(const std::string& name, int64_t value);
    SqlParams& Texts(const std::string& name, std::vector<std::string> values);
    SqlParams& Ints(const std::string& name, std::vector<int64_t> values);

    struct Value {
        SqlParamKind kind;
        std::vector<std::string> texts;  // Id, Text (one) and Texts
        std::vector<int64_t> ints;       // Int (one) and Ints
    };
    const std::map<std::string, Value>& Values() const noexcept { return values_; }

private:
    std::map<std::string, Value> values_;
};

// Fills tmpl with params for the dialect's system. On success sql holds the
// statement; otherwise error says why and sql is empty.
bool FillSqlTemplate(std::string_view tmpl, const Dialect& dialect, const SqlParams& params, std::string& sql,
                     std::string& error);

}  // namespace kelvo
