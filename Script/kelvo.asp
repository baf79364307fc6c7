<%@ Language="VBScript" CodePage=65001 EnableSessionState=False %>
<%
Option Explicit
'
' Kelvo gateway script (classic ASP, VBScript with ADO).
'
' The browser posts one form per request ("Opt" = P, T, C, E, I, V or S);
' this page runs it against the database through ADO and answers "OK"
' followed by tagged text, or a failure text. The text on the wire is
' GB18030 (a superset of GBK that holds every character); inside, the page
' works in VBScript's Unicode strings.
'
' Deployment: copy this one file to the web site. The deployment wizard
' rewrites the three constants below; keep their form exactly as it is.
' Always set a handshake (HAND_KEY) on a server that others can reach: the
' same text goes into the connection settings of the browser. Without one
' the page answers only requests from this computer (see
' KELVO_OPEN_WITHOUT_HANDKEY below). The file is read as UTF-8
' (CodePage=65001), so a handshake in any language keeps its characters.
'
' IIS limits: classic ASP accepts request bodies up to
' "maxRequestEntityAllowed" (200,000 bytes by default); raise it for long
' statement lists. IIS compresses answers when dynamic compression is on:
' this page does not compress by itself.
'
Const HAND_KEY = ""
Const VERSION = "<Version>2.2.0</Version>"
Const MAX_CONN_ERR = 30 ' failed attempts of one client address within KELVO_CONN_ERR_WINDOW

' With no handshake set, requests from other computers are refused: the
' page would otherwise let anyone on the internet try logins and run
' statements. Set this to True only if a front server already keeps
' strangers out (behind a reverse proxy on the same computer every request
' looks local).
Const KELVO_OPEN_WITHOUT_HANDKEY = False

' Failed attempts (wrong handshakes, failed database logins) of one client
' address count within this many seconds; past MAX_CONN_ERR of either kind
' the address is refused until its failures are older than that.
Const KELVO_CONN_ERR_WINDOW = 900
' The longest time limit a request may ask for ("CmdTimeout", seconds), and
' the longest connect time-out ("ConnTimeout").
Const KELVO_MAX_TIME = 600
Const KELVO_MAX_CONN_TIME = 60
' A statement list ("TotalSQL", "SQL1" ...) holds at most this many statements.
Const KELVO_MAX_LIST = 20000
' One answer may not hold more characters than this; a larger result is
' read in slices.
Const KELVO_MAX_ANSWER_CHARS = 16777216
' Rows kept between the requests of one result, in the application's
' memory (never in the web root): each result up to
' KELVO_KEEP_RESULT_MAX_CHARS, all of them together up to
' KELVO_KEEP_TOTAL_MAX_CHARS (the least recently used go first), each for
' KELVO_KEEP_TTL seconds after its last use.
Const KELVO_KEEP_TTL = 600
Const KELVO_KEEP_RESULT_MAX_CHARS = 16777216
Const KELVO_KEEP_TOTAL_MAX_CHARS = 67108864
Const KELVO_KEEP_MAX_ROWS = 1000000
' Asking for this many rows or more means "all rows in one answer".
Const KELVO_ALL_ROWS = 65535
' With "AllRS=1" a statement text of several results answers all of them
' at once, each after this mark (no value can hold "<~": the row check
' refuses it), so a client that reads them all needs one round trip.
Const KELVO_NEXT_RS = "<~NextRS~>"

' Error numbers of this page (vbObjectError + 7001, + 7002): a failure whose
' text goes to the client inside "KelvoErr", and a refusal answered with a
' bare marker ("~HandKeyErr~", "~ConnErrTomore~").
Const KELVO_ERR_FAIL = -2147214503
Const KELVO_ERR_REFUSAL = -2147214502

' ADO constants.
Const adCmdText = 1
Const adUseServer = 2
Const adStateClosed = 0
Const adTypeBinary = 1
Const adTypeText = 2
Const adReadAll = -1
Const adErrFeatureNotAvailable = 3251

' Application variables of this page start with this text.
Const KELVO_APP = "kelvo.gw."

Dim gConn          ' the ADO connection of this request, or Nothing
Dim gLoginWorked   ' the last failed connect got past the login (a wrong database)
Set gConn = Nothing
gLoginWorked = False
Randomize

KelvoMain

' ---------------------------------------------------------------------------
' Failures.

Sub KelvoFail(text)
    Err.Raise KELVO_ERR_FAIL, "Kelvo", text
End Sub

Sub KelvoRefuse(marker)
    Err.Raise KELVO_ERR_REFUSAL, "Kelvo", marker
End Sub

Function KelvoErrText(text)
    KelvoErrText = "<KelvoErr>" & Replace(CStr(text), "</KelvoErr>", "", 1, -1, vbTextCompare) & "</KelvoErr>"
End Function

' Text of an error as the user should read it.
Function KelvoMessage(num, desc)
    If num = KELVO_ERR_FAIL Then
        KelvoMessage = desc
    Else
        KelvoMessage = "(" & num & ") " & desc
    End If
End Function

Function KelvoMax(a, b)
    If a > b Then
        KelvoMax = a
    Else
        KelvoMax = b
    End If
End Function

Function KelvoMin(a, b)
    If a < b Then
        KelvoMin = a
    Else
        KelvoMin = b
    End If
End Function

' Seconds since 1970 (local time: only differences are used).
Function KelvoNow()
    KelvoNow = DateDiff("s", #1/1/1970#, Now())
End Function

Function KelvoRegExp(pattern)
    Dim re
    Set re = New RegExp
    re.Pattern = pattern
    re.Global = True
    re.IgnoreCase = False
    Set KelvoRegExp = re
End Function

' Whitespace (blanks, tabs, line ends) off both ends.
Function KelvoTrimWs(s)
    KelvoTrimWs = KelvoRegExp("^\s+|\s+$").Replace(CStr(s), "")
End Function

' A growing list of texts, joined once at the end.
Class KelvoBuf
    Private items()
    Public Count
    Public Chars

    Private Sub Class_Initialize()
        ReDim items(15)
        Count = 0
        Chars = 0
    End Sub

    Public Sub Add(s)
        If Count > UBound(items) Then
            ReDim Preserve items(2 * Count + 16)
        End If
        items(Count) = s
        Count = Count + 1
        Chars = Chars + Len(s)
    End Sub

    Public Function Item(i)
        Item = items(i)
    End Function

    Public Function Text()
        If Count = 0 Then
            Text = ""
        Else
            Dim a()
            ReDim a(Count - 1)
            Dim i
            For i = 0 To Count - 1
                a(i) = items(i)
            Next
            Text = Join(a, "")
        End If
    End Function

    ' The items as an array (0 items: an empty array).
    Public Function Items2()
        If Count = 0 Then
            Items2 = Array()
        Else
            Dim a()
            ReDim a(Count - 1)
            Dim i
            For i = 0 To Count - 1
                a(i) = items(i)
            Next
            Items2 = a
        End If
    End Function
End Class

' ---------------------------------------------------------------------------
' The code page of the wire: GB18030. Its one- and two-byte characters are
' those of GBK, so older clients read every GBK character as before.

' GB18030 bytes (a byte array) to text.
Function KelvoFromWireBytes(bytes)
    Dim st
    KelvoFromWireBytes = ""
    If IsNull(bytes) Or IsEmpty(bytes) Then
        Exit Function
    End If
    Set st = CreateObject("ADODB.Stream")
    st.Type = adTypeBinary
    st.Open
    st.Write bytes
    st.Position = 0
    st.Type = adTypeText
    st.Charset = "GB18030"
    KelvoFromWireBytes = st.ReadText(adReadAll)
    st.Close
End Function

' GB18030 bytes written as hexadecimal digits to text.
Function KelvoFromWireHex(hexDigits)
    Dim doc, e
    Set doc = CreateObject("MSXML2.DOMDocument")
    Set e = doc.createElement("b")
    e.dataType = "bin.hex"
    e.text = hexDigits
    KelvoFromWireHex = KelvoFromWireBytes(e.nodeTypedValue)
End Function

' A byte array as "0x" and upper-case hexadecimal digits.
Function KelvoHexBytes(bytes)
    Dim doc, e
    Set doc = CreateObject("MSXML2.DOMDocument")
    Set e = doc.createElement("b")
    e.dataType = "bin.hex"
    e.nodeTypedValue = bytes
    KelvoHexBytes = "0x" & UCase(e.text)
End Function

' ---------------------------------------------------------------------------
' Request fields, read from the raw body of the form post only: fields in
' the address would put passwords into web-server logs, and the platform's
' own form parsing would guess the code page.

Function KelvoIsHex2(h)
    Dim i
    KelvoIsHex2 = False
    If Len(h) <> 2 Then
        Exit Function
    End If
    For i = 1 To 2
        If InStr("0123456789abcdefABCDEF", Mid(h, i, 1)) = 0 Then
            Exit Function
        End If
    Next
    KelvoIsHex2 = True
End Function

' Decodes "+" and "%XX" of a form value. Escaped bytes from 80 up are
' bytes of GB18030 characters: a run of them is decoded as a whole.
Function KelvoUrlDecode(s)
    Dim b, i, p, h, c, run, n
    If InStr(s, "+") > 0 Then
        s = Replace(s, "+", " ")
    End If
    If InStr(s, "%") = 0 Then
        KelvoUrlDecode = s
        Exit Function
    End If
    Set b = New KelvoBuf
    run = ""
    i = 1
    n = Len(s)
    Do While i <= n
        p = InStr(i, s, "%")
        If p = 0 Then
            p = n + 1
        End If
        If p > i Then
            If run <> "" Then
                b.Add KelvoFromWireHex(run)
                run = ""
            End If
            b.Add Mid(s, i, p - i)
        End If
        If p > n Then
            Exit Do
        End If
        h = Mid(s, p + 1, 2)
        If KelvoIsHex2(h) Then
            c = CLng("&H" & h)
            If c < 128 Then
                If run <> "" Then
                    b.Add KelvoFromWireHex(run)
                    run = ""
                End If
                b.Add ChrW(c)
            Else
                run = run & h
            End If
            i = p + 3
        Else
            If run <> "" Then
                b.Add KelvoFromWireHex(run)
                run = ""
            End If
            b.Add "%"
            i = p + 1
        End If
    Loop
    If run <> "" Then
        b.Add KelvoFromWireHex(run)
    End If
    KelvoUrlDecode = b.Text()
End Function

' The form fields as a dictionary (names compared exactly). The body is
' GB18030: its multibyte characters hold no "&", "=" or "%" byte, so it is
' decoded first and split afterwards.
Function KelvoRequest()
    Dim req, total, body, parts, item, eq, fieldCount
    Set req = CreateObject("Scripting.Dictionary")
    total = Request.TotalBytes
    If total > 0 Then
        body = KelvoFromWireBytes(Request.BinaryRead(total))
        parts = Split(body, "&")
        fieldCount = UBound(parts) + 1
        If fieldCount > KELVO_MAX_LIST + 100 Then
            KelvoFail "The request holds too many fields"
        End If
        For Each item In parts
            If item <> "" Then
                eq = InStr(item, "=")
                If eq = 0 Then
                    req(KelvoUrlDecode(item)) = ""
                Else
                    req(KelvoUrlDecode(Left(item, eq - 1))) = KelvoUrlDecode(Mid(item, eq + 1))
                End If
            End If
        Next
    End If
    Set KelvoRequest = req
End Function

Function KelvoReqStr(req, name)
    If req.Exists(name) Then
        KelvoReqStr = CStr(req(name))
    Else
        KelvoReqStr = ""
    End If
End Function

Function KelvoInt(req, name, def)
    Dim v
    KelvoInt = def
    If Not req.Exists(name) Then
        Exit Function
    End If
    v = Trim(CStr(req(name)))
    If KelvoRegExp("^[+-]?\d{1,10}$").Test(v) Then
        KelvoInt = Fix(CDbl(v))
    End If
End Function

Function KelvoFlag(req, name)
    Dim v
    v = LCase(Trim(KelvoReqStr(req, name)))
    KelvoFlag = (v = "-1" Or v = "1" Or v = "true")
End Function

' The list statements "SQL1" ... "SQL"+"TotalSQL", in order. Only fields
' that are present are read: the count is the client's word, not a loop
' bound.
Function KelvoList(req)
    Dim total, found(), k, m, re, no, b, i
    total = KelvoInt(req, "TotalSQL", 0)
    If total <= 0 Then
        KelvoList = Array()
        Exit Function
    End If
    If total > KELVO_MAX_LIST Then
        KelvoFail "A statement list may hold at most " & KELVO_MAX_LIST & " statements (""TotalSQL"" was " _
            & total & "); send it in parts"
    End If
    ReDim found(total)
    Set re = KelvoRegExp("^SQL([1-9][0-9]{0,9})$")
    For Each k In req.Keys
        If Left(k, 3) = "SQL" Then
            If re.Test(k) Then
                no = CDbl(Mid(k, 4))
                If no <= total Then
                    If Trim(CStr(req(k))) <> "" Then
                        found(CLng(no)) = CStr(req(k))
                    End If
                End If
            End If
        End If
    Next
    Set b = New KelvoBuf
    For i = 1 To total
        If Not IsEmpty(found(i)) Then
            b.Add found(i)
        End If
    Next
    KelvoList = b.Items2()
End Function

' Seconds a request may ask for, capped on this side.
Function KelvoTimeout(req, name, def, maxSeconds)
    Dim t
    t = KelvoInt(req, name, def)
    If t <= 0 Then
        KelvoTimeout = maxSeconds
    Else
        KelvoTimeout = KelvoMin(t, maxSeconds)
    End If
End Function

' ---------------------------------------------------------------------------
' The gate in front of every request but "T": the address's lockout, the
' handshake, and (without a handshake) this computer only. Failures are
' counted per client address in the application's memory: wrong
' handshakes ("h"), failed logins per account ("d": host and user), and
' the logins under way ("p"), which count as failures until they succeed,
' so that many slow attempts at once cannot pass the limit.

Function KelvoClientAddr()
    KelvoClientAddr = CStr(Request.ServerVariables("REMOTE_ADDR"))
    If KelvoClientAddr = "" Then
        KelvoClientAddr = "-"
    End If
End Function

Function KelvoIsLocal(addr)
    Dim a
    a = addr
    If a = "::1" Then
        KelvoIsLocal = True
        Exit Function
    End If
    If LCase(Left(a, 7)) = "::ffff:" Then
        a = Mid(a, 8)
    End If
    KelvoIsLocal = KelvoRegExp("^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$").Test(a)
End Function

' Compares the handshake without stopping at the first difference (also
' its length).
Function KelvoHandKeyOk(req)
    Dim given, diff, i, n, m
    If HAND_KEY = "" Then
        KelvoHandKeyOk = True
        Exit Function
    End If
    given = KelvoReqStr(req, "HandKey")
    n = Len(HAND_KEY)
    m = Len(given)
    diff = 0
    If n <> m Then
        diff = 1
    End If
    For i = 1 To m
        diff = diff Or ((AscW(Mid(HAND_KEY, ((i - 1) Mod n) + 1, 1)) And &HFFFF&) Xor (AscW(Mid(given, i, 1)) And &HFFFF&))
    Next
    KelvoHandKeyOk = (diff = 0)
End Function

' One address's record: "h" count and first time; per account "d" count
' and first time; logins under way "p" with the time they count until.
Class KelvoGuardRec
    Public hCount, hTime, d, p

    Private Sub Class_Initialize()
        hCount = 0
        hTime = 0
        Set d = CreateObject("Scripting.Dictionary")
        Set p = CreateObject("Scripting.Dictionary")
    End Sub

    ' What has expired is left out.
    Public Sub Decode(text)
        Dim lines, ln, f, now1
        now1 = KelvoNow()
        If IsEmpty(text) Or IsNull(text) Then
            Exit Sub
        End If
        lines = Split(CStr(text), vbLf)
        For Each ln In lines
            f = Split(ln, vbTab)
            If UBound(f) >= 2 Then
                Select Case f(0)
                    Case "h"
                        If CDbl(f(1)) > 0 And now1 - CDbl(f(2)) <= KELVO_CONN_ERR_WINDOW Then
                            hCount = CDbl(f(1))
                            hTime = CDbl(f(2))
                        End If
                    Case "d"
                        If UBound(f) >= 3 Then
                            If CDbl(f(2)) > 0 And now1 - CDbl(f(3)) <= KELVO_CONN_ERR_WINDOW Then
                                d(f(1)) = Array(CDbl(f(2)), CDbl(f(3)))
                            End If
                        End If
                    Case "p"
                        If CDbl(f(2)) >= now1 Then
                            p(f(1)) = CDbl(f(2))
                        End If
                End Select
            End If
        Next
    End Sub

    Public Function Encode()
        Dim b, k
        Set b = New KelvoBuf
        If hCount > 0 Then
            b.Add "h" & vbTab & hCount & vbTab & hTime & vbLf
        End If
        For Each k In d.Keys
            b.Add "d" & vbTab & k & vbTab & d(k)(0) & vbTab & d(k)(1) & vbLf
        Next
        For Each k In p.Keys
            b.Add "p" & vbTab & k & vbTab & p(k) & vbLf
        Next
        Encode = b.Text()
    End Function

    Public Function LoginsFailed()
        Dim k, n
        n = 0
        For Each k In d.Keys
            n = n + d(k)(0)
        Next
        LoginsFailed = n
    End Function

    Public Function Blocked()
        Blocked = (hCount >= MAX_CONN_ERR Or LoginsFailed() >= MAX_CONN_ERR)
    End Function
End Class

Function KelvoGuardName(addr)
    KelvoGuardName = KELVO_APP & "g." & addr
End Function

Function KelvoGuardLoad(addr)
    Dim rec
    Set rec = New KelvoGuardRec
    rec.Decode Application(KelvoGuardName(addr))
    Set KelvoGuardLoad = rec
End Function

' Saves a record (an empty one is removed). Called under Application.Lock.
Sub KelvoGuardSave(addr, rec)
    Dim text
    text = rec.Encode()
    If text = "" Then
        Application.Contents.Remove KelvoGuardName(addr)
    Else
        Application(KelvoGuardName(addr)) = text
    End If
End Sub

' Now and then, removes the records of addresses whose failures expired.
Sub KelvoGuardSweep()
    Dim names, k, b, i, rec
    If Int(Rnd() * 200) <> 0 Then
        Exit Sub
    End If
    Set b = New KelvoBuf
    For Each k In Application.Contents
        If Left(k, Len(KELVO_APP) + 2) = KELVO_APP & "g." Then
            b.Add k
        End If
    Next
    names = b.Items2()
    For i = 0 To UBound(names)
        Set rec = New KelvoGuardRec
        rec.Decode Application(names(i))
        If rec.Encode() = "" Then
            Application.Contents.Remove names(i)
        End If
    Next
End Sub

' The gate's verdict for one request under the lock: "" to go on, or the marker.
Function KelvoGuardGate(addr, ok)
    Dim rec, verdict
    Application.Lock
    On Error Resume Next
    Set rec = KelvoGuardLoad(addr)
    verdict = ""
    If rec.Blocked() Then
        verdict = "~ConnErrTomore~"
    ElseIf Not ok Then
        If rec.hCount = 0 Then
            rec.hTime = KelvoNow()
        End If
        rec.hCount = rec.hCount + 1
        verdict = "~HandKeyErr~"
    Else
        rec.hCount = 0   ' the right handshake clears its own count
        rec.hTime = 0
    End If
    KelvoGuardSave addr, rec
    KelvoGuardSweep
    If Err.Number <> 0 Then
        ' The count could not be kept; the handshake still decides.
        If ok Then
            verdict = ""
        Else
            verdict = "~HandKeyErr~"
        End If
    End If
    Application.Unlock
    KelvoGuardGate = verdict
End Function

Sub KelvoGate(req)
    Dim addr, ok, verdict
    addr = KelvoClientAddr()
    If HAND_KEY = "" And Not KELVO_OPEN_WITHOUT_HANDKEY And Not KelvoIsLocal(addr) Then
        KelvoFail "This gateway has no handshake set, so it answers requests from its own computer only. " _
            & "Set one in the script on the web server (the constant HAND_KEY, a long secret text), and enter the " _
            & "same text as the handshake (HandKey) of the connection."
    End If
    ok = KelvoHandKeyOk(req)
    If MAX_CONN_ERR <= 0 Then
        If Not ok Then
            KelvoRefuse "~HandKeyErr~"
        End If
        Exit Sub
    End If
    If ok And IsEmpty(Application(KelvoGuardName(addr))) Then
        Exit Sub   ' this address never failed nor logged in
    End If
    verdict = KelvoGuardGate(addr, ok)
    If verdict <> "" Then
        KelvoRefuse verdict
    End If
End Sub

' Admits a login under way, or refuses it when the address is at its limit.
Function KelvoGuardAdmit(addr, token, untilTime)
    Dim rec
    Application.Lock
    On Error Resume Next
    Set rec = KelvoGuardLoad(addr)
    If rec.Blocked() Or rec.LoginsFailed() + rec.p.Count >= MAX_CONN_ERR Then
        KelvoGuardAdmit = False
    Else
        rec.p(token) = untilTime
        KelvoGuardSave addr, rec
        KelvoGuardAdmit = True
    End If
    Application.Unlock
End Function

Sub KelvoGuardDone(addr, token, account, failed)
    Dim rec
    Application.Lock
    On Error Resume Next
    Set rec = KelvoGuardLoad(addr)
    If rec.p.Exists(token) Then
        rec.p.Remove token
    End If
    If failed Then
        If rec.d.Exists(account) Then
            rec.d(account) = Array(rec.d(account)(0) + 1, rec.d(account)(1))
        Else
            rec.d(account) = Array(1, KelvoNow())
        End If
    ElseIf rec.d.Exists(account) Then
        rec.d.Remove account
    End If
    KelvoGuardSave addr, rec
    Application.Unlock
End Sub

' Which account a login tries: the server named in the connection text
' and the user. Failed logins are counted per client address and account.
Function KelvoAccountKey(req)
    Dim conn, parts, kv, eq, k, host
    conn = KelvoReqStr(req, "Conn")
    host = ""
    parts = Split(conn, ";")
    For Each kv In parts
        eq = InStr(kv, "=")
        If eq > 0 Then
            k = LCase(Trim(Left(kv, eq - 1)))
            Select Case k
                Case "server", "data source", "dsn", "address", "addr", "network address", "host", "dbq"
                    host = host & k & "=" & LCase(Trim(Mid(kv, eq + 1))) & ";"
            End Select
        End If
    Next
    If host = "" Then
        host = LCase(Trim(conn))
    End If
    KelvoAccountKey = Escape(host & vbLf & KelvoReqStr(req, "Uid"))
End Function

' Logs in with the request's credentials. The attempt counts as a failure
' of its address from before it starts until it succeeds; a success clears
' the failures of its own account only.
Sub KelvoConnect(req)
    Dim addr, account, token, untilTime, errNum, errSrc, errDesc, failed
    If MAX_CONN_ERR <= 0 Then
        KelvoDbOpen req
        Exit Sub
    End If
    addr = KelvoClientAddr()
    account = KelvoAccountKey(req)
    token = Hex(Int(Rnd() * 2147483647)) & Hex(Int(Rnd() * 2147483647))
    untilTime = KelvoNow() + KelvoTimeout(req, "ConnTimeout", 12, KELVO_MAX_CONN_TIME) + 120
    If Not KelvoGuardAdmit(addr, token, untilTime) Then
        KelvoRefuse "~ConnErrTomore~"
    End If
    gLoginWorked = False
    On Error Resume Next
    KelvoDbOpen req
    errNum = Err.Number
    errSrc = Err.Source
    errDesc = Err.Description
    On Error GoTo 0
    failed = (errNum <> 0 And Not gLoginWorked)
    KelvoGuardDone addr, token, account, failed
    If errNum <> 0 Then
        Err.Raise errNum, errSrc, errDesc
    End If
End Sub

' ---------------------------------------------------------------------------
' The database, through ADO. "Conn" is an ADO connection text; the user and
' password travel apart ("Uid", "Pwd") and go to Open as its own arguments,
' so that they cannot add settings to the connection text.

' The provider's messages of the last failure, or the error's own.
Function KelvoAdoErrors(errNum, errDesc)
    Dim e, t
    t = ""
    On Error Resume Next
    If Not gConn Is Nothing Then
        For Each e In gConn.Errors
            If t <> "" Then
                t = t & "; "
            End If
            t = t & "(" & e.NativeError & ") " & e.Description
        Next
    End If
    If t = "" Then
        t = "(" & errNum & ") " & errDesc
    End If
    KelvoAdoErrors = t
End Function

Sub KelvoDbOpen(req)
    Dim conn, uid, pwd, db, cur, errNum, errDesc, text
    Set gConn = CreateObject("ADODB.Connection")
    gConn.ConnectionTimeout = KelvoTimeout(req, "ConnTimeout", 12, KELVO_MAX_CONN_TIME)
    gConn.CommandTimeout = KelvoTimeout(req, "CmdTimeout", 120, KELVO_MAX_TIME)
    gConn.CursorLocation = adUseServer
    conn = KelvoReqStr(req, "Conn")
    uid = KelvoReqStr(req, "Uid")
    pwd = KelvoReqStr(req, "Pwd")
    On Error Resume Next
    If uid = "" And pwd = "" Then
        gConn.Open conn
    Else
        gConn.Open conn, uid, pwd
    End If
    errNum = Err.Number
    errDesc = Err.Description
    If errNum <> 0 Then
        text = KelvoAdoErrors(errNum, errDesc)
        ' SQL Server: the login worked, the database could not be opened.
        If InStr(text, "(4060)") > 0 Or InStr(text, "(911)") > 0 Then
            gLoginWorked = True
        End If
        Set gConn = Nothing
        On Error GoTo 0
        KelvoFail text
    End If
    db = Trim(KelvoReqStr(req, "DB"))
    If db <> "" Then
        cur = ""
        cur = gConn.DefaultDatabase
        Err.Clear
        If LCase(CStr(cur)) <> LCase(db) Then
            gConn.DefaultDatabase = db
            errNum = Err.Number
            errDesc = Err.Description
            If errNum <> 0 Then
                text = KelvoAdoErrors(errNum, errDesc)
                gLoginWorked = True   ' a wrong database is no failed login
                KelvoDbClose
                On Error GoTo 0
                KelvoFail text
            End If
        End If
    End If
End Sub

Sub KelvoDbClose()
    On Error Resume Next
    If Not gConn Is Nothing Then
        If gConn.State <> adStateClosed Then
            gConn.Close
        End If
    End If
    Set gConn = Nothing
End Sub

' Field descriptions of a recordset: Array(name, type, size, binary).
' ADO's field types are the codes the client reads.
Function KelvoAdoFields(rs)
    Dim n, i, f, out(), t
    n = rs.Fields.Count
    If n = 0 Then
        KelvoAdoFields = Empty
        Exit Function
    End If
    ReDim out(n - 1)
    For i = 0 To n - 1
        Set f = rs.Fields(i)
        t = f.Type
        out(i) = Array(CStr(f.Name), t, KelvoMin(CDbl(f.DefinedSize), 2147483647), (t = 128 Or t = 204 Or t = 205))
    Next
    KelvoAdoFields = out
End Function

' One statement text's results: the current one has fields (a row set) or
' not (a count of affected rows).
Class KelvoResults
    Public rs
    Public Fields
    Public Affected
    Private buf, bufRow, bufRows

    Public Sub Run(sql)
        Dim ra
        ra = 0
        Set rs = gConn.Execute(sql, ra, adCmdText)
        Load ra
    End Sub

    Public Sub Attach(recordset)
        Set rs = recordset
        Load 0
    End Sub

    Private Sub Load(ra)
        buf = Empty
        bufRow = 0
        bufRows = 0
        If rs Is Nothing Then
            Fields = Empty
            Affected = 0
        ElseIf rs.State = adStateClosed Then
            Fields = Empty
            If IsNumeric(ra) Then
                Affected = KelvoMax(CDbl(ra), 0)
            Else
                Affected = 0
            End If
        Else
            Fields = KelvoAdoFields(rs)
            Affected = -1
        End If
    End Sub

    ' The next row (0-based values) or Empty at the end.
    Public Function Fetch()
        Dim r(), i, n
        Fetch = Empty
        If IsEmpty(Fields) Then
            Exit Function
        End If
        If bufRow >= bufRows Then
            If rs.EOF Then
                Exit Function
            End If
            buf = rs.GetRows(500)
            bufRows = UBound(buf, 2) + 1
            bufRow = 0
        End If
        n = UBound(Fields)
        ReDim r(n)
        For i = 0 To n
            r(i) = buf(i, bufRow)
        Next
        bufRow = bufRow + 1
        Fetch = r
    End Function

    ' Passes over up to n rows; returns how many there were.
    Public Function Skip(n)
        Dim left1, got, k
        left1 = n
        Skip = 0
        If IsEmpty(Fields) Then
            Exit Function
        End If
        k = KelvoMin(bufRows - bufRow, left1)
        bufRow = bufRow + k
        left1 = left1 - k
        Do While left1 > 0
            If rs.EOF Then
                Exit Do
            End If
            got = rs.GetRows(KelvoMin(left1, 1000))
            left1 = left1 - (UBound(got, 2) + 1)
        Loop
        Skip = n - left1
    End Function

    ' Moves to the next result; False when there is none.
    Public Function NextRs()
        Dim ra, errNum, errSrc, errDesc, nextSet
        NextRs = False
        If rs Is Nothing Then
            Exit Function
        End If
        ra = 0
        On Error Resume Next
        Set nextSet = rs.NextRecordset(ra)
        errNum = Err.Number
        errSrc = Err.Source
        errDesc = Err.Description
        On Error GoTo 0
        If errNum <> 0 Then
            ' Providers without several results (Jet) say so: no next result.
            If errNum = adErrFeatureNotAvailable Or InStr(1, errDesc, "not support", vbTextCompare) > 0 Then
                Set rs = Nothing
                Fields = Empty
                Exit Function
            End If
            Err.Raise errNum, errSrc, errDesc
        End If
        Set rs = nextSet
        If rs Is Nothing Then
            Fields = Empty
            Exit Function
        End If
        Load ra
        NextRs = True
    End Function

    Public Sub CloseAll()
        On Error Resume Next
        If Not IsEmpty(rs) Then
            If Not rs Is Nothing Then
                If rs.State <> adStateClosed Then
                    rs.Close
                End If
            End If
        End If
        Set rs = Nothing
    End Sub
End Class

Function KelvoQuery(sql)
    Dim res
    Set res = New KelvoResults
    res.Run sql
    Set KelvoQuery = res
End Function

' Runs a statement text to its end; returns the rows affected by its last result.
Function KelvoRunAll(sql)
    Dim res, n, more
    Set res = KelvoQuery(sql)
    n = 0
    more = True
    Do While more
        If IsEmpty(res.Fields) Then
            n = res.Affected
        Else
            Do While Not IsEmpty(res.Fetch())
            Loop
        End If
        more = res.NextRs()
    Loop
    res.CloseAll
    KelvoRunAll = n
End Function

Function KelvoWebSite()
    Dim s, k
    s = CStr(Request.ServerVariables("SERVER_SOFTWARE"))
    ' The product only: versions are nobody's business.
    For Each k In Array("IIS", "Apache", "nginx")
        If InStr(1, s, k, vbTextCompare) > 0 Then
            KelvoWebSite = k
            Exit Function
        End If
    Next
    KelvoWebSite = KelvoRegExp("[^A-Za-z ]").Replace(KelvoRegExp("/.*$").Replace(s, ""), "")
End Function

Function KelvoScriptTags()
    KelvoScriptTags = "<KelvoScript>ASP</KelvoScript><WebSite>" & KelvoWebSite() & "</WebSite>"
End Function

' ---------------------------------------------------------------------------
' Statement texts: split at top-level ";" and find the first statement's
' keyword and its top-level words, outside quotes ('', "", []) and
' comments.

Class KelvoSqlScan
    Public Statements
    Public FirstWord
    Public TopWords

    Public Sub Init(sql)
        Dim n, i, start, depth, stmtNo, plain, list, matches, m, pos, c, e, j, q, closeQ, words, w, k
        Set list = New KelvoBuf
        Set plain = New KelvoBuf
        n = Len(sql)
        i = 1
        start = 1
        depth = 0
        stmtNo = 0
        Set matches = KelvoRegExp("['""\[;\-/()]").Execute(sql)
        For Each m In matches
            pos = m.FirstIndex + 1
            If pos >= i Then
                If stmtNo = 0 And depth = 0 And pos > i Then
                    plain.Add Mid(sql, i, pos - i)
                End If
                c = Mid(sql, pos, 1)
                i = pos + 1
                Select Case c
                    Case "'", """", "["
                        closeQ = c
                        If c = "[" Then
                            closeQ = "]"
                        End If
                        j = pos + 1
                        Do
                            e = InStr(j, sql, closeQ)
                            If e = 0 Then
                                i = n + 1
                                Exit Do
                            End If
                            If Mid(sql, e + 1, 1) = closeQ Then
                                j = e + 2
                            Else
                                i = e + 1
                                Exit Do
                            End If
                        Loop
                        If stmtNo = 0 And depth = 0 Then
                            plain.Add " "
                        End If
                    Case "-"
                        If Mid(sql, pos + 1, 1) = "-" Then
                            e = InStr(pos, sql, vbLf)
                            If e = 0 Then
                                i = n + 1
                            Else
                                i = e + 1
                            End If
                            If stmtNo = 0 And depth = 0 Then
                                plain.Add " "
                            End If
                        ElseIf stmtNo = 0 And depth = 0 Then
                            plain.Add c
                        End If
                    Case "/"
                        If Mid(sql, pos + 1, 1) = "*" Then
                            e = InStr(pos + 2, sql, "*/")
                            If e = 0 Then
                                i = n + 1
                            Else
                                i = e + 2
                            End If
                            If stmtNo = 0 And depth = 0 Then
                                plain.Add " "
                            End If
                        ElseIf stmtNo = 0 And depth = 0 Then
                            plain.Add c
                        End If
                    Case "("
                        depth = depth + 1
                    Case ")"
                        If depth > 0 Then
                            depth = depth - 1
                        End If
                    Case ";"
                        If depth = 0 Then
                            AddStatement list, Mid(sql, start, pos - start)
                            start = pos + 1
                            If list.Count > 0 Then
                                stmtNo = list.Count
                            End If
                        End If
                End Select
            End If
        Next
        If stmtNo = 0 And depth = 0 And i <= n Then
            plain.Add Mid(sql, i)
        End If
        AddStatement list, Mid(sql, start)
        Statements = list.Items2()
        FirstWord = ""
        Set words = New KelvoBuf
        For Each w In KelvoRegExp("[A-Za-z_][A-Za-z_0-9$]*").Execute(plain.Text())
            words.Add UCase(w.Value)
        Next
        TopWords = words.Items2()
        If words.Count > 0 Then
            FirstWord = TopWords(0)
        End If
    End Sub

    Private Sub AddStatement(list, text)
        Dim t
        t = KelvoTrimWs(text)
        If t <> "" Then
            If KelvoTrimWs(KelvoRegExp("/\*[\s\S]*?\*/|--[^\n]*").Replace(t, "")) <> "" Then
                list.Add t
            End If
        End If
    End Sub

    Public Function HasWord(w)
        Dim x
        HasWord = False
        For Each x In TopWords
            If x = w Then
                HasWord = True
                Exit Function
            End If
        Next
    End Function
End Class

Function KelvoIsReadKeyword(kw)
    Select Case kw
        Case "SELECT", "WITH", "SHOW", "DESCRIBE", "DESC", "EXPLAIN", "VALUES"
            KelvoIsReadKeyword = True
        Case Else
            KelvoIsReadKeyword = False
    End Select
End Function

' A single read statement: running it again gives the same rows and changes nothing.
Function KelvoIsPlainRead(scan)
    KelvoIsPlainRead = False
    If UBound(scan.Statements) <> 0 Then
        Exit Function
    End If
    If Not KelvoIsReadKeyword(scan.FirstWord) Then
        Exit Function
    End If
    ' SELECT ... INTO makes a table or writes variables.
    KelvoIsPlainRead = Not scan.HasWord("INTO")
End Function

' List statements that may run again before every slice: session settings only.
Function KelvoListIsHarmless(list)
    Dim s, scan
    KelvoListIsHarmless = False
    For Each s In list
        Set scan = New KelvoSqlScan
        scan.Init s
        If UBound(scan.Statements) > 0 Then
            Exit Function
        End If
        If scan.FirstWord <> "" And scan.FirstWord <> "SET" And scan.FirstWord <> "USE" Then
            Exit Function
        End If
    Next
    KelvoListIsHarmless = True
End Function

' ---------------------------------------------------------------------------
' Answer text.

Function KelvoBit(b)
    If b Then
        KelvoBit = "1"
    Else
        KelvoBit = "0"
    End If
End Function

Function KelvoHead(affected, atEnd, nextRs)
    KelvoHead = "<Head><RecordsAffected>" & affected & "</RecordsAffected><EOF>" & KelvoBit(atEnd) _
        & "</EOF><IsNextRecordset>" & KelvoBit(nextRs) & "</IsNextRecordset></Head>"
End Function

' Field descriptions. Attribute values are escaped as in XML (&amp; &quot;
' &lt; &gt;), so that a name holding a double quote or ">" neither ends the
' attribute or the element nor changes: the client reads every name
' exactly, and a name without those four characters reads as it always
' did. Names that repeat get a number, since the client keys its fields by
' name.
Function KelvoFieldsText(fields)
    Dim b, seen, f, nm, k
    Set b = New KelvoBuf
    Set seen = CreateObject("Scripting.Dictionary")
    b.Add "<Fields>"
    For Each f In fields
        nm = "" & f(0)
        If seen.Exists(LCase(nm)) Then
            k = 2
            Do While seen.Exists(LCase(nm & "_" & k))
                k = k + 1
            Loop
            nm = nm & "_" & k
        End If
        seen(LCase(nm)) = True
        b.Add "<Field Name=""" & KelvoAttr(nm) & """ Type=""" & f(1) & """ DefinedSize=""" & f(2) & """>"
    Next
    b.Add "</Fields>"
    KelvoFieldsText = b.Text()
End Function

' An attribute value as XML escapes it: &amp; &quot; &lt; &gt;.
Function KelvoAttr(v)
    KelvoAttr = Replace(Replace(Replace(Replace(v, "&", "&amp;"), """", "&quot;"), "<", "&lt;"), ">", "&gt;")
End Function

Sub KelvoTooLarge()
    KelvoFail "The answer would be larger than " & (KELVO_MAX_ANSWER_CHARS \ 1048576) _
        & " M characters; read the result in smaller slices (fewer rows per exchange) or narrow the statement"
End Sub

Function KelvoPad(v, n)
    KelvoPad = Right(String(n, "0") & v, n)
End Function

' A date as the client reads it, whatever the server's locale.
Function KelvoDateText(v, fieldType)
    Dim ds, ts
    ds = KelvoPad(Year(v), 4) & "-" & KelvoPad(Month(v), 2) & "-" & KelvoPad(Day(v), 2)
    ts = KelvoPad(Hour(v), 2) & ":" & KelvoPad(Minute(v), 2) & ":" & KelvoPad(Second(v), 2)
    Select Case fieldType
        Case 133
            KelvoDateText = ds
        Case 134
            KelvoDateText = ts
        Case Else
            KelvoDateText = ds & " " & ts
    End Select
End Function

' A value that VBScript cannot turn into text stops the answer with a message.
Function KelvoPlainText(v)
    Dim errNum
    On Error Resume Next
    KelvoPlainText = CStr(v)
    errNum = Err.Number
    On Error GoTo 0
    If errNum <> 0 Then
        KelvoFail "A value of type " & VarType(v) & " cannot be read by this page; select that column through CAST( AS VARCHAR)"
    End If
End Function

' Turns rows into "RowValue" elements.
Class KelvoRowWriter
    Private fieldList, n, doTrim

    Public Sub Init(fields, trimValues)
        fieldList = fields
        n = UBound(fields) + 1
        doTrim = trimValues
    End Sub

    Public Function Row(r)
        Dim parts(), i, v, s
        ReDim parts(n - 1)
        For i = 0 To n - 1
            v = r(i)
            If IsNull(v) Then
                s = "<Null>"
            Else
                If VarType(v) = 8 Then
                    s = v
                ElseIf VarType(v) = 7 Then
                    s = KelvoDateText(v, fieldList(i)(1))
                ElseIf (VarType(v) And 8192) <> 0 Then
                    s = KelvoHexBytes(v)
                ElseIf IsEmpty(v) Then
                    s = ""
                Else
                    s = KelvoPlainText(v)
                End If
                If doTrim Then
                    s = Trim(s)
                End If
                If InStr(s, "<") > 0 Then
                    If s = "<Null>" Then
                        ' The client reads this text as NULL; a row edited from it would store NULL.
                        KelvoFail "A text value is exactly ""<Null>"", which the browser would read as NULL; " _
                            & "select that column through another expression to see it"
                    End If
                    ' A value that holds a tag of the row format would move
                    ' values between columns on the client.
                    If InStr(s, "<~") > 0 Or InStr(s, "</~") > 0 Or InStr(s, "</RowValue>") > 0 Then
                        KelvoFail "A value holds text of the answer format (""<~"", ""</~"" or ""</RowValue>"") " _
                            & "and cannot be sent without changing the result; select that column through REPLACE()"
                    End If
                End If
            End If
            parts(i) = "<~" & i & "_>" & s & "</~" & i & "_>"
        Next
        Row = "<RowValue>" & Join(parts, "") & "</RowValue>"
    End Function
End Class

Function KelvoNewRowWriter(fields, trimValues)
    Dim w
    Set w = New KelvoRowWriter
    w.Init fields, trimValues
    Set KelvoNewRowWriter = w
End Function

' ---------------------------------------------------------------------------
' Kept results: rows that later requests of the same result will ask for,
' in the application's memory. An entry is named by a short hash of who
' asked what (address, connection, credentials, statement texts) and holds
' that whole identity, compared exactly before any row is given out.

Function KelvoHashText(s)
    Dim h1, h2, i, n, c, t
    n = Len(s)
    If n > 8192 Then
        t = Left(s, 4096) & Right(s, 4096)
    Else
        t = s
    End If
    h1 = 5381
    h2 = 52711
    For i = 1 To Len(t)
        c = AscW(Mid(t, i, 1)) And &HFFFF&
        h1 = (h1 * 33 + c) Mod 16777213
        h2 = (h2 * 31 + c) Mod 16777199
    Next
    KelvoHashText = Hex(h1) & Hex(h2) & Hex(n)
End Function

' Array(data name prefix, identity, use-record name prefix) of a request's
' results. The small use record (last use, size) of each kept result lets
' the eviction pass look at every result without copying its rows.
Function KelvoKeepKey(req, opt, list)
    Dim b, k, s, h
    Set b = New KelvoBuf
    b.Add KelvoClientAddr() & ChrW(0) & opt
    For Each k In Array("Conn", "Uid", "Pwd", "DB", "SQL", "IsTrans", "IsRemoveSpace")
        b.Add ChrW(0) & KelvoReqStr(req, k)
    Next
    For Each s In list
        b.Add ChrW(1) & s
    Next
    s = b.Text()
    h = KelvoHashText(s)
    KelvoKeepKey = Array(KELVO_APP & "k." & h & ".", s, KELVO_APP & "m." & h & ".")
End Function

' The data name of a use record's name.
Function KelvoKeepDataName(useName)
    KelvoKeepDataName = KELVO_APP & "k." & Mid(useName, Len(KELVO_APP) + 3)
End Function

' Removes every kept result of a key.
Sub KelvoKeepDrop(key)
    Dim b, k, names, i
    Set b = New KelvoBuf
    Application.Lock
    On Error Resume Next
    For Each k In Application.Contents
        If Left(k, Len(key(0))) = key(0) Or Left(k, Len(key(2))) = key(2) Then
            b.Add k
        End If
    Next
    names = b.Items2()
    For i = 0 To UBound(names)
        Application.Contents.Remove names(i)
    Next
    Application.Unlock
End Sub

Sub KelvoKeepDropOne(key, which)
    Application.Lock
    On Error Resume Next
    Application.Contents.Remove key(2) & which
    Application.Contents.Remove key(0) & which
    Application.Unlock
End Sub

' Keeps the kept results within their bounds: what was not used for
' KELVO_KEEP_TTL goes, then the least recently used until all of them fit
' in KELVO_KEEP_TOTAL_MAX_CHARS. The results of key, just written, stay.
Sub KelvoKeepEvict(key)
    Dim b, k, names, uses(), i, u, now1, total, oldest
    now1 = KelvoNow()
    Set b = New KelvoBuf
    Application.Lock
    On Error Resume Next
    For Each k In Application.Contents
        If Left(k, Len(KELVO_APP) + 2) = KELVO_APP & "m." Then
            b.Add k
        End If
    Next
    names = b.Items2()
    total = 0
    If UBound(names) >= 0 Then
        ReDim uses(UBound(names))
    End If
    For i = 0 To UBound(names)
        u = Application(names(i))
        If Not IsArray(u) Then
            names(i) = ""
        ElseIf now1 - u(0) > KELVO_KEEP_TTL Then
            Application.Contents.Remove KelvoKeepDataName(names(i))
            Application.Contents.Remove names(i)
            names(i) = ""
        Else
            uses(i) = u
            total = total + u(1)
        End If
    Next
    Do While total > KELVO_KEEP_TOTAL_MAX_CHARS
        oldest = -1
        For i = 0 To UBound(names)
            If names(i) <> "" And Left(names(i), Len(key(2))) <> key(2) Then
                If oldest < 0 Then
                    oldest = i
                ElseIf uses(i)(0) < uses(oldest)(0) Then
                    oldest = i
                End If
            End If
        Next
        If oldest < 0 Then
            Exit Do
        End If
        total = total - uses(oldest)(1)
        Application.Contents.Remove KelvoKeepDataName(names(oldest))
        Application.Contents.Remove names(oldest)
        names(oldest) = ""
    Loop
    Application.Unlock
End Sub

' A kept result: Array(identity, complete, next, hasFields, start, row
' count, affected, fields text, rows array). Empty when there is none for
' this identity or it expired.
Function KelvoKeptOpen(key, which)
    Dim u, e
    KelvoKeptOpen = Empty
    Application.Lock
    u = Application(key(2) & which)
    If IsArray(u) Then
        If KelvoNow() - u(0) <= KELVO_KEEP_TTL Then
            e = Application(key(0) & which)
            If IsArray(e) Then
                If e(0) = key(1) Then
                    Application(key(2) & which) = Array(KelvoNow(), u(1))   ' recently used: evicted last
                    KelvoKeptOpen = e
                End If
            End If
        End If
    End If
    Application.Unlock
End Function

Sub KelvoKeptStore(key, which, complete, nextRs, hasFields, start, rows, affected, fieldsText)
    Dim e
    e = Array(key(1), complete, nextRs, hasFields, start, rows.Count, affected, fieldsText, rows.Items2())
    Application.Lock
    Application(key(0) & which) = e
    Application(key(2) & which) = Array(KelvoNow(), rows.Chars + Len(fieldsText) + Len(key(1)))
    Application.Unlock
End Sub

' Whether rows moveRows+1 ... moveRows+want are kept (or the result ends
' before); want -1: all.
Function KelvoKeptCovers(e, moveRows, want)
    KelvoKeptCovers = False
    If moveRows < e(4) Or moveRows > e(4) + e(5) Then
        Exit Function
    End If
    If e(1) Then
        KelvoKeptCovers = True
    ElseIf want >= 0 Then
        KelvoKeptCovers = (want <= e(4) + e(5) - moveRows)
    End If
End Function

' The answer for rows moveRows+1 ... moveRows+want of a kept result.
Function KelvoKeptAnswer(e, moveRows, want, withFields)
    Dim i, j, b, k, rows, atEnd, ft
    If Not e(3) Then
        KelvoKeptAnswer = "OK" & KelvoHead(e(6), True, e(2))
        Exit Function
    End If
    i = moveRows - e(4)
    If want < 0 Then
        j = e(5)
    ElseIf want >= e(5) - i Then
        j = e(5)
    Else
        j = i + want
    End If
    rows = e(8)
    Set b = New KelvoBuf
    For k = i To j - 1
        b.Add rows(k)
        If b.Chars > KELVO_MAX_ANSWER_CHARS Then
            KelvoTooLarge
        End If
    Next
    ' Zero rows asked for: say so with the end, or the client would ask again.
    atEnd = (want = 0 Or (j >= e(5) And e(1)))
    ft = ""
    If withFields Then
        ft = e(7)
    End If
    KelvoKeptAnswer = "OK" & KelvoHead(-1, atEnd, e(2)) & ft & b.Text()
End Function

' ---------------------------------------------------------------------------
' Operations.

' Runs the list statements, then the work, on the same connection; with
' trans all of it in one transaction, rolled back when any part fails.
Function KelvoAfterList(list, trans, work)
    Dim answer, i, errNum, errSrc, errDesc
    If trans Then
        gConn.BeginTrans
    End If
    On Error Resume Next
    For i = 0 To UBound(list)
        KelvoRunAll list(i)
        If Err.Number <> 0 Then
            errNum = Err.Number
            errDesc = "SQL" & (i + 1) & ": " & KelvoMessage(Err.Number, Err.Description)
            Err.Clear
            Err.Raise KELVO_ERR_FAIL, "Kelvo", errDesc
            Exit For
        End If
    Next
    If Err.Number = 0 Then
        answer = work.Run()
    End If
    If Err.Number = 0 And trans Then
        gConn.CommitTrans
    End If
    errNum = Err.Number
    errSrc = Err.Source
    errDesc = Err.Description
    If errNum <> 0 Then
        If trans Then
            ' The failure that caused the rollback is the one to report.
            gConn.RollbackTrans
        End If
        On Error GoTo 0
        Err.Raise errNum, errSrc, errDesc
    End If
    KelvoAfterList = answer
End Function

Function KelvoExec(req, opt)
    Dim sql, list, trans, beginRs, moveRows, count, allRows, want, noFields, doTrim, scan, key, continuation
    Dim kept, first, work, allResults
    sql = KelvoReqStr(req, "SQL")
    list = KelvoList(req)
    trans = KelvoFlag(req, "IsTrans")
    beginRs = KelvoMax(1, KelvoInt(req, "BeginRS", 1))
    moveRows = KelvoMax(0, KelvoInt(req, "MoveRows", 0))
    count = KelvoInt(req, "RowsPerComm", 50)
    allRows = (count >= KELVO_ALL_ROWS Or opt = "V")
    If allRows Then
        want = -1
    Else
        want = KelvoMax(0, count)
    End If
    noFields = (KelvoInt(req, "IsNoHeadAndFields", 0) = 1)
    doTrim = KelvoFlag(req, "IsRemoveSpace")
    allResults = (KelvoInt(req, "AllRS", 0) = 1)

    If opt = "I" Then
        KelvoExec = KelvoBatchInsert(req, sql, list, trans)
        Exit Function
    End If

    Set scan = New KelvoSqlScan
    scan.Init sql
    If opt <> "V" Then
        If KelvoIsPlainRead(scan) And KelvoListIsHarmless(list) Then
            KelvoExec = KelvoExecRead(req, scan, list, trans, beginRs, moveRows, want, Not noFields, doTrim)
            Exit Function
        End If
    End If

    ' Anything else runs once; what the first answer cannot carry is kept
    ' for the slices and results that the client asks for next. A first
    ' page asked for again without field descriptions is such a request
    ' too: running the text again would repeat what it changed.
    key = KelvoKeepKey(req, opt, list)
    continuation = (moveRows > 0 Or beginRs > 1)
    If continuation Or noFields Then
        kept = KelvoKeptOpen(key, CStr(beginRs))
        If IsEmpty(kept) And beginRs > 1 Then
            first = KelvoKeptOpen(key, "1")
            If Not IsEmpty(first) Then
                KelvoConnect req
                KelvoExec = "OK" & KelvoHead(0, True, False)   ' no such result
                Exit Function
            End If
        End If
        If Not IsEmpty(kept) Then
            KelvoConnect req
            If Not KelvoKeptCovers(kept, moveRows, want) Then
                KelvoFail "These rows were not kept by the gateway (the result was larger than " _
                    & (KELVO_KEEP_RESULT_MAX_CHARS \ 1048576) & " M characters); narrow the statement"
            End If
            KelvoExec = KelvoKeptAnswer(kept, moveRows, want, Not noFields)
            Exit Function
        End If
        If continuation Then
            KelvoFail "The rest of this result is no longer kept by the gateway (it is kept for " _
                & (KELVO_KEEP_TTL \ 60) & " minutes after its last use); run the statement again"
        End If
    End If

    KelvoConnect req
    Set work = New KelvoWorkOnce
    work.Init sql, doTrim, (opt = "V"), key, want, Not noFields, allResults
    KelvoExec = KelvoAfterList(list, trans, work)
End Function

' A plain read statement (it may run again for every slice). The first
' slice reads only what it needs. A request for a later slice reads the
' rest of the result once and keeps it, so that the slices after it cost
' the database nothing; a page move outside what is kept reads afresh.
Function KelvoExecRead(req, scan, list, trans, beginRs, moveRows, want, withFields, doTrim)
    Dim key, keepIt, kept, work, answer
    keepIt = False
    If beginRs = 1 And want > 0 Then
        key = KelvoKeepKey(req, "E", list)
        If moveRows = 0 Then
            KelvoKeepDropOne key, "p"   ' a new statement, or its first page again: read afresh
        Else
            keepIt = True
            kept = KelvoKeptOpen(key, "p")
            If Not IsEmpty(kept) Then
                If KelvoKeptCovers(kept, moveRows, want) Then
                    KelvoConnect req
                    KelvoExecRead = KelvoKeptAnswer(kept, moveRows, want, withFields)
                    Exit Function
                End If
            End If
        End If
    End If
    KelvoConnect req
    Set work = New KelvoWorkRead
    work.Init scan, beginRs, moveRows, want, withFields, doTrim, keepIt, key
    answer = KelvoAfterList(list, trans, work)
    If keepIt Then
        KelvoKeepEvict key
    End If
    KelvoExecRead = answer
End Function

Class KelvoWorkRead
    Private scan, beginRs, moveRows, want, withFields, doTrim, keepIt, key

    Public Sub Init(aScan, aBegin, aMove, aWant, aWithFields, aTrim, aKeep, aKey)
        Set scan = aScan
        beginRs = aBegin
        moveRows = aMove
        want = aWant
        withFields = aWithFields
        doTrim = aTrim
        keepIt = aKeep
        key = aKey
    End Sub

    Public Function Run()
        If beginRs > 1 Then
            Run = "OK" & KelvoHead(0, True, False)
        Else
            Run = KelvoReadSlice(scan, moveRows, want, withFields, doTrim, keepIt, key)
        End If
    End Function
End Class

' Rows moveRows+1 ... moveRows+want of a plain read (want -1: all of
' them); the rows before the slice are passed over unformatted. With
' keepIt, the rows from moveRows on are also kept, up to the bounds.
Function KelvoReadSlice(scan, moveRows, want, withFields, doTrim, keepIt, key)
    Dim res, w, fieldsText, out, r, atEnd, keep, complete, more, nextRs, ft
    Set res = KelvoQuery(scan.Statements(0))
    If IsEmpty(res.Fields) Then
        nextRs = res.NextRs()
        KelvoReadSlice = "OK" & KelvoHead(res.Affected, True, nextRs)
        res.CloseAll
        Exit Function
    End If
    Set w = KelvoNewRowWriter(res.Fields, doTrim)
    res.Skip moveRows
    fieldsText = KelvoFieldsText(res.Fields)
    Set out = New KelvoBuf
    atEnd = False
    Do While want < 0 Or out.Count < want
        r = res.Fetch()
        If IsEmpty(r) Then
            atEnd = True
            Exit Do
        End If
        out.Add w.Row(r)
        If out.Chars > KELVO_MAX_ANSWER_CHARS Then
            KelvoTooLarge
        End If
    Loop
    If Not atEnd And want = 0 Then
        atEnd = True
    ElseIf Not atEnd And Not keepIt Then
        atEnd = IsEmpty(res.Fetch())
    ElseIf Not atEnd Then
        ' The answer's rows and the rest, up to the bounds.
        Set keep = New KelvoBuf
        Dim k
        For k = 0 To out.Count - 1
            keep.Add out.Item(k)
        Next
        complete = False
        more = 0
        Do While keep.Chars < KELVO_KEEP_RESULT_MAX_CHARS And keep.Count < KELVO_KEEP_MAX_ROWS
            r = res.Fetch()
            If IsEmpty(r) Then
                complete = True
                Exit Do
            End If
            keep.Add w.Row(r)
            more = more + 1
        Loop
        If Not complete And keep.Count >= KELVO_KEEP_MAX_ROWS Then
            complete = IsEmpty(res.Fetch())
        End If
        atEnd = (complete And more = 0)
        If Not atEnd Then
            KelvoKeptStore key, "p", complete, False, True, moveRows, keep, -1, fieldsText
        End If
    End If
    res.CloseAll
    ft = ""
    If withFields Then
        ft = fieldsText
    End If
    KelvoReadSlice = "OK" & KelvoHead(-1, atEnd, False) & ft & out.Text()
End Function

Class KelvoWorkOnce
    Private sql, doTrim, vertical, key, want, withFields, allResults

    Public Sub Init(aSql, aTrim, aVertical, aKey, aWant, aWithFields, aAllResults)
        sql = aSql
        doTrim = aTrim
        vertical = aVertical
        key = aKey
        want = aWant
        withFields = aWithFields
        allResults = aAllResults
    End Sub

    Public Function Run()
        Run = KelvoRunOnce(sql, doTrim, vertical, key, want, withFields, allResults)
    End Function
End Class

' Runs a statement text once. Every result is kept (each up to its bound)
' for the slices, pages and results that the client asks for next, unless
' the text gives a single count; the answer is that of the first result,
' with allResults followed by each further one (after KELVO_NEXT_RS, with
' its field descriptions). With vertical the rows of the first result are
' joined column by column into one row.
Function KelvoRunOnce(sql, doTrim, vertical, key, want, withFields, allResults)
    Dim res, answer, no, errNum, errDesc
    KelvoKeepDrop key   ' results of an earlier run of the same text
    If KelvoTrimWs(sql) = "" Then
        KelvoRunOnce = "OK" & KelvoHead(0, True, False)
        Exit Function
    End If
    answer = Empty
    no = 0
    On Error Resume Next
    Set res = KelvoQuery(sql)
    If Err.Number = 0 Then
        answer = KelvoRunOnceResults(res, doTrim, vertical, key, want, withFields, allResults, no)
    End If
    errNum = Err.Number
    errDesc = KelvoMessage(Err.Number, Err.Description)
    Err.Clear
    If IsObject(res) Then
        res.CloseAll
    End If
    On Error GoTo 0
    If errNum <> 0 Then
        KelvoKeepDrop key
        If no > 1 Then
            errDesc = "Result " & no & ": " & errDesc
        End If
        KelvoFail errDesc
    End If
    If no > 0 Then
        KelvoKeepEvict key
    End If
    If IsEmpty(answer) Then
        answer = "OK" & KelvoHead(0, True, False)
    End If
    KelvoRunOnce = answer
End Function

' The results of KelvoRunOnce; no counts them as they are read.
Function KelvoRunOnceResults(res, doTrim, vertical, key, want, withFields, allResults, ByRef no)
    Dim answer, more, affected, w, fieldsText, keep, out, r, t, complete, atEnd, ft, answerChars
    answer = Empty
    answerChars = 0
    more = True
    Do While more
        no = no + 1
        If IsEmpty(res.Fields) Then
            affected = res.Affected
            more = res.NextRs()
            If no = 1 Then
                answer = "OK" & KelvoHead(affected, True, more)
            ElseIf allResults Then
                answer = answer & KELVO_NEXT_RS & KelvoHead(affected, True, more)
            End If
            If more Or no > 1 Then
                KelvoKeptStore key, CStr(no), True, more, False, 0, New KelvoBuf, affected, ""
            End If
        Else
            Set w = KelvoNewRowWriter(res.Fields, doTrim)
            fieldsText = KelvoFieldsText(res.Fields)
            If vertical Then
                answer = KelvoVertical(res, w, fieldsText, withFields)
                Do While res.NextRs()
                Loop
                Exit Do
            End If
            Set keep = New KelvoBuf
            Set out = New KelvoBuf
            complete = True
            Do
                r = res.Fetch()
                If IsEmpty(r) Then
                    Exit Do
                End If
                If keep.Chars >= KELVO_KEEP_RESULT_MAX_CHARS Or keep.Count >= KELVO_KEEP_MAX_ROWS Then
                    complete = False   ' read on so that the statement ends, but keep no more
                Else
                    t = w.Row(r)
                    keep.Add t
                    If (no = 1 Or allResults) And (want < 0 Or out.Count < want) Then
                        out.Add t
                        If answerChars + out.Chars > KELVO_MAX_ANSWER_CHARS Then
                            KelvoTooLarge
                        End If
                    End If
                End If
            Loop
            more = res.NextRs()
            KelvoKeptStore key, CStr(no), complete, more, True, 0, keep, -1, fieldsText
            atEnd = (want = 0 Or (out.Count >= keep.Count And complete))
            If no = 1 Then
                ft = ""
                If withFields Then
                    ft = fieldsText
                End If
                answer = "OK" & KelvoHead(-1, atEnd, more) & ft & out.Text()
            ElseIf allResults Then
                answer = answer & KELVO_NEXT_RS & KelvoHead(-1, atEnd, more) & fieldsText & out.Text()
            End If
            answerChars = answerChars + out.Chars
        End If
    Loop
    KelvoRunOnceResults = answer
End Function

' All rows of a result joined column by column into one row.
Function KelvoVertical(res, w, fieldsText, withFields)
    Dim n, parts(), hasValue(), r, i, chars, joined(), ft
    n = UBound(res.Fields)
    ReDim parts(n)
    ReDim hasValue(n)
    ReDim joined(n)
    For i = 0 To n
        Set parts(i) = New KelvoBuf
        hasValue(i) = False
    Next
    chars = 0
    Do
        r = res.Fetch()
        If IsEmpty(r) Then
            Exit Do
        End If
        For i = 0 To n
            If Not IsNull(r(i)) Then
                If VarType(r(i)) = 8 Then
                    parts(i).Add r(i)
                ElseIf VarType(r(i)) = 7 Then
                    parts(i).Add KelvoDateText(r(i), res.Fields(i)(1))
                ElseIf (VarType(r(i)) And 8192) <> 0 Then
                    parts(i).Add KelvoHexBytes(r(i))
                Else
                    parts(i).Add KelvoPlainText(r(i))
                End If
                hasValue(i) = True
                chars = chars + Len(parts(i).Item(parts(i).Count - 1))
            End If
        Next
        If chars > KELVO_MAX_ANSWER_CHARS Then
            KelvoTooLarge
        End If
    Loop
    For i = 0 To n
        If hasValue(i) Then
            joined(i) = parts(i).Text()
        Else
            joined(i) = Null
        End If
    Next
    ft = ""
    If withFields Then
        ft = fieldsText
    End If
    KelvoVertical = "OK" & KelvoHead(-1, True, False) & ft & w.Row(joined)
End Function

Class KelvoWorkInsert
    Private head, rows

    Public Sub Init(aHead, aRows)
        head = aHead
        rows = aRows
    End Sub

    ' Each list statement is one row behind the insert head.
    Public Function Run()
        Dim n, r
        n = 0
        For Each r In rows
            n = n + KelvoRunAll(head & " " & r)
        Next
        Run = n
    End Function
End Class

Function KelvoBatchInsert(req, head, rows, trans)
    Dim work, n
    If KelvoTrimWs(head) = "" Then
        KelvoFail "A batch insert needs its insert head in ""SQL"""
    End If
    KelvoConnect req
    Set work = New KelvoWorkInsert
    work.Init head, rows
    n = KelvoAfterList(Array(), trans, work)
    KelvoBatchInsert = "OK" & KelvoHead(n, True, False)
End Function

' A schema rowset through ADO's OpenSchema: ADO's own column layouts.
Function KelvoSchema(req)
    Dim schema, lastRest, rest(), i, v, rs, res, w, out, r
    KelvoConnect req
    schema = KelvoInt(req, "Schema", -2)
    lastRest = KelvoInt(req, "TotalRest", -1)
    If schema < 0 Then
        KelvoFail "Schema rowset " & schema & " is not supported by this gateway"
    End If
    If lastRest > 15 Then
        lastRest = 15
    End If
    If lastRest >= 0 Then
        ReDim rest(lastRest)
        For i = 0 To lastRest
            v = "Empty"
            If req.Exists("Rest" & i) Then
                v = CStr(req("Rest" & i))
            End If
            If v = "Empty" Then
                rest(i) = Empty
            Else
                rest(i) = v
            End If
        Next
        Set rs = gConn.OpenSchema(CLng(schema), rest)
    Else
        Set rs = gConn.OpenSchema(CLng(schema))
    End If
    Set res = New KelvoResults
    res.Attach rs
    If IsEmpty(res.Fields) Then
        res.CloseAll
        KelvoSchema = "OK" & KelvoHead(0, True, False)
        Exit Function
    End If
    Set w = KelvoNewRowWriter(res.Fields, False)
    Set out = New KelvoBuf
    Do
        r = res.Fetch()
        If IsEmpty(r) Then
            Exit Do
        End If
        out.Add w.Row(r)
        If out.Chars > KELVO_MAX_ANSWER_CHARS Then
            KelvoTooLarge
        End If
    Loop
    res.CloseAll
    KelvoSchema = "OK" & KelvoHead(-1, True, False) & KelvoFieldsText(res.Fields) & out.Text()
End Function

Function KelvoPaths()
    Dim root, self
    root = Server.MapPath("/")
    self = Server.MapPath(Request.ServerVariables("SCRIPT_NAME"))
    self = Left(self, InStrRev(self, "\") - 1)
    KelvoPaths = "OK" & root & vbCrLf & self
End Function

Function KelvoHandle()
    Dim req, opt
    If UCase(CStr(Request.ServerVariables("REQUEST_METHOD"))) <> "POST" Then
        KelvoFail "Kelvo gateway: requests are form posts"
    End If
    Set req = KelvoRequest()
    opt = UCase(Trim(KelvoReqStr(req, "Opt")))
    If opt <> "T" Then
        KelvoGate req
        ' After the gate a request gets the time it asks for, within this side's cap.
        Server.ScriptTimeout = KelvoMax(KelvoTimeout(req, "CmdTimeout", 120, KELVO_MAX_TIME), _
            KelvoTimeout(req, "ConnTimeout", 12, KELVO_MAX_CONN_TIME)) + 30
    End If
    Select Case opt
        Case "T"
            KelvoHandle = "OK" & VERSION & KelvoScriptTags()
        Case "P"
            KelvoHandle = KelvoPaths()
        Case "C"
            KelvoConnect req
            KelvoHandle = "OK" & KelvoScriptTags()
        Case "E", "V", "I"
            KelvoHandle = KelvoExec(req, opt)
        Case "S"
            KelvoHandle = KelvoSchema(req)
        Case Else
            KelvoFail "Unknown operation """ & KelvoRegExp("[^A-Za-z0-9]").Replace(opt, "?") & """"
    End Select
End Function

' Writes the answer in GB18030 in one go: nothing was written before it.
Sub KelvoSend(answer)
    Dim st, size, sent, chunk
    On Error Resume Next
    Response.Clear
    Response.Status = "200 OK"
    Response.ContentType = "text/plain"
    Response.Charset = "GB18030"
    Response.AddHeader "Cache-Control", "no-store"
    Response.AddHeader "X-Content-Type-Options", "nosniff"
    If answer = "" Then
        Exit Sub
    End If
    Set st = CreateObject("ADODB.Stream")
    st.Type = adTypeText
    st.Charset = "GB18030"
    st.Open
    st.WriteText answer
    st.Position = 0
    st.Type = adTypeBinary
    size = st.Size
    If Err.Number <> 0 Then
        Err.Clear
        Response.Clear
        Response.Write KelvoErrText("The web server cannot write GB18030 text through ADODB.Stream")
        Exit Sub
    End If
    ' In parts: the response buffer of classic ASP is limited (4 MB by
    ' default). The loop's condition cannot fail, so an error cannot keep
    ' it going.
    sent = 0
    Do While sent < size
        chunk = st.Read(1048576)
        If Err.Number <> 0 Then
            Exit Do
        End If
        If LenB(chunk) = 0 Then
            Exit Do
        End If
        Response.BinaryWrite chunk
        Response.Flush
        sent = sent + LenB(chunk)
    Loop
    st.Close
End Sub

Sub KelvoMain()
    Dim answer
    Response.Buffer = True
    ' Numbers as the client reads them ("1.5"), whatever the server's locale.
    Response.LCID = 1033
    ' Until the gate is passed a request gets little time.
    Server.ScriptTimeout = 30
    On Error Resume Next
    answer = KelvoHandle()
    If Err.Number <> 0 Then
        If Err.Number = KELVO_ERR_REFUSAL Then
            answer = Err.Description
        Else
            answer = KelvoErrText(KelvoMessage(Err.Number, Err.Description))
        End If
        Err.Clear
    End If
    ' Closing after the answer is built changes nothing for the client.
    KelvoDbClose
    Err.Clear
    KelvoSend answer
    ' Nothing after the answer: not even the line end that follows this block.
    Response.End
End Sub
%>
