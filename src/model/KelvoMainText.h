// User messages of the object model library. Every message is fetched by
// dictionary set, key and default text; until the library's dictionary is
// plugged in (the application object does that when it starts) the default
// text is the message.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The message for (set, key); defaultText when no dictionary has it.
std::string KelvoMainText(const char* set, const char* key, const char* defaultText);

// The dictionary lookup behind KelvoMainText: the entry's text, none when
// the dictionary has no such entry. An empty function means "no dictionary".
using KelvoMainTextLookup = std::function<std::optional<std::string>(const char* set, const char* key)>;
void SetKelvoMainTextLookup(KelvoMainTextLookup lookup);
