// The connection store: the connection file (groups, used URLs and
// connection definitions), the saved passwords and the driver templates,
// and the store operations in their window and coordinator forms.
//
// The connection file is GB18030 text (GBK files read as they always did)
// with CR LF line ends and TAB indents.
// Only the coordinator writes it, always whole, through a temporary file
// and a rename, after copying the old one to the backup in the private
// temporary folder. A file that exists but cannot be read is never
// written over; a definition that cannot be read is skipped, logged, and
// a copy of the file as it was is kept beside it.
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <tuple>

#include "DBApp.h"
#include "KelvoMainSettings.h"
#include "KelvoMainText.h"
#include "KelvoNames.h"
#include "KelvoSettings.h"
#include "KelvoTxTable.h"
#include "paxCodePage.h"
#include "paxFile.h"
#include "paxRunError.h"
#include "paxText.h"

namespace {

// Looks up a text in the Main section of the user-interface texts, with def as the fallback text.
std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

// Values in the file: "&", "<" and ">" are written as entities, so a value
// can hold any text; a file written before reads as it always did unless
// it holds one of the three entity texts.
std::string Esc(std::string_view v) { return pax::EncodeRemark(v); }
// Undoes Esc. The file loader runs it on every value it reads, the group names, URLs, passwords
// and file paths included.
std::string Unesc(std::string_view v) { return pax::DecodeRemark(v); }

// A fresh form with the fields (not the values) of a transaction's request.
std::shared_ptr<SubStr> RequestForm(const char* code) {
    std::shared_ptr<SubStr> ss;
    KelvoTxItems().Item(std::string(code))->CopySubStr(ss, 0);
    return ss;
}

// The elements of a definition in the file, in file order.
const char* const kDCFields[] = {"DBConnName",    "ConnID",      "ConnUrl",    "ConnType",        "Driver",
                                 "Uid",           "ConnStr",     "Remark",     "IsSavePwd",       "CmdTimeout",
                                 "ConnTimeout",   "IsRemoveSpace", "IsPrompt", "RemID",           "IsIncludeSysObj",
                                 "IsShowOtherDB", "IsUseRemDB",  "IsUseTran",  "RowsPerComm",     "AccessType",
                                 "ProxySrv",      "ProxyPort",   "ProxyUser",  "HandKey",         "IsUserConnStr",
                                 "GroupName",     "IsMultiPage", "IsDirtyRead"};

// The URLs of the shipped gateway scripts on this machine's web server,
// offered when the user has used none yet.
const char* const kDefaultUrls[] = {
    "http://localhost/kelvo.asp",           "http://localhost/kelvo.aspx",
    "http://localhost:8080/kelvo_ora.jsp",  "http://localhost:8080/kelvo_mssql.jsp",
    "http://localhost:8080/kelvo_db2.jsp",  "http://localhost:8080/kelvo_ifx.jsp",
    "http://localhost:8080/kelvo_syb.jsp",  "http://localhost:8080/kelvo_mysql.jsp",
    "http://localhost/kelvo_mysql.php",     "http://localhost/kelvo_ifx.php",
    "http://localhost/kelvo_ora.php",       "http://localhost/kelvo_syb.php",
    "http://localhost/kelvo_db2.php"};

// Whether name is free for a new item or for one renamed (self, which may
// keep its own name). A name in use goes to refuse(existing, exact): the
// same name exactly, or one that differs only in letter case, which is the
// same key (existing names the one in use).
template <class Items, class NameOf, class Refuse>
bool NameIsFree(const Items& items, const std::string& name, const void* self, NameOf nameOf, Refuse refuse) {
    // The first pass finds an exact match and reports it with exact set to true. The keyed lookup
    // then finds a name that differs only in letter case. Example: with "Sales" stored, adding
    // "sales" passes the loop and fails the lookup as refuse("Sales", false). Renaming "Sales"
    // itself to "SALES" passes both tests, because the only item found is self.
    for (const auto& i : items)
        if (i.get() != self && nameOf(*i) == name) {
            refuse(name, true);
            return false;
        }
    if (auto other = items.TryItem(name); other && other.get() != self) {
        refuse(nameOf(*other), false);
        return false;
    }
    return true;
}

std::string ConnNameOf(const DCItem& c) { return c.DBConnName; }

// Counts matches that do not overlap, moving past each one. For example, "<Uid>" occurs twice in
// "<Uid><Uid>". Every caller passes a tag that is not empty.
std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// Any stat failure counts as absent, including a refused permission.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Byte copy through a temporary file and a rename; new files are private.
int32_t CopyBytes(const std::string& from, const std::string& to, std::string& err) {
    std::string bytes;
    // The copy is private: WriteFileAtomic creates it with mode 0600.
    int32_t r = pax::ReadTextFile(from, bytes, err, paxCodePage_UTF8);
    if (r != 0) return r;
    return pax::WriteFileAtomic(to, bytes, err, 0600);
}

// The key of a connection's element in a password store: the hex form of
// its name's code-page bytes. Before GB18030 the euro sign was the single
// byte 0x80; a name holding it finds its stored password under that key
// until the next save writes the new one.
std::string PasswordKey(const std::string& store, const std::string& name) {
    // A name without the euro sign always gets the current key. A name with it keeps the current
    // key once the store already holds an element under it; otherwise the key is built character
    // by character, with the euro sign written as "80".
    const std::string hex = pax::UnicodeStrToHexStr(name);
    if (name.find("€") == std::string::npos || store.find("<" + hex + ">") != std::string::npos) return hex;
    std::string old;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = pax::Utf8CharLen(name, i);
        const std::string_view c = std::string_view(name).substr(i, n);
        old += c == "€" ? std::string("80") : pax::UnicodeStrToHexStr(c);
        i += n;
    }
    return old;
}

// Why a text is not a connection file; empty when its structure is sound.
std::string StructureFault(const std::string& text) {
    // Checks the four top-level tags in order and reports the first one that is opened but never
    // closed. Text holding none of them is refused unless it is blank, so an empty or
    // all-whitespace file passes as sound.
    bool any = false;
    for (const char* tag : {"Version", "Groups", "UsedUrls", "DCs"}) {
        const std::string open = std::string("<") + tag + ">";
        const std::string close = std::string("</") + tag + ">";
        const bool hasOpen = text.find(open) != std::string::npos;
        if (hasOpen) any = true;
        if (hasOpen && text.find(close) == std::string::npos) return open + " is not closed";
    }
    if (!any && !pax::TrimWhite(text).empty()) return "not a connection file";
    return {};
}

}  // namespace

// ---- files ----

std::string DBApp::ConnFilePath() const {
    const auto& s = KelvoMainSettings();
    return s.DataPath + "/" + s.KelvoFile;
}

std::string DBApp::TemplateFilePath() const { return KelvoTemplateFilePath(KelvoMainSettings().DataPath); }

// Prefers the user's own file, then the shipped one. When neither exists it returns the user's
// path, so the read error names the file the user would create.
std::string DBApp::ConnItemsFilePath() const {
    const auto& s = KelvoMainSettings();
    const std::string own = s.DataPath + "/" + s.KelvoConnFile;
    if (FileExists(own)) return own;
    const std::string shipped = KelvoShippedDataFolder() + "/" + s.KelvoConnFile;
    return FileExists(shipped) ? shipped : own;
}

std::string DBApp::BackupFilePath() const {
    const auto& s = KelvoMainSettings();
    // The backup has the connection file's name, but lives in the temporary folder.
    return s.TempPath + "/" + s.KelvoFile;
}

// Records what the connection file is now: its inode, size and modification time. A missing file
// is recorded with exists left false, so a later appearance of the file also reads as a change.
void DBApp::NoteConnFileIdentity() {
    FileIdentity id;
    struct stat st {};
    if (::stat(ConnFilePath().c_str(), &st) == 0) {
        id.exists = true;
        id.inode = static_cast<uint64_t>(st.st_ino);
        id.size = static_cast<int64_t>(st.st_size);
        // Seconds times 1000000000 plus the nanoseconds, in 64 bits. For example, 3 s and 5 ns
        // give 3000000005.
        id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    connFileId_ = id;
}

// Any difference from the identity noted at the last load or save counts as a replacement, whether
// in inode, size, time or existence. For this reason the save notes the identity again right after
// writing.
bool DBApp::ConnFileReplaced() const {
    FileIdentity id;
    struct stat st {};
    if (::stat(ConnFilePath().c_str(), &st) == 0) {
        id.exists = true;
        id.inode = static_cast<uint64_t>(st.st_ino);
        id.size = static_cast<int64_t>(st.st_size);
        id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return !(id == connFileId_);
}

DBApp::ReadResult DBApp::ReadConnFile(std::string& text, std::string& err) {
    text.clear();
    const std::string path = ConnFilePath();
    struct stat st {};
    // Only a file known to be absent is reported Missing without a read. Any other stat error
    // falls through to the read, which reports its own error.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        err = path + ": No such file or directory";
        return ReadResult::Missing;
    }
    int32_t r = pax::ReadTextFile(path, text, err, paxCodePage_GB18030);
    if (r == pax::paxErr_FileNotFound) return ReadResult::Missing;
    // A read error or a damaged structure both give Failed, and LoadWebDCItems then marks the file
    // as not to be written over.
    if (r != 0) return ReadResult::Failed;
    const std::string fault = StructureFault(text);
    if (!fault.empty()) {
        err = path + ": " + fault;
        return ReadResult::Failed;
    }
    return ReadResult::OK;
}

void DBApp::KeepDamagedCopy(const std::string& why) {
    // Windows that cannot write the store keep no copy.
    if (!storeWritable_) return;
    const std::string path = ConnFilePath();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    // One copy per version of the file, however often it is loaded.
    const std::string copy = path + ".bad-" + std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "-" +
                             std::to_string(static_cast<long long>(st.st_size));
    std::string err;
    if (FileExists(copy)) return;
    if (CopyBytes(path, copy, err) == 0)
        LogLine("LoadWebDCItems: " + why + "; the file as it was is kept in " + copy);
    else
        LogLine("LoadWebDCItems: " + why + "; keeping a copy failed: " + err);
}

// ---- loading ----

void DBApp::ParseConnFile(const std::string& text, bool IsOrderBy) {
    // Collects one readable line per problem. They are logged, kept beside the damaged copy and
    // shown together once the whole file has been read.
    std::vector<std::string> damaged;
    pax::XmlCursor top(text);

    {
        // Each section is found by a fresh cursor over the whole text, not by one cursor moving on
        // from the previous section.
        pax::XmlCursor c(text);
        dataVersion_ = Unesc(c.Next("Version"));
    }

    // Groups, then the two that always exist.
    groupItems_ = std::make_shared<GroupItems>();
    {
        pax::XmlCursor c(text);
        bool found = false;
        const std::string_view groups = c.Next("Groups", &found);
        pax::XmlCursor g(groups);
        for (;;) {
            bool one = false;
            std::string_view v = g.Next("Group", &one);
            if (!one) break;
            pax::XmlCursor n(v);
            const std::string name = Unesc(n.Next("GroupName"));
            if (name.empty()) {
                damaged.push_back("a group without a name");
                continue;
            }
            // A lookup that succeeds means the name is already held, either exactly or in another
            // letter case. The group is skipped, and its definitions later take the existing
            // spelling where the group name is normalised.
            if (auto same = groupItems_->TryItem(name)) {
                // Names that differ only in letter case are one group: an
                // earlier version let both exist. Its definitions join the
                // first one, so nothing is lost.
                damaged.push_back(same->GroupName == name ? "group " + name + " is listed twice"
                                                          : "group " + name + " differs from group " + same->GroupName +
                                                                " only in letter case; its definitions join " +
                                                                same->GroupName);
                continue;
            }
            groupItems_->Add(name);
        }
    }
    // The two standing groups are added after the file's groups if missing, so a file that lists
    // them keeps its own order.
    for (const char* sys : {"Sample Group", "My Group"})
        if (!groupItems_->Exists(sys)) groupItems_->Add(sys);
    // Only the coordinator sorts while loading; a window keeps the order of the file.
    if (isServer_ && IsOrderBy) SortGroups();

    usedUrls_ = std::make_shared<ConnParaItems>();
    {
        pax::XmlCursor c(text);
        const std::string_view urls = c.Next("UsedUrls");
        pax::XmlCursor u(urls);
        for (;;) {
            bool one = false;
            std::string_view v = u.Next("UsedUrl", &one);
            if (!one) break;
            usedUrls_->Add("", pax::Trim(Unesc(v)), false);
        }
    }

    // Definitions, one by one: one that cannot be read is skipped.
    const KelvoMainLibSettings& set = KelvoMainSettings();
    pax::XmlCursor c(text);
    const std::string_view dcs = c.Next("DCs");
    pax::XmlCursor d(dcs);
    int32_t number = 0;
    for (;;) {
        // The offset before each search lets the loop find stray text between one definition and
        // the next.
        const std::size_t from = d.Offset();
        bool one = false;
        std::string_view v = d.Next("DC", &one);
        if (!one) {
            if (pax::TrimWhite(d.Rest()).size() > 0) damaged.push_back("text after the last definition cannot be read");
            break;
        }
        ++number;
        // The element's content begins just after "<DC>", which is 4 characters, so start is where
        // that tag begins inside dcs. Example: with dcs = "  <DC>x</DC>", v starts at 6, start is
        // 2, and the text from 0 to 2 is blank, so nothing is reported.
        const std::size_t start = static_cast<std::size_t>(v.data() - dcs.data()) - 4;
        if (!pax::TrimWhite(dcs.substr(from, start - from)).empty())
            damaged.push_back("text before definition " + std::to_string(number) + " cannot be read");
        std::string name;
        // The try covers one definition, so a damaged one is skipped and the loop goes on with the
        // next.
        try {
            const std::string dcText(v);
            {
                pax::XmlCursor n(dcText);
                // The name is read before any check, so that a definition failing later can still
                // be named in its message.
                name = Unesc(n.Next("DBConnName"));
            }
            // Every field element must be whole: a value that swallowed a
            // tag means the definition was written cut or damaged.
            for (const char* f : kDCFields) {
                // Each known element must open as often as it closes, at most once.
                // "<Uid>a</Uid><Uid>" gives 2 against 1, and the whole definition is refused.
                const std::size_t o = Count(dcText, std::string("<") + f + ">");
                const std::size_t e = Count(dcText, std::string("</") + f + ">");
                if (o != e || o > 1) pax::RaiseRunError(pax::paxErr_InvalidArgument, std::string("element ") + f + " is damaged");
            }
            // CAFile may be missing (0 and 0) but not cut or repeated.
            if (Count(dcText, "<CAFile>") != Count(dcText, "</CAFile>") || Count(dcText, "<CAFile>") > 1)
                pax::RaiseRunError(pax::paxErr_InvalidArgument, "element CAFile is damaged");
            std::shared_ptr<SubStr> ss = RequestForm("AddNewWebDCItem");
            ss->FillItemsByXML(dcText);
            if (ss->OptStatus() != 0) pax::RaiseRunError(ss->OptStatus(), "AddNewWebDCItem.FillItemsByXML" + ss->OptString());
            // SQLFileList stays escaped because it is parsed as elements below, where each
            // FilePath is unescaped on its own.
            for (const auto& it : ss->SubStrItems())
                if (it->Name() != "SQLFileList") it->SetStrValue(Unesc(it->StrValue()));
            name = SubStrField(*ss, "DBConnName");
            if (name.empty()) pax::RaiseRunError(pax::paxErr_InvalidArgument, "no DBConnName");

            std::string driver = SubStrField(*ss, "Driver");
            std::string probe = driver;
            // A driver without a bracketed kind in front gets "[ASP]". For example, "X" becomes
            // "[ASP]X", while "[ODBC]X" stays as it is.
            if (pax::GetStr(probe, "[", "]", false).empty()) SetSubStrField(*ss, "Driver", "[ASP]" + driver);
            std::string pwds = set.Pwd, pwds1 = set.Pwd1;
            // Each store is searched with its own key, because PasswordKey chooses between the
            // current and the euro-byte form by what that store holds.
            const std::string hex = PasswordKey(pwds, name), hex1 = PasswordKey(pwds1, name);
            // A password the user chose not to keep is not read back either.
            SetSubStrField(*ss, "Pwd",
                    pax::ZoCBool(SubStrField(*ss, "IsSavePwd"))
                        ? Unesc(pax::GetStr(pwds, "<" + hex + ">", "</" + hex + ">", false))
                        : std::string());
            // The proxy password is read back whatever IsSavePwd says.
            SetSubStrField(*ss, "ProxyPwd", Unesc(pax::GetStr(pwds1, "<" + hex1 + ">", "</" + hex1 + ">", false)));
            // A definition without IsUseRemDB reads as True.
            if (SubStrField(*ss, "IsUseRemDB").empty()) SetSubStrField(*ss, "IsUseRemDB", "True");

            // Recent script files.
            struct File {
                int32_t start, length;
                std::string path;
            };
            std::vector<File> files;
            const std::string list = SubStrField(*ss, "SQLFileList");
            pax::XmlCursor fc(list);
            for (;;) {
                bool f1 = false;
                std::string_view fv = fc.Next("SQLFile", &f1);
                if (!f1) break;
                // A separate cursor for each field finds it from the start of the SQLFile element.
                // The save writes the fields in the order FilePath, SelLength, SelStart.
                pax::XmlCursor a(fv), b(fv), e(fv);
                files.push_back({pax::ZoCLng(b.Next("SelStart")), pax::ZoCLng(e.Next("SelLength")),
                                 Unesc(a.Next("FilePath"))});
            }

            auto conn = std::make_shared<DCItem>();
            conn->FillFromDefinition(*ss, this);
            if (conn->OptStatus() != 0) pax::RaiseRunError(conn->OptStatus(), conn->OptString());
            // The definition takes the group's stored spelling. An unknown group sends it to My
            // Group, which always exists after the standing groups are added, so the Item lookup
            // below finds a group.
            if (auto g = groupItems_->TryItem(conn->GroupName)) conn->GroupName = g->GroupName;
            else conn->GroupName = "My Group";
            if (auto same = webDCItems_->TryItem(name); same && same->DBConnName != name) {
                // An earlier version let names that differ only in letter
                // case exist side by side; they cannot share a key. The later
                // one is kept under a free name, its passwords with it.
                std::string freeName;
                // The suffix counts up from 2 until the name is free. "SALES" beside "Sales" loads
                // as "SALES (2)", or as "SALES (3)" when that name is taken too.
                for (int k = 2; freeName.empty() || webDCItems_->Exists(freeName); ++k)
                    freeName = name + " (" + std::to_string(k) + ")";
                conn->DBConnName = freeName;
                damaged.push_back("definition " + std::to_string(number) + " (" + name + ") differs from " +
                                  same->DBConnName + " only in letter case; it is loaded as " + freeName);
            }
            // The group total counts every definition loaded, the renamed ones included.
            webDCItems_->AddDCItem(conn);
            auto g = groupItems_->Item(conn->GroupName);
            g->SetTotalDCItems(g->TotalDCItems() + 1);
            for (const File& f : files)
                if (!conn->SQLFileItems()->Exists(f.path)) conn->SQLFileItems()->Add(f.start, f.length, f.path);
        } catch (const std::exception& e) {
            damaged.push_back("definition " + std::to_string(number) + (name.empty() ? "" : " (" + name + ")") +
                              " skipped: " + e.what());
        }
    }
    // Sorting runs after all definitions are in, so a renamed definition sorts under its new name.
    if (isServer_ && IsOrderBy) SortDCItems();

    if (!damaged.empty()) {
        std::string all;
        for (const auto& w : damaged) {
            LogLine("LoadWebDCItems " + ConnFilePath() + ": " + w);
            all += (all.empty() ? "" : "; ") + w;
        }
        // The copy is kept before the message is shown. It happens once per version of the file,
        // as KeepDamagedCopy decides.
        KeepDamagedCopy(all);
        RaiseFrmMainSayMessage(xpMsgType_Fail, T("_LoadWebDCItemsFail", "导入Kelvo连接定义失败") + ":" + all, true,
                               true, true);
    }
}

void DBApp::LoadWebDCItems(bool IsOrderBy) {
    RunOpt("LoadWebDCItems", [&] {
        const std::string path = ConnFilePath();
        // A first start: the shipped template becomes the user's file.
        if (!FileExists(path) && storeWritable_) {
            const std::string tmpl = TemplateFilePath();
            std::string err;
            // The template is copied only when the data folder exists or could be made. The copy's
            // result is not checked: the read below then finds the file missing and acts on that.
            if (FileExists(tmpl) && pax::ZoMkDir(KelvoMainSettings().DataPath, 0700) == "OK")
                CopyBytes(tmpl, path, err);
        }

        std::string text, err;
        ReadResult r = ReadResult::Failed;
        bool ok = false;
        // At most four reads. The connection list is emptied before each one, so a read that fails
        // leaves nothing half-filled behind.
        for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
            webDCItems_ = std::make_shared<DCItems>();
            r = ReadConnFile(text, err);
            if (r == ReadResult::OK) {
                ok = true;
            } else if (r == ReadResult::Missing) {
                if (!isServer_) {
                    // Nothing stored yet: an empty store until the
                    // coordinator makes the file.
                    text.clear();
                    ok = true;
                } else if (attempt < 3) {
                    // Only a missing file is created; one that failed to
                    // read is never written over.
                    connFileUnreadable_ = false;
                    SaveWebDCItems(false);
                }
            }
        }
        if (!ok) {
            // Only a file that exists but failed to read blocks later saves; a file that stayed
            // missing does not.
            connFileUnreadable_ = r == ReadResult::Failed;
            Fail(T("_OpenKelvoFileErr", "打开KelvoFile错误") + ":" + path + "\r\n" + err);
        }
        connFileUnreadable_ = false;
        // Noted before the parse, so later saves compare against the file that was read.
        NoteConnFileIdentity();

        ParseConnFile(text, IsOrderBy);
        RaiseLoadWebDCItemsOK();
        // The coordinator link comes up once the window has its tree, so
        // that the first change from another window finds it.
        if (!isServer_) SetUpLink();
    });
    // The failure is shown after RunOpt has recorded it, so errors inside the parse are shown too.
    if (OptStatus() != 0)
        RaiseFrmMainSayMessage(xpMsgType_Fail, T("_LoadWebDCItemsFail", "导入Kelvo连接定义失败") + ":" + OptString(),
                               true, true, true);
}

bool DBApp::ReloadIfReplaced() {
    // Only the coordinator reloads here; a window returns false and keeps its copy.
    if (!isServer_ || !ConnFileReplaced()) return false;
    LogLine("The connection file " + ConnFilePath() + " was replaced; loading it again");
    LoadWebDCItems(false);
    return true;
}

// ---- saving ----

std::string DBApp::BuildConnFileText(std::string& pwdText, std::string& pwd1Text) {
    using pax::XMLAddStr;
    std::string t;
    XMLAddStr(t, "Version", Esc(dataVersion_), xpXMLAddWhere_Both, true, 0);
    XMLAddStr(t, "Groups", "", xpXMLAddWhere_Left, true, 0);
    for (const auto& g : *groupItems_) {
        XMLAddStr(t, "Group", "", xpXMLAddWhere_Left, true, 1);
        XMLAddStr(t, "GroupName", Esc(g->GroupName), xpXMLAddWhere_Both, true, 2);
        XMLAddStr(t, "Group", "", xpXMLAddWhere_Right, true, 1);
    }
    XMLAddStr(t, "Groups", "", xpXMLAddWhere_Right, true, 0);
    XMLAddStr(t, "UsedUrls", "", xpXMLAddWhere_Left, true, 0);
    for (const auto& u : *usedUrls_) XMLAddStr(t, "UsedUrl", Esc(u->Value), xpXMLAddWhere_Both, true, 1);
    XMLAddStr(t, "UsedUrls", "", xpXMLAddWhere_Right, true, 0);

    // The password stores are rebuilt from the definitions: a renamed or
    // removed connection leaves nothing behind, and a password is kept only
    // when the user asked for it.
    pwdText.clear();
    pwd1Text.clear();
    XMLAddStr(t, "DCs", "", xpXMLAddWhere_Left, true, 0);
    std::shared_ptr<SubStr> form = RequestForm("UpdateWebDCItem");
    for (const auto& c : *webDCItems_) {
        c->SaveToDefinition(*form);
        if (c->OptStatus() != 0) Fail(c->OptString(), c->OptStatus());
        XMLAddStr(t, "DC", "", xpXMLAddWhere_Left, true, 0);
        for (const char* f : kDCFields) {
            // ConnID is always written as 0, whatever the definition holds.
            const std::string v = std::string(f) == "ConnID" ? std::string("0") : SubStrField(*form, f);
            XMLAddStr(t, f, Esc(v), xpXMLAddWhere_Both, true, 1);
        }
        // Written only when set: files without it read as before.
        if (const std::string ca = SubStrField(*form, "CAFile"); !ca.empty())
            XMLAddStr(t, "CAFile", Esc(ca), xpXMLAddWhere_Both, true, 1);
        XMLAddStr(t, "SQLFileList", "", xpXMLAddWhere_Left, true, 1);
        for (const auto& s : *c->SQLFileItems()) {
            std::string v;
            // Each recent file is written as its own small element, and LoadWebDCItems reads its
            // fields by name.
            XMLAddStr(v, "FilePath", Esc(s->FilePath));
            XMLAddStr(v, "SelLength", std::to_string(s->SelLength));
            XMLAddStr(v, "SelStart", std::to_string(s->SelStart));
            XMLAddStr(t, "SQLFile", v, xpXMLAddWhere_Both, true, 2);
        }
        XMLAddStr(t, "SQLFileList", "", xpXMLAddWhere_Right, true, 1);
        XMLAddStr(t, "DC", "", xpXMLAddWhere_Right, true, 0);

        // Keys always use the current hex form of the current name. After one save, a name holding
        // the euro sign, or a connection renamed when its case clashed, has its password under the
        // key it will be looked up by.
        const std::string hex = pax::UnicodeStrToHexStr(c->DBConnName);
        // The login password is stored only when saving was asked for and it is not empty. A proxy
        // password that is not empty is stored in every case.
        if (c->IsSavePwd && !c->Pwd.empty()) XMLAddStr(pwdText, hex, Esc(c->Pwd));
        if (!c->ProxyPwd.empty()) XMLAddStr(pwd1Text, hex, Esc(c->ProxyPwd));
    }
    XMLAddStr(t, "DCs", "", xpXMLAddWhere_Right, true, 0);
    return t;
}

void DBApp::SaveWebDCItems(bool IsOrderBy) {
    RunOpt("SaveWebDCItems", [&] {
        // Three refusals come before anything is written: a window never writes, a file that
        // failed to read is never overwritten, and a file replaced since the last load or save is
        // not overwritten either.
        if (!isServer_) Fail("SaveWebDCItems can not run at Client.");
        const std::string path = ConnFilePath();
        if (connFileUnreadable_)
            Fail(T("_KelvoFileNotSaved", "连接定义文件读取失败，为免覆盖，不保存") + ":" + path);
        if (ConnFileReplaced())
            Fail(T("_KelvoFileReplaced", "连接定义文件已被替换，为免覆盖，不保存") + ":" + path);
        if (IsOrderBy) {
            SortGroups();
            SortDCItems();
        }
        // An empty URL list is filled with the shipped script URLs before it is written, so the
        // list offered to the user is never empty after a save.
        if (usedUrls_->Count() == 0)
            for (const char* u : kDefaultUrls) usedUrls_->Add("", u, false);

        std::string pwd, pwd1;
        // The text is built and converted once, so each retry writes the same bytes.
        const std::string bytes = pax::Utf8ToGb18030(BuildConnFileText(pwd, pwd1));
        const KelvoMainLibSettings& s = KelvoMainSettings();
        std::string err;
        bool written = false;
        // Up to four attempts. A failed step keeps its message in err and starts the whole
        // sequence again: folder, backup, write. A file that is not there yet needs no backup.
        for (int attempt = 0; attempt < 4 && !written; ++attempt) {
            std::string r = pax::ZoMkDir(s.DataPath, 0700);
            if (r != "OK") {
                err = r;
                continue;
            }
            if (FileExists(path)) {
                r = pax::EnsurePrivateFolder(s.TempPath);
                if (r != "OK") {
                    err = "BackupFile Fail:" + r;
                    continue;
                }
                if (CopyBytes(path, BackupFilePath(), err) != 0) {
                    err = "BackupFile Fail:" + err;
                    continue;
                }
            }
            if (pax::WriteFileAtomic(path, bytes, err, 0600) != 0) {
                err = "Save File Fail:" + err;
                continue;
            }
            written = true;
        }
        if (!written) Fail(T("_SaveKelvoFileErr", "保存KelvoFile错误") + ":" + err);
        // Noted right after the write, so the coordinator's own save does not count as a
        // replacement.
        NoteConnFileIdentity();

        // An empty store is written as 16 spaces rather than as an empty value.
        if (pwd.empty()) pwd = std::string(16, ' ');
        if (pwd1.empty()) pwd1 = std::string(16, ' ');
        std::string opt;
        // The passwords are saved only after the connection file was written. A failure here fails
        // the save even though the file is already on disk.
        if (SaveKelvoMainPasswords(pwd, pwd1, opt) != 0) Fail("SaveIniItems(Pwd): " + opt);
    });
    if (OptStatus() != 0) RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, true);
}

// ---- sorting ----

void DBApp::SortGroups() {
    std::vector<std::shared_ptr<GroupItem>> v;
    for (const auto& g : *groupItems_) v.push_back(g);
    // The sort ignores letter case and is stable, so names equal apart from case keep their
    // earlier order.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return pax::LCase(a->GroupName) < pax::LCase(b->GroupName);
    });
    auto fresh = std::make_shared<GroupItems>();
    for (const auto& g : v) {
        // The sorted groups are rebuilt as new items, carrying their totals and connected counts
        // over.
        auto n = fresh->Add(g->GroupName);
        n->SetTotalDCItems(g->TotalDCItems());
        n->SetConnectedDCItems(g->ConnectedDCItems());
    }
    groupItems_ = fresh;
}

void DBApp::SortDCItems() {
    std::vector<std::shared_ptr<DCItem>> v;
    for (const auto& c : *webDCItems_) v.push_back(c);
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return pax::LCase(a->DBConnName) < pax::LCase(b->DBConnName);
    });
    // The same connection objects are added back in order, so references to them held elsewhere
    // stay valid.
    webDCItems_->Clear();
    for (const auto& c : v) webDCItems_->AddDCItem(c);
}

// ---- driver templates ----

void DBApp::LoadConnItems() {
    RunOpt("LoadConnItems", [&] {
        connItems_ = std::make_shared<::ConnItems>();
        const std::string path = ConnItemsFilePath();
        std::string text, err;
        if (pax::ReadTextFile(path, text, err, paxCodePage_GB18030) != 0) {
            const std::string t = "(" + path + ")";
            RaiseFrmMainSayMessage(xpMsgType_Fail,
                                   T("_LoadConnItemsFail", "导入数据库驱动程序定义失败") + ":" + t + " " + err, true,
                                   true, true);
            Fail(t);
        }
        int32_t kind = 0;
        std::size_t b = 0;
        // The test allows one pass past the last newline, so a last line without one is read too.
        // Then b moves past the end and the loop stops.
        while (b <= text.size()) {
            std::size_t e = text.find('\n', b);
            if (e == std::string::npos) e = text.size();
            std::string line = pax::TrimWhite(std::string_view(text).substr(b, e - b));
            b = e + 1;
            if (line.empty() || line[0] == ';') continue;
            // A closing semicolon is added so that the search for "};" also finds a driver at the
            // end of a line: "Driver={X}" becomes "Driver={X};".
            if (line.back() != ';') line += ';';
            if (line[0] == '[') {
                const std::size_t close = line.find(']');
                if (close != std::string::npos) {
                    const std::string k = pax::UCase(line.substr(1, close - 1));
                    // A [KELVO] or [ODBC] prefix sets the kind for this line and each later line
                    // until the next such prefix. Any other bracketed prefix is removed but leaves
                    // the kind unchanged.
                    if (k == "KELVO") kind = xpConnType_Kelvo;
                    else if (k == "ODBC") kind = xpConnType_ODBC;
                    line.erase(0, close + 1);
                }
            }
            // The search ignores letter case, and 8 is the length of "driver={".
            const std::size_t d = pax::LCaseAscii(line).find("driver={");
            if (d == std::string::npos) continue;
            const std::size_t de = line.find("};", d + 8);
            if (de == std::string::npos) continue;
            const std::string driver = line.substr(d + 8, de - d - 8);
            if (driver.empty()) continue;
            // What remains once the Driver part is cut out becomes the driver's connection text
            // and the source of its parameters.
            const std::string rest = line.substr(0, d) + line.substr(de + 2);
            bool known = false;
            for (const auto& c : *connItems_)
                if (c->Driver == driver) known = true;
            // The first line that names a driver wins; later lines for the same driver are skipped
            // whole.
            if (known) continue;
            auto item = connItems_->Add(static_cast<xpConnType>(kind), driver, rest);
            std::size_t p = 0;
            while (p < rest.size()) {
                std::size_t q = rest.find(';', p);
                if (q == std::string::npos) q = rest.size();
                const std::string part = rest.substr(p, q - p);
                p = q + 1;
                const std::size_t eq = part.find('=');
                if (eq == std::string::npos) continue;
                const std::string name = pax::Trim(part.substr(0, eq));
                const std::string value = pax::Trim(part.substr(eq + 1));
                const std::string low = pax::LCase(name);
                // The driver name and the credentials are never offered as parameters; the dialog
                // asks for those in its own fields.
                if (low.empty() || low == "driver" || low == "uid" || low == "pwd" || low == "user id" ||
                    low == "password")
                    continue;
                if (item->ConnParaItems->Exists(name)) continue;
                // "?" asks the user for the value; a path between the path
                // markers ("\~MapPath~/?\~/MapPath~/") asks too: the
                // dialog puts the markers around what is typed.
                std::string bare = value;
                for (const char* m : {"\\~RootPath~/", "\\~/RootPath~/", "\\~MapPath~/", "\\~/MapPath~/"})
                    bare = pax::ReplaceAll(bare, m, "");
                // A value of "?" asks the user, and so does "\~MapPath~/?\~/MapPath~/", which
                // strips to "?". A value such as "abc" is stored as fixed.
                item->ConnParaItems->Add(name, value, bare == "?");
            }
        }
    });
}

// ---- store operations ----

void DBApp::Send(SubStr& ss, const char* code) {
    // A form whose code was emptied still tells the coordinator what it is.
    if (SubStrField(ss, "TxCode").empty()) SetSubStrField(ss, "TxCode", code);
    SendToKelvoSrv(ss.OutputXmlString(), 100);
}

void DBApp::SaveStore(bool IsOrderBy, const std::string& what) {
    // The caller's status shows whether the save failed, because SaveWebDCItems reports through
    // OptStatus and does not fail on its own.
    SaveWebDCItems(IsOrderBy);
    // A failed save after a change: the operation's name in front.
    if (OptStatus() != 0) Fail(what + "\r\n" + OptString(), OptStatus());
}

std::string DBApp::GroupKey(const GroupItem& group) {
    // Only the group pointer is given, so the key depends on the group alone.
    return GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, &group);
}

void DBApp::AddNewWebDCItem(SubStr& ss) {
    RunOpt("AddNewWebDCItem", [&] {
        // The coordinator reloads first if the file was replaced, so the change is made to what is
        // on disk.
        ReloadIfReplaced();
        const std::string name = SubStrField(ss, "DBConnName");
        // A name that differs from another only in letter case is the same
        // key: refused, and the message names the one that exists.
        if (!NameIsFree(*webDCItems_, name, nullptr, ConnNameOf, [&](const std::string& other, bool exact) {
                // A clash of letter case alone always fails, naming the connection that exists. An
                // exact clash shows a message box in a window, while the coordinator just returns
                // without a change.
                if (!exact) Fail(other + ": " + T("_DBConnExist", "数据库连接已存在！"), pax::paxErr_KeyExists);
                if (!isServer_) RaiseMsgBox(T("_DBConnExist", "数据库连接已存在！"), 16, name);
            }))
            return;
        auto conn = std::make_shared<DCItem>();
        conn->FillFromDefinition(ss, this);
        if (conn->OptStatus() != 0) Fail(conn->OptString(), conn->OptStatus());
        std::string list = SubStrField(ss, "SQLFileList");
        pax::XmlCursor fc(list);
        std::vector<std::tuple<int32_t, int32_t, std::string>> files;
        for (;;) {
            bool one = false;
            std::string_view fv = fc.Next("SQLFile", &one);
            if (!one) break;
            pax::XmlCursor a(fv), b(fv), e(fv);
            files.emplace_back(pax::ZoCLng(b.Next("SelStart")), pax::ZoCLng(e.Next("SelLength")),
                               Unesc(a.Next("FilePath")));
        }
        webDCItems_->AddDCItem(conn);
        for (const auto& [st, len, path] : files)
            if (!conn->SQLFileItems()->Exists(path)) conn->SQLFileItems()->Add(st, len, path);
        currWebDCItem_ = conn;
        // The coordinator saves with sorting. A window updates its tree and forwards the form, but
        // saves nothing itself.
        if (isServer_) {
            SaveStore(true, "AddNewWebDCItem");
        }
        // The group total is raised only after the coordinator's save has succeeded, because a
        // failed save ends the operation first.
        if (auto g = groupItems_->TryItem(SubStrField(ss, "GroupName"))) g->SetTotalDCItems(g->TotalDCItems() + 1);
        if (!isServer_) {
            RaiseAddNewWebDCItem(*conn);
            Send(ss, "AddNewWebDCItem");
        }
    });
}

void DBApp::DelWebDCItem(SubStr& ss) {
    RunOpt("DelWebDCItem", [&] {
        ReloadIfReplaced();
        const std::string name = SubStrField(ss, "DBConnName");
        // openElsewhere_ holds a "<name>" tag for each connection that another window reported
        // open. Such a connection can be neither deleted nor renamed here.
        if (openElsewhere_.find("<" + name + ">") != std::string::npos)
            Fail(T("_TheDCUsedInOtherWindow", "该连接正在被另一个窗口使用"));
        auto conn = webDCItems_->TryItem(name);
        if (!conn) Fail(name + ": " + T("_DBConnNotFound", "数据库连接不存在"), pax::paxErr_InvalidArgument);
        const std::string key = GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get());
        // Removed from the list and cut from this application before the save, so the written file
        // no longer holds it.
        webDCItems_->Remove(name);
        conn->SetParent(nullptr);
        if (auto g = groupItems_->TryItem(conn->GroupName); g && g->TotalDCItems() > 0)
            g->SetTotalDCItems(g->TotalDCItems() - 1);
        if (currWebDCItem_ == conn) currWebDCItem_.reset();
        if (isServer_) {
            SaveStore(false, "DelWebDCItem");
        } else {
            RaiseFrmMainDelTVLeftNodes(key, true);
            RaiseDelWebDCItem(name);
            Send(ss, "DelWebDCItem");
        }
        // The right-hand side stays with the connection whose tab is in
        // front unless that is the one that went.
        if (pax::IEquals(CurrRightWebDCItemKey, name)) CurrRightWebDCItemKey.clear();
    });
}

void DBApp::KelvoConnRename(SubStr& ss) {
    RunOpt("KelvoConnRename", [&] {
        ReloadIfReplaced();
        const std::string oldName = SubStrField(ss, "OldDBConnName");
        const std::string newName = SubStrField(ss, "NewDBConnName");
        if (openElsewhere_.find("<" + oldName + ">") != std::string::npos)
            Fail(T("_TheDCUsedInOtherWindow", "该连接正在被另一个窗口使用"));
        auto conn = webDCItems_->TryItem(oldName);
        if (!conn) Fail(oldName + ": " + T("_DBConnNotFound", "数据库连接不存在"), pax::paxErr_InvalidArgument);
        currWebDCItem_ = conn;
        // A name that differs from another one only in letter case cannot
        // be a key of its own: the connection keeps its name and place.
        if (!NameIsFree(*webDCItems_, newName, conn.get(), ConnNameOf, [&](const std::string& other, bool exact) {
                if (!exact) Fail(other + ": " + T("_KelvoConnExist", "数据库连接已存在"), pax::paxErr_KeyExists);
                if (!isServer_) RaiseMsgBox(T("_KelvoConnExist", "数据库连接已存在"), 48, newName);
            }))
            return;
        const std::string oldKey = GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get());
        // The connection is removed under its old key and added under its new one, so that the
        // keyed lookup follows the name.
        webDCItems_->Remove(oldName);
        conn->DBConnName = newName;
        webDCItems_->AddDCItem(conn);
        if (isServer_) {
            SaveStore(true, "KelvoConnRename");
        } else {
            const std::string newKey = GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get());
            RaiseFrmMainSetValue("TvLeft_Nodes_KeyChange", newKey, oldKey);
            RaiseFrmMainSetValue("TvLeft_Nodes_Text", newName, newKey);
            Send(ss, "KelvoConnRename");
        }
    });
}

void DBApp::AddNewGroup(SubStr& ss) {
    RunOpt("AddNewGroup", [&] {
        ReloadIfReplaced();
        const std::string name = SubStrField(ss, "GroupName");
        // "Äa" beside "äa": one key, refused with the name that exists.
        const auto groupName = [](const auto& g) { return g.GroupName; };
        if (!NameIsFree(*groupItems_, name, nullptr, groupName, [&](const std::string& other, bool exact) {
                if (!exact) Fail(other + ": " + T("_GroupNameExist", "组名已存在。"), pax::paxErr_KeyExists);
                if (!isServer_) RaiseMsgBox(T("_GroupNameExist", "组名已存在。"), 16, name);
            }))
            return;
        auto group = groupItems_->Add(name);
        if (isServer_) {
            SaveStore(true, "AddNewGroup");
        } else {
            const std::string root = GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo);
            const std::string key = GroupKey(*group);
            RaiseFrmMainTvLeftNodesAdd(root, xpTRC_tvwChild, key, name, "Group", "Group");
            Send(ss, "AddNewGroup");
        }
    });
}

void DBApp::DelGroup(SubStr& ss) {
    RunOpt("DelGroup", [&] {
        ReloadIfReplaced();
        const std::string name = SubStrField(ss, "GroupName");
        auto group = groupItems_->TryItem(name);
        if (!group) return;
        const std::string key = GroupKey(*group);
        groupItems_->Remove(name);
        if (isServer_) {
            SaveStore(false, "DelGroup");
        } else {
            RaiseFrmMainDelTVLeftNodes(key, true);
            Send(ss, "DelGroup");
        }
    });
}

void DBApp::KelvoGroupRename(SubStr& ss) {
    RunOpt("KelvoGroupRename", [&] {
        ReloadIfReplaced();
        const std::string oldName = SubStrField(ss, "OldGroupName");
        const std::string newName = SubStrField(ss, "NewGroupName");
        // Any group found under the new name refuses the rename, the group being renamed included.
        // A window shows a message and sets a failure status without text; the coordinator just
        // returns.
        if (groupItems_->TryItem(newName)) {
            if (!isServer_) {
                RaiseMsgBox(T("_GroupNameExist", "组名已存在。"), 48, newName);
                SetOpt(-1, "");
            }
            return;
        }
        auto old = groupItems_->TryItem(oldName);
        if (!old) Fail(oldName + ": " + T("_GroupNotFound", "组不存在"), pax::paxErr_InvalidArgument);
        // Member connections move to the new name first. The new group's counts are then counted
        // again from them, rather than copied from the old group.
        for (const auto& c : *webDCItems_)
            if (c->GroupName == oldName) c->GroupName = newName;
        const std::string oldKey = GroupKey(*old);
        groupItems_->Remove(oldName);
        auto group = groupItems_->Add(newName);
        int32_t total = 0, connected = 0;
        for (const auto& c : *webDCItems_)
            if (c->GroupName == newName) {
                ++total;
                if (c->Status == xpDBConnStatus_Connected) ++connected;
            }
        group->SetTotalDCItems(total);
        group->SetConnectedDCItems(connected);
        CurrGroupName = newName;
        if (isServer_) {
            SaveStore(true, "KelvoGroupRename");
        } else {
            const std::string newKey = GroupKey(*group);
            RaiseFrmMainSetValue("TvLeft_Nodes_KeyChange", newKey, oldKey);
            RaiseFrmMainSetValue("TvLeft_Nodes_Text", newName, newKey);
            Send(ss, "KelvoGroupRename");
        }
    });
}

void DBApp::AddNewUsedUrl(const std::string& Url) {
    RunOpt("AddNewUsedUrl", [&] {
        ReloadIfReplaced();
        // An exact duplicate returns false, so nothing is saved or sent.
        if (!KeepUsedUrl(Url)) return;
        if (isServer_) {
            SaveStore(true, "AddNewUsedUrl");
        } else {
            SubStr& rq = *KelvoTxItems().Item(std::string("AddNewUsedUrl"))->SSReqTitle();
            SetSubStrField(rq, "Url", Url);
            Send(rq, "AddNewUsedUrl");
        }
    });
}

bool DBApp::KeepUsedUrl(const std::string& Url) {
    // The comparison is exact, so URLs that differ only in letter case are both kept.
    for (const auto& u : *usedUrls_)
        if (u->Value == Url) return false;
    usedUrls_->Add("", Url, false);
    return true;
}

void DBApp::AddNewSQLFile(SubStr& ss) {
    RunOpt("AddNewSQLFile", [&] {
        ReloadIfReplaced();
        const std::string name = SubStrField(ss, "DBConnName");
        const std::string path = SubStrField(ss, "FilePath");
        auto conn = webDCItems_->TryItem(name);
        if (!conn) Fail(name + ": " + T("_DBConnNotFound", "数据库连接不存在"), pax::paxErr_InvalidArgument);
        auto& files = *conn->SQLFileItems();
        // A path already listed is not added again. A window copies the selection of the current
        // file onto it, and nothing is saved or sent.
        for (const auto& f : files)
            if (f->FilePath == path) {
                if (!isServer_ && conn->CurrSQLFileItem) {
                    f->SelStart = conn->CurrSQLFileItem->SelStart;
                    f->SelLength = conn->CurrSQLFileItem->SelLength;
                }
                return;
            }
        files.Add(pax::ZoCLng(SubStrField(ss, "SelStart")), pax::ZoCLng(SubStrField(ss, "SelLength")), path);
        // Once the list is longer than MaxListSQLFile, its first item is dropped. With a limit of
        // 10, adding an eleventh file removes item 1.
        if (files.Count() > KelvoMainSettings().MaxListSQLFile) files.Remove(1);
        if (isServer_) {
            SaveStore(false, "AddNewSQLFile");
        } else {
            Send(ss, "AddNewSQLFile");
        }
    });
}

// ---- import and export ----

void DBApp::ImportWebDCItems(const std::string& FilePath) {
    RunOpt("ImportWebDCItems", [&] {
        std::string text, err;
        // The imported file is read and its structure checked before it replaces the store, so an
        // unreadable file never takes its place.
        if (pax::ReadTextFile(FilePath, text, err, paxCodePage_GB18030) != 0) Fail(err);
        const std::string fault = StructureFault(text);
        if (!fault.empty()) Fail(FilePath + ": " + fault);
        if (pax::ZoMkDir(KelvoMainSettings().DataPath, 0700) != "OK" ||
            CopyBytes(FilePath, ConnFilePath(), err) != 0)
            Fail(err);
        // The store is loaded again from the copied file, and a failure to load fails the import.
        LoadWebDCItems(false);
        if (OptStatus() != 0) Fail(OptString(), OptStatus());
    });
}

void DBApp::ExportWebDCItems(const std::string& FilePath) {
    RunOpt("ExportWebDCItems", [&] {
        std::string err;
        // The stored file is copied byte for byte as it is on disk, to a new file with mode 0600.
        if (CopyBytes(ConnFilePath(), FilePath, err) != 0) Fail(err);
    });
}
