// The shipped gateway script kinds and the copy that a deployment puts on a
// web site: the three constants of a script (handshake, version, limit of
// failed connections) read from its bytes and written into a copy.
//
// A script is edited as bytes: only the two values change, whatever the
// encoding of the rest of the file. A constant counts where it is declared:
// its prefix on a line with no quote character before it (a message text
// that quotes the declaration is not the declaration).
#pragma once

#include <string>
#include <vector>

namespace kelvo::deploy {

enum class ScriptLang { VB, PHP, Java };

struct ScriptKind {
    std::string Kind, File;
    std::string HandPre, HandSuf, VerPre, VerSuf, MaxPre, MaxSuf;
    ScriptLang Lang;
};

// Every kind with its file and the three constant forms, in a fixed order
// (the window sorts them). A kind whose file is not shipped reports that
// when it is read.
const std::vector<ScriptKind>& ScriptKinds();
// By kind name or file name (letter case ignored); null when unknown.
const ScriptKind* FindKind(const std::string& kindOrFile);

struct ScriptConsts {
    std::string Version, HandKey, MaxConnErr;  // UTF-8; the handshake unescaped
};

// Reads the three values from the script's bytes; false with error when a
// form is missing, declared more than once or not closed.
bool ReadScriptConsts(const std::string& bytes, const ScriptKind& k, ScriptConsts& out, std::string& error);

// "" when the text is a whole number from 10 to 100, else the message.
std::string CheckMaxConnErr(const std::string& text);
// "" when the text can be a handshake (the empty text included: callers ask
// before they deploy without one), else why not.
std::string CheckHandKey(const std::string& text);
// Handshakes shorter than this are easily guessed: callers deploy one only
// when the user confirms it.
constexpr int kHandKeyMinChars = 16;
// "" for the empty text and a handshake of kHandKeyMinChars characters or
// more; else the warning to show before asking.
std::string HandKeyWeakness(const std::string& text);
// 32 characters of [A-Za-z0-9] from the system's random source.
std::string RandomHandKey();

// The copy with the handshake (escaped for the script's language) and the
// limit written in. The result is read back: each form once, with exactly
// the values given; false with error otherwise.
bool PrepareScript(const std::string& bytes, const ScriptKind& k, const std::string& handKey,
                   const std::string& maxConnErr, std::string& out, std::string& error);

// Writes the prepared copy as <the kind's file> in a new private folder of
// its own inside tempDir (0700; the file 0600), reads it back, and returns
// its path ("" with error).
std::string WritePreparedCopy(const std::string& tempDir, const ScriptKind& k, const std::string& bytes,
                              std::string& error);
// Removes a copy written by WritePreparedCopy, and its folder.
void RemovePreparedCopy(const std::string& path);

// The folder of the shipped scripts: "Script" beside the library, or
// share/kelvo/Script of an installed copy.
std::string ShippedScriptFolder();

// The shipped script of a kind: programFolder/Script/<file>; false with a
// message naming the file when it is missing or unreadable.
bool ReadShippedScript(const std::string& scriptFolder, const ScriptKind& k, std::string& bytes,
                       std::string& error);

}  // namespace kelvo::deploy
