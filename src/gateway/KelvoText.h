// User messages of the gateway client library. Every message is fetched by
// dictionary set, key and default text from the library's dictionary
// ("Kelvo32_<language>.ml" in the MLDictFilePath folder); a message the
// dictionary lacks shows its default text.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The message for (set, key); defaultText when no dictionary has it.
std::string KelvoText(const char* set, const char* key, const char* defaultText);

// Library start-up, once per process (the first message or the first use
// of the settings runs it): stored settings, then the dictionary in the
// user's language. Notes go to the library's log; it never fails.
void KelvoLibStart();
// Loads the dictionary of LangID (0: the user's language with its
// fallbacks). Returns the dictionary's status: 0 loaded, 1 loaded with line
// reports, other: not loaded (the previous language stays), text in OptString.
int32_t KelvoChangeLanguage(int32_t LangID, std::string& OptString);
// Language of the loaded dictionary (0 when none is loaded).
int32_t KelvoCurrentLanguage();

// The dictionary lookup behind KelvoText. It returns the entry's text, or
// none when the dictionary has no such entry (KelvoText then uses the
// default). An empty function (the initial state) means "no dictionary".
using KelvoTextLookup = std::function<std::optional<std::string>(const char* set, const char* key)>;
void SetKelvoTextLookup(KelvoTextLookup lookup);
