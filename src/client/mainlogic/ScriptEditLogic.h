// What the script editor and the tree's new and edit commands decide,
// without a toolkit: the editor's caption and first text per object kind,
// the check that a text creates the object it is saved for (SQL Server and
// Informix, where the text is sent as it stands and a wrong name would
// make another object), the save through the connection, and the names a
// new view, procedure or trigger gets from what the user typed. The Qt
// form (frmScriptEdit) and the main window only show what these give.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DCItem.h"
#include "KelvoItems.h"
#include "KelvoRecords.h"

namespace kelvo::script {

// A dictionary text of the set "Main": key and default text.
using TextFn = std::function<std::string(const std::string& key, const std::string& def)>;

enum class ScriptKind { None, View, Procedure, Trigger };
// 5 and 9 views, 6 and 10 procedures, 38 and 39 triggers.
ScriptKind KindOf(int32_t KeyType);

// The object an editor works on. Tab for a view or procedure, Tri for a
// trigger (its Parent is the table).
struct ScriptTarget {
    int32_t KeyType = 0;
    bool IsNew = false;
    std::shared_ptr<TabItem> Tab;
    std::shared_ptr<TriItem> Tri;
};

// The editor's caption: "dbo.v: 视图", "dbo.p: 存储过程",
// "[dbo.t]trg: 触发器". Empty for a target without its object.
std::string ScriptCaption(const ScriptTarget& t, const TextFn& T);
// The activation: a new object first gets the generated CREATE text as its
// stored text; the edited text starts as the stored one. Returns the text
// the editor shows.
std::string PrepareScript(ScriptTarget& t);
// The object's text as last read or saved (ScriptValue or TriggerText).
std::string StoredText(const ScriptTarget& t);
// The editor's text differs from the stored one; line ends do not count
// (the editor keeps LF where the catalogue gave CR LF).
bool IsTextChanged(const ScriptTarget& t, const std::string& EditorText);
// A plain-text editor's text with CR LF line ends, as scripts are stored.
std::string ToCrLf(const std::string& text);

// ---- the name check ----

// The systems whose texts are checked: SQL Server (1) and Informix (3).
bool IsNameChecked(int32_t DBSType);
// What the text names: Owner and Name of the object (a trigger's Name is
// the trigger, TabOwner and TabName its table). Owner is empty when the
// text names none. Each name has been through Clear (the connection's
// AutoClearLeftRight). Nothing when the text does not start with the
// CREATE head of its kind or its name does not end where it must.
struct NameInText {
    std::string Owner, Name, TabOwner, TabName;
    bool operator==(const NameInText&) const = default;
};
std::optional<NameInText> ReadObjectName(int32_t DBSType, ScriptKind Kind, const std::string& Text,
                                         const std::function<void(std::string&)>& Clear);
// The text creates the target's object: a view or procedure of the same
// owner (a text without one means the object's own) and name, a trigger of
// the same name on the same owner's table. True on the systems without
// the check.
bool ObjectNameMatches(const DCItem& Conn, const ScriptTarget& t, const std::string& Text);

// The save: the name check, then AddNewTable / AddNewTrigger for a new
// object and SaveTableText / SaveTriText for an existing one. Returns 0 on
// success, else the connection's OptStatus (or -1) with the message in
// Error. A new object, once made, is the listed one from then on (IsNew
// false, Tab or Tri the member of its list), so that saving again replaces
// its text instead of making it a second time.
int32_t SaveScript(DCItem& Conn, ScriptTarget& t, const std::string& Text, std::string& Error, const TextFn& T);

// ---- the tree's new command ----

// The input box's default: "dbo." on SQL Server, the user name and "." on
// Informix, else empty.
std::string NewObjectDefault(int32_t DBSType, const std::string& UserName);
// An answer that names only an owner asks again: "dbo", "dbo.", the user
// name, the user name and ".".
bool IsOwnerOnlyAnswer(const std::string& Answer, const std::string& UserName);
// Owner and name of a new view or procedure from the answer: the owner is
// the text before the first ".", the name the rest; an answer without "."
// is the name and the owner the system's default owner ("dbo", on
// Informix the user name). Both through AutoClearLeftRight.
void SplitNewName(const DCItem& Conn, const std::string& Answer, std::string& Owner, std::string& Name);

}  // namespace kelvo::script
