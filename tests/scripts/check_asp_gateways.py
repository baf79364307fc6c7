#!/usr/bin/env python3
"""Structural check of the ASP and ASP.NET gateways (kelvo.asp, kelvo.aspx).

Neither page can run on this machine (no IIS, no VBScript, no VB.NET
compiler), so this check reads them as text:

- the page directive is there;
- each of the three constants is declared exactly once, in the form the
  deployment rewrites (the same rule as its reader: the prefix on a line
  with no quote character before it, the value closed on that line);
- every operation ("Opt") has its branch in the page's dispatch;
- every request field that the PHP gateway core reads is read by the page
  (the list is taken from Script/src/kelvo_core.php and its MySQL part);
- the blocks of the language are balanced (If/End If, Function/End
  Function, Sub/End Sub, Select/End Select, For/Next, Do/Loop,
  While/Wend or End While, Try/End Try, Class/End Class, With/End With,
  Using/End Using, SyncLock/End SyncLock, Property/End Property);
- in the VBScript page, every name is declared (with Option Explicit an
  undeclared one stops the page at run time, on the line that uses it);
- field names go out escaped as XML attribute values (&amp; first, then
  &quot;, &lt; and &gt;), as the other gateways write them;
- the files are ASCII only.

With --self-test it also makes broken copies of both pages and fails
unless the check refuses every one of them.
"""

import argparse
import os
import re
import sys

# The three constant forms, as the deployment reads and rewrites them.
KINDS = {
    "kelvo.asp": {
        "lang": "VBScript",
        "directive": re.compile(r'^<%@\s*Language="VBScript"[^%]*CodePage=65001[^%]*%>', re.I),
        "consts": [
            ("HAND_KEY", 'Const HAND_KEY = "', '"', "literal"),
            ("VERSION", 'Const VERSION = "<Version>', '</Version>"', "plain"),
            ("MAX_CONN_ERR", "Const MAX_CONN_ERR = ", " ", "number"),
        ],
        "script_tag": "<KelvoScript>ASP</KelvoScript>",
    },
    "kelvo.aspx": {
        "lang": "VB.NET",
        "directive": re.compile(r'^<%@\s*Page\s+Language="VB"[^%]*%>', re.I),
        "consts": [
            ("HAND_KEY", 'Const HAND_KEY As String = "', '"', "literal"),
            ("VERSION", 'Const VERSION As String = "<Version>', "</Version>", "plain"),
            ("MAX_CONN_ERR", "Const MAX_CONN_ERR As Long = ", " ", "number"),
        ],
        "script_tag": "<KelvoScript>ASP.NET</KelvoScript>",
    },
}

OPERATIONS = ["P", "T", "C", "E", "I", "V", "S"]

# Fields that the client sends but that no gateway needs: the driver name
# (the page reaches one kind of database), the debug flag and the client's
# own statement type code.
IGNORED_FIELDS = {"Driver", "Debug", "SQLType"}


def php_fields(core_paths):
    """Request fields that the PHP gateway reads, from its source."""
    text = ""
    for p in core_paths:
        with open(p, encoding="utf-8") as f:
            text += f.read()
    fields = set()
    for pat in (r"\$req\['([A-Za-z0-9_]+)'\]",
                r"kelvo_(?:int|flag|timeout)\(\$req,\s*'([A-Za-z0-9_]+)'"):
        fields.update(re.findall(pat, text))
    # The fields that name who asked what for the kept results.
    for m in re.finditer(r"foreach \(array\(([^)]*)\) as \$k\)", text):
        names = re.findall(r"'([A-Za-z0-9_]+)'", m.group(1))
        if "Conn" in names:
            fields.update(names)
    # Numbered fields: the restrictions "Rest0" ... and the list "SQL1" ...
    if re.search(r"'Rest'\s*\.\s*\$i", text):
        fields.add("Rest*")
    if "^SQL([1-9]" in text:
        fields.add("SQL*")
    return fields - IGNORED_FIELDS


def declarations(text, prefix):
    """Offsets of the prefix on lines with no quote character before it."""
    at = []
    p = text.find(prefix)
    while p >= 0:
        line = text.rfind("\n", 0, p) + 1
        before = text[line:p]
        if '"' not in before and "'" not in before:
            at.append(p)
        p = text.find(prefix, p + 1)
    return at


def check_consts(text, kind, errors):
    for name, pre, suf, form in kind["consts"]:
        at = declarations(text, pre)
        if len(at) != 1:
            errors.append("constant %s: %d declarations of the form %r (exactly one wanted)" % (name, len(at), pre))
            continue
        start = at[0] + len(pre)
        eol = text.find("\n", start)
        eol = len(text) if eol < 0 else eol
        line = text[start:eol]
        if form == "literal":
            i = 0
            while i < len(line):
                if line[i] == '"':
                    if line[i + 1:i + 2] == '"':
                        i += 2
                        continue
                    break
                i += 1
            if i >= len(line) or not line.startswith(suf, i):
                errors.append("constant %s: the string is not closed on its line" % name)
        elif form == "plain":
            if suf not in line:
                errors.append("constant %s: %r does not follow on its line" % (name, suf))
        else:
            m = re.match(r"(\d+)" + re.escape(suf), line)
            if not m:
                errors.append("constant %s: a number and %r must follow %r" % (name, suf, pre))


def code_of(text, kind):
    """The page's code lines with their numbers (1-based), in the code block."""
    lines = text.split("\n")
    out = []
    inside = False
    for no, raw in enumerate(lines, 1):
        line = raw.rstrip("\r")
        if kind["lang"] == "VBScript":
            s = line.strip()
            if s.startswith("<%@"):
                continue
            if s == "<%":
                inside = True
                continue
            if s == "%>":
                inside = False
                continue
        else:
            s = line.strip()
            if s.startswith("<script") and 'runat="server"' in s:
                inside = True
                continue
            if s == "</script>":
                inside = False
                continue
        if inside:
            out.append((no, line))
    return out


def string_end(line, i):
    """The index of the quote that closes the string literal opened at i
    ("" inside it is a quote), or len(line) when the line ends first."""
    j = i + 1
    while j < len(line):
        if line[j] == '"':
            if line[j + 1:j + 2] == '"':
                j += 2
                continue
            break
        j += 1
    return j


def strip_line(line):
    """The line without its string literals and its comment."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c == '"':
            out.append('""')
            i = string_end(line, i) + 1
            # a character literal "x"c
            if i < len(line) and line[i] in "cC" and (i + 1 >= len(line) or not (line[i + 1].isalnum() or line[i + 1] == "_")):
                i += 1
            continue
        if c == "'":
            break
        if line[i:i + 4].upper() == "REM " and (i == 0 or not line[i - 1].isalnum()) and not "".join(out).strip():
            break
        out.append(c)
        i += 1
    return "".join(out).rstrip()


def logical_lines(code):
    """Code lines joined at " _" continuations, without strings and comments."""
    out = []
    buf = ""
    first = None
    for no, line in code:
        s = strip_line(line)
        if first is None:
            first = no
        if s.endswith(" _") or s == "_":
            buf += s[:-1] + " "
            continue
        buf += s
        out.append((first, buf.strip()))
        buf = ""
        first = None
    if buf.strip():
        out.append((first, buf.strip()))
    return out


MODS = r"(?:(?:Public|Private|Protected|Friend|Shared|Overrides|Overridable|NotOverridable|MustOverride|Overloads|Default|ReadOnly|WriteOnly|Static)\s+)*"
OPENERS = [
    ("Function", re.compile(r"^" + MODS + r"Function\s+\w+", re.I)),
    ("Sub", re.compile(r"^" + MODS + r"Sub\s+\w+", re.I)),
    ("Property", re.compile(r"^" + MODS + r"Property\s+(?:Get\s+|Let\s+|Set\s+)?\w+", re.I)),
    ("Class", re.compile(r"^" + MODS + r"Class\s+\w+", re.I)),
    ("Select", re.compile(r"^Select\s+Case\b", re.I)),
    ("For", re.compile(r"^For\b", re.I)),
    ("Do", re.compile(r"^Do\b", re.I)),
    ("While", re.compile(r"^While\b", re.I)),
    ("Try", re.compile(r"^Try$", re.I)),
    ("With", re.compile(r"^With\b", re.I)),
    ("Using", re.compile(r"^Using\b", re.I)),
    ("SyncLock", re.compile(r"^SyncLock\b", re.I)),
]
CLOSERS = [
    ("Function", re.compile(r"^End\s+Function$", re.I)),
    ("Sub", re.compile(r"^End\s+Sub$", re.I)),
    ("Property", re.compile(r"^End\s+Property$", re.I)),
    ("Class", re.compile(r"^End\s+Class$", re.I)),
    ("Select", re.compile(r"^End\s+Select$", re.I)),
    ("If", re.compile(r"^End\s+If$", re.I)),
    ("For", re.compile(r"^Next\b", re.I)),
    ("Do", re.compile(r"^Loop\b", re.I)),
    ("While", re.compile(r"^(?:Wend|End\s+While)$", re.I)),
    ("Try", re.compile(r"^End\s+Try$", re.I)),
    ("With", re.compile(r"^End\s+With$", re.I)),
    ("Using", re.compile(r"^End\s+Using$", re.I)),
    ("SyncLock", re.compile(r"^End\s+SyncLock$", re.I)),
]
# Lines that belong to an open block and need one.
INSIDE = [
    ("If", re.compile(r"^(?:ElseIf\b.*\bThen|Else)$", re.I)),
    ("Select", re.compile(r"^Case\b", re.I)),
    ("Try", re.compile(r"^(?:Catch|Finally)\b", re.I)),
]


def check_blocks(code, kind, errors):
    stack = []
    for no, s in logical_lines(code):
        if not s:
            continue
        # "Exit For", "Continue While", "End ..." are no openers.
        if re.match(r"^(?:Exit|Continue)\s+\w+$", s, re.I):
            continue
        closed = False
        for name, rx in CLOSERS:
            if rx.match(s):
                if not stack:
                    errors.append("line %d: %r closes a block that was never opened" % (no, s))
                elif stack[-1][0] != name:
                    errors.append("line %d: %r closes %s opened on line %d" % (no, s, stack[-1][0], stack[-1][1]))
                    stack.pop()
                else:
                    stack.pop()
                closed = True
                break
        if closed:
            continue
        inside = False
        for name, rx in INSIDE:
            if rx.match(s):
                if not stack or stack[-1][0] != name:
                    errors.append("line %d: %r outside an %s block" % (no, s, name))
                inside = True
                break
        if inside:
            continue
        if re.match(r"^If\b", s, re.I):
            m = re.search(r"\bThen\b(.*)$", s, re.I)
            if not m:
                errors.append("line %d: If without Then" % no)
            elif not m.group(1).strip():
                stack.append(("If", no))
            continue
        for name, rx in OPENERS:
            if rx.match(s):
                # A declaration without a body (MustOverride) opens nothing.
                if name in ("Function", "Sub", "Property") and re.match(r"^(?:\w+\s+)*MustOverride\b", s, re.I):
                    break
                stack.append((name, no))
                break
    for name, no in stack:
        errors.append("line %d: %s is never closed" % (no, name))


# What VBScript and classic ASP know without a declaration.
VBS_KNOWN = set(w.lower() for w in """
And As ByRef ByVal Call Case Class Const Default Dim Do Each Else ElseIf Empty End Eqv Erase Error Exit Explicit
False For Function Get GoTo If Imp In Is Let Loop Me Mod New Next Not Nothing Null On Option Or Preserve Private
Property Public Randomize ReDim Rem Resume Select Set Step Sub Then To True Until Wend While With Xor
Abs Array Asc AscB AscW Atn CBool CByte CCur CDate CDbl Chr ChrB ChrW CInt CLng Cos CreateObject CSng CStr Date
DateAdd DateDiff DatePart DateSerial DateValue Day Escape Eval Execute Exp Filter Fix FormatCurrency
FormatDateTime FormatNumber FormatPercent GetObject GetRef Hex Hour InStr InStrB InStrRev Int IsArray IsDate
IsEmpty IsNull IsNumeric IsObject Join LBound LCase Left LeftB Len LenB Log LTrim Mid MidB Minute Month MonthName
Now Oct Replace RGB Right RightB Rnd Round RTrim ScriptEngine Second Sgn Sin Space Split Sqr StrComp String
StrReverse Tan Time Timer TimeSerial TimeValue Trim TypeName UBound UCase Unescape VarType Weekday WeekdayName
Year RegExp Err
vbCrLf vbCr vbLf vbTab vbTextCompare vbBinaryCompare vbObjectError vbNullChar vbNullString vbNewLine
Request Response Server Application Session Class_Initialize Class_Terminate
""".split())

PROC_RX = re.compile(r"^(?:(?:Public|Private)\s+)?(?:Default\s+)?(?:Function|Sub|Property\s+(?:Get|Let|Set))\s+(\w+)\s*(?:\((.*)\))?\s*$", re.I)


def declared_names(text):
    """Names in a Dim, ReDim, Public or Private list: "a, b(), c(3)"."""
    out = []
    for part in re.sub(r"\([^)]*\)", "", text).split(","):
        part = part.strip()
        if re.match(r"^\w+$", part):
            out.append(part.lower())
    return out


def used_names(s):
    """Identifiers of a stripped line, without members (after ".") and literals."""
    s = re.sub(r"&H[0-9A-Fa-f]+&?", " 0 ", s)
    s = re.sub(r"#[^#]*#", " 0 ", s)
    s = re.sub(r"\b\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b", " 0 ", s)
    names = []
    for m in re.finditer(r"(\.?)\s*\b([A-Za-z_]\w*)", s):
        if m.group(1) == ".":
            continue
        names.append(m.group(2))
    return names


def check_vbscript_names(code, errors):
    """With Option Explicit a name used without a declaration stops the page
    at run time, on the line that uses it; here it is found beforehand."""
    lines = [(no, s) for no, s in logical_lines(code) if s]
    globals_ = set()
    classes = {}
    cls = None
    proc = False
    for no, s in lines:
        m = re.match(r"^Class\s+(\w+)$", s, re.I)
        if m:
            cls = m.group(1).lower()
            classes[cls] = set()
            globals_.add(cls)
            continue
        if re.match(r"^End\s+Class$", s, re.I):
            cls = None
            continue
        m = PROC_RX.match(s)
        if m:
            (classes[cls] if cls else globals_).add(m.group(1).lower())
            proc = True
            continue
        if re.match(r"^End\s+(?:Function|Sub|Property)$", s, re.I):
            proc = False
            continue
        if proc:
            continue
        m = re.match(r"^(?:Dim|Public|Private)\s+(?!Function|Sub|Property|Const)(.*)$", s, re.I)
        if m:
            (classes[cls] if cls else globals_).update(declared_names(m.group(1)))
            continue
        m = re.match(r"^(?:(?:Public|Private)\s+)?Const\s+(\w+)\s*=", s, re.I)
        if m:
            (classes[cls] if cls else globals_).add(m.group(1).lower())
    cls = None
    local = None
    for no, s in lines:
        m = re.match(r"^Class\s+(\w+)$", s, re.I)
        if m:
            cls = m.group(1).lower()
            continue
        if re.match(r"^End\s+Class$", s, re.I):
            cls = None
            continue
        m = PROC_RX.match(s)
        if m:
            local = set()
            for p in (m.group(2) or "").split(","):
                p = re.sub(r"^(?:ByRef|ByVal)\s+", "", p.strip(), flags=re.I).replace("()", "").strip()
                if p:
                    local.add(p.lower())
            if not cls:
                local.add(m.group(1).lower())
            continue
        if re.match(r"^End\s+(?:Function|Sub|Property)$", s, re.I):
            local = None
            continue
        if re.match(r"^(?:End|Exit)\s+\w+$", s, re.I) or re.match(r"^Option\s+Explicit$", s, re.I):
            continue
        m = re.match(r"^(?:Dim|ReDim(?:\s+Preserve)?|Public|Private)\s+(.*)$", s, re.I)
        if m and not re.match(r"^ReDim", s, re.I):
            if local is not None:
                local.update(declared_names(m.group(1)))
            continue
        m = re.match(r"^(?:(?:Public|Private)\s+)?Const\s+(\w+)\s*=(.*)$", s, re.I)
        if m:
            if local is not None:
                local.add(m.group(1).lower())
            s = m.group(2)
        known = VBS_KNOWN | globals_ | (classes.get(cls, set()) if cls else set()) | (local or set())
        for name in used_names(s):
            if name.lower() not in known:
                errors.append("line %d: %s is used but never declared" % (no, name))
                known = known | {name.lower()}


def check_dispatch(code, errors):
    """Every operation has a Case in the Select Case on the operation code."""
    text = "\n".join(strip_comment_only(line) for _, line in code)
    found = set()
    for m in re.finditer(r"^\s*Select\s+Case\s+opt\b(.*?)^\s*End\s+Select", text, re.S | re.I | re.M):
        for case in re.finditer(r'^\s*Case\s+("[^\n]*)$', m.group(1), re.M):
            found.update(re.findall(r'"([A-Z])"', case.group(1)))
    for op in OPERATIONS:
        if op not in found:
            errors.append('operation "%s" has no Case in the dispatch on opt' % op)


def check_fields(code, fields, errors):
    text = "\n".join(strip_comment_only(line) for _, line in code)
    for f in sorted(fields):
        if f == "Rest*":
            ok = '"Rest"' in text
        elif f == "SQL*":
            ok = "^SQL([1-9]" in text
        else:
            ok = '"%s"' % f in text
        if not ok:
            errors.append("request field %s is never read" % f.rstrip("*"))


def check_field_names(code, errors):
    """Each field's name passes an escaping function on its way into the
    field description, and that function escapes "&" before the other
    three (else "&quot;" would become "&amp;quot;")."""
    text = "\n".join(strip_comment_only(line) for _, line in code)
    m = re.search(r'<Field Name=""".*?(?<![.\w])(?!Append\b)(\w+)\(\s*nm\s*\)', text)
    if not m:
        errors.append("field names are not written through an escaping function (<Field Name=... Fn(nm))")
        return
    fn = m.group(1)
    body = re.search(r"^\s*(?:Shared\s+)?Function\s+%s\b(.*?)^\s*End\s+Function" % re.escape(fn), text,
                     re.S | re.M | re.I)
    if not body:
        errors.append("the escaping function %s of field names is not defined" % fn)
        return
    pairs = ['"&", "&amp;"', '"""", "&quot;"', '"<", "&lt;"', '">", "&gt;"']
    at = [body.group(1).find(p) for p in pairs]
    for p, i in zip(pairs, at):
        if i < 0:
            errors.append("the escaping function %s of field names does not replace %s" % (fn, p))
    if min(at) >= 0 and at[0] != min(at):
        errors.append('the escaping function %s of field names does not escape "&" first' % fn)


def strip_comment_only(line):
    """The line without its comment (strings kept)."""
    i = 0
    while i < len(line):
        c = line[i]
        if c == '"':
            i = string_end(line, i) + 1
            continue
        if c == "'":
            return line[:i]
        i += 1
    return line


def check_page(name, data, fields):
    """The problems of one page (empty when it passes)."""
    kind = KINDS[name]
    errors = []
    bad = [i for i, b in enumerate(data) if b > 0x7F]
    if bad:
        line = data[:bad[0]].count(b"\n") + 1
        errors.append("not ASCII: %d bytes from 0x80 up, the first on line %d" % (len(bad), line))
    text = data.decode("ascii", errors="replace")
    first = text.split("\n", 1)[0].rstrip("\r")
    if not kind["directive"].match(first):
        errors.append("the first line is not the page directive: %r" % first[:80])
    check_consts(text, kind, errors)
    code = code_of(text, kind)
    if not code:
        errors.append("no code block found")
        return errors
    if kind["lang"] == "VBScript":
        if not re.search(r"^\s*Option Explicit\s*$", text, re.M):
            errors.append("Option Explicit is missing")
        if text.count("<%") != 2 or text.count("%>") != 2:
            errors.append("a page of one directive and one code block expected (<% and %> twice each)")
    if kind["script_tag"] not in text:
        errors.append("the page does not name its kind: %s" % kind["script_tag"])
    check_blocks(code, kind, errors)
    if kind["lang"] == "VBScript":
        check_vbscript_names(code, errors)
    check_dispatch(code, errors)
    check_fields(code, fields, errors)
    check_field_names(code, errors)
    return errors


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Broken copies: each must fail the check.
def mutations(name, data):
    text = data.decode("ascii")
    consts = KINDS[name]["consts"]
    out = []

    def first_line_replace(desc, pattern, repl, count=1):
        new, n = re.subn(pattern, repl, text, count=count, flags=re.M)
        if n < 1:
            raise SystemExit("self-test: no place for the mutation %r in %s" % (desc, name))
        out.append((desc, new.encode("latin-1")))

    first_line_replace("an End If removed", r"^[ \t]*End If[ \t]*\r?\n", "")
    first_line_replace("a Next removed", r"^[ \t]*Next[ \t]*\r?\n", "")
    first_line_replace("a Loop removed", r"^[ \t]*Loop[ \t]*\r?\n", "")
    first_line_replace("an End Function turned into End Sub", r"^([ \t]*)End Function[ \t]*$", r"\1End Sub")
    first_line_replace("an End Select removed", r"^[ \t]*End Select[ \t]*\r?\n", "")
    first_line_replace("the handshake declared twice", "^(" + re.escape(consts[0][1]) + '.*)$', r"\1\n\1")
    first_line_replace("the limit declared in another form", "^" + re.escape(consts[2][1]) + r"(\d+) ", r"Const MAX_CONN_ERR=\1 ")
    first_line_replace("the version not closed", re.escape("</Version>"), "</Versio>")
    first_line_replace("operation S dropped", r'^([ \t]*Case )"S"', r'\1"X"')
    first_line_replace("field MoveRows not read", r'"MoveRows"', '"MoveRowz"', 0)
    first_line_replace("field Rest not read", r'"Rest"', '"Rezt"', 0)
    first_line_replace("the page directive removed", r"\A<%@[^\n]*\n", "")
    first_line_replace("field names written unescaped", r'(<Field Name=""".*?)\w+\(nm\)', r"\1nm")
    first_line_replace("the double quote of a name turned into an apostrophe", r'"&quot;"', '"\'"')
    if KINDS[name]["lang"] == "VBScript":
        first_line_replace("a variable left out of its Dim", r"^([ \t]+Dim [\w, ()]+), \w+[ \t]*$", r"\1")
    out.append(("a character beyond ASCII", data.replace(b"' ", "' \u00e9 ".encode("utf-8"), 1)))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scripts", required=True, help="the Script folder")
    ap.add_argument("--self-test", action="store_true", help="also check that broken copies fail")
    args = ap.parse_args()
    src = os.path.join(args.scripts, "src")
    fields = php_fields([os.path.join(src, "kelvo_core.php"), os.path.join(src, "part_mysql.php")])
    # A list that lost its fields would let every page pass.
    for must in ("Opt", "HandKey", "Conn", "Uid", "Pwd", "SQL", "MoveRows", "BeginRS", "RowsPerComm",
                 "IsNoHeadAndFields", "IsTrans", "TotalSQL", "Schema", "TotalRest", "Rest*", "SQL*"):
        if must not in fields:
            print("cannot read the request fields of the PHP core: %s missing" % must)
            return 1
    failed = False
    for name in sorted(KINDS):
        data = read(os.path.join(args.scripts, name))
        errors = check_page(name, data, fields)
        for e in errors:
            print("%s: %s" % (name, e))
        failed = failed or bool(errors)
        if not errors:
            print("%s: ok (%d request fields, %d operations)" % (name, len(fields), len(OPERATIONS)))
        if args.self_test:
            passed = [desc for desc, broken in mutations(name, data) if not check_page(name, broken, fields)]
            for desc in passed:
                print("%s: the check passes a broken copy (%s)" % (name, desc))
            if not passed:
                print("%s: every broken copy fails the check" % name)
            failed = failed or bool(passed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
