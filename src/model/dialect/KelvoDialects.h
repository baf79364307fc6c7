// The dialect objects, one per file (Dialect<System>.cpp); DialectOf picks
// among them. Only the dialect folder includes this.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "dialect/KelvoDialect.h"
#include "dialect/KelvoSqlTemplate.h"

class SubStr;

namespace kelvo::dialects {

const Dialect& SQLServer();
const Dialect& Oracle();
const Dialect& Informix();
const Dialect& Sybase();
const Dialect& Access();
const Dialect& MySQL();
const Dialect& DB2();
const Dialect& PostgreSQL();
const Dialect& Generic();

// Helpers of the value class tables.
bool InList(int32_t v, std::initializer_list<int32_t> list);
bool InNames(std::string_view v, std::initializer_list<std::string_view> list);
// The type id as a number; 0 for text that is no number, -1 for a number
// too large for 32 bits (it names no known type).
int32_t TypeNumber(std::string_view DataTypeID);

// ---- pieces of the typed literal writers ----
using Literal = Dialect::Literal;
// A written literal.
inline Literal Lit(std::string text) { return Literal{std::move(text), {}}; }
// A refused value: the dictionary text of the reason.
Literal Refuse(const char* key, const char* defaultText);
// A plain number as typed (blanks around it dropped); refused otherwise.
Literal NumberLiteral(std::string_view Value);
// A truth value: "True" and "False" (any case) give trueText and "0",
// numbers are written as numbers; anything else is refused.
Literal LogicLiteral(std::string_view Value, const char* trueText);
// A binary value as hex digits with "0x" in front (added unless there);
// refused when it holds anything but hex digits.
Literal HexLiteral(std::string_view Value);
// True when the value is such a hex string.
bool IsHexValue(std::string_view Value);
// A date and time written "'MM/DD/YYYY hh:mm:ss'"; refused when the value
// is no readable date.
Literal DateLiteral(std::string_view Value, bool dayFirst);
// Only digits and the separators of a date or time (at least one digit),
// for the systems that write such values without quotes.
bool IsDateTimeText(std::string_view Value, std::string_view separators);
// The line break of the statement texts.
inline const std::string NL = "\r\n";

// records
// Pieces of the grid texts (KelvoGridText.cpp).
// A numeric type code; text that is no number counts as 0.
int32_t GridTypeCode(std::string_view id);
// The value without a leading and a trailing single quote.
std::string StripQuotes(std::string v);
// The value without any single quote.
std::string NoQuotes(const std::string& v);
// Hex digits with "0x" in front (kept when there).
std::string With0x(const std::string& v);
// "h:m" or "h:m:s" within a day as "hh:mm:ss"; anything else as it is.
std::string TimeText(const std::string& v);
// A date of the data-access types as the date text; other text as it is.
std::string DateText(const std::string& v);
// The extra attributes of a SQL Server database user (Informix's users
// carry the same form).
std::shared_ptr<SubStr> SqlServerUserAttrs(const std::string& title);

// principals
// Short names of a fixed data type's parameters, for the type tables.
using DataType = Dialect::FixedDataType;
constexpr xpCREATE_PARAMS PNone = xpCREATE_PARAMS_Null;
constexpr xpCREATE_PARAMS PLength = xpCREATE_PARAMS_Length;
constexpr xpCREATE_PARAMS POptLength = xpCREATE_PARAMS_OptionalLength;
constexpr xpCREATE_PARAMS POptPrecScale = xpCREATE_PARAMS_OptionalPrecisionScale;
constexpr xpCREATE_PARAMS PFunction = xpCREATE_PARAMS_Funciton;
constexpr xpCREATE_PARAMS PEnum = xpCREATE_PARAMS_Enum;
constexpr xpCREATE_PARAMS PSet = xpCREATE_PARAMS_Set;

// objects and catalogue
// The sysobjects type letter of a list's objects (SQL Server, Sybase).
const char* SysObjectsType(xpTabType t);
// The "objects" statement that finds a new view, procedure or table.
const char* NewObjectStatement(xpTabType t);
// The "tables" statement variant of a list: one for system tables, one
// for tables, and for views and procedures one with the system objects
// and one without.
const char* ListVariant(xpTabType t, bool includeSystem, const char* sys, const char* table, const char* viewAll,
                        const char* view, const char* spAll, const char* sp);

}  // namespace kelvo::dialects
