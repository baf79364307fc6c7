// User messages of the gateway client library. Every message is fetched by
// dictionary set, key and default text; until the library's dictionary is
// plugged in the default text is the message.
#pragma once

#include <functional>
#include <string>

// The message for (set, key); defaultText when no dictionary has it.
std::string KelvoText(const char* set, const char* key, const char* defaultText);

// The dictionary lookup behind KelvoText. It returns the text for the key,
// or the empty text when it has none (KelvoText then uses the default).
// An empty function (the initial state) means "no dictionary".
using KelvoTextLookup = std::function<std::string(const char* set, const char* key)>;
void SetKelvoTextLookup(KelvoTextLookup lookup);
