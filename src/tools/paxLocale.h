// Language identifiers as locale names, for what is found by locale name
// (a toolkit's translations). Defined beside the locale table in paxFile.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace pax {

// 2052 -> "zh_CN"; "" for an identifier of no known locale. The other way
// is LangIDFromLocale (paxFile.h).
std::string LocaleFromLangID(int32_t LangID);

}  // namespace pax
