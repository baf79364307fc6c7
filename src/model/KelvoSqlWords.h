// The keyword lists of the database systems (sqlwords/<system>.txt),
// embedded at build time.
#pragma once

#include <string_view>

namespace kelvo::sql {

// The text of sqlwords/<name>.txt; empty when there is none.
std::string_view SqlWordsFile(std::string_view name);

}  // namespace kelvo::sql
