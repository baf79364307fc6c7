#include "KelvoISQLPlus.h"

#include <algorithm>
#include <climits>

#include "KelvoApp.h"
#include "KelvoText.h"
#include "WebRecordset.h"
#include "paxCodePage.h"
#include "paxText.h"

namespace {

constexpr std::size_t npos = std::string::npos;
// Failure texts are for a message box and a log line: the beginning is enough.
constexpr std::size_t kMaxFailureText = 4000;

std::string CutUtf8(std::string_view s, std::size_t n) {
    if (s.size() <= n) return std::string(s);
    std::size_t e = n;
    while (e > 0 && (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80) --e;
    return std::string(s.substr(0, e)) + " ...";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The pages are matched without regard to the letter case of their markup:
// positions found in the lower-case copy are used in the page itself.
struct Page {
    explicit Page(std::string_view t) : text(t), low(pax::LCaseAscii(t)) {}
    // Searches end before limit, so that a search per row stays in its row.
    std::size_t Find(std::string_view lowNeedle, std::size_t from = 0, std::size_t limit = npos) const {
        const std::string_view hay = std::string_view(low).substr(0, std::min(limit, low.size()));
        return from > hay.size() ? npos : hay.find(lowNeedle, from);
    }
    // The next start tag "<name" (followed by a blank, "/" or ">") at or after from.
    std::size_t FindTag(std::string_view name, std::size_t from, std::size_t limit = npos) const {
        const std::string open = "<" + std::string(name);
        for (std::size_t p = Find(open, from, limit); p != npos; p = Find(open, p + 1, limit)) {
            const std::size_t a = p + open.size();
            if (a >= low.size()) return npos;
            if (low[a] == '>' || low[a] == '/' || IsSpace(low[a])) return p;
        }
        return npos;
    }
    std::string_view text;
    std::string low;
};

// Attributes of one start tag ("<input type=hidden name="usid" value="..">"),
// names in lower case, values with their entities decoded.
struct TagAttrs {
    std::vector<std::pair<std::string, std::string>> items;
    bool Has(std::string_view name) const {
        for (const auto& [n, v] : items)
            if (n == name) return true;
        return false;
    }
    std::string Get(std::string_view name) const {
        for (const auto& [n, v] : items)
            if (n == name) return v;
        return {};
    }
};

// Reads the start tag at p (page.text[p] == '<'); end gets the position
// after its ">" (npos when the tag never closes).
TagAttrs ReadTag(const Page& page, std::size_t p, std::size_t& end) {
    TagAttrs t;
    const std::string_view s = page.text;
    std::size_t i = p + 1;
    while (i < s.size() && !IsSpace(s[i]) && s[i] != '>' && s[i] != '/') ++i;  // the tag's name
    for (;;) {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == '/')) ++i;
        if (i >= s.size()) {
            end = npos;
            return t;
        }
        if (s[i] == '>') {
            end = i + 1;
            return t;
        }
        std::size_t n = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
        std::string name = pax::LCaseAscii(s.substr(n, i - n));
        while (i < s.size() && IsSpace(s[i])) ++i;
        std::string value;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && IsSpace(s[i])) ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const char q = s[i];
                const std::size_t e = s.find(q, i + 1);
                if (e == npos) {
                    end = npos;
                    return t;
                }
                value = std::string(s.substr(i + 1, e - i - 1));
                i = e + 1;
            } else {
                const std::size_t v = i;
                while (i < s.size() && !IsSpace(s[i]) && s[i] != '>') ++i;
                value = std::string(s.substr(v, i - v));
            }
        }
        if (!name.empty()) t.items.emplace_back(std::move(name), pax::DecodeHtmlEntities(value));
    }
}

// The element "<name ...>" ... "</name>" that starts at p: its content.
struct Element {
    bool found = false;
    TagAttrs attrs;
    std::size_t vb = 0, ve = 0, end = 0;
};

Element ReadElement(const Page& page, std::string_view name, std::size_t p, std::size_t limit = npos) {
    Element el;
    std::size_t tagEnd;
    el.attrs = ReadTag(page, p, tagEnd);
    if (tagEnd == npos) return el;
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t e = page.Find(close, tagEnd, limit);
    if (e == npos) return el;
    el.found = true;
    el.vb = tagEnd;
    el.ve = e;
    el.end = e + close.size();
    return el;
}

// The first element "<name ...>" whose attribute attr is value (letter case
// of the value ignored), between from and limit.
Element FindElementWith(const Page& page, std::string_view name, std::string_view attr, std::string_view value,
                        std::size_t from = 0, std::size_t limit = npos) {
    for (std::size_t p = page.FindTag(name, from, limit); p != npos; p = page.FindTag(name, p + 1, limit)) {
        std::size_t tagEnd;
        if (!pax::IEquals(ReadTag(page, p, tagEnd).Get(attr), value)) continue;
        Element el = ReadElement(page, name, p, limit);
        if (el.found) return el;
    }
    return {};
}

// The options of a list: what a browser posts for each (its value
// attribute, else its text) and whether it is preselected.
struct Option {
    std::string posted;
    bool selected = false;
};

std::vector<Option> ReadOptions(const Page& page, const Element& select) {
    std::vector<Option> out;
    std::size_t p = page.FindTag("option", select.vb, select.ve);
    while (p != npos) {
        std::size_t tagEnd;
        TagAttrs a = ReadTag(page, p, tagEnd);
        if (tagEnd == npos || tagEnd > select.ve) break;
        // The text runs to "</option>" or to the next option.
        const std::size_t next = page.FindTag("option", tagEnd, select.ve);
        const std::size_t close = page.Find("</option>", tagEnd, next == npos ? select.ve : next);
        const std::size_t e = std::min({close, next, select.ve});
        Option o;
        o.selected = a.Has("selected");
        o.posted = a.Has("value") ? a.Get("value")
                                  : pax::TrimWhite(pax::DecodeHtmlEntities(page.text.substr(tagEnd, e - tagEnd)));
        out.push_back(std::move(o));
        p = next;
    }
    return out;
}

// Removes every begin ... end section (markers matched without regard to
// letter case); an unclosed section runs to the end of the text.
std::string CutSections(std::string_view text, std::string_view lowBegin, std::string_view lowEnd) {
    const std::string low = pax::LCaseAscii(text);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t b = low.find(lowBegin, pos);
        if (b == npos) break;
        out.append(text.substr(pos, b - pos));
        const std::size_t e = low.find(lowEnd, b + lowBegin.size());
        if (e == npos) return out;
        out.push_back(' ');
        pos = e + lowEnd.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string CollapseBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (IsSpace(c)) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The first run of digits, as a count (0 when there is none; a run beyond
// the 32-bit range is no count either).
int32_t FirstNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && !IsDigit(s[i])) ++i;
    long long v = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(v);
}

// The content of a header or data cell as written: the raw text between
// the cell's tags, line breaks and blanks at its ends trimmed.
std::string CellText(std::string_view raw, bool dropTabs) {
    std::string s(raw);
    if (dropTabs) s.erase(std::remove(s.begin(), s.end(), '\t'), s.end());
    return pax::TrimWhite(s);
}

// The named references of HTML 4 beyond ASCII's own: the Latin-1 set,
// which names U+00A0 ... U+00FF in order, and a few of punctuation.
const char* const kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

struct NamedEntity {
    const char* name;
    unsigned long cp;
};

const NamedEntity kOtherEntities[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
    {"trade", 0x2122},   {"euro", 0x20AC},    {"hellip", 0x2026},  {"ndash", 0x2013},   {"mdash", 0x2014},
    {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"ldquo", 0x201C},   {"rdquo", 0x201D},   {"bull", 0x2022},
};

// The code point of a named reference, or 0 when the name is unknown.
unsigned long NamedEntityCodePoint(std::string_view name) {
    // A blank, not U+00A0: the pages use it for the blanks of the value.
    if (name == "nbsp") return ' ';
    for (const auto& e : kOtherEntities)
        if (name == e.name) return e.cp;
    for (unsigned long i = 0; i < 96; ++i)
        if (name == kLatin1Entities[i]) return 0xA0 + i;
    return 0;
}

}  // namespace

namespace pax {

std::string DecodeHtmlEntities(std::string_view text) {
    if (text.find('&') == npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '&') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t semi = text.find(';', i + 1);
        // References are short; a far ";" belongs to something else.
        if (semi == npos || semi - i > 12) {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::string_view ref = text.substr(i + 1, semi - i - 1);
        bool done = false;
        if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            unsigned long cp = 0;
            bool ok = !digits.empty() && digits.size() <= 8;
            for (char d : digits) {
                if (!ok) break;
                int v;
                if (IsDigit(d)) v = d - '0';
                else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                else {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            }
            if (ok && cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                AppendUtf8(out, cp);
                done = true;
            }
        } else {
            if (const unsigned long cp = NamedEntityCodePoint(ref); cp != 0) {
                AppendUtf8(out, cp);
                done = true;
            }
        }
        if (done) {
            i = semi + 1;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::size_t FindOracleErrorCode(std::string_view text) noexcept {
    for (std::size_t p = text.find('-', 3); p != npos; p = text.find('-', p + 1)) {
        const std::size_t b = p - 3;
        const std::string_view pre = text.substr(b, 3);
        if (pre != "ORA" && pre != "PLS" && pre != "SP2") continue;
        if (b > 0 && IsAlnum(text[b - 1])) continue;
        std::size_t d = p + 1;
        while (d < text.size() && IsDigit(text[d])) ++d;
        if (d - p - 1 >= 4) return b;
    }
    return npos;
}

std::string ISQLPlusPlainText(std::string_view html) {
    std::string s = CutSections(html, "<form", "</form>");
    s = CutSections(s, "<script", "</script>");
    s = CutSections(s, "<style", "</style>");
    s = CutSections(s, "<head>", "</head>");
    s = CutSections(s, "<!--", "-->");
    // Tags (line breaks and paragraphs among them) part words; the text
    // between them keeps its entities until the tags are gone, so a decoded
    // "<" is text, not markup.
    std::string t;
    t.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            const std::size_t e = s.find('>', i + 1);
            if (e == npos) break;
            t.push_back(' ');
            i = e + 1;
            continue;
        }
        t.push_back(s[i++]);
    }
    return CollapseBlanks(DecodeHtmlEntities(t));
}

std::string ISQLPlusPrivilege(std::string_view text) {
    const Page page(text);
    const Element select = FindElementWith(page, "select", "name", "privilege");
    if (!select.found) return {};
    for (const Option& o : ReadOptions(page, select))
        if (o.selected) return o.posted;
    return {};
}

ISQLPlusWorkScreen ReadISQLPlusWorkScreen(std::string_view text) {
    ISQLPlusWorkScreen w;
    const Page page(text);
    const Element form = FindElementWith(page, "form", "name", "main");
    if (!form.found) {
        const Element msg = FindElementWith(page, "p", "class", "message");
        if (msg.found) w.message = ISQLPlusPlainText(text.substr(msg.vb, msg.ve - msg.vb));
        if (w.message.empty()) w.message = ISQLPlusPlainText(text);
        return w;
    }
    w.hasForm = true;
    for (std::size_t p = page.FindTag("input", form.vb, form.ve); p != npos;
         p = page.FindTag("input", p + 1, form.ve)) {
        std::size_t tagEnd;
        TagAttrs a = ReadTag(page, p, tagEnd);
        if (tagEnd == npos) break;
        const std::string name = a.Get("name");
        if (name == "usid" && w.usid.empty()) w.usid = a.Get("value");
        else if (name == "exe" && w.exe.empty()) w.exe = a.Get("value");
    }
    const Element output = FindElementWith(page, "select", "name", "output", form.vb, form.ve);
    if (output.found) {
        const std::vector<Option> options = ReadOptions(page, output);
        if (options.size() >= 2) w.output = options[1].posted;
    }
    return w;
}

ISQLPlusResult ReadISQLPlusResult(std::string_view text) {
    ISQLPlusResult r;
    const Page whole(text);
    // iSQL*Plus sends a user whose session is gone back to its log-on page.
    if (FindElementWith(whole, "select", "name", "privilege").found) {
        r.kind = ISQLPlusResult::SessionExpired;
        const Element msg = FindElementWith(whole, "p", "class", "message");
        if (msg.found) r.failure = ISQLPlusPlainText(text.substr(msg.vb, msg.ve - msg.vb));
        return r;
    }
    // The body without the work-screen form, which echoes the statement.
    std::string_view bodyText = text;
    if (std::size_t b = whole.FindTag("body", 0); b != npos) {
        const std::size_t gt = text.find('>', b);
        const std::size_t e = whole.Find("</body>", gt == npos ? b : gt);
        if (gt != npos) bodyText = text.substr(gt + 1, (e == npos ? text.size() : e) - gt - 1);
    }
    const std::string body = CutSections(bodyText, "<form", "</form>");
    const Page page(body);

    std::string_view message = body;
    const std::size_t t = page.FindTag("table", 0);
    const std::size_t te = t == npos ? npos : page.Find("</table>", t);
    if (te != npos) {
        r.hasTable = true;
        message = std::string_view(body).substr(te + 8);
        std::size_t width = 0;
        for (std::size_t p = page.FindTag("tr", t, te); p != npos; p = page.FindTag("tr", p + 1, te)) {
            // A row ends at its "</tr>", or where the next row starts.
            const std::size_t next = page.FindTag("tr", p + 1, te);
            std::size_t rowEnd = page.Find("</tr>", p, next == npos ? te : next);
            if (rowEnd == npos) rowEnd = next == npos ? te : next;
            const bool header = page.FindTag("th", p, rowEnd) != npos;
            if (header && r.hasHeader) continue;  // the header repeated on every screen page
            std::vector<std::string> cells;
            const std::string_view tag = header ? "th" : "td";
            for (std::size_t c = page.FindTag(tag, p, rowEnd); c != npos; c = page.FindTag(tag, c + 1, rowEnd)) {
                const Element cell = ReadElement(page, tag, c, rowEnd);
                if (!cell.found) break;
                // Entities are decoded after the cell is cut out, so a
                // decoded "<", "|" or tab stays in its own cell.
                const bool right = pax::IEquals(cell.attrs.Get("align"), "right");
                const std::string raw = CellText(body.substr(cell.vb, cell.ve - cell.vb), right);
                if (header) {
                    std::string name = DecodeHtmlEntities(raw);
                    name.erase(std::remove_if(name.begin(), name.end(), [](char ch) { return ch == '\r' || ch == '\n'; }),
                               name.end());
                    cells.push_back(std::move(name));
                } else if (raw == "&nbsp;") {
                    cells.emplace_back("<Null>");
                } else {
                    std::string value = DecodeHtmlEntities(raw);
                    if (value == "<Null>") {
                        // The browser reads this text as NULL; a row edited from it would store NULL.
                        r.kind = ISQLPlusResult::Failed;
                        r.failure = KelvoText("Main", "__iSQLPlusNullText",
                                              "结果中有一个值恰好是文本 \"<Null>\"，浏览器会把它当作 NULL；"
                                              "请用函数（如 CONCAT）改写该列后再查询。");
                        return r;
                    }
                    cells.push_back(std::move(value));
                }
                c = cell.end - 1;
            }
            if (header) {
                r.hasHeader = true;
                r.fields = std::move(cells);
            } else {
                width = std::max(width, cells.size());
                r.rows.push_back(std::move(cells));
            }
            p = rowEnd;
        }
        if (r.fields.empty()) r.hasHeader = false;  // a header row without a readable cell
        if (!r.hasHeader && width > 0) {
            // No names: the caller's known field list, or Col1, Col2 ...
            r.fields.clear();
            for (std::size_t i = 0; i < width; ++i) r.fields.push_back("Col" + std::to_string(i + 1));
        }
    }
    const std::string plain = ISQLPlusPlainText(message);
    if (std::size_t code = FindOracleErrorCode(plain); code != npos) {
        r.kind = ISQLPlusResult::Failed;
        r.failure = CutUtf8(plain, kMaxFailureText);
        r.rows.clear();
        return r;
    }
    r.rowsAffected = FirstNumber(plain);
    return r;
}

}  // namespace pax

// ---- the iSQL*Plus path of KelvoApp ----

namespace {

// "key=value;" of a connection text: the key at the start or after a ";".
std::string ConnValue(const std::string& conn, const std::string& key) {
    for (std::size_t p = conn.find(key); p != npos; p = conn.find(key, p + 1)) {
        std::size_t q = p;
        while (q > 0 && conn[q - 1] == ' ') --q;
        if (q != 0 && conn[q - 1] != ';') continue;
        const std::size_t v = p + key.size();
        const std::size_t e = conn.find(';', v);
        return conn.substr(v, (e == npos ? conn.size() : e) - v);
    }
    return {};
}

std::string Msg(const char* key, const char* text) { return KelvoText("Main", key, text); }

}  // namespace

std::string KelvoApp::ISQLPlusMasked(std::string text) const {
    // The session id is as good as the password while the session lives.
    if (isqlUsid_.size() >= 4) text = pax::ReplaceAll(text, isqlUsid_, "***");
    return text;
}

std::string KelvoApp::ISQLPlusSend(const std::string& body, const std::string& trace, int32_t timeout) {
    if (connUrl_.empty()) Fail(Msg("__ConnUrlNotNull", "连接的URL不可为空！"));
    http_.SetCmdTimeout(timeout);
    Trace(trace);
    http_.GetText(connUrl_, body, true, false);
    if (http_.OptStatus() != 0)
        Fail(ISQLPlusMasked(CutUtf8(pax::TrimWhite(pax::RemoveHTML(http_.OptString())), kMaxFailureText)),
             http_.OptStatus());
    std::string page = http_.TakeResponseText();
    // An error page of the web server is no iSQL*Plus answer.
    if (const int32_t code = http_.LastHTTPCode(); code >= 400) {
        std::string text = pax::ISQLPlusPlainText(page);
        if (text.empty()) text = "HTTP " + std::to_string(code);
        Fail(ISQLPlusMasked(CutUtf8(text, kMaxFailureText)));
    }
    return page;
}

void KelvoApp::ISQLPlusLogOn() {
    isqlUsid_.clear();
    isqlExe_.clear();
    isqlOutput_.clear();
    const std::string logOnPage = ISQLPlusSend({}, {}, connTimeout_);
    const std::string privilege = pax::ISQLPlusPrivilege(logOnPage);
    if (privilege.empty()) Fail(Msg("__NotORAiSQLPlus", "连接的URL不是 Oracle iSQL*Plus"));

    // Every value is form-encoded: a password with "&", "=", "%" or "+"
    // must arrive as typed.
    const std::string sid = ConnValue(connStr_, "sid=");
    const std::string head = "action=logon&username=" + EncodeValue(uidSend_) + "&sid=" + EncodeValue(sid) +
                             "&privilege=" + EncodeValue(privilege) + "&password=";
    const std::string answer =
        ISQLPlusSend(head + EncodeValue(pwdSend_), head + (pwdSend_.empty() ? "" : "***"), connTimeout_);

    pax::ISQLPlusWorkScreen w = pax::ReadISQLPlusWorkScreen(answer);
    if (!w.hasForm) {
        Fail(w.message.empty() ? Msg("__ConniSQLPlusErr", "连接 Oracle iSQL*Plus 失败")
                               : CutUtf8(w.message, kMaxFailureText));
    }
    if (w.usid.empty()) Fail(Msg("__ConniSQLPlusErr", "连接 Oracle iSQL*Plus 失败"));
    isqlUsid_ = std::move(w.usid);
    isqlExe_ = std::move(w.exe);
    isqlOutput_ = std::move(w.output);
    scriptTypeStr_ = "Oracle iSQL*Plus CGI";
    scriptWebSite_ = "Apache";
    status_ = xpDBConnStatus_Connected;
}

void KelvoApp::ISQLPlusShareSession(const KelvoApp& verified) {
    isqlUsid_ = verified.isqlUsid_;
    isqlExe_ = verified.isqlExe_;
    isqlOutput_ = verified.isqlOutput_;
}

std::shared_ptr<WebRecordset> KelvoApp::ISQLPlusRun() {
    // The whole result arrives in one page: a continuation (the caller read
    // past the rows, or moved a page) finds every row already held.
    std::shared_ptr<WebRecordset> rs = current_.lock();
    if (rs && !rs->firstAnswer_) return rs;
    if (!rs) rs = NewRecordset(true);
    rs->singleAnswer_ = true;

    auto post = [this](const std::string& statement) {
        const std::string head = "action=query&usid=";
        const std::string rest = "&exe=" + EncodeValue(isqlExe_) + "&output=" + EncodeValue(isqlOutput_) + "&what=";
        const std::string page = ISQLPlusSend(head + EncodeValue(isqlUsid_) + rest + EncodeValue(statement),
                                              head + "***" + rest + EncodeValue(pax::MaskSecrets(statement)),
                                              cmdTimeout_);
        pax::ISQLPlusResult r = pax::ReadISQLPlusResult(page);
        if (r.kind == pax::ISQLPlusResult::SessionExpired) {
            // The session is gone: so is the connection.
            status_ = xpDBConnStatus_ConnectFail;
            std::string text = Msg("__iSQLPlusExpired", "Oracle iSQL*Plus 会话已过期，请重新连接。");
            if (!r.failure.empty()) text += " " + r.failure;
            const std::string masked = ISQLPlusMasked(text);
            isqlUsid_.clear();
            Fail(CutUtf8(masked, kMaxFailureText));
        }
        if (r.kind == pax::ISQLPlusResult::Failed) Fail(ISQLPlusMasked(r.failure));
        return r;
    };

    // The list statements go first, one post each, in order; the first one
    // that fails ends the run.
    pax::ISQLPlusResult last;
    for (const std::string& s : sqlList_) last = post(s);
    if (!sql_.empty() || sqlList_.empty()) last = post(sql_);

    const bool named = last.hasHeader || knownedFieldList_.empty();
    rs->FillTable(last.rowsAffected, named ? &last.fields : nullptr, last.rows);
    if (rs->OptStatus() != 0) Fail(rs->OptString(), rs->OptStatus());
    ++execCnt_;
    return rs;
}
