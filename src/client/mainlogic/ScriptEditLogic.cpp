/*
 * Turns a view, procedure or trigger target into what its script editor shows and saves. KindOf
 * picks the branch each function takes, and ScriptCaption and PrepareScript set up the editor.
 * IsTextChanged and ToCrLf compare and store the editor's text with line ends ignored. SaveScript
 * first runs ObjectNameMatches, which uses ReadObjectName to read the name from the text's CREATE
 * head. It then sets the object's New* text, calls the connection's add or save, and rebinds a new
 * target to the listed object. The target's Tab or Tri carries the texts between these calls, so
 * PrepareScript must run before the editor compares.
 */
#include "ScriptEditLogic.h"

#include <exception>

#include "dialect/KelvoDialect.h"
#include "paxText.h"

namespace kelvo::script {

namespace {

// Key and default text passed to T when SaveScript finds that the text names another object than
// its target.
constexpr const char* kNameMustMatchKey = "_ObjNaemInTextMustSam";
constexpr const char* kNameMustMatchDefault = "文本中的对象名称必须相同";

// TAB, CR and LF become blanks, runs of blanks one blank; the ends are
// trimmed, so that a text may begin with a line break.
std::string Normalise(const std::string& text) {
    // Example: "\r\n CREATE\tVIEW  v " becomes "CREATE VIEW v". A blank is skipped while out is
    // still empty, so leading breaks never reach out.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Upper case of the ASCII letters only: byte positions stay those of the
// text, so a position found in one is a position in the other.
std::string UpperAscii(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The trimmed text up to its first blank, or the whole trimmed text when it has none: "trg INSERT"
// gives "trg".
std::string FirstWord(const std::string& s) {
    const std::string t = pax::Trim(s);
    const std::size_t b = t.find(' ');
    return b == std::string::npos ? t : t.substr(0, b);
}

// "owner.name" into its parts at the first "."; both cleared of quotes.
void SplitOwner(const std::string& full, std::string& owner, std::string& name,
                const std::function<void(std::string&)>& Clear) {
    // Only the first dot splits, so "a.b.c" gives owner "a" and name "b.c". An empty owner is not
    // passed to Clear, and a null Clear leaves both parts as they are.
    const std::string t = pax::Trim(full);
    const std::size_t dot = t.find('.');
    if (dot == std::string::npos) {
        owner.clear();
        name = t;
    } else {
        owner = t.substr(0, dot);
        name = t.substr(dot + 1);
    }
    if (Clear) {
        if (!owner.empty()) Clear(owner);
        Clear(name);
    }
}

// CR LF is replaced before a lone CR, so "a\r\nb\rc" gives "a\nb\nc". The other order would turn
// each CR LF into two LFs.
std::string LfOnly(const std::string& s) { return pax::ReplaceAll(pax::ReplaceAll(s, "\r\n", "\n"), "\r", "\n"); }

}  // namespace

// A folder and a single object of the same family give the same kind. Every other key gives None,
// which each function below treats as nothing to do.
ScriptKind KindOf(int32_t KeyType) {
    switch (KeyType) {
    case xpTreeViewKeyType_Views:
    case xpTreeViewKeyType_View: return ScriptKind::View;
    case xpTreeViewKeyType_SPs:
    case xpTreeViewKeyType_SP: return ScriptKind::Procedure;
    case xpTreeViewKeyType_TabTriggers:
    case xpTreeViewKeyType_TabTrigger: return ScriptKind::Trigger;
    default: return ScriptKind::None;
    }
}

// A missing Tab or Tri gives an empty caption. A trigger whose Parent is empty still gets a
// caption with empty brackets.
std::string ScriptCaption(const ScriptTarget& t, const TextFn& T) {
    switch (KindOf(t.KeyType)) {
    case ScriptKind::View:
        if (!t.Tab) return {};
        return t.Tab->FullTabName() + ": " + T("_View", "视图");
    case ScriptKind::Procedure:
        if (!t.Tab) return {};
        return t.Tab->FullSPName() + ": " + T("_SPName", "存储过程");
    case ScriptKind::Trigger: {
        if (!t.Tri) return {};
        const auto table = t.Tri->Parent();
        return "[" + (table ? table->FullTabName() : std::string()) + "]" + t.Tri->FullTriName() + ": " +
               T("_Trigger", "触发器");
    }
    case ScriptKind::None: break;
    }
    return {};
}

// Only a new object gets a generated CREATE text, and an existing object keeps its stored text.
// Copying the stored text into the New* field makes the edited and stored texts start equal.
std::string PrepareScript(ScriptTarget& t) {
    switch (KindOf(t.KeyType)) {
    case ScriptKind::View:
    case ScriptKind::Procedure:
        if (!t.Tab) return {};
        if (t.IsNew)
            t.Tab->ScriptValue = t.Tab->GetSQL(
                KindOf(t.KeyType) == ScriptKind::View ? xpWhatSQL_CreateView : xpWhatSQL_CreateSP, "", "", "");
        t.Tab->NewScriptValue = t.Tab->ScriptValue;
        return t.Tab->ScriptValue;
    case ScriptKind::Trigger:
        if (!t.Tri) return {};
        if (t.IsNew)
            if (const auto table = t.Tri->Parent())
                t.Tri->TriggerText = table->GetSQL(xpWhatSQL_CreateTrigger, t.Tri->TriggerName, "", "");
        t.Tri->NewTriggerText = t.Tri->TriggerText;
        return t.Tri->TriggerText;
    case ScriptKind::None: break;
    }
    return {};
}

std::string StoredText(const ScriptTarget& t) {
    if (KindOf(t.KeyType) == ScriptKind::Trigger) return t.Tri ? t.Tri->TriggerText : std::string();
    return t.Tab ? t.Tab->ScriptValue : std::string();
}

// Example: "a\r\nb" in the editor and "a\nb" stored count as unchanged.
bool IsTextChanged(const ScriptTarget& t, const std::string& EditorText) {
    return LfOnly(EditorText) != LfOnly(StoredText(t));
}

// LfOnly runs first, so CR LF already in the text stays CR LF: "a\r\nb\nc" gives "a\r\nb\r\nc".
std::string ToCrLf(const std::string& text) { return pax::ReplaceAll(LfOnly(text), "\n", "\r\n"); }

// ---- the name check ----

bool IsNameChecked(int32_t DBSType) { return kelvo::DialectOf(DBSType).EditsObjectScripts(); }

std::optional<NameInText> ReadObjectName(int32_t DBSType, ScriptKind Kind, const std::string& Text,
                                         const std::function<void(std::string&)>& Clear) {
    // Keywords are searched in u, and names are cut from n at the same positions, so the names
    // keep their letter case.
    const std::string n = Normalise(Text);
    const std::string u = UpperAscii(n);
    const char* prefix = Kind == ScriptKind::View        ? "CREATE VIEW "
                         : Kind == ScriptKind::Procedure ? "CREATE PROCEDURE "
                         : Kind == ScriptKind::Trigger   ? "CREATE TRIGGER "
                                                         : nullptr;
    // A starts-with test against the upper-case head. After Normalise, "create   view" matches
    // "CREATE VIEW ".
    if (!prefix || u.rfind(prefix, 0) != 0) return std::nullopt;
    const std::size_t start = std::string(prefix).size();
    const bool paren = kelvo::DialectOf(DBSType).ScriptNamesBeforeParen();
    NameInText r;
    switch (Kind) {
    case ScriptKind::View: {
        // The view's name ends at the first " AS ". "CREATE VIEW dbo.v AS SELECT" gives "dbo.v".
        // With paren, "v(a,b)" is cut back to "v".
        const std::size_t end = u.find(" AS ", start);
        if (end == std::string::npos) return std::nullopt;
        std::string name = n.substr(start, end - start);
        if (paren) {
            // A column list may follow the name.
            const std::size_t open = name.find('(');
            if (open != std::string::npos) name.resize(open);
        }
        SplitOwner(name, r.Owner, r.Name, Clear);
        return r;
    }
    case ScriptKind::Procedure: {
        // The name ends at "(" on paren dialects, else at the first blank. "CREATE PROCEDURE dbo.p
        // @x int AS" gives "dbo.p". "p (x int)" gives "p ", and SplitOwner trims that blank.
        const std::size_t end = paren ? n.find('(', start) : n.find(' ', start);
        if (end == std::string::npos) return std::nullopt;
        SplitOwner(n.substr(start, end - start), r.Owner, r.Name, Clear);
        return r;
    }
    case ScriptKind::Trigger: {
        // Example: "CREATE TRIGGER dbo.trg ON dbo.t FOR INSERT" gives part "dbo.trg ON dbo.t". The
        // 4 skipped after ON is the length of " ON ".
        const std::size_t end = paren ? n.find('(', start) : u.find(" FOR ", start);
        if (end == std::string::npos) return std::nullopt;
        const std::string part = n.substr(start, end - start);
        const std::size_t on = UpperAscii(part).find(" ON ");
        if (on == std::string::npos) return std::nullopt;
        std::string trigger = part.substr(0, on);
        std::string table = part.substr(on + 4);
        if (paren) {
            // "trg INSERT ON tab REFERENCING ... FOR EACH ROW": the event
            // stands between the trigger and ON, the rest after the table.
            trigger = FirstWord(trigger);
            table = FirstWord(table);
        }
        // The trigger's own owner is split off but not returned; only its Name is kept.
        std::string trigOwner;
        SplitOwner(trigger, trigOwner, r.Name, Clear);
        SplitOwner(table, r.TabOwner, r.TabName, Clear);
        return r;
    }
    case ScriptKind::None: break;
    }
    return std::nullopt;
}

// On systems without the check the text is not read at all. On checked systems a text whose head
// cannot be read never matches.
bool ObjectNameMatches(const DCItem& Conn, const ScriptTarget& t, const std::string& Text) {
    const int32_t sys = Conn.DBSType();
    if (!IsNameChecked(sys)) return true;
    const ScriptKind kind = KindOf(t.KeyType);
    const auto read = ReadObjectName(sys, kind, Text, [&Conn](std::string& s) { Conn.AutoClearLeftRight(s); });
    if (!read) return false;
    if (kind == ScriptKind::Trigger) {
        if (!t.Tri) return false;
        const auto table = t.Tri->Parent();
        // The text's table owner and table name must equal the parent's DBUser and TabName
        // exactly, and the trigger name must equal TriggerName.
        return table && read->Name == t.Tri->TriggerName && read->TabOwner == table->DBUser &&
               read->TabName == table->TabName;
    }
    if (!t.Tab) return false;
    // A text without an owner stands for the object's own, so "CREATE VIEW v AS ..." matches v of
    // any DBUser.
    const std::string owner = read->Owner.empty() ? t.Tab->DBUser : read->Owner;
    return owner == t.Tab->DBUser && read->Name == t.Tab->TabName;
}

int32_t SaveScript(DCItem& Conn, ScriptTarget& t, const std::string& Text, std::string& Error, const TextFn& T) {
    Error.clear();
    const ScriptKind kind = KindOf(t.KeyType);
    // An unknown kind, or a target without the object its kind needs, returns 91 with this message
    // before anything is sent.
    if (kind == ScriptKind::None || (kind == ScriptKind::Trigger ? !t.Tri : !t.Tab)) {
        Error = "Object variable or With block variable not set";
        return 91;
    }
    // Any std::exception from the check or the connection calls gives -1 with its what() text.
    try {
        if (!ObjectNameMatches(Conn, t, Text)) {
            Error = T(kNameMustMatchKey, kNameMustMatchDefault);
            return -1;
        }
        if (kind == ScriptKind::Trigger) {
            t.Tri->NewTriggerText = Text;
            if (t.IsNew)
                Conn.AddNewTrigger(t.Tri, true);
            else
                Conn.SaveTriText(t.Tri);
        } else {
            t.Tab->NewScriptValue = Text;
            if (t.IsNew)
                Conn.AddNewTable(t.Tab, true);
            else
                Conn.SaveTableText(t.Tab);
        }
        // The connection's status is read after the add or save. A nonzero value is returned as it
        // stands, with OptString as the message.
        if (Conn.OptStatus() != 0) {
            Error = Conn.OptString();
            return Conn.OptStatus();
        }
    } catch (const std::exception& e) {
        Error = e.what();
        return -1;
    }
    // This is reached only after a successful save. The object is looked up by TriggerName or
    // Key() in its list. When the lookup finds nothing, the target keeps its own pointer, but
    // IsNew is still cleared.
    if (t.IsNew) {
        // From now on the editor works on the object as listed.
        t.IsNew = false;
        if (kind == ScriptKind::Trigger) {
            const auto table = t.Tri->Parent();
            if (table && table->TriItems())
                if (auto m = table->TriItems()->TryItem(t.Tri->TriggerName)) t.Tri = m;
        } else if (const auto db = t.Tab->Parent()) {
            const auto& list = kind == ScriptKind::View ? db->Views() : db->SPs();
            if (list)
                if (auto m = list->TryItem(t.Tab->Key())) t.Tab = m;
        }
    }
    return 0;
}

// ---- the tree's new command ----

std::string NewObjectDefault(int32_t DBSType, const std::string& UserName) {
    return kelvo::DialectOf(DBSType).NewObjectOwnerPrefix(UserName);
}

bool IsOwnerOnlyAnswer(const std::string& Answer, const std::string& UserName) {
    // The comparisons are exact, so "DBO" or " dbo" are not owner-only. With an empty UserName,
    // the answers "" and "." also count as owner-only.
    return Answer == "dbo" || Answer == "dbo." || Answer == UserName || Answer == UserName + ".";
}

void SplitNewName(const DCItem& Conn, const std::string& Answer, std::string& Owner, std::string& Name) {
    // The answer is trimmed before the split. "sales.v1" gives "sales" and "v1". "v1" takes the
    // dialect's default owner for Conn.Uid.
    const std::string a = pax::Trim(Answer);
    const std::size_t dot = a.find('.');
    if (dot == std::string::npos) {
        Owner = kelvo::DialectOf(Conn.DBSType()).DefaultObjectOwner(Conn.Uid);
        Name = a;
    } else {
        Owner = a.substr(0, dot);
        Name = a.substr(dot + 1);
    }
    Conn.AutoClearLeftRight(Owner);
    Conn.AutoClearLeftRight(Name);
}

}  // namespace kelvo::script
