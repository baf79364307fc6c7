// The dialect objects, one per file (Dialect<System>.cpp); DialectOf picks
// among them. Only the dialect folder includes this.
#pragma once

#include <initializer_list>

#include "dialect/KelvoDialect.h"

namespace kelvo::dialects {

const Dialect& SQLServer();
const Dialect& Oracle();
const Dialect& Informix();
const Dialect& Sybase();
const Dialect& Access();
const Dialect& MySQL();
const Dialect& DB2();
const Dialect& Generic();

// Helpers of the value class tables.
bool InList(int32_t v, std::initializer_list<int32_t> list);
bool InNames(std::string_view v, std::initializer_list<std::string_view> list);
// The type id as a number; 0 for text that is no number, -1 for a number
// too large for 32 bits (it names no known type).
int32_t TypeNumber(std::string_view DataTypeID);

}  // namespace kelvo::dialects
