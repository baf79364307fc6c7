#include "KelvoApp.h"

#include <atomic>
#include <cstring>

#include "KelvoSettings.h"
#include "KelvoText.h"
#include "WebRecordset.h"
#include "paxCodePage.h"
#include "paxFile.h"
#include "paxText.h"

namespace {

// Failure texts longer than this are cut: a web server can answer with
// megabytes of noise, and a message box or log needs the beginning only.
constexpr std::size_t kMaxFailureInput = 64 * 1024;
constexpr std::size_t kMaxFailureText = 4000;

using pax::FindBytes;

// Cuts UTF-8 text to at most n bytes on a character boundary.
std::string CutUtf8(std::string_view s, std::size_t n) {
    if (s.size() <= n) return std::string(s);
    std::size_t e = n;
    while (e > 0 && (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80) --e;
    return std::string(s.substr(0, e));
}

// Equal in byte length and equal without regard to letter case: the keys
// are ASCII, the values (database names) may hold any letter.
bool IEqualsN(std::string_view a, std::string_view b) { return a.size() == b.size() && pax::IEquals(a, b); }

// ---- connection-text keys ("key=value;") ----
// A key counts at the start of the text or after a ";" (blanks allowed),
// so "db=" never matches inside "userdb=".

std::size_t FindKey(std::string_view t, std::string_view key, bool ignoreCase, std::size_t from = 0) {
    for (std::size_t p = from; p + key.size() <= t.size(); ++p) {
        bool at = ignoreCase ? IEqualsN(t.substr(p, key.size()), key) : t.compare(p, key.size(), key) == 0;
        if (!at) continue;
        std::size_t q = p;
        while (q > 0 && t[q - 1] == ' ') --q;
        if (q == 0 || t[q - 1] == ';') return p;
    }
    return std::string_view::npos;
}

// The value runs to the next ";" or to the end of the text.
std::string KeyValue(std::string_view t, std::string_view key, bool ignoreCase = false, bool* found = nullptr) {
    std::size_t p = FindKey(t, key, ignoreCase);
    if (found) *found = p != std::string_view::npos;
    if (p == std::string_view::npos) return {};
    std::size_t v = p + key.size();
    std::size_t e = t.find(';', v);
    return std::string(t.substr(v, (e == std::string_view::npos ? t.size() : e) - v));
}

// Removes the first key=value (and its ";").
void RemoveKey(std::string& t, std::string_view key, bool ignoreCase) {
    std::size_t p = FindKey(t, key, ignoreCase);
    if (p == std::string::npos) return;
    std::size_t e = t.find(';', p + key.size());
    t.erase(p, (e == std::string::npos ? t.size() : e + 1) - p);
}

// Removes every key=value whose value equals value (letter case ignored).
void RemoveKeyValue(std::string& t, std::string_view key, std::string_view value) {
    std::size_t from = 0;
    for (;;) {
        std::size_t p = FindKey(t, key, true, from);
        if (p == std::string::npos) return;
        std::size_t v = p + key.size();
        std::size_t e = t.find(';', v);
        std::size_t ve = e == std::string::npos ? t.size() : e;
        if (IEqualsN(std::string_view(t).substr(v, ve - v), value)) {
            t.erase(p, (e == std::string::npos ? t.size() : e + 1) - p);
            from = p;
        } else {
            from = p + 1;
        }
    }
}

// Appends a "key=value;" part, keeping the parts separated.
void AppendPart(std::string& t, const std::string& part) {
    if (!t.empty() && t.back() != ';') t.push_back(';');
    t += part;
}

// Case-insensitive replacement of every occurrence.
std::string ReplaceAllCI(const std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    std::string out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t p = std::string::npos;
        for (std::size_t i = pos; i + from.size() <= s.size(); ++i)
            if (IEqualsN(std::string_view(s).substr(i, from.size()), from)) {
                p = i;
                break;
            }
        if (p == std::string::npos) break;
        out.append(s, pos, p - pos).append(to);
        pos = p + from.size();
    }
    out.append(s, std::min(pos, s.size()), std::string::npos);
    return out;
}

std::string Hex2(unsigned char c) {
    static const char* d = "0123456789ABCDEF";
    return std::string{'%', d[c >> 4], d[c & 15]};
}

bool IsAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "http://user:secret@host/" -> "http://user:***@host/" for the trace.
std::string MaskUrl(const std::string& url) {
    std::size_t s = url.find("://");
    if (s == std::string::npos) return url;
    std::size_t hostEnd = url.find_first_of("/?#", s + 3);
    std::size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
    if (at == std::string::npos || at < s + 3) return url;
    std::size_t colon = url.find(':', s + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

// The site root and the script's folder from an "Opt=P" answer.
void ParsePaths(const std::string& answer, std::string& root, std::string& map) {
    std::string rest = answer.substr(2);
    std::size_t nl = rest.find("\r\n");
    std::size_t skip = 2;
    if (nl == std::string::npos) {
        nl = rest.find('\n');
        skip = 1;
    }
    root = pax::TrimWhite(nl == std::string::npos ? rest : rest.substr(0, nl));
    map = pax::TrimWhite(nl == std::string::npos ? std::string() : rest.substr(nl + skip));
}

bool IsWindowsPath(std::string_view p) {
    return p.find('\\') != std::string_view::npos ||
           (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')));
}

// True when path lies in folder (or is folder), compared exactly.
bool Within(const std::string& path, std::string folder, char sep) {
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    if (folder.empty() || path.empty()) return false;
    if (path == folder) return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == sep || folder.back() == sep);
}

// Restriction last index of a schema rowset.
int32_t LastRestriction(int32_t schema) {
    switch (schema) {
    case 1: return 0;
    case 22: return 1;
    case 0: case 2: case 3: case 5: case 7: case 9: case 17: case 19: case 21: case 23: case 24: case 25: case 28:
        return 2;
    case 4: case 6: case 11: case 16: case 20: case 26: case 29:
        return 3;
    case 12: case 14:
        return 4;
    case 13: case 15: case 27:
        return 5;
    case 8: case 10:
        return 6;
    default:
        return 0;
    }
}

// One cut pass: removes every begin...end section from left to right, the
// end searched from one character beyond the begin marker.
bool CutSectionsOnce(std::string& s, std::string_view begin, std::string_view end) {
    std::string out;
    std::size_t pos = 0, search = 0;
    bool changed = false;
    for (;;) {
        std::size_t b = FindBytes(s, begin, search);
        if (b == std::string::npos) break;
        std::size_t vs = b + begin.size();
        if (vs >= s.size()) break;
        std::size_t e = FindBytes(s, end, vs + pax::Utf8CharLen(s, vs));
        if (e == std::string::npos) break;
        out.append(s, pos, b - pos);
        pos = search = e + end.size();
        changed = true;
    }
    if (!changed) return false;
    out.append(s, pos, std::string::npos);
    s.swap(out);
    return true;
}

void CutSections(std::string& s, std::string_view begin, std::string_view end) {
    // A cut can join the halves of a new marker; repeat while anything went.
    for (int pass = 0; pass < 64 && CutSectionsOnce(s, begin, end); ++pass) {
    }
}

}  // namespace

namespace pax {

void CutPhpMessages(std::string& answer, std::string& notices, std::string& warnings) {
    auto cut = [&answer](std::string_view begin, std::string& kept, std::string_view joiner) {
        static const std::string_view end = "<br />\n";
        if (FindBytes(answer, begin, 0) == std::string::npos) return;
        std::string out;
        std::size_t pos = 0, search = 0;
        for (;;) {
            std::size_t b = FindBytes(answer, begin, search);
            if (b == std::string::npos) break;
            std::size_t vs = b + begin.size();
            if (vs >= answer.size()) break;
            std::size_t e = FindBytes(answer, end, vs + Utf8CharLen(answer, vs));
            if (e == std::string::npos) break;
            out.append(answer, pos, b - pos);
            if (!kept.empty()) kept.append(joiner);
            kept.append(answer, vs, e - vs);
            pos = search = e + end.size();
        }
        out.append(answer, pos, std::string::npos);
        answer.swap(out);
    };
    cut("<br />\n<b>Notice</b>", notices, "\r\n");
    cut("<br />\n<b>Warning</b>", warnings, "");
}

std::string PhpFailureText(const std::string& answer, const std::string& notices, const std::string& warnings) {
    std::string work = answer;
    std::string err = XmlGetStr(work, "KelvoErr");
    if (!err.empty()) return err;
    auto section = [&answer](std::string_view begin) -> std::string {
        static const std::string_view end = "<br />";
        std::size_t b = FindBytes(answer, begin, 0);
        if (b == std::string::npos) return {};
        std::size_t vs = b + begin.size();
        if (vs >= answer.size()) return {};
        std::size_t e = FindBytes(answer, end, vs + 1);
        if (e == std::string::npos) return {};
        std::string s = answer.substr(b, e + end.size() - b);
        // Drop "in <b>file</b> on line <b>n</b>": no server paths in messages.
        std::size_t i = s.find("in <b>");
        if (i != std::string::npos) {
            std::size_t l = s.find("</b> on line <b>", i);
            std::size_t le = l == std::string::npos ? std::string::npos : s.find("</b>", l + 16);
            if (le != std::string::npos) s.erase(i, le + 4 - i);
        }
        return s;
    };
    std::string s = section("<b>Parse error</b>");
    if (s.empty()) s = section("<b>Warning</b>");
    if (!s.empty()) return s;
    std::string rest = TrimWhite(work);
    if (!rest.empty() && rest != "<KelvoErr></KelvoErr>") return work;
    if (!warnings.empty()) return warnings;
    if (!notices.empty()) return notices;
    return "Php not response information";
}

std::string EncodeWebStr(std::string_view value, int32_t scriptType, int32_t level) {
    try {
        std::string out;
        out.reserve(value.size() + value.size() / 2);
        if (scriptType == xpScriptType_ASP_NET) {
            // Single-byte characters as their byte, all others as UTF-8.
            for (unsigned char c : value) {
                if (IsAlnum(c)) out.push_back(static_cast<char>(c));
                else out += Hex2(c);
            }
            return out;
        }
        switch (level) {
        case 0:
            for (unsigned char c : pax::Utf8ToGb18030(value, pax::paxBadInput_Replacement)) out += Hex2(c);
            return out;
        case 1: {
            // Per character: the trail bytes of a two-byte character and
            // the digits inside a four-byte one may look like letters or
            // digits, but the whole character is encoded.
            const std::string g = pax::Utf8ToGb18030(value, pax::paxBadInput_Replacement);
            for (std::size_t i = 0; i < g.size();) {
                const std::size_t w = pax::Gb18030CharLen(g, i);
                const unsigned char c = static_cast<unsigned char>(g[i]);
                if (w == 1 && IsAlnum(c)) {
                    out.push_back(static_cast<char>(c));
                } else {
                    for (std::size_t k = 0; k < w; ++k) out += Hex2(static_cast<unsigned char>(g[i + k]));
                }
                i += w;
            }
            return out;
        }
        case 2:
            // Characters beyond ASCII (two- and four-byte ones) go as they
            // are: the HTTP layer sends their GB18030 bytes.
            for (unsigned char c : value) {
                if (IsAlnum(c) || c == 0 || c >= 0x80) out.push_back(static_cast<char>(c));
                else out += Hex2(c);
            }
            return out;
        default:
            return {};
        }
    } catch (...) {
        return {};
    }
}

std::string RemoveHTML(std::string_view text) {
    std::string s(text);
    CutSections(s, "<head>", "</head>");
    CutSections(s, "<HEAD>", "</HEAD>");
    CutSections(s, "<script", "</script>");
    CutSections(s, "<!--", "-->");
    CutSections(s, "</", ">");
    CutSections(s, "<", ">");
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace pax

// ---- the request form ----

// The form body, and beside it the trace that the debug log shows: the
// same fields with passwords and the handshake masked.
struct KelvoApp::Form {
    explicit Form(const KelvoApp& a) : app(a) {}
    void Raw(const char* name, const std::string& v) {
        Name(name);
        body += v;
        trace += pax::MaskSecrets(v);
    }
    void Num(const char* name, long long v) { Raw(name, std::to_string(v)); }
    void Enc(const char* name, const std::string& v) {
        Name(name);
        body += app.EncodeValue(v);
        trace += app.EncodeValue(pax::MaskSecrets(v));
    }
    void Secret(const char* name, const std::string& v) {
        Name(name);
        body += app.EncodeValue(v);
        if (!v.empty()) trace += "***";
    }
    // The login every database request carries.
    void Login() {
        Enc("Driver", app.driverName_);
        Num("ConnTimeout", app.connTimeout_);
        Num("CmdTimeout", app.cmdTimeout_);
        Enc("Conn", app.connSend_);
        Enc("Uid", app.uidSend_);
        Secret("Pwd", app.pwdSend_);
    }
    // The debug switch, the handshake and the database it runs in.
    void DebugHandKeyDB() {
        Num("Debug", app.IsDebug() ? 1 : 0);
        Secret("HandKey", app.handKey_);
        Enc("DB", app.currDatabase_);
    }
    void Name(const char* name) {
        if (!body.empty()) {
            body += '&';
            trace += '&';
        }
        body += name;
        body += '=';
        trace += name;
        trace += '=';
    }
    const KelvoApp& app;
    std::string body;
    std::string trace;
};

class KelvoApp::HttpEvents : public PAXHttpItemEvents {
public:
    explicit HttpEvents(KelvoApp& a) : app_(a) {}
    void NowRunning(double UseTime, int32_t TotalBytes) override { app_.RaiseNowRunning(UseTime, TotalBytes); }

private:
    KelvoApp& app_;
};

// A slice asked for ahead of the reader, on an HTTP item of its own (its
// own connection, kept open for the next one).
struct KelvoApp::Ahead : PAXHttpItemEvents {
    explicit Ahead(KelvoApp& a) : app(a) { item.SetListener(this); }
    ~Ahead() override { item.SetListener(nullptr); }
    // Only the slice the reader waits for shows its progress and can be cancelled.
    void NowRunning(double UseTime, int32_t TotalBytes) override {
        if (!awaited || !app.listener_) return;
        bool IsCancel = false;
        app.listener_->NowRunning(UseTime, TotalBytes, IsCancel);
        if (IsCancel) item.Cancel();
    }

    KelvoApp& app;
    PAXHttpItem item;
    std::string body;  // the request: the slice is found by it
    uint64_t serial = 0;
    bool pending = false;  // sent and not yet taken
    bool awaited = false;
};

// ---- KelvoApp ----

KelvoApp::KelvoApp()
    : paxOptResult("KelvoApp"), httpEvents_(std::make_unique<HttpEvents>(*this)),
      link_(std::make_shared<WebRecordsetSourceLink>()) {
    link_->source = this;
    http_.SetListener(httpEvents_.get());
}

KelvoApp::~KelvoApp() {
    link_->source = nullptr;
    http_.SetListener(nullptr);
}

bool KelvoApp::IsDebug() const { return KelvoSettings().IsDebug; }

std::string KelvoApp::ErrDefaultText() const { return KelvoText("Main", "__OptError", "操作错误"); }

void KelvoApp::SetDriver(const std::string& v) {
    driver_ = v;
    std::size_t a = v.find('[');
    std::size_t b = a == std::string::npos ? std::string::npos : v.find(']', a + 1);
    if (b == std::string::npos) {
        scriptTypeStr_.clear();
        driverName_ = v;
        return;
    }
    scriptTypeStr_ = v.substr(a + 1, b - a - 1);
    driverName_ = v.substr(0, a) + v.substr(b + 1);
}

void KelvoApp::SetRowsPerPage(int32_t v) {
    rowsPerPage_ = v;
    if (rowsPerComm_ < rowsPerPage_) rowsPerComm_ = rowsPerPage_;
    else rowsPerPage_ = rowsPerComm_;
    if (auto rs = current_.lock()) rs->ResetPosition();
}

void KelvoApp::SetCurrDatabase(const std::string& v) {
    const std::string old = currDatabase_.empty() ? v : currDatabase_;
    RewriteForDatabase(old, v);
    currDatabase_ = v;
}

void KelvoApp::RewriteForDatabase(const std::string& oldDb, const std::string& v) {
    const pax::ConnTextForm& form = pax::ConnTextFormOf(driver_);
    std::string& t = connSend_;
    switch (form.dbWrite) {
    case pax::DatabaseWrite::KeyPart:
        // An empty database is never written as an empty key: the
        // connection then keeps its own default database.
        RemoveKeyValue(t, form.dbKey, oldDb);
        if (!v.empty()) AppendPart(t, form.dbKey + v + form.dbTerminator);
        break;
    case pax::DatabaseWrite::PathPart:
        t = ReplaceAllCI(t, "/" + oldDb, "");
        t += "/" + v;
        break;
    case pax::DatabaseWrite::PathBeforeColon: t = ReplaceAllCI(t, "/" + oldDb + ":", "/" + v + ":"); break;
    case pax::DatabaseWrite::BeforeAt: {
        std::size_t at = t.find('@');
        t = v + "@" + (at == std::string::npos ? std::string() : t.substr(at + 1));
        break;
    }
    case pax::DatabaseWrite::None: break;
    }
}

std::string KelvoApp::EncodeValue(const std::string& value) const {
    return pax::EncodeWebStr(value, connScriptType_, KelvoSettings().GetWebStrLvl);
}

void KelvoApp::RaiseNowRunning(double UseTime, int32_t TotalBytes) {
    if (!listener_) return;
    bool IsCancel = false;
    listener_->NowRunning(UseTime, TotalBytes, IsCancel);
    if (IsCancel) http_.Cancel();
}

namespace {

// A failure text, cut to a readable length; html: a page of the web
// server, cleaned of its tags (the gateway's own words are plain text).
[[noreturn]] void FailAnswer(const std::string& text, int32_t number = pax::paxErr_NoNumber, bool html = true) {
    const std::string cut = CutUtf8(text, kMaxFailureInput);
    std::string clean = pax::TrimWhite(html ? pax::RemoveHTML(cut) : cut);
    if (clean.size() > kMaxFailureText) clean = CutUtf8(clean, kMaxFailureText) + " ...";
    throw pax::paxRunError(number, clean, __LINE__);
}

}  // namespace

void KelvoApp::Trace(const std::string& trace) const {
    if (!IsDebug()) return;
    const std::string& path = KelvoSettings().DebugFilePath;
    KelvoEnsureFileFolder(path);
    pax::ZoOptLogInf(MaskUrl(connUrl_) + (trace.empty() ? "" : "?" + trace), path, true);
}

std::string KelvoApp::Send(const Form& form, int32_t timeout) {
    if (connUrl_.empty()) Fail(KelvoText("Main", "__ConnUrlNotNull", "连接的URL不可为空！"));
    http_.SetCmdTimeout(timeout);
    Trace(form.trace);
    http_.GetText(connUrl_, form.body, true, false);
    if (http_.OptStatus() != 0 && http_.LastCutOff() && http_.AcceptCompressed() &&
        http_.ResponseHeader("X-Kelvo-Streamed") == "1") {
        // A streamed answer broke off. The gateway streams only plain reads,
        // which may run again; uncompressed it answers whole, and a failure
        // it met on the way comes back in words.
        http_.SetAcceptCompressed(false);
        http_.GetText(connUrl_, form.body, true, false);
        http_.SetAcceptCompressed(true);
    }
    if (http_.OptStatus() != 0) FailAnswer(http_.OptString(), http_.OptStatus());
    return Checked(http_.TakeResponseText());
}

std::string KelvoApp::Checked(std::string answer) {
    const xpScriptType kind = pax::GetScriptType(driver_);
    std::string notices, warnings;
    if (kind == xpScriptType_JSP && answer.compare(0, 4, "\r\n\r\n") == 0) answer.erase(0, 4);
    if (kind == xpScriptType_PHP) pax::CutPhpMessages(answer, notices, warnings);
    if (answer.compare(0, 2, "OK") == 0) return answer;
    // The gateway's own words (a server's message quoting a value, the
    // "<Null>" of a refusal) are plain text: only a page of the web server
    // is HTML to be cleaned.
    if (answer.compare(0, 10, "<KelvoErr>") == 0) {
        std::string work = CutUtf8(answer, kMaxFailureInput);
        const std::string err = pax::TrimWhite(pax::XmlGetStr(work, "KelvoErr"));
        if (!err.empty()) FailAnswer(err, pax::paxErr_NoNumber, false);
    }
    if (kind == xpScriptType_PHP) FailAnswer(pax::PhpFailureText(CutUtf8(answer, kMaxFailureInput), notices, warnings));
    FailAnswer(answer);
}

void KelvoApp::ResolveSitePaths(std::string& conn) {
    static const std::string rb = "\\~RootPath~/", re = "\\~/RootPath~/";
    static const std::string mb = "\\~MapPath~/", me = "\\~/MapPath~/";
    const bool hasRoot = conn.find(rb) != std::string::npos;
    if (!hasRoot && conn.find(mb) == std::string::npos) return;

    Form f(*this);
    f.Raw("Opt", "P");
    f.Secret("HandKey", handKey_);  // the site's folders only for those who know it
    std::string root, map;
    ParsePaths(Send(f, connTimeout_), root, map);

    const std::string& b = hasRoot ? rb : mb;
    const std::string& e = hasRoot ? re : me;
    std::string copy = conn;
    const std::string path = pax::GetStr(copy, b, e, false);

    // Paths follow the style of the server's folders; ".." is resolved
    // before the containment check, so it cannot leave the site.
    const bool win = IsWindowsPath(root) || IsWindowsPath(map);
    const char sep = win ? '\\' : '/';
    std::string p = win ? pax::ReplaceAll(path, "/", "\\") : pax::ReplaceAll(path, "\\", "/");
    std::string resolved;
    bool outside = true;
    const bool absolute = (!p.empty() && p[0] == sep) || (win && p.size() >= 2 && p[1] == ':');
    if (hasRoot) {
        if (absolute) {
            resolved = pax::GetAbsoluteFilePath(root, p);
            outside = !Within(resolved, root, sep);
        } else {
            resolved = p;
        }
    } else if (!p.empty() && p[0] == sep) {
        resolved = pax::GetAbsoluteFilePath(root, p.substr(1));
        outside = !Within(resolved, root, sep);
    } else {
        resolved = pax::GetAbsoluteFilePath(map, p);
        outside = !Within(resolved, map, sep);
    }
    if (resolved.empty() || (outside && !isAllowOverPath_))
        Fail(KelvoText("Main", "__PathOver", "连接参数中指定的文件路径在站点的主目录的绝对路径之外！"));
    conn = pax::ReplaceAll(conn, b + path + e, resolved);
}

void KelvoApp::PrepareConnText(const std::string& conn) {
    std::string t = conn;
    // User id: "uid=;" gives the empty one; either way the part goes.
    uidSend_ = KeyValue(t, "uid=");
    RemoveKey(t, "uid=", false);
    // The first "driver={...};" part goes.
    if (std::size_t p = FindKey(t, "driver={", false); p != std::string::npos) {
        std::size_t e = t.find("};", p + 8);
        if (e != std::string::npos) t.erase(p, e + 2 - p);
    }
    const xpScriptType kind = pax::GetScriptType(driver_);
    if (kind == xpScriptType_ASP && t.find("dsn=") == std::string::npos) AppendPart(t, "driver={" + driverName_ + "};");

    // What each gateway expects in place of the connection text.
    const pax::ConnTextForm& form = pax::ConnTextFormOf(driver_);
    std::string sendText = t;
    if (form.send && (!form.sendDriver || pax::IEquals(driver_, form.sendDriver))) {
        // "{key=}" stands for the key's value in the connection text.
        sendText.clear();
        for (const char* p = form.send; *p;) {
            if (*p == '{') {
                const char* e = std::strchr(p, '}');
                sendText += KeyValue(t, std::string_view(p + 1, e - p - 1));
                p = e + 1;
            } else {
                sendText += *p++;
            }
        }
    }
    connSend_ = sendText;

    // The current database, read from the connection text as given.
    SetCurrDatabase(form.dbKey ? KeyValue(connStr_, form.dbKey, true) : std::string());
}

void KelvoApp::PrepareLogin(const std::string& ConnStr, const std::string& Pwd) {
    connScriptType_ = pax::GetScriptType(driver_);
    std::string conn = ConnStr;
    ResolveSitePaths(conn);
    connStr_ = conn;
    PrepareConnText(conn);
    pwdSend_ = Pwd;
    if (connUrl_.empty()) Fail(KelvoText("Main", "__ConnUrlNotNull", "连接的URL不可为空！"));
}

void KelvoApp::ConnDBAs(const KelvoApp& verified, const std::string& ConnStr, const std::string& Pwd) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("ConnDB", [&] {
        if (verified.status_ != xpDBConnStatus_Connected || verified.connUrl_ != connUrl_ ||
            verified.driver_ != driver_)
            Fail(KelvoText("Main", "__NotConnected", "还没有连接数据库！"));
        PrepareLogin(ConnStr, Pwd);
        if (connScriptType_ == xpScriptType_iSQLPlus) ISQLPlusShareSession(verified);
        // Every request logs in with its own credentials; the other client's
        // answer to the same login already said that they are good.
        scriptTypeStr_ = verified.scriptTypeStr_;
        scriptWebSite_ = verified.scriptWebSite_;
        status_ = xpDBConnStatus_Connected;
    });
    if (OptStatus() != 0) status_ = xpDBConnStatus_ConnectFail;
}

void KelvoApp::ConnDB(const std::string& ConnStr, const std::string& Uid, const std::string& Pwd) {
    (void)Uid;
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("ConnDB", [&] {
        PrepareLogin(ConnStr, Pwd);
        if (connScriptType_ == xpScriptType_iSQLPlus) return ISQLPlusLogOn();

        Form f(*this);
        f.Raw("Opt", "C");
        f.Login();
        f.DebugHandKeyDB();
        std::string answer = Send(f, connTimeout_);

        std::string work = answer;
        if (scriptTypeStr_.empty()) {
            std::string k = pax::XmlGetStr(work, "KelvoScript");
            scriptTypeStr_ = k.empty() ? "ASP" : k;
        }
        if (scriptWebSite_.empty()) {
            std::string w = pax::XmlGetStr(work, "WebSite");
            scriptWebSite_ = w.empty() ? "IIS" : w;
        }
        status_ = xpDBConnStatus_Connected;
        SetOpt(0, answer);
    });
    if (OptStatus() != 0) status_ = xpDBConnStatus_ConnectFail;
}

std::shared_ptr<WebRecordset> KelvoApp::NewRecordset(bool singleAnswer) {
    auto rs = std::make_shared<WebRecordset>(this, singleAnswer);
    rs->beginRS_ = beginRS_;
    rs->statementSerial_ = statementSerial_;
    current_ = rs;
    return rs;
}

std::string KelvoApp::TakeKnownFieldList() {
    std::string list;
    list.swap(knownedFieldList_);
    return list;
}

std::shared_ptr<WebRecordset> KelvoApp::NextResultOf(const WebRecordset& rs, std::string&& heldText) {
    beginRS_ = rs.beginRS_ + 1;
    lastBeginRS_ = rs.beginRS_;
    if (heldText.empty()) {
        std::string none;
        return Execute(std::string(), none);
    }
    // Held by the answer before: it becomes the current result as if fetched.
    std::shared_ptr<WebRecordset> next = StartNextResult();
    next->FillXmlText(std::move(heldText), 0);
    if (next->OptStatus() == 0) ++execCnt_;
    return next;
}

std::shared_ptr<WebRecordset> KelvoApp::StartNextResult() {
    lastBeginRS_ = beginRS_;
    moveRows_ = 0;
    isNoHeadAndFields_ = 0;
    return NewRecordset(false);
}

std::shared_ptr<WebRecordset> KelvoApp::Execute(const std::string& SQL) {
    std::string none;
    return Execute(SQL, none);
}

std::shared_ptr<WebRecordset> KelvoApp::Execute(const std::string& SQL, std::string& aSQL, bool IsTrans,
                                                bool IsBatInsert, bool IsVerticalGet) {
    m_Err.SetLogFileName(KelvoLogFile());
    return RunOpt("Execute", [&]() -> std::shared_ptr<WebRecordset> {
        if (status_ != xpDBConnStatus_Connected) Fail(KelvoText("Main", "__NotConnected", "还没有连接数据库！"));
        if (!SQL.empty() || !aSQL.empty()) {
            beginRS_ = lastBeginRS_ = 1;
            moveRows_ = 0;
            isNoHeadAndFields_ = knownedFieldList_.empty() ? 0 : 1;
            sql_ = SQL;
            sqlType_ = pax::GetSQLType(SQL, pax::GetDBSType(driver_));
            // The list sections are cut out of aSQL in one pass. An empty
            // section is an empty statement and is left out (the end marker
            // is searched from the start of the section, so it never eats
            // the next section).
            static const std::string_view B = "<#SQL~>", E = "</~SQL#>";
            sqlList_.clear();
            std::string rest;
            std::size_t pos = 0;
            for (;;) {
                std::size_t b = FindBytes(aSQL, B, pos);
                if (b == std::string::npos) break;
                std::size_t e = FindBytes(aSQL, E, b + B.size());
                if (e == std::string::npos) break;
                rest.append(aSQL, pos, b - pos);
                if (e > b + B.size()) sqlList_.push_back(aSQL.substr(b + B.size(), e - b - B.size()));
                pos = e + E.size();
            }
            if (pos > 0) {
                rest.append(aSQL, pos, std::string::npos);
                aSQL.swap(rest);
            }
            ++statementSerial_;
            DropAhead();
            NewRecordset(false);
        } else if (beginRS_ != lastBeginRS_) {
            // The caller asked for the next result.
            StartNextResult();
        } else if (moveRows_ > 0) {
            isNoHeadAndFields_ = 1;
        }
        if (connScriptType_ == xpScriptType_iSQLPlus) return ISQLPlusRun();
        return RunStatement(IsTrans, IsBatInsert, IsVerticalGet);
    });
}

int32_t KelvoApp::SliceRows() const {
    if (qryMaxRows_ == -1) return 65535;
    if (qryMaxRows_ == 0) return rowsPerComm_;
    if (qryMaxRows_ < 1) return 0;
    return qryMaxRows_;
}

KelvoApp::Form KelvoApp::ExecForm(bool IsTrans, bool IsBatInsert, bool IsVerticalGet) const {
    Form f(*this);
    f.Raw("Opt", IsBatInsert ? "I" : (IsVerticalGet ? "V" : "E"));
    f.Login();
    f.Enc("SQL", sql_);
    f.Num("RowsPerComm", SliceRows());
    f.Num("BeginRS", beginRS_);
    f.Num("MoveRows", moveRows_);
    f.Num("IsRemoveSpace", isRemoveSpace_ ? 1 : 0);
    f.Num("IsNoHeadAndFields", isNoHeadAndFields_);
    f.Num("SQLType", sqlType_);
    f.DebugHandKeyDB();
    f.Num("TotalSQL", static_cast<long long>(sqlList_.size()));
    f.Num("IsTrans", IsTrans ? -1 : 0);
    for (std::size_t i = 0; i < sqlList_.size(); ++i) {
        std::string name = "SQL" + std::to_string(i + 1);
        f.Enc(name.c_str(), sqlList_[i]);
    }
    if (allResults_) f.Num("AllRS", 1);
    return f;
}

namespace {
std::atomic<KelvoSecretsMasker> g_secretsMasker{nullptr};
}  // namespace

void SetKelvoSecretsMasker(KelvoSecretsMasker masker) noexcept { g_secretsMasker = masker; }

void KelvoApp::SendStatement(const Form& form, Ahead* ahead, WebRecordset& rs) {
    auto fail = [&](const std::string& text, int32_t number, int32_t line) {
        std::string clean = text;
        if (KelvoSecretsMasker mask = g_secretsMasker.load()) {
            std::vector<std::string> statements = sqlList_;
            statements.push_back(sql_);
            clean = mask(text, statements, pax::GetDBSType(driver_));
        }
        throw pax::paxRunError(number, clean, line);
    };
    std::string answer;
    try {
        answer = ahead ? TakeAhead(*ahead) : Send(form, cmdTimeout_);
    } catch (const pax::paxRunError& e) {
        fail(e.what(), e.Number(), e.Line());
    }
    rs.FillXmlText(std::move(answer), 2);
    if (rs.OptStatus() != 0) fail(rs.OptString(), rs.OptStatus(), __LINE__);
}

std::shared_ptr<WebRecordset> KelvoApp::RunStatement(bool IsTrans, bool IsBatInsert, bool IsVerticalGet) {
    std::shared_ptr<WebRecordset> rs = current_.lock();
    if (!rs) rs = NewRecordset(false);
    SendStatement(ExecForm(IsTrans, IsBatInsert, IsVerticalGet), nullptr, *rs);
    ++execCnt_;
    return rs;
}

void KelvoApp::ContinueFor(WebRecordset* rs, int32_t moveRows) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("Execute", [&] {
        if (status_ != xpDBConnStatus_Connected) Fail(KelvoText("Main", "__NotConnected", "还没有连接数据库！"));
        if (rs->statementSerial_ != statementSerial_)
            Fail(KelvoText("Main", "__RecordsetReplaced",
                           "This result can not fetch more rows: a newer statement ran on the same connection."));
        std::shared_ptr<WebRecordset> self = rs->weak_from_this().lock();
        if (!self) Fail(KelvoText("Main", "__RecordsetNoConn", "This result is not bound to a connection."));
        current_ = self;
        beginRS_ = lastBeginRS_ = rs->beginRS_;
        moveRows_ = moveRows;
        if (moveRows > 0) isNoHeadAndFields_ = 1;
        Form f = ExecForm(false, false, false);
        SendStatement(f, FindAhead(f.body), *rs);
        ++execCnt_;
        // The first continuation may make the gateway keep the rest of the
        // result; the slices after it are asked for once that is done, so
        // that no two requests read the result at the same time.
        if (readAhead_ > 0 && moveRows > 0 && !rs->serverEnd_) PlanAhead(moveRows, SliceRows());
    });
}

KelvoApp::Ahead* KelvoApp::FindAhead(const std::string& body) {
    for (auto& a : ahead_)
        if (a->pending && a->serial == statementSerial_ && a->body == body) return a.get();
    return nullptr;
}

std::string KelvoApp::TakeAhead(Ahead& a) {
    a.pending = false;
    a.awaited = true;
    a.item.Await();
    a.awaited = false;
    if (a.item.OptStatus() != 0) FailAnswer(a.item.OptString(), a.item.OptStatus());
    return Checked(a.item.TakeResponseText());
}

void KelvoApp::PlanAhead(int32_t moveRows, int32_t rows) {
    if (rows <= 0) return;
    std::vector<Form> wanted;
    const int32_t keep = moveRows_;
    for (int32_t k = 1; k <= readAhead_; ++k) {
        const int64_t at = int64_t(moveRows) + int64_t(k) * rows;
        if (at > INT32_MAX) break;
        moveRows_ = static_cast<int32_t>(at);
        wanted.push_back(ExecForm(false, false, false));
    }
    moveRows_ = keep;
    // Requests for slices the reader has passed, or of another statement, go.
    for (auto& a : ahead_) {
        if (!a->pending) continue;
        bool still = a->serial == statementSerial_;
        if (still) {
            still = false;
            for (const Form& w : wanted) still = still || w.body == a->body;
        }
        if (!still) {
            a->item.ReNew();
            a->pending = false;
        }
    }
    for (const Form& w : wanted) {
        if (FindAhead(w.body)) continue;
        Ahead* slot = nullptr;
        for (auto& a : ahead_)
            if (!a->pending) slot = a.get();
        if (!slot) {
            if (ahead_.size() >= static_cast<std::size_t>(readAhead_)) break;
            ahead_.push_back(std::make_unique<Ahead>(*this));
            slot = ahead_.back().get();
        }
        PAXHttpItem& it = slot->item;
        it.SetCmdTimeout(cmdTimeout_);
        it.SetProxy(http_.AccessType(), http_.ProxySrv(), http_.ProxyPort(), http_.UserName(), http_.Password());
        it.SetCAFile(http_.CAFile());
        it.SetAcceptCompressed(http_.AcceptCompressed());
        it.SetMaxBodyBytes(http_.MaxBodyBytes());
        Trace(w.trace);
        it.GetText(connUrl_, w.body, false, false);
        // One that cannot even start is asked for again when its turn comes.
        if (it.OptStatus() != 0) continue;
        slot->body = w.body;
        slot->serial = statementSerial_;
        slot->pending = true;
    }
}

void KelvoApp::DropAhead() {
    for (auto& a : ahead_) {
        if (a->pending) a->item.ReNew();
        a->pending = false;
    }
}

std::shared_ptr<WebRecordset> KelvoApp::OpenSchema(int32_t Schema, const std::vector<std::string>& Restrictions,
                                                   const std::string& SchemaID) {
    (void)SchemaID;
    m_Err.SetLogFileName(KelvoLogFile());
    return RunOpt("OpenSchema", [&]() -> std::shared_ptr<WebRecordset> {
        if (status_ != xpDBConnStatus_Connected) Fail(KelvoText("Main", "__NotConnected", "还没有连接数据库！"));
        ++statementSerial_;
        auto rs = NewRecordset(true);
        const int32_t last = LastRestriction(Schema);
        if (static_cast<int32_t>(Restrictions.size()) < last + 1)
            pax::RaiseRunError(pax::paxErr_SubscriptRange, "Subscript out of range");
        Form f(*this);
        f.Raw("Opt", "S");
        f.Num("ConnTimeout", connTimeout_);
        f.Num("CmdTimeout", cmdTimeout_);
        f.Enc("Conn", connSend_);
        f.Secret("Pwd", pwdSend_);
        f.Num("Schema", Schema);
        f.Num("TotalRest", last);
        for (int32_t i = 0; i <= last; ++i) {
            std::string name = "Rest" + std::to_string(i);
            const std::string& r = Restrictions[static_cast<std::size_t>(i)];
            f.Enc(name.c_str(), r.empty() ? std::string("Empty") : r);
        }
        f.Num("Debug", IsDebug() ? 1 : 0);
        // The gateway logs in and checks the handshake as for every other
        // database request: the user id, the handshake and the database go
        // along (a gateway that does not read them ignores them).
        f.Enc("Uid", uidSend_);
        f.Secret("HandKey", handKey_);
        f.Enc("DB", currDatabase_);
        std::string answer = Send(f, cmdTimeout_);
        rs->FillXmlText(std::move(answer), 2);
        if (rs->OptStatus() != 0) Fail(rs->OptString(), rs->OptStatus());
        return rs;
    });
}

void KelvoApp::GetScriptVersion(const std::string& Driver) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetScriptVersion", [&] {
        Form f(*this);
        f.Raw("Opt", "T");
        f.Num("Debug", IsDebug() ? 1 : 0);
        f.Raw("Driver", Driver);
        std::string work = Send(f, connTimeout_);
        scriptVersion_ = pax::XmlGetStr(work, "Version");
        std::string k = pax::XmlGetStr(work, "KelvoScript");
        scriptTypeStr_ = k.empty() ? "ASP" : k;
        std::string w = pax::XmlGetStr(work, "WebSite");
        scriptWebSite_ = w.empty() ? "IIS" : w;
    });
}

void KelvoApp::GetRootAndMapPath(std::string& RootPath, std::string& MapPath) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("GetRootAndMapPath", [&] {
        Form f(*this);
        f.Raw("Opt", "P");
        f.Secret("HandKey", handKey_);
        ParsePaths(Send(f, cmdTimeout_), RootPath, MapPath);
        status_ = xpDBConnStatus_Connected;
    });
}

void KelvoApp::SetProxy(xpAccessConstants AccessType, const std::string& ProxySrv, int32_t ProxyPort,
                        const std::string& UserName, const std::string& Password) {
    http_.SetProxy(AccessType, ProxySrv, ProxyPort, UserName, Password);
}

void KelvoApp::ChangeLangInf(int32_t LangID) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("ChangeLangInf", [&] {
        std::string opt;
        int32_t r = KelvoChangeLanguage(LangID, opt);
        if (r != 0 && r != 1) Fail(opt, r > 0 ? r : -1);
    });
}

void KelvoApp::ZoOptLogInf(const std::string& OptString, const std::string& LogFileName, bool IsShowTime) {
    pax::ZoOptLogInf(OptString, LogFileName, IsShowTime);
}

std::string KelvoApp::PIDNow() { return pax::PIDNow(); }
