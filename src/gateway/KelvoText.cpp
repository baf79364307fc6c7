#include "KelvoText.h"

namespace {
KelvoTextLookup& Lookup() {
    static KelvoTextLookup lookup;
    return lookup;
}
}  // namespace

std::string KelvoText(const char* set, const char* key, const char* defaultText) {
    try {
        const KelvoTextLookup& f = Lookup();
        if (f) {
            std::string t = f(set ? set : "", key ? key : "");
            if (!t.empty()) return t;
        }
    } catch (...) {
        // A broken dictionary never hides a message: fall back to the default.
    }
    return defaultText ? defaultText : "";
}

void SetKelvoTextLookup(KelvoTextLookup lookup) { Lookup() = std::move(lookup); }
