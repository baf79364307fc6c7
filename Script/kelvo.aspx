<%@ Page Language="VB" Explicit="true" Strict="false" AutoEventWireup="false" EnableSessionState="False" EnableViewState="false" ValidateRequest="false" Debug="false" %>
<%@ Import Namespace="System.Collections.Generic" %>
<%@ Import Namespace="System.Data" %>
<%@ Import Namespace="System.Data.Common" %>
<%@ Import Namespace="System.Data.Odbc" %>
<%@ Import Namespace="System.Data.OleDb" %>
<%@ Import Namespace="System.Data.SqlClient" %>
<%@ Import Namespace="System.Globalization" %>
<%@ Import Namespace="System.IO" %>
<%@ Import Namespace="System.IO.Compression" %>
<%@ Import Namespace="System.Security.Cryptography" %>
<%@ Import Namespace="System.Text" %>
<%@ Import Namespace="System.Text.RegularExpressions" %>
<script runat="server">
' Kelvo gateway script (ASP.NET, VB.NET with ADO.NET).
'
' The browser posts one form per request ("Opt" = P, T, C, E, I, V or S);
' this page runs it against the database through ADO.NET and answers "OK"
' followed by tagged text, or a failure text. Answers go out in GB18030 (a
' superset of GBK that holds every character); the browser sends the
' values of an ASP.NET gateway as UTF-8, escaped.
'
' The connection text ("Conn") picks the data provider: one with
' "Provider=" goes through OLE DB, one with "Driver=" or "DSN=" through
' ODBC, any other through SqlClient (SQL Server).
'
' Deployment: copy this one file to the web site. The deployment wizard
' rewrites the three constants below; keep their form exactly as it is.
' Always set a handshake (HAND_KEY) on a server that others can reach: the
' same text goes into the connection settings of the browser. Without one
' the page answers only requests from this computer (see
' KELVO_OPEN_WITHOUT_HANDKEY below).
'
' ASP.NET limits: request bodies up to "maxRequestLength" (4 MB by
' default) in web.config; raise it for long statement lists. The page
' reads the raw body itself, so the form-field limits of ASP.NET do not
' apply.
'
Const HAND_KEY As String = ""
Const VERSION As String = "<Version>2.2.0</Version>"
Const MAX_CONN_ERR As Long = 30 ' failed attempts of one client address within KELVO_CONN_ERR_WINDOW

' With no handshake set, requests from other computers are refused: the
' page would otherwise let anyone on the internet try logins and run
' statements. Set this to True only if a front server already keeps
' strangers out (behind a reverse proxy on the same computer every request
' looks local).
Const KELVO_OPEN_WITHOUT_HANDKEY As Boolean = False

' Failed attempts (wrong handshakes, failed database logins) of one client
' address count within this many seconds; past MAX_CONN_ERR of either kind
' the address is refused until its failures are older than that.
Const KELVO_CONN_ERR_WINDOW As Long = 900
' The longest time limit a request may ask for ("CmdTimeout", seconds), and
' the longest connect time-out ("ConnTimeout").
Const KELVO_MAX_TIME As Long = 600
Const KELVO_MAX_CONN_TIME As Long = 60
' A statement list ("TotalSQL", "SQL1" ...) holds at most this many statements.
Const KELVO_MAX_LIST As Long = 20000
' One answer may not hold more characters than this; a larger result is
' read in slices.
Const KELVO_MAX_ANSWER_CHARS As Long = 33554432
' Rows kept between the requests of one result, in the worker's memory
' (never in the web root): each result up to KELVO_KEEP_RESULT_MAX_CHARS,
' all of them together up to KELVO_KEEP_TOTAL_MAX_CHARS (the least
' recently used go first), each for KELVO_KEEP_TTL seconds after its last
' use.
Const KELVO_KEEP_TTL As Long = 600
Const KELVO_KEEP_RESULT_MAX_CHARS As Long = 33554432
Const KELVO_KEEP_TOTAL_MAX_CHARS As Long = 134217728
Const KELVO_KEEP_MAX_ROWS As Long = 1000000
' Asking for this many rows or more means "all rows in one answer".
Const KELVO_ALL_ROWS As Long = 65535
' With "AllRS=1" a statement text of several results answers all of them
' at once, each after this mark (no value can hold "<~": the row check
' refuses it), so a client that reads them all needs one round trip.
Const KELVO_NEXT_RS As String = "<~NextRS~>"
' Answers at least this long are compressed for a client that accepts it
' (gzip or deflate); a shorter one fits a packet or two as it is.
Const KELVO_COMPRESS_MIN_BYTES As Integer = 1400

' ADO DataTypeEnum codes used in field descriptions.
Const AD_SMALLINT As Integer = 2
Const AD_INTEGER As Integer = 3
Const AD_SINGLE As Integer = 4
Const AD_DOUBLE As Integer = 5
Const AD_CURRENCY As Integer = 6
Const AD_BOOLEAN As Integer = 11
Const AD_TINYINT As Integer = 16
Const AD_UNSIGNEDTINYINT As Integer = 17
Const AD_UNSIGNEDSMALLINT As Integer = 18
Const AD_UNSIGNEDINT As Integer = 19
Const AD_BIGINT As Integer = 20
Const AD_UNSIGNEDBIGINT As Integer = 21
Const AD_GUID As Integer = 72
Const AD_CHAR As Integer = 129
Const AD_WCHAR As Integer = 130
Const AD_NUMERIC As Integer = 131
Const AD_DBDATE As Integer = 133
Const AD_DBTIME As Integer = 134
Const AD_DBTIMESTAMP As Integer = 135
Const AD_VARCHAR As Integer = 200
Const AD_LONGVARCHAR As Integer = 201
Const AD_VARWCHAR As Integer = 202
Const AD_LONGVARWCHAR As Integer = 203
Const AD_VARBINARY As Integer = 204
Const AD_LONGVARBINARY As Integer = 205

' A failure whose text goes to the client inside "KelvoErr".
Class KelvoFail
    Inherits Exception
    Public Sub New(ByVal text As String)
        MyBase.New(text)
    End Sub
End Class

' A refusal answered with a bare marker ("~HandKeyErr~", "~ConnErrTomore~").
Class KelvoRefusal
    Inherits Exception
    Public Sub New(ByVal marker As String)
        MyBase.New(marker)
    End Sub
End Class

' One field of a result as the client sees it.
Class KelvoField
    Public Name As String
    Public AdoType As Integer
    Public Size As Long
    Public Binary As Boolean
    Public Sub New(ByVal aName As String, ByVal aType As Integer, ByVal aSize As Long, ByVal aBinary As Boolean)
        Name = aName
        AdoType = aType
        Size = Math.Min(Math.Max(aSize, 0L), 2147483647L)
        Binary = aBinary
    End Sub
End Class

' ---------------------------------------------------------------------------
' State shared by the requests of this worker, outside the web root: the
' failure counts per client address, the kept results and this copy's
' random key. One lock guards all of it.

Class GuardRec
    Public HCount As Long
    Public HTime As Long
    Public D As New Dictionary(Of String, Long())(StringComparer.Ordinal)
    Public P As New Dictionary(Of String, Long)(StringComparer.Ordinal)

    ' What has expired is left out.
    Public Sub Expire(ByVal nowSec As Long)
        If HCount > 0 AndAlso nowSec - HTime > KELVO_CONN_ERR_WINDOW Then
            HCount = 0
            HTime = 0
        End If
        Dim gone As New List(Of String)
        For Each kv As KeyValuePair(Of String, Long()) In D
            If nowSec - kv.Value(1) > KELVO_CONN_ERR_WINDOW Then
                gone.Add(kv.Key)
            End If
        Next
        For Each k As String In gone
            D.Remove(k)
        Next
        gone.Clear()
        For Each kv As KeyValuePair(Of String, Long) In P
            If kv.Value < nowSec Then
                gone.Add(kv.Key)
            End If
        Next
        For Each k As String In gone
            P.Remove(k)
        Next
    End Sub

    Public Function IsEmpty() As Boolean
        Return HCount = 0 AndAlso D.Count = 0 AndAlso P.Count = 0
    End Function

    Public Function LoginsFailed() As Long
        Dim n As Long = 0
        For Each v As Long() In D.Values
            n += v(0)
        Next
        Return n
    End Function

    Public Function Blocked() As Boolean
        Return HCount >= MAX_CONN_ERR OrElse LoginsFailed() >= MAX_CONN_ERR
    End Function
End Class

' Rows kept for the later requests of one result.
Class KeptResult
    Public Complete As Boolean
    Public NextRs As Boolean
    Public HasFields As Boolean
    Public Start As Long
    Public Rows As New List(Of String)
    Public Affected As Long
    Public FieldsText As String = ""
    Public Chars As Long
    Public LastUse As Long

    Public Sub Add(ByVal rowText As String)
        Rows.Add(rowText)
        Chars += rowText.Length
    End Sub

    Public Function Full() As Boolean
        Return Chars >= KELVO_KEEP_RESULT_MAX_CHARS OrElse Rows.Count >= KELVO_KEEP_MAX_ROWS
    End Function

    ' Whether rows moveRows+1 ... moveRows+want are here (or the result
    ' ends before); want -1: all.
    Public Function Covers(ByVal moveRows As Long, ByVal want As Long) As Boolean
        If moveRows < Start OrElse moveRows > Start + Rows.Count Then
            Return False
        End If
        If Complete Then
            Return True
        End If
        Return want >= 0 AndAlso want <= Start + Rows.Count - moveRows
    End Function
End Class

Shared ReadOnly StateLock As New Object()
Shared ReadOnly Guards As New Dictionary(Of String, GuardRec)(StringComparer.Ordinal)
Shared ReadOnly Kept As New Dictionary(Of String, KeptResult)(StringComparer.Ordinal)
Shared SecretKey As Byte() = Nothing
Shared ReadOnly Rng As New RNGCryptoServiceProvider()

Shared Function NowSec() As Long
    Return DateTime.UtcNow.Ticks \ TimeSpan.TicksPerSecond
End Function

Shared Function RandomHex(ByVal n As Integer) As String
    Dim b(n - 1) As Byte
    SyncLock StateLock
        Rng.GetBytes(b)
    End SyncLock
    Return ToHex(b)
End Function

Shared Function ToHex(ByVal b As Byte()) As String
    Dim sb As New StringBuilder(b.Length * 2)
    For Each x As Byte In b
        sb.Append(x.ToString("X2", CultureInfo.InvariantCulture))
    Next
    Return sb.ToString()
End Function

' A random key of this gateway copy, made on first use; it never leaves the worker.
Shared Function Secret() As Byte()
    SyncLock StateLock
        If SecretKey Is Nothing Then
            Dim b(31) As Byte
            Rng.GetBytes(b)
            SecretKey = b
        End If
        Return SecretKey
    End SyncLock
End Function

' ---------------------------------------------------------------------------
' Request state.

Private reqBytes As Dictionary(Of String, Byte()) = Nothing
Private req As Dictionary(Of String, String) = Nothing
Private db As DbConnection = Nothing
Private tx As DbTransaction = Nothing
Private loginWorked As Boolean = False

Protected Overrides Sub OnInit(ByVal e As EventArgs)
    MyBase.OnInit(e)
    KelvoMain()
End Sub

Protected Overrides Sub Render(ByVal writer As HtmlTextWriter)
    ' The answer is written already; the page has no markup of its own.
End Sub

Shared ReadOnly Gb18030 As Encoding = Encoding.GetEncoding(54936)
Shared ReadOnly StrictUtf8 As Encoding = New UTF8Encoding(False, True)

' ---------------------------------------------------------------------------
' Failures.

Function KelvoErrText(ByVal text As String) As String
    Return "<KelvoErr>" & Regex.Replace(text, "</KelvoErr>", "", RegexOptions.IgnoreCase) & "</KelvoErr>"
End Function

' Text of an exception as the user should read it (never a stack or a path).
Function KelvoMessage(ByVal ex As Exception) As String
    If TypeOf ex Is KelvoFail Then
        Return ex.Message
    End If
    Dim sqlEx As SqlException = TryCast(ex, SqlException)
    If sqlEx IsNot Nothing Then
        Return "(" & sqlEx.Number.ToString(CultureInfo.InvariantCulture) & ") " & ex.Message
    End If
    Dim dbEx As DbException = TryCast(ex, DbException)
    If dbEx IsNot Nothing Then
        Return "(" & dbEx.ErrorCode.ToString(CultureInfo.InvariantCulture) & ") " & ex.Message
    End If
    Return "(" & ex.GetType().Name & ") " & ex.Message
End Function

Sub Fail(ByVal text As String)
    Throw New KelvoFail(text)
End Sub

' ---------------------------------------------------------------------------
' Request fields, read from the raw body of the form post only: the form
' parsing of ASP.NET stops at a number of fields that a long statement
' list would pass and guesses the code page; fields in the address would
' put passwords into web-server logs. The values stay bytes until the gate
' is passed.

Shared Function HexValue(ByVal c As Byte) As Integer
    If c >= 48 AndAlso c <= 57 Then
        Return c - 48
    End If
    If c >= 65 AndAlso c <= 70 Then
        Return c - 55
    End If
    If c >= 97 AndAlso c <= 102 Then
        Return c - 87
    End If
    Return -1
End Function

' "+" and "%XX" of a form value, decoded to bytes.
Shared Function UrlDecodeBytes(ByVal body As Byte(), ByVal offset As Integer, ByVal count As Integer) As Byte()
    Dim out As New MemoryStream(count)
    Dim i As Integer = offset
    Dim last As Integer = offset + count
    While i < last
        Dim c As Byte = body(i)
        If c = 43 Then
            out.WriteByte(32)
            i += 1
        ElseIf c = 37 AndAlso i + 2 < last AndAlso HexValue(body(i + 1)) >= 0 AndAlso HexValue(body(i + 2)) >= 0 Then
            out.WriteByte(CByte(HexValue(body(i + 1)) * 16 + HexValue(body(i + 2))))
            i += 3
        Else
            out.WriteByte(c)
            i += 1
        End If
    End While
    Return out.ToArray()
End Function

' The text of a value: UTF-8, as the browser sends to this kind of
' gateway; bytes that are not UTF-8 are read as GB18030, the code page of
' the other gateways.
Shared Function WireText(ByVal b As Byte()) As String
    Try
        Return StrictUtf8.GetString(b)
    Catch ex As DecoderFallbackException
        Return Gb18030.GetString(b)
    End Try
End Function

Function KelvoRequest() As Dictionary(Of String, Byte())
    Dim body As Byte()
    Using ms As New MemoryStream()
        Request.InputStream.CopyTo(ms)
        body = ms.ToArray()
    End Using
    Dim d As New Dictionary(Of String, Byte())(StringComparer.Ordinal)
    Dim fieldCount As Long = 0
    Dim pos As Integer = 0
    While pos < body.Length
        Dim amp As Integer = Array.IndexOf(body, CByte(38), pos)
        If amp < 0 Then
            amp = body.Length
        End If
        fieldCount += 1
        If fieldCount > KELVO_MAX_LIST + 100 Then
            Fail("The request holds too many fields")
        End If
        If amp > pos Then
            Dim eq As Integer = Array.IndexOf(body, CByte(61), pos, amp - pos)
            If eq < 0 Then
                d(WireText(UrlDecodeBytes(body, pos, amp - pos))) = New Byte() {}
            Else
                d(WireText(UrlDecodeBytes(body, pos, eq - pos))) = UrlDecodeBytes(body, eq + 1, amp - eq - 1)
            End If
        End If
        pos = amp + 1
    End While
    Return d
End Function

' The request's values as text, after the gate.
Sub KelvoRequestText()
    req = New Dictionary(Of String, String)(StringComparer.Ordinal)
    For Each kv As KeyValuePair(Of String, Byte()) In reqBytes
        req(kv.Key) = WireText(kv.Value)
    Next
End Sub

Function ReqStr(ByVal name As String) As String
    Dim v As String = Nothing
    If req IsNot Nothing AndAlso req.TryGetValue(name, v) Then
        Return v
    End If
    Return ""
End Function

Shared ReadOnly IntPattern As New Regex("^[+-]?\d{1,10}$")

Function ReqInt(ByVal name As String, ByVal def As Long) As Long
    If req Is Nothing OrElse Not req.ContainsKey(name) Then
        Return def
    End If
    Dim v As String = req(name).Trim()
    If IntPattern.IsMatch(v) Then
        Return Long.Parse(v, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture)
    End If
    Return def
End Function

Function ReqFlag(ByVal name As String) As Boolean
    Dim v As String = ReqStr(name).Trim().ToLowerInvariant()
    Return v = "-1" OrElse v = "1" OrElse v = "true"
End Function

Shared ReadOnly ListPattern As New Regex("^SQL([1-9][0-9]{0,9})$")

' The list statements "SQL1" ... "SQL"+"TotalSQL", in order. Only fields
' that are present are read: the count is the client's word, not a loop
' bound.
Function KelvoList() As List(Of String)
    Dim out As New List(Of String)
    Dim total As Long = ReqInt("TotalSQL", 0)
    If total <= 0 Then
        Return out
    End If
    If total > KELVO_MAX_LIST Then
        Fail("A statement list may hold at most " & KELVO_MAX_LIST & " statements (""TotalSQL"" was " & total _
            & "); send it in parts")
    End If
    Dim found As New SortedDictionary(Of Long, String)
    For Each kv As KeyValuePair(Of String, String) In req
        If kv.Key.StartsWith("SQL", StringComparison.Ordinal) Then
            Dim m As Match = ListPattern.Match(kv.Key)
            If m.Success Then
                Dim no As Long = Long.Parse(m.Groups(1).Value, CultureInfo.InvariantCulture)
                If no <= total AndAlso kv.Value.Trim() <> "" Then
                    found(no) = kv.Value
                End If
            End If
        End If
    Next
    out.AddRange(found.Values)
    Return out
End Function

' Seconds a request may ask for, capped on this side.
Function KelvoTimeout(ByVal name As String, ByVal def As Long, ByVal maxSeconds As Long) As Integer
    Dim t As Long = ReqInt(name, def)
    If t <= 0 Then
        Return CInt(maxSeconds)
    End If
    Return CInt(Math.Min(t, maxSeconds))
End Function

' ---------------------------------------------------------------------------
' The gate in front of every request but "T": the address's lockout, the
' handshake, and (without a handshake) this computer only. Failures are
' counted per client address: wrong handshakes ("h"), failed logins per
' account ("d": host and user), and the logins under way ("p"), which
' count as failures until they succeed, so that many slow attempts at once
' cannot pass the limit.

Function KelvoClientAddr() As String
    Dim a As String = Request.ServerVariables("REMOTE_ADDR")
    If String.IsNullOrEmpty(a) Then
        Return "-"
    End If
    Return a
End Function

Shared Function KelvoIsLocal(ByVal addr As String) As Boolean
    If addr = "::1" Then
        Return True
    End If
    If addr.StartsWith("::ffff:", StringComparison.OrdinalIgnoreCase) Then
        addr = addr.Substring(7)
    End If
    Return Regex.IsMatch(addr, "^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$")
End Function

Shared Function Sha256Of(ByVal b As Byte()) As Byte()
    Using h As SHA256 = SHA256.Create()
        Return h.ComputeHash(b)
    End Using
End Function

' Same bytes, compared without stopping at the first difference.
Shared Function SameBytes(ByVal a As Byte(), ByVal b As Byte()) As Boolean
    Dim x As Byte() = Sha256Of(a)
    Dim y As Byte() = Sha256Of(b)
    Dim diff As Integer = 0
    For i As Integer = 0 To x.Length - 1
        diff = diff Or (CInt(x(i)) Xor CInt(y(i)))
    Next
    Return diff = 0
End Function

' Compared as it travels: the browser sends UTF-8 to this kind of gateway,
' GB18030 to the others; both forms of the handshake are taken.
Function KelvoHandKeyOk() As Boolean
    If HAND_KEY = "" Then
        Return True
    End If
    Dim given As Byte() = New Byte() {}
    If reqBytes.ContainsKey("HandKey") Then
        given = reqBytes("HandKey")
    End If
    Dim asUtf8 As Boolean = SameBytes(Encoding.UTF8.GetBytes(HAND_KEY), given)
    Dim asGb As Boolean = SameBytes(Gb18030.GetBytes(HAND_KEY), given)
    Return asUtf8 Or asGb
End Function

' The address's record with what has expired left out (under the lock).
Shared Function GuardGet(ByVal addr As String) As GuardRec
    Dim rec As GuardRec = Nothing
    If Not Guards.TryGetValue(addr, rec) Then
        rec = New GuardRec()
        Guards(addr) = rec
    End If
    rec.Expire(NowSec())
    Return rec
End Function

' Forgets the record when nothing is left in it; now and then, those of
' addresses that have not come back (under the lock).
Shared Sub GuardTidy(ByVal addr As String, ByVal rec As GuardRec)
    If rec.IsEmpty() Then
        Guards.Remove(addr)
    End If
    If RandomHex(1) = "00" Then
        Dim gone As New List(Of String)
        Dim now1 As Long = NowSec()
        For Each kv As KeyValuePair(Of String, GuardRec) In Guards
            kv.Value.Expire(now1)
            If kv.Value.IsEmpty() Then
                gone.Add(kv.Key)
            End If
        Next
        For Each k As String In gone
            Guards.Remove(k)
        Next
    End If
End Sub

Sub KelvoGate()
    Dim addr As String = KelvoClientAddr()
    If HAND_KEY = "" AndAlso Not KELVO_OPEN_WITHOUT_HANDKEY AndAlso Not KelvoIsLocal(addr) Then
        Fail("This gateway has no handshake set, so it answers requests from its own computer only. " _
            & "Set one in the script on the web server (the constant HAND_KEY, a long secret text), and enter the " _
            & "same text as the handshake (HandKey) of the connection.")
    End If
    Dim ok As Boolean = KelvoHandKeyOk()
    If MAX_CONN_ERR <= 0 Then
        If Not ok Then
            Throw New KelvoRefusal("~HandKeyErr~")
        End If
        Return
    End If
    Dim verdict As String = ""
    SyncLock StateLock
        If ok AndAlso Not Guards.ContainsKey(addr) Then
            Return   ' this address never failed nor logged in
        End If
        Dim rec As GuardRec = GuardGet(addr)
        If rec.Blocked() Then
            verdict = "~ConnErrTomore~"
        ElseIf Not ok Then
            If rec.HCount = 0 Then
                rec.HTime = NowSec()
            End If
            rec.HCount += 1
            verdict = "~HandKeyErr~"
        Else
            rec.HCount = 0   ' the right handshake clears its own count
            rec.HTime = 0
        End If
        GuardTidy(addr, rec)
    End SyncLock
    If verdict <> "" Then
        Throw New KelvoRefusal(verdict)
    End If
End Sub

' Which account a login tries: the server named in the connection text and
' the user. Failed logins are counted per client address and account.
Function KelvoAccountKey() As String
    Dim host As New StringBuilder()
    For Each part As String In ReqStr("Conn").Split(";"c)
        Dim eq As Integer = part.IndexOf("="c)
        If eq > 0 Then
            Dim k As String = part.Substring(0, eq).Trim().ToLowerInvariant()
            Select Case k
                Case "server", "data source", "dsn", "address", "addr", "network address", "host", "dbq"
                    host.Append(k).Append("=").Append(part.Substring(eq + 1).Trim().ToLowerInvariant()).Append(";")
            End Select
        End If
    Next
    If host.Length = 0 Then
        host.Append(ReqStr("Conn").Trim().ToLowerInvariant())
    End If
    Return host.ToString() & vbLf & ReqStr("Uid")
End Function

' Logs in with the request's credentials. The attempt counts as a failure
' of its address from before it starts until it succeeds; a success clears
' the failures of its own account only.
Sub KelvoConnect()
    If MAX_CONN_ERR <= 0 Then
        DbOpen()
        Return
    End If
    Dim addr As String = KelvoClientAddr()
    Dim account As String = ToHex(Sha256Of(Encoding.UTF8.GetBytes(KelvoAccountKey())))
    Dim token As String = RandomHex(8)
    Dim untilTime As Long = NowSec() + KelvoTimeout("ConnTimeout", 12, KELVO_MAX_CONN_TIME) + 120
    Dim admitted As Boolean
    SyncLock StateLock
        Dim rec As GuardRec = GuardGet(addr)
        admitted = Not rec.Blocked() AndAlso rec.LoginsFailed() + rec.P.Count < MAX_CONN_ERR
        If admitted Then
            rec.P(token) = untilTime
        End If
        GuardTidy(addr, rec)
    End SyncLock
    If Not admitted Then
        Throw New KelvoRefusal("~ConnErrTomore~")
    End If
    Dim failed As Boolean = True
    loginWorked = False
    Try
        DbOpen()
        failed = False
    Catch ex As Exception
        failed = Not loginWorked
        Throw
    Finally
        SyncLock StateLock
            Dim rec As GuardRec = GuardGet(addr)
            rec.P.Remove(token)
            If failed Then
                Dim v As Long() = Nothing
                If rec.D.TryGetValue(account, v) Then
                    v(0) += 1
                Else
                    rec.D(account) = New Long() {1, NowSec()}
                End If
            Else
                rec.D.Remove(account)
            End If
            GuardTidy(addr, rec)
        End SyncLock
    End Try
End Sub

' ---------------------------------------------------------------------------
' The database, through ADO.NET. The user and password travel apart ("Uid",
' "Pwd") and go into the connection text through the provider's builder,
' which quotes them, so that they cannot add settings of their own.

Shared Function ProviderKind(ByVal conn As String) As String
    If Regex.IsMatch(conn, "(^|;)\s*provider\s*=", RegexOptions.IgnoreCase) Then
        Return "oledb"
    End If
    If Regex.IsMatch(conn, "(^|;)\s*(driver|dsn)\s*=", RegexOptions.IgnoreCase) Then
        Return "odbc"
    End If
    Return "sql"
End Function

Sub DbOpen()
    Dim connText As String = ReqStr("Conn")
    Dim uid As String = ReqStr("Uid")
    Dim pwd As String = ReqStr("Pwd")
    Dim kind As String = ProviderKind(connText)
    Dim b As DbConnectionStringBuilder = Nothing
    Try
        If kind = "oledb" Then
            b = New OleDbConnectionStringBuilder(connText)
        ElseIf kind = "odbc" Then
            b = New OdbcConnectionStringBuilder(connText)
        Else
            b = New SqlConnectionStringBuilder(connText)
        End If
    Catch ex As ArgumentException
        Throw New KelvoFail("The connection text cannot be read: " & ex.Message)
    End Try
    If uid <> "" OrElse pwd <> "" Then
        If kind = "odbc" Then
            b("Uid") = uid
            b("Pwd") = pwd
        Else
            b("User ID") = uid
            b("Password") = pwd
        End If
    End If
    Dim connTimeout As Integer = KelvoTimeout("ConnTimeout", 12, KELVO_MAX_CONN_TIME)
    If kind = "oledb" Then
        db = New OleDbConnection(b.ConnectionString)
    ElseIf kind = "odbc" Then
        Dim oc As New OdbcConnection(b.ConnectionString)
        oc.ConnectionTimeout = connTimeout
        db = oc
    Else
        b("Connect Timeout") = connTimeout
        db = New SqlConnection(b.ConnectionString)
    End If
    Try
        db.Open()
    Catch ex As Exception
        Dim sqlEx As SqlException = TryCast(ex, SqlException)
        ' SQL Server: the login worked, the database could not be opened.
        If sqlEx IsNot Nothing AndAlso (sqlEx.Number = 4060 OrElse sqlEx.Number = 911) Then
            loginWorked = True
        End If
        db = Nothing
        Throw New KelvoFail(KelvoMessage(ex))
    End Try
    Dim dbName As String = ReqStr("DB").Trim()
    If dbName <> "" AndAlso Not String.Equals(db.Database, dbName, StringComparison.OrdinalIgnoreCase) Then
        Try
            db.ChangeDatabase(dbName)
        Catch ex As Exception
            loginWorked = True   ' a wrong database is no failed login
            DbClose()
            Throw New KelvoFail(KelvoMessage(ex))
        End Try
    End If
End Sub

Sub DbClose()
    Try
        If tx IsNot Nothing Then
            tx.Dispose()
        End If
        If db IsNot Nothing Then
            db.Close()
        End If
    Catch ex As Exception
        ' Closing after the answer is built changes nothing for the client.
    End Try
    tx = Nothing
    db = Nothing
End Sub

Function NewCommand(ByVal sql As String) As DbCommand
    Dim cmd As DbCommand = db.CreateCommand()
    cmd.CommandText = sql
    cmd.CommandType = CommandType.Text
    cmd.CommandTimeout = KelvoTimeout("CmdTimeout", 120, KELVO_MAX_TIME)
    cmd.Transaction = tx
    Return cmd
End Function

' ADO's type code of a column from its .NET type and the provider's type name.
Shared Function AdoTypeOf(ByVal t As Type, ByVal typeName As String) As Integer
    Dim n As String = If(typeName, "").ToLowerInvariant()
    If t Is GetType(Boolean) Then
        Return AD_BOOLEAN
    ElseIf t Is GetType(Byte) Then
        Return AD_UNSIGNEDTINYINT
    ElseIf t Is GetType(SByte) Then
        Return AD_TINYINT
    ElseIf t Is GetType(Short) Then
        Return AD_SMALLINT
    ElseIf t Is GetType(UShort) Then
        Return AD_UNSIGNEDSMALLINT
    ElseIf t Is GetType(Integer) Then
        Return AD_INTEGER
    ElseIf t Is GetType(UInteger) Then
        Return AD_UNSIGNEDINT
    ElseIf t Is GetType(Long) Then
        Return AD_BIGINT
    ElseIf t Is GetType(ULong) Then
        Return AD_UNSIGNEDBIGINT
    ElseIf t Is GetType(Single) Then
        Return AD_SINGLE
    ElseIf t Is GetType(Double) Then
        Return AD_DOUBLE
    ElseIf t Is GetType(Decimal) Then
        If n.Contains("money") Then
            Return AD_CURRENCY
        End If
        Return AD_NUMERIC
    ElseIf t Is GetType(DateTime) OrElse t Is GetType(DateTimeOffset) Then
        If n = "date" Then
            Return AD_DBDATE
        End If
        Return AD_DBTIMESTAMP
    ElseIf t Is GetType(TimeSpan) Then
        Return AD_DBTIME
    ElseIf t Is GetType(Guid) Then
        Return AD_GUID
    ElseIf t Is GetType(Byte()) Then
        If n.Contains("image") OrElse n.Contains("long") OrElse n.Contains("blob") Then
            Return AD_LONGVARBINARY
        End If
        Return AD_VARBINARY
    End If
    Select Case n
        Case "char", "dbtype_char"
            Return AD_CHAR
        Case "nchar", "dbtype_wchar"
            Return AD_WCHAR
        Case "varchar", "dbtype_varchar"
            Return AD_VARCHAR
        Case "text", "dbtype_longvarchar"
            Return AD_LONGVARCHAR
        Case "ntext", "xml", "dbtype_longvarwchar"
            Return AD_LONGVARWCHAR
    End Select
    Return AD_VARWCHAR
End Function

Shared Function ReaderFields(ByVal r As DbDataReader) As List(Of KelvoField)
    Dim sizes As New Dictionary(Of Integer, Long)
    Try
        Dim st As DataTable = r.GetSchemaTable()
        If st IsNot Nothing AndAlso st.Columns.Contains("ColumnSize") Then
            For i As Integer = 0 To st.Rows.Count - 1
                If Not IsDBNull(st.Rows(i)("ColumnSize")) Then
                    sizes(i) = Convert.ToInt64(st.Rows(i)("ColumnSize"), CultureInfo.InvariantCulture)
                End If
            Next
        End If
    Catch ex As Exception
        ' Sizes are a courtesy; without them the fields still go out.
    End Try
    Dim out As New List(Of KelvoField)
    For i As Integer = 0 To r.FieldCount - 1
        Dim t As Type = r.GetFieldType(i)
        Dim size As Long = 0
        sizes.TryGetValue(i, size)
        out.Add(New KelvoField(r.GetName(i), AdoTypeOf(t, r.GetDataTypeName(i)), size, t Is GetType(Byte())))
    Next
    Return out
End Function

' One statement text's results: the current one has fields (a row set) or
' not (a count of affected rows).
Class KelvoResults
    Public Command As DbCommand
    Public Reader As DbDataReader
    Public Fields As List(Of KelvoField)
    Public Affected As Long
    Private finished As Boolean = False

    Public Sub New(ByVal cmd As DbCommand, ByVal r As DbDataReader)
        Command = cmd
        Reader = r
        Load()
    End Sub

    Private Sub Load()
        If Reader.FieldCount = 0 Then
            Fields = Nothing
            Affected = Math.Max(Reader.RecordsAffected, 0)
        Else
            Fields = ReaderFields(Reader)
            Affected = -1
        End If
    End Sub

    ' The next row (0-based values, DBNull for NULL) or Nothing at the end.
    Public Function Fetch() As Object()
        If Fields Is Nothing Then
            Return Nothing
        End If
        If Not Reader.Read() Then
            Return Nothing
        End If
        Dim r(Fields.Count - 1) As Object
        Reader.GetValues(r)
        Return r
    End Function

    ' Moves to the next result; False when there is none.
    Public Function NextRs() As Boolean
        If Not Reader.NextResult() Then
            Fields = Nothing
            finished = True
            Return False
        End If
        Load()
        Return True
    End Function

    Public Sub CloseAll()
        Try
            ' Rows left unread would otherwise be read to the end by Close.
            If Not finished Then
                Command.Cancel()
            End If
            Reader.Close()
        Catch ex As Exception
            ' A later statement's failure was reported already, or does not
            ' matter once the answer is decided.
        End Try
    End Sub
End Class

Function KelvoQuery(ByVal sql As String) As KelvoResults
    Dim cmd As DbCommand = NewCommand(sql)
    Return New KelvoResults(cmd, cmd.ExecuteReader())
End Function

' Runs a statement text to its end; returns the rows it affected.
Function KelvoRunAll(ByVal sql As String) As Long
    Using cmd As DbCommand = NewCommand(sql)
        Return Math.Max(cmd.ExecuteNonQuery(), 0)
    End Using
End Function

Function KelvoWebSite() As String
    Dim s As String = If(Request.ServerVariables("SERVER_SOFTWARE"), "")
    ' The product only: versions are nobody's business.
    For Each k As String In New String() {"IIS", "Apache", "nginx", "XSP"}
        If s.IndexOf(k, StringComparison.OrdinalIgnoreCase) >= 0 Then
            Return k
        End If
    Next
    Return Regex.Replace(Regex.Replace(s, "/.*$", ""), "[^A-Za-z ]", "")
End Function

Function KelvoScriptTags() As String
    Return "<KelvoScript>ASP.NET</KelvoScript><WebSite>" & KelvoWebSite() & "</WebSite>"
End Function

' ---------------------------------------------------------------------------
' Statement texts: split at top-level ";" and find the first statement's
' keyword and its top-level words, outside quotes ('', "", []) and
' comments.

Shared ReadOnly SpecialPattern As New Regex("['""\[;\-/()]")
Shared ReadOnly WordPattern As New Regex("[A-Za-z_][A-Za-z_0-9$]*")
Shared ReadOnly CommentPattern As New Regex("/\*[\s\S]*?\*/|--[^\n]*")

Class KelvoSqlScan
    Public Statements As New List(Of String)
    Public FirstWord As String = ""
    Public TopWords As New List(Of String)

    Public Sub New(ByVal sql As String)
        Dim n As Integer = sql.Length
        Dim i As Integer = 0
        Dim start As Integer = 0
        Dim depth As Integer = 0
        Dim stmtNo As Integer = 0
        Dim plain As New StringBuilder()
        For Each m As Match In SpecialPattern.Matches(sql)
            Dim pos As Integer = m.Index
            If pos < i Then
                Continue For
            End If
            If stmtNo = 0 AndAlso depth = 0 AndAlso pos > i Then
                plain.Append(sql, i, pos - i)
            End If
            Dim c As Char = sql(pos)
            i = pos + 1
            Select Case c
                Case "'"c, """"c, "["c
                    Dim closeQ As Char = If(c = "["c, "]"c, c)
                    Dim j As Integer = pos + 1
                    Do
                        Dim e As Integer = sql.IndexOf(closeQ, j)
                        If e < 0 Then
                            i = n
                            Exit Do
                        End If
                        If e + 1 < n AndAlso sql(e + 1) = closeQ Then
                            j = e + 2
                        Else
                            i = e + 1
                            Exit Do
                        End If
                    Loop
                    If stmtNo = 0 AndAlso depth = 0 Then
                        plain.Append(" "c)
                    End If
                Case "-"c
                    If pos + 1 < n AndAlso sql(pos + 1) = "-"c Then
                        Dim e As Integer = sql.IndexOf(ControlChars.Lf, pos)
                        i = If(e < 0, n, e + 1)
                        If stmtNo = 0 AndAlso depth = 0 Then
                            plain.Append(" "c)
                        End If
                    ElseIf stmtNo = 0 AndAlso depth = 0 Then
                        plain.Append(c)
                    End If
                Case "/"c
                    If pos + 1 < n AndAlso sql(pos + 1) = "*"c Then
                        Dim e As Integer = sql.IndexOf("*/", pos + 2, StringComparison.Ordinal)
                        i = If(e < 0, n, e + 2)
                        If stmtNo = 0 AndAlso depth = 0 Then
                            plain.Append(" "c)
                        End If
                    ElseIf stmtNo = 0 AndAlso depth = 0 Then
                        plain.Append(c)
                    End If
                Case "("c
                    depth += 1
                Case ")"c
                    If depth > 0 Then
                        depth -= 1
                    End If
                Case ";"c
                    If depth = 0 Then
                        AddStatement(sql.Substring(start, pos - start))
                        start = pos + 1
                        If Statements.Count > 0 Then
                            stmtNo = Statements.Count
                        End If
                    End If
            End Select
        Next
        If stmtNo = 0 AndAlso depth = 0 AndAlso i < n Then
            plain.Append(sql, i, n - i)
        End If
        If start < n Then
            AddStatement(sql.Substring(start))
        End If
        For Each w As Match In WordPattern.Matches(plain.ToString())
            TopWords.Add(w.Value.ToUpperInvariant())
        Next
        If TopWords.Count > 0 Then
            FirstWord = TopWords(0)
        End If
    End Sub

    Private Sub AddStatement(ByVal text As String)
        Dim t As String = text.Trim()
        If t <> "" AndAlso CommentPattern.Replace(t, "").Trim() <> "" Then
            Statements.Add(t)
        End If
    End Sub
End Class

Shared Function IsReadKeyword(ByVal kw As String) As Boolean
    Select Case kw
        Case "SELECT", "WITH", "SHOW", "DESCRIBE", "DESC", "EXPLAIN", "VALUES"
            Return True
    End Select
    Return False
End Function

' A single read statement: running it again gives the same rows and changes nothing.
Shared Function IsPlainRead(ByVal scan As KelvoSqlScan) As Boolean
    If scan.Statements.Count <> 1 OrElse Not IsReadKeyword(scan.FirstWord) Then
        Return False
    End If
    ' SELECT ... INTO makes a table or writes variables.
    Return Not scan.TopWords.Contains("INTO")
End Function

' List statements that may run again before every slice: session settings only.
Shared Function ListIsHarmless(ByVal list As List(Of String)) As Boolean
    For Each s As String In list
        Dim scan As New KelvoSqlScan(s)
        If scan.Statements.Count > 1 Then
            Return False
        End If
        If scan.FirstWord <> "" AndAlso scan.FirstWord <> "SET" AndAlso scan.FirstWord <> "USE" Then
            Return False
        End If
    Next
    Return True
End Function

' ---------------------------------------------------------------------------
' Answer text.

Shared Function KelvoHead(ByVal affected As Long, ByVal atEnd As Boolean, ByVal nextRs As Boolean) As String
    Return "<Head><RecordsAffected>" & affected.ToString(CultureInfo.InvariantCulture) & "</RecordsAffected><EOF>" _
        & If(atEnd, "1", "0") & "</EOF><IsNextRecordset>" & If(nextRs, "1", "0") & "</IsNextRecordset></Head>"
End Function

' Field descriptions. Attribute values are escaped as in XML (&amp; &quot;
' &lt; &gt;), so that a name holding a double quote or ">" neither ends the
' attribute or the element nor changes: the client reads every name
' exactly, and a name without those four characters reads as it always
' did. Names that repeat get a number, since the client keys its fields by
' name.
Shared Function KelvoFieldsText(ByVal fields As List(Of KelvoField)) As String
    Dim sb As New StringBuilder("<Fields>")
    Dim seen As New HashSet(Of String)(StringComparer.OrdinalIgnoreCase)
    For Each f As KelvoField In fields
        Dim nm As String = If(f.Name, "")
        If seen.Contains(nm) Then
            Dim k As Integer = 2
            While seen.Contains(nm & "_" & k.ToString(CultureInfo.InvariantCulture))
                k += 1
            End While
            nm = nm & "_" & k.ToString(CultureInfo.InvariantCulture)
        End If
        seen.Add(nm)
        sb.Append("<Field Name=""").Append(KelvoAttr(nm)).Append(""" Type=""").Append(f.AdoType.ToString(CultureInfo.InvariantCulture)) _
            .Append(""" DefinedSize=""").Append(f.Size.ToString(CultureInfo.InvariantCulture)).Append(""">")
    Next
    Return sb.Append("</Fields>").ToString()
End Function

' An attribute value as XML escapes it: &amp; &quot; &lt; &gt;.
Shared Function KelvoAttr(ByVal v As String) As String
    Return v.Replace("&", "&amp;").Replace("""", "&quot;").Replace("<", "&lt;").Replace(">", "&gt;")
End Function

Shared Function TooLarge() As KelvoFail
    Return New KelvoFail("The answer would be larger than " & (KELVO_MAX_ANSWER_CHARS \ 1048576) _
        & " M characters; read the result in smaller slices (fewer rows per exchange) or narrow the statement")
End Function

' A value as the client reads it, whatever the server's culture; Nothing for NULL.
Shared Function ValueText(ByVal v As Object, ByVal f As KelvoField) As String
    If v Is Nothing OrElse TypeOf v Is DBNull Then
        Return Nothing
    End If
    If TypeOf v Is String Then
        Return CStr(v)
    End If
    If TypeOf v Is Byte() Then
        Return "0x" & ToHex(CType(v, Byte()))
    End If
    If TypeOf v Is DateTime Then
        Dim d As DateTime = CType(v, DateTime)
        If f.AdoType = AD_DBDATE Then
            Return d.ToString("yyyy-MM-dd", CultureInfo.InvariantCulture)
        End If
        Dim s As String = d.ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture)
        If d.Ticks Mod TimeSpan.TicksPerSecond <> 0 Then
            s &= d.ToString(".fffffff", CultureInfo.InvariantCulture).TrimEnd("0"c)
        End If
        Return s
    End If
    If TypeOf v Is DateTimeOffset Then
        Return CType(v, DateTimeOffset).ToString("yyyy-MM-dd HH:mm:ss.fffffff zzz", CultureInfo.InvariantCulture)
    End If
    If TypeOf v Is TimeSpan Then
        Return CType(v, TimeSpan).ToString("c", CultureInfo.InvariantCulture)
    End If
    If TypeOf v Is Double Then
        Return CType(v, Double).ToString("R", CultureInfo.InvariantCulture)
    End If
    If TypeOf v Is Single Then
        Return CType(v, Single).ToString("R", CultureInfo.InvariantCulture)
    End If
    If TypeOf v Is Guid Then
        Return CType(v, Guid).ToString("B").ToUpperInvariant()
    End If
    Return Convert.ToString(v, CultureInfo.InvariantCulture)
End Function

' Turns rows into "RowValue" elements.
Class KelvoRowWriter
    Private ReadOnly fieldList As List(Of KelvoField)
    Private ReadOnly doTrim As Boolean

    Public Sub New(ByVal fields As List(Of KelvoField), ByVal trimValues As Boolean)
        fieldList = fields
        doTrim = trimValues
    End Sub

    Public Function Row(ByVal r As Object()) As String
        Dim sb As New StringBuilder("<RowValue>")
        For i As Integer = 0 To fieldList.Count - 1
            Dim s As String = ValueText(r(i), fieldList(i))
            If s Is Nothing Then
                s = "<Null>"
            Else
                If doTrim Then
                    s = s.Trim(" "c)
                End If
                If s.IndexOf("<"c) >= 0 Then
                    If s = "<Null>" Then
                        ' The client reads this text as NULL; a row edited from it would store NULL.
                        Throw New KelvoFail("A text value is exactly ""<Null>"", which the browser would read as NULL; " _
                            & "select that column through another expression to see it")
                    End If
                    ' A value that holds a tag of the row format would move
                    ' values between columns on the client.
                    If s.Contains("<~") OrElse s.Contains("</~") OrElse s.Contains("</RowValue>") Then
                        Throw New KelvoFail("A value holds text of the answer format (""<~"", ""</~"" or ""</RowValue>"") " _
                            & "and cannot be sent without changing the result; select that column through REPLACE()")
                    End If
                End If
            End If
            Dim no As String = i.ToString(CultureInfo.InvariantCulture)
            sb.Append("<~").Append(no).Append("_>").Append(s).Append("</~").Append(no).Append("_>")
        Next
        Return sb.Append("</RowValue>").ToString()
    End Function
End Class

' ---------------------------------------------------------------------------
' Kept results: rows that later requests of the same result will ask for,
' named by a keyed hash of who asked what (address, connection,
' credentials, statement texts).

Function KeepKey(ByVal opt As String, ByVal list As List(Of String)) As String
    Dim parts As New List(Of String)
    parts.Add(KelvoClientAddr())
    parts.Add(opt)
    For Each k As String In New String() {"Conn", "Uid", "Pwd", "DB", "SQL", "IsTrans", "IsRemoveSpace"}
        parts.Add(ReqStr(k))
    Next
    parts.AddRange(list)
    Dim sb As New StringBuilder()
    For Each p As String In parts
        ' Each part with its length, so that no two lists of parts give one text.
        sb.Append(p.Length.ToString(CultureInfo.InvariantCulture)).Append(":"c).Append(p)
    Next
    Using h As New HMACSHA256(Secret())
        Return ToHex(h.ComputeHash(Encoding.UTF8.GetBytes(sb.ToString())))
    End Using
End Function

' which: "p" for the rest of a plain read, or the number of a result.
Shared Function KeptOpen(ByVal key As String, ByVal which As String) As KeptResult
    SyncLock StateLock
        Dim k As KeptResult = Nothing
        If Not Kept.TryGetValue(key & "-" & which, k) Then
            Return Nothing
        End If
        If NowSec() - k.LastUse > KELVO_KEEP_TTL Then
            Kept.Remove(key & "-" & which)
            Return Nothing
        End If
        k.LastUse = NowSec()   ' recently used: evicted last
        Return k
    End SyncLock
End Function

Shared Sub KeptStore(ByVal key As String, ByVal which As String, ByVal k As KeptResult)
    k.LastUse = NowSec()
    SyncLock StateLock
        Kept(key & "-" & which) = k
    End SyncLock
End Sub

Shared Sub KeepDrop(ByVal key As String)
    SyncLock StateLock
        Dim gone As New List(Of String)
        For Each name As String In Kept.Keys
            If name.StartsWith(key & "-", StringComparison.Ordinal) Then
                gone.Add(name)
            End If
        Next
        For Each name As String In gone
            Kept.Remove(name)
        Next
    End SyncLock
End Sub

' Keeps the kept results within their bounds: what was not used for
' KELVO_KEEP_TTL goes, then the least recently used until all of them fit
' in KELVO_KEEP_TOTAL_MAX_CHARS. The results of key, just written, stay.
Shared Sub KeepEvict(ByVal key As String)
    SyncLock StateLock
        Dim now1 As Long = NowSec()
        Dim total As Long = 0
        Dim gone As New List(Of String)
        For Each kv As KeyValuePair(Of String, KeptResult) In Kept
            If now1 - kv.Value.LastUse > KELVO_KEEP_TTL Then
                gone.Add(kv.Key)
            Else
                total += kv.Value.Chars + kv.Value.FieldsText.Length
            End If
        Next
        For Each name As String In gone
            Kept.Remove(name)
        Next
        While total > KELVO_KEEP_TOTAL_MAX_CHARS
            Dim oldest As String = Nothing
            For Each kv As KeyValuePair(Of String, KeptResult) In Kept
                If Not kv.Key.StartsWith(key & "-", StringComparison.Ordinal) Then
                    If oldest Is Nothing OrElse kv.Value.LastUse < Kept(oldest).LastUse Then
                        oldest = kv.Key
                    End If
                End If
            Next
            If oldest Is Nothing Then
                Exit While
            End If
            total -= Kept(oldest).Chars + Kept(oldest).FieldsText.Length
            Kept.Remove(oldest)
        End While
    End SyncLock
End Sub

' The answer for rows moveRows+1 ... moveRows+want of a kept result.
Shared Function KeptAnswer(ByVal k As KeptResult, ByVal moveRows As Long, ByVal want As Long, ByVal withFields As Boolean) As String
    If Not k.HasFields Then
        Return "OK" & KelvoHead(k.Affected, True, k.NextRs)
    End If
    Dim i As Long = moveRows - k.Start
    Dim j As Long
    If want < 0 OrElse want >= k.Rows.Count - i Then
        j = k.Rows.Count
    Else
        j = i + want
    End If
    Dim sb As New StringBuilder()
    For x As Long = i To j - 1
        sb.Append(k.Rows(CInt(x)))
        If sb.Length > KELVO_MAX_ANSWER_CHARS Then
            Throw TooLarge()
        End If
    Next
    ' Zero rows asked for: say so with the end, or the client would ask again.
    Dim atEnd As Boolean = want = 0 OrElse (j >= k.Rows.Count AndAlso k.Complete)
    Return "OK" & KelvoHead(-1, atEnd, k.NextRs) & If(withFields, k.FieldsText, "") & sb.ToString()
End Function

' ---------------------------------------------------------------------------
' Operations.

' Runs the list statements, then the work, on the same connection; with
' trans all of it in one transaction, rolled back when any part fails.
Function AfterList(ByVal list As List(Of String), ByVal trans As Boolean, ByVal work As Func(Of String)) As String
    If trans Then
        tx = db.BeginTransaction()
    End If
    Try
        For i As Integer = 0 To list.Count - 1
            Try
                KelvoRunAll(list(i))
            Catch ex As Exception
                Throw New KelvoFail("SQL" & (i + 1).ToString(CultureInfo.InvariantCulture) & ": " & KelvoMessage(ex))
            End Try
        Next
        Dim answer As String = work()
        If trans Then
            tx.Commit()
            tx = Nothing
        End If
        Return answer
    Catch
        If trans AndAlso tx IsNot Nothing Then
            Try
                tx.Rollback()
            Catch ex As Exception
                ' The failure that caused the rollback is the one to report.
            End Try
            tx = Nothing
        End If
        Throw
    End Try
End Function

Function KelvoExec(ByVal opt As String) As String
    Dim sql As String = ReqStr("SQL")
    Dim list As List(Of String) = KelvoList()
    Dim trans As Boolean = ReqFlag("IsTrans")
    Dim beginRs As Long = Math.Max(1, ReqInt("BeginRS", 1))
    Dim moveRows As Long = Math.Max(0, ReqInt("MoveRows", 0))
    Dim count As Long = ReqInt("RowsPerComm", 50)
    Dim allRows As Boolean = count >= KELVO_ALL_ROWS OrElse opt = "V"
    Dim want As Long = If(allRows, -1, Math.Max(0, count))
    Dim noFields As Boolean = ReqInt("IsNoHeadAndFields", 0) = 1
    Dim doTrim As Boolean = ReqFlag("IsRemoveSpace")
    Dim allResults As Boolean = ReqInt("AllRS", 0) = 1

    If opt = "I" Then
        Return BatchInsert(sql, list, trans)
    End If

    Dim scan As New KelvoSqlScan(sql)
    If opt <> "V" AndAlso IsPlainRead(scan) AndAlso ListIsHarmless(list) Then
        Return ExecRead(scan, list, trans, beginRs, moveRows, want, Not noFields, doTrim)
    End If

    ' Anything else runs once; what the first answer cannot carry is kept
    ' for the slices and results that the client asks for next. A first
    ' page asked for again without field descriptions is such a request
    ' too: running the text again would repeat what it changed.
    Dim key As String = KeepKey(opt, list)
    Dim continuation As Boolean = moveRows > 0 OrElse beginRs > 1
    If continuation OrElse noFields Then
        Dim k As KeptResult = KeptOpen(key, beginRs.ToString(CultureInfo.InvariantCulture))
        If k Is Nothing AndAlso beginRs > 1 AndAlso KeptOpen(key, "1") IsNot Nothing Then
            KelvoConnect()
            Return "OK" & KelvoHead(0, True, False)   ' no such result
        End If
        If k IsNot Nothing Then
            KelvoConnect()
            If Not k.Covers(moveRows, want) Then
                Fail("These rows were not kept by the gateway (the result was larger than " _
                    & (KELVO_KEEP_RESULT_MAX_CHARS \ 1048576) & " M characters); narrow the statement")
            End If
            Return KeptAnswer(k, moveRows, want, Not noFields)
        End If
        If continuation Then
            Fail("The rest of this result is no longer kept by the gateway (it is kept for " _
                & (KELVO_KEEP_TTL \ 60) & " minutes after its last use); run the statement again")
        End If
    End If

    KelvoConnect()
    Return AfterList(list, trans, Function() RunOnce(sql, doTrim, opt = "V", key, want, Not noFields, allResults))
End Function

' A plain read statement (it may run again for every slice). The first
' slice reads only what it needs. A request for a later slice reads the
' rest of the result once and keeps it, so that the slices after it cost
' the database nothing; a page move outside what is kept reads afresh.
Function ExecRead(ByVal scan As KelvoSqlScan, ByVal list As List(Of String), ByVal trans As Boolean, ByVal beginRs As Long, _
                  ByVal moveRows As Long, ByVal want As Long, ByVal withFields As Boolean, ByVal doTrim As Boolean) As String
    Dim key As String = Nothing
    Dim keepIt As Boolean = False
    If beginRs = 1 AndAlso want > 0 Then
        key = KeepKey("E", list)
        If moveRows = 0 Then
            SyncLock StateLock
                Kept.Remove(key & "-p")   ' a new statement, or its first page again: read afresh
            End SyncLock
        Else
            keepIt = True
            Dim k As KeptResult = KeptOpen(key, "p")
            If k IsNot Nothing AndAlso k.Covers(moveRows, want) Then
                KelvoConnect()
                Return KeptAnswer(k, moveRows, want, withFields)
            End If
        End If
    End If
    KelvoConnect()
    Dim answer As String = AfterList(list, trans, Function() If(beginRs > 1, "OK" & KelvoHead(0, True, False), _
        ReadSlice(scan, moveRows, want, withFields, doTrim, keepIt, key)))
    If keepIt Then
        KeepEvict(key)
    End If
    Return answer
End Function

' Rows moveRows+1 ... moveRows+want of a plain read (want -1: all of
' them); the rows before the slice are passed over unformatted. With
' keepIt, the rows from moveRows on are also kept, up to the bounds.
Function ReadSlice(ByVal scan As KelvoSqlScan, ByVal moveRows As Long, ByVal want As Long, ByVal withFields As Boolean, _
                   ByVal doTrim As Boolean, ByVal keepIt As Boolean, ByVal key As String) As String
    Dim res As KelvoResults = KelvoQuery(scan.Statements(0))
    Try
        If res.Fields Is Nothing Then
            Dim affected As Long = res.Affected
            Dim nextRs As Boolean = res.NextRs()
            Return "OK" & KelvoHead(affected, True, nextRs)
        End If
        Dim w As New KelvoRowWriter(res.Fields, doTrim)
        For skipped As Long = 1 To moveRows
            If Not res.Reader.Read() Then
                Exit For
            End If
        Next
        Dim fieldsText As String = KelvoFieldsText(res.Fields)
        Dim rows As New List(Of String)
        Dim chars As Long = 0
        Dim atEnd As Boolean = False
        While want < 0 OrElse rows.Count < want
            Dim r As Object() = res.Fetch()
            If r Is Nothing Then
                atEnd = True
                Exit While
            End If
            Dim t As String = w.Row(r)
            rows.Add(t)
            chars += t.Length
            If chars > KELVO_MAX_ANSWER_CHARS Then
                Throw TooLarge()
            End If
        End While
        If Not atEnd AndAlso want = 0 Then
            atEnd = True
        ElseIf Not atEnd AndAlso Not keepIt Then
            atEnd = res.Fetch() Is Nothing
        ElseIf Not atEnd Then
            ' The answer's rows and the rest, up to the bounds.
            Dim keep As New KeptResult()
            keep.HasFields = True
            keep.Start = moveRows
            keep.Affected = -1
            keep.FieldsText = fieldsText
            For Each t As String In rows
                keep.Add(t)
            Next
            Dim complete As Boolean = False
            Dim more As Long = 0
            While Not keep.Full()
                Dim r As Object() = res.Fetch()
                If r Is Nothing Then
                    complete = True
                    Exit While
                End If
                keep.Add(w.Row(r))
                more += 1
            End While
            If Not complete AndAlso keep.Rows.Count >= KELVO_KEEP_MAX_ROWS Then
                complete = res.Fetch() Is Nothing
            End If
            atEnd = complete AndAlso more = 0
            If Not atEnd Then
                keep.Complete = complete
                KeptStore(key, "p", keep)
            End If
        End If
        Return "OK" & KelvoHead(-1, atEnd, False) & If(withFields, fieldsText, "") & String.Concat(rows)
    Finally
        res.CloseAll()
    End Try
End Function

' Runs a statement text once. Every result is kept (each up to its bound)
' for the slices, pages and results that the client asks for next, unless
' the text gives a single count; the answer is that of the first result,
' with allResults followed by each further one (after KELVO_NEXT_RS, with
' its field descriptions). With vertical the rows of the first result are
' joined column by column into one row.
Function RunOnce(ByVal sql As String, ByVal doTrim As Boolean, ByVal vertical As Boolean, ByVal key As String, _
                 ByVal want As Long, ByVal withFields As Boolean, ByVal allResults As Boolean) As String
    KeepDrop(key)   ' results of an earlier run of the same text
    If sql.Trim() = "" Then
        Return "OK" & KelvoHead(0, True, False)
    End If
    Dim answer As String = Nothing
    Dim answerChars As Long = 0   ' of the results before the one being read
    Dim no As Integer = 0
    Dim res As KelvoResults = Nothing
    Try
        res = KelvoQuery(sql)
        Dim more As Boolean = True
        While more
            no += 1
            If res.Fields Is Nothing Then
                Dim affected As Long = res.Affected
                more = res.NextRs()
                If no = 1 Then
                    answer = "OK" & KelvoHead(affected, True, more)
                ElseIf allResults Then
                    answer &= KELVO_NEXT_RS & KelvoHead(affected, True, more)
                End If
                If more OrElse no > 1 Then
                    Dim counted As New KeptResult()
                    counted.Complete = True
                    counted.NextRs = more
                    counted.Affected = affected
                    KeptStore(key, no.ToString(CultureInfo.InvariantCulture), counted)
                End If
                Continue While
            End If
            Dim w As New KelvoRowWriter(res.Fields, doTrim)
            Dim fieldsText As String = KelvoFieldsText(res.Fields)
            If vertical Then
                answer = Vertical(res, w, fieldsText, withFields)
                While res.NextRs()
                End While
                Exit While
            End If
            Dim keep As New KeptResult()
            keep.HasFields = True
            keep.Affected = -1
            keep.FieldsText = fieldsText
            Dim out As New StringBuilder()
            Dim n As Long = 0
            Dim complete As Boolean = True
            Dim r As Object() = res.Fetch()
            While r IsNot Nothing
                If keep.Full() Then
                    complete = False   ' read on so that the statement ends, but keep no more
                Else
                    Dim t As String = w.Row(r)
                    keep.Add(t)
                    If (no = 1 OrElse allResults) AndAlso (want < 0 OrElse n < want) Then
                        out.Append(t)
                        n += 1
                        If answerChars + out.Length > KELVO_MAX_ANSWER_CHARS Then
                            Throw TooLarge()
                        End If
                    End If
                End If
                r = res.Fetch()
            End While
            more = res.NextRs()
            keep.Complete = complete
            keep.NextRs = more
            KeptStore(key, no.ToString(CultureInfo.InvariantCulture), keep)
            Dim atEnd As Boolean = want = 0 OrElse (n >= keep.Rows.Count AndAlso complete)
            If no = 1 Then
                answer = "OK" & KelvoHead(-1, atEnd, more) & If(withFields, fieldsText, "") & out.ToString()
            ElseIf allResults Then
                answer &= KELVO_NEXT_RS & KelvoHead(-1, atEnd, more) & fieldsText & out.ToString()
            End If
            answerChars += out.Length
        End While
    Catch ex As Exception
        KeepDrop(key)
        Throw New KelvoFail(If(no > 1, "Result " & no.ToString(CultureInfo.InvariantCulture) & ": ", "") & KelvoMessage(ex))
    Finally
        If res IsNot Nothing Then
            res.CloseAll()
        End If
    End Try
    If no > 0 Then
        KeepEvict(key)
    End If
    Return If(answer, "OK" & KelvoHead(0, True, False))
End Function

' All rows of a result joined column by column into one row.
Function Vertical(ByVal res As KelvoResults, ByVal w As KelvoRowWriter, ByVal fieldsText As String, _
                  ByVal withFields As Boolean) As String
    Dim n As Integer = res.Fields.Count
    Dim parts(n - 1) As StringBuilder
    Dim chars As Long = 0
    Dim r As Object() = res.Fetch()
    While r IsNot Nothing
        For i As Integer = 0 To n - 1
            Dim s As String = ValueText(r(i), res.Fields(i))
            If s IsNot Nothing Then
                If parts(i) Is Nothing Then
                    parts(i) = New StringBuilder()
                End If
                parts(i).Append(s)
                chars += s.Length
            End If
        Next
        If chars > KELVO_MAX_ANSWER_CHARS Then
            Throw TooLarge()
        End If
        r = res.Fetch()
    End While
    Dim joined(n - 1) As Object
    For i As Integer = 0 To n - 1
        If parts(i) Is Nothing Then
            joined(i) = DBNull.Value
        Else
            joined(i) = parts(i).ToString()
        End If
    Next
    Return "OK" & KelvoHead(-1, True, False) & If(withFields, fieldsText, "") & w.Row(joined)
End Function

' Each list statement is one row behind the insert head.
Function BatchInsert(ByVal head As String, ByVal rows As List(Of String), ByVal trans As Boolean) As String
    If head.Trim() = "" Then
        Fail("A batch insert needs its insert head in ""SQL""")
    End If
    KelvoConnect()
    Dim total(0) As Long
    AfterList(New List(Of String), trans, Function() InsertRows(head, rows, total))
    Return "OK" & KelvoHead(total(0), True, False)
End Function

' Adds the rows inserted to total(0).
Function InsertRows(ByVal head As String, ByVal rows As List(Of String), ByVal total As Long()) As String
    For Each r As String In rows
        total(0) += KelvoRunAll(head & " " & r)
    Next
    Return ""
End Function

' ADO's schema numbers and the OLE DB schema rowsets that answer them.
Shared Function OleDbSchemaOf(ByVal schema As Long) As Guid
    Select Case schema
        Case 0
            Return OleDbSchemaGuid.Assertions
        Case 1
            Return OleDbSchemaGuid.Catalogs
        Case 2
            Return OleDbSchemaGuid.Character_Sets
        Case 3
            Return OleDbSchemaGuid.Collations
        Case 4
            Return OleDbSchemaGuid.Columns
        Case 5
            Return OleDbSchemaGuid.Check_Constraints
        Case 6
            Return OleDbSchemaGuid.Constraint_Column_Usage
        Case 7
            Return OleDbSchemaGuid.Constraint_Table_Usage
        Case 8
            Return OleDbSchemaGuid.Key_Column_Usage
        Case 9
            Return OleDbSchemaGuid.Referential_Constraints
        Case 10
            Return OleDbSchemaGuid.Table_Constraints
        Case 11
            Return OleDbSchemaGuid.Column_Domain_Usage
        Case 12
            Return OleDbSchemaGuid.Indexes
        Case 13
            Return OleDbSchemaGuid.Column_Privileges
        Case 14
            Return OleDbSchemaGuid.Table_Privileges
        Case 15
            Return OleDbSchemaGuid.Usage_Privileges
        Case 16
            Return OleDbSchemaGuid.Procedures
        Case 17
            Return OleDbSchemaGuid.Schemata
        Case 18
            Return OleDbSchemaGuid.Sql_Languages
        Case 19
            Return OleDbSchemaGuid.Statistics
        Case 20
            Return OleDbSchemaGuid.Tables
        Case 21
            Return OleDbSchemaGuid.Translations
        Case 22
            Return OleDbSchemaGuid.Provider_Types
        Case 23
            Return OleDbSchemaGuid.Views
        Case 24
            Return OleDbSchemaGuid.View_Column_Usage
        Case 25
            Return OleDbSchemaGuid.View_Table_Usage
        Case 26
            Return OleDbSchemaGuid.Procedure_Parameters
        Case 27
            Return OleDbSchemaGuid.Foreign_Keys
        Case 28
            Return OleDbSchemaGuid.Primary_Keys
        Case 29
            Return OleDbSchemaGuid.Procedure_Columns
        Case 30
            Return OleDbSchemaGuid.DbInfoKeywords
        Case 31
            Return OleDbSchemaGuid.DbInfoLiterals
    End Select
    Return Guid.Empty
End Function

' A schema rowset. Through OLE DB it is the provider's own rowset, in
' ADO's column layout; SqlClient and ODBC connections answer the tables
' rowset (20) from their table lists.
Function KelvoSchema() As String
    KelvoConnect()
    Dim schema As Long = ReqInt("Schema", -2)
    Dim lastRest As Long = Math.Min(ReqInt("TotalRest", -1), 15)
    Dim rest(CInt(Math.Max(lastRest, -1))) As Object
    For i As Integer = 0 To CInt(lastRest)
        Dim v As String = "Empty"
        If req.ContainsKey("Rest" & i.ToString(CultureInfo.InvariantCulture)) Then
            v = req("Rest" & i.ToString(CultureInfo.InvariantCulture))
        End If
        rest(i) = If(v = "Empty", Nothing, CObj(v))
    Next
    If lastRest < 0 Then
        rest = New Object() {}
    End If
    Dim table As DataTable = Nothing
    Dim oleConn As OleDbConnection = TryCast(db, OleDbConnection)
    If oleConn IsNot Nothing Then
        Dim g As Guid = OleDbSchemaOf(schema)
        If g = Guid.Empty Then
            Fail("Schema rowset " & schema & " is not supported by this gateway")
        End If
        table = oleConn.GetOleDbSchemaTable(g, rest)
    ElseIf schema = 20 Then
        table = TablesRowset(rest)
    Else
        Fail("Schema rowset " & schema & " is not supported by this gateway for this connection; " _
            & "use an OLE DB connection text (Provider=...)")
    End If
    Dim fields As New List(Of KelvoField)
    For Each col As DataColumn In table.Columns
        fields.Add(New KelvoField(col.ColumnName, AdoTypeOf(col.DataType, ""), If(col.MaxLength > 0, col.MaxLength, 0), _
            col.DataType Is GetType(Byte())))
    Next
    Dim w As New KelvoRowWriter(fields, False)
    Dim sb As New StringBuilder()
    For Each row As DataRow In table.Rows
        sb.Append(w.Row(row.ItemArray))
        If sb.Length > KELVO_MAX_ANSWER_CHARS Then
            Throw TooLarge()
        End If
    Next
    Return "OK" & KelvoHead(-1, True, False) & KelvoFieldsText(fields) & sb.ToString()
End Function

' The tables rowset from the connection's table list: TABLE_CATALOG,
' TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, with ADO's type names; the
' restrictions are the same four.
Function TablesRowset(ByVal rest As Object()) As DataTable
    Dim src As DataTable = db.GetSchema("Tables")
    Dim t As New DataTable("Tables")
    For Each name As String In New String() {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}
        t.Columns.Add(name, GetType(String)).MaxLength = 128
    Next
    For Each row As DataRow In src.Rows
        Dim v(3) As Object
        For i As Integer = 0 To 3
            v(i) = If(i < src.Columns.Count AndAlso Not IsDBNull(row(i)), CObj(Convert.ToString(row(i), CultureInfo.InvariantCulture)), DBNull.Value)
        Next
        Dim kind As String = If(TypeOf v(3) Is String, CStr(v(3)).ToUpperInvariant(), "")
        If kind = "BASE TABLE" Then
            v(3) = "TABLE"
        End If
        Dim keep As Boolean = True
        For i As Integer = 0 To Math.Min(rest.Length, 4) - 1
            If rest(i) IsNot Nothing AndAlso Not String.Equals(Convert.ToString(v(i), CultureInfo.InvariantCulture), CStr(rest(i)), StringComparison.OrdinalIgnoreCase) Then
                keep = False
            End If
        Next
        If keep Then
            t.Rows.Add(v)
        End If
    Next
    Return t
End Function

Function KelvoPaths() As String
    Dim root As String = Server.MapPath("/")
    Dim self As String = Path.GetDirectoryName(Request.PhysicalPath)
    Return "OK" & root.TrimEnd("\"c) & vbCrLf & self
End Function

Function KelvoHandle() As String
    If Request.HttpMethod <> "POST" Then
        Fail("Kelvo gateway: requests are form posts")
    End If
    reqBytes = KelvoRequest()
    Dim opt As String = ""
    If reqBytes.ContainsKey("Opt") Then
        opt = Encoding.ASCII.GetString(reqBytes("Opt")).Trim().ToUpperInvariant()
    End If
    If opt <> "T" Then
        KelvoGate()
        KelvoRequestText()
        ' After the gate a request gets the time it asks for, within this side's cap.
        Server.ScriptTimeout = Math.Max(KelvoTimeout("CmdTimeout", 120, KELVO_MAX_TIME), _
            KelvoTimeout("ConnTimeout", 12, KELVO_MAX_CONN_TIME)) + 30
    End If
    Select Case opt
        Case "T"
            Return "OK" & VERSION & KelvoScriptTags()
        Case "P"
            Return KelvoPaths()
        Case "C"
            KelvoConnect()
            Return "OK" & KelvoScriptTags()
        Case "E", "V", "I"
            Return KelvoExec(opt)
        Case "S"
            Return KelvoSchema()
    End Select
    Fail("Unknown operation """ & Regex.Replace(opt, "[^A-Za-z0-9]", "?") & """")
    Return Nothing
End Function

' The content coding the client accepts that this side writes: "gzip", "deflate" or "".
Function AcceptedCoding() As String
    Dim accept As String = If(Request.Headers("Accept-Encoding"), "").ToLowerInvariant()
    If accept.Length > 256 Then
        accept = accept.Substring(0, 256)
    End If
    Dim best As String = ""
    Dim bestQ As Double = 0
    For Each item As String In accept.Split(","c)
        Dim parts As String() = item.Split(";"c)
        Dim name As String = parts(0).Trim()
        If name <> "gzip" AndAlso name <> "deflate" Then
            Continue For
        End If
        Dim q As Double = 1
        For i As Integer = 1 To parts.Length - 1
            Dim kv As String() = parts(i).Trim().Split("="c)
            If kv.Length = 2 AndAlso kv(0).Trim() = "q" Then
                If Not Double.TryParse(kv(1).Trim(), NumberStyles.Float, CultureInfo.InvariantCulture, q) Then
                    q = 0
                End If
            End If
        Next
        ' gzip first when both are as welcome.
        If q > bestQ OrElse (q = bestQ AndAlso name = "gzip") Then
            best = name
            bestQ = q
        End If
    Next
    Return If(bestQ > 0, best, "")
End Function

' HTTP's "deflate" is the zlib format: a header, the raw deflate data and
' the Adler-32 sum of the plain bytes.
Shared Function ZlibPack(ByVal data As Byte()) As Byte()
    Using ms As New MemoryStream()
        ms.WriteByte(&H78)
        ms.WriteByte(&H9C)
        Using z As New DeflateStream(ms, CompressionMode.Compress, True)
            z.Write(data, 0, data.Length)
        End Using
        Dim a As Long = 1
        Dim b As Long = 0
        For Each x As Byte In data
            a = (a + x) Mod 65521
            b = (b + a) Mod 65521
        Next
        Dim sum As Long = (b << 16) Or a
        ms.WriteByte(CByte((sum >> 24) And &HFF))
        ms.WriteByte(CByte((sum >> 16) And &HFF))
        ms.WriteByte(CByte((sum >> 8) And &HFF))
        ms.WriteByte(CByte(sum And &HFF))
        Return ms.ToArray()
    End Using
End Function

Shared Function GzipPack(ByVal data As Byte()) As Byte()
    Using ms As New MemoryStream()
        Using z As New GZipStream(ms, CompressionMode.Compress, True)
            z.Write(data, 0, data.Length)
        End Using
        Return ms.ToArray()
    End Using
End Function

' Writes the answer in GB18030 in one go, compressed for a client that
' accepts it: nothing was written before it.
Sub KelvoSend(ByVal answer As String)
    Dim body As Byte() = Gb18030.GetBytes(If(answer, ""))
    Dim coding As String = ""
    If body.Length >= KELVO_COMPRESS_MIN_BYTES Then
        coding = AcceptedCoding()
        Dim packed As Byte() = Nothing
        If coding = "gzip" Then
            packed = GzipPack(body)
        ElseIf coding = "deflate" Then
            packed = ZlibPack(body)
        End If
        If packed IsNot Nothing AndAlso packed.Length < body.Length Then
            body = packed
        Else
            coding = ""
        End If
    End If
    Response.Clear()
    ' A failure is an answer too.
    Response.StatusCode = 200
    Response.ContentType = "text/plain"
    Response.Charset = "GB18030"
    Response.Cache.SetNoStore()
    Response.AppendHeader("X-Content-Type-Options", "nosniff")
    Response.AppendHeader("Vary", "Accept-Encoding")
    If coding <> "" Then
        Response.AppendHeader("Content-Encoding", coding)
    End If
    Response.OutputStream.Write(body, 0, body.Length)
End Sub

Sub KelvoMain()
    Dim answer As String
    ' Until the gate is passed a request gets little time.
    Server.ScriptTimeout = 30
    Try
        answer = KelvoHandle()
    Catch ex As KelvoRefusal
        answer = ex.Message
    Catch ex As Exception
        answer = KelvoErrText(KelvoMessage(ex))
    End Try
    DbClose()
    KelvoSend(answer)
    Context.ApplicationInstance.CompleteRequest()
End Sub
</script>
