// Qt's own texts in the program's language: the buttons of message boxes,
// the file and font dialogs, the context menus of text boxes. They come
// from Qt's translations (Debian's qt6-translations-l10n), loaded for the
// language the program shows and swapped when it changes.
#pragma once

#include <cstdint>
#include <string>

// Loads Qt's translations for the language LangID (a Windows language
// identifier, 2052 Chinese (PRC) ...) in place of those loaded before.
// English, a language Qt has no translation for, or a missing file leave
// Qt's own (English) texts. Returns the locale loaded ("" when none).
std::string KelvoUseQtLanguage(int32_t LangID);
