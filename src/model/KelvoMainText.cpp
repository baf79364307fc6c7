/*
 * Keeps one process-wide lookup and passes it with set, key and default text to MLTextOrDefault.
 * SetKelvoMainTextLookup replaces the lookup.
 */
#include "KelvoMainText.h"

#include "ZoMLang.h"

namespace {
KelvoMainTextLookup& Lookup() {
    static KelvoMainTextLookup lookup;
    return lookup;
}
}  // namespace

std::string KelvoMainText(const char* set, const char* key, const char* defaultText) {
    return MLTextOrDefault(Lookup(), set, key, defaultText);
}

void SetKelvoMainTextLookup(KelvoMainTextLookup lookup) { Lookup() = std::move(lookup); }
