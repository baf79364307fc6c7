#include "KelvoMainText.h"

namespace {
KelvoMainTextLookup& Lookup() {
    static KelvoMainTextLookup lookup;
    return lookup;
}
}  // namespace

std::string KelvoMainText(const char* set, const char* key, const char* defaultText) {
    try {
        const KelvoMainTextLookup& f = Lookup();
        if (f) {
            std::string t = f(set ? set : "", key ? key : "");
            if (!t.empty()) return t;
        }
    } catch (...) {
        // A broken dictionary never hides a message: fall back to the default.
    }
    return defaultText ? defaultText : "";
}

void SetKelvoMainTextLookup(KelvoMainTextLookup lookup) { Lookup() = std::move(lookup); }
