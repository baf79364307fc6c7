/*
 * Serves the library's user messages from one dictionary per process. KelvoLibStart runs once: it
 * builds the settings, loads the dictionary in the user's language and installs a lookup into it,
 * unless a lookup was set earlier. KelvoText runs start-up first, then asks the lookup and falls
 * back to the default text. Start-up failures and dictionary load problems are written to the
 * library's log file instead of being thrown.
 */
#include "KelvoText.h"

#include <memory>

#include "KelvoSettings.h"
#include "ZoMLang.h"
#include "paxErr.h"

namespace {

KelvoTextLookup& Lookup() {
    static KelvoTextLookup lookup;
    return lookup;
}

// The library's dictionary, loaded once per process at the first message.
struct LibDictionary {
    MultiLangApp dict;
    bool started = false;
    // Guards against re-entry: a call that comes back into KelvoLibStart while start-up runs
    // returns at once instead of starting again.
    bool starting = false;
};

LibDictionary& Lib() {
    static LibDictionary lib;
    return lib;
}

// Notes are dropped without a word when the log file's folder cannot be made.
void Note(const std::string& text) {
    KelvoLibSettings& s = KelvoSettings();
    if (KelvoEnsureFileFolder(s.LogFilePath)) pax::ZoOptLogInf(text, s.LogFilePath, true);
}

// Loads the Kelvo32 dictionary of langID from MLDictFilePath. Status 1 and any other nonzero
// status are noted in the log with the dictionary's option string, and the status is returned
// unchanged.
int32_t LoadDictionary(int32_t langID, std::string& optString) {
    LibDictionary& lib = Lib();
    lib.dict.ClearBindForm();
    int32_t r = lib.dict.LoadDictFile(KelvoSettings().MLDictFilePath, "Kelvo32", langID);
    optString = lib.dict.OptString();
    if (r == 1)
        Note("Init MultiLang File Error,Detail Information view log file=" + KelvoSettings().LogFilePath + "\r\n" +
             optString);
    else if (r != 0)
        Note("Init MultiLang File Fail:" + optString);
    return r;
}

}  // namespace

void KelvoLibStart() {
    LibDictionary& lib = Lib();
    if (lib.started || lib.starting) return;
    lib.starting = true;
    // Start-up never fails the library: settings keep their defaults and
    // messages their default texts.
    try {
        KelvoSettings();
        std::string opt;
        LoadDictionary(0, opt);
        // An existing lookup is kept, so one installed by SetKelvoTextLookup before start-up is
        // not overwritten.
        if (!Lookup()) {
            Lookup() = [](const char* set, const char* key) { return Lib().dict.FindText(set, key); };
        }
    } catch (const pax::paxRunError& e) {
        Note(std::to_string(e.Number()) + ",Erl=" + std::to_string(e.Line()) + "," + e.what());
    } catch (const std::exception& e) {
        Note(std::string("-1,Erl=0,") + e.what());
    }
    // started is set even after a caught failure, so start-up is tried only once per process.
    lib.starting = false;
    lib.started = true;
}

int32_t KelvoChangeLanguage(int32_t LangID, std::string& OptString) {
    KelvoLibStart();
    return LoadDictionary(LangID, OptString);
}

int32_t KelvoCurrentLanguage() { return Lib().dict.CurrentLangID(); }

std::string KelvoText(const char* set, const char* key, const char* defaultText) {
    try {
        // KelvoLibStart catches only the two exception kinds above; this catch-all covers anything
        // else.
        KelvoLibStart();
    } catch (...) {
        // A library that cannot start still gives its default texts.
    }
    return MLTextOrDefault(Lookup(), set, key, defaultText);
}

// Replaces the lookup as a whole; an empty function turns dictionary lookups off, and every
// message then shows its default text.
void SetKelvoTextLookup(KelvoTextLookup lookup) { Lookup() = std::move(lookup); }
