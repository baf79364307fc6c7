<%@ page session="false" pageEncoding="UTF-8" trimDirectiveWhitespaces="true" contentType="text/plain; charset=GB18030" import="java.io.*,java.nio.ByteBuffer,java.nio.ByteOrder,java.nio.CharBuffer,java.nio.channels.FileChannel,java.nio.channels.FileLock,java.nio.charset.*,java.nio.file.*,java.nio.file.attribute.*,java.security.MessageDigest,java.security.SecureRandom,java.sql.Connection,java.sql.DatabaseMetaData,java.sql.Driver,java.sql.PreparedStatement,java.sql.ResultSet,java.sql.ResultSetMetaData,java.sql.SQLException,java.sql.Statement,java.sql.Types,java.util.*,java.util.concurrent.locks.ReentrantLock,java.util.regex.*,java.util.zip.*,javax.crypto.Mac,javax.crypto.spec.SecretKeySpec" %><%!
/*
 * Kelvo gateway script for @@DBSYSTEM@@ (JSP).
 *
 * The browser posts one form per request ("Opt" = P, T, C, E, I, V or S);
 * this page runs it against the database through JDBC and answers "OK"
 * followed by tagged text, or a failure text. The text on the wire is
 * GB18030 (a superset of GBK that holds every character).
 *
 * Deployment: copy this one file into a web application of a Servlet 5+
 * container (Tomcat 10 or later) whose class path holds the database's
 * JDBC driver. The deployment wizard rewrites the three constants below;
 * keep their form exactly as it is. Always set a handshake (HAND_KEY) on a
 * server that others can reach: the same text goes into the connection
 * settings of the browser. Without one the script answers only requests
 * from this computer (see KELVO_OPEN_WITHOUT_HANDKEY below). Behind a
 * reverse proxy or balancer, name it in KELVO_TRUSTED_PROXIES;
 * KELVO_DB_HOSTS limits the database servers that connections may reach
 * (both below, beside the handshake).
 *
 * This file is generated from Script/src/jsp (kelvo_core.jsp and the part
 * for this database system); change those and rebuild.
 */
final String HAND_KEY = "";
final String VERSION = "<Version>2.2.0</Version>";
final int MAX_CONN_ERR = 30;

// With no handshake set, requests from other computers are refused: the
// script would otherwise let anyone on the internet try logins, probe hosts
// and ports through "Conn", and run statements. Set this to true only if a
// front server already keeps strangers out (and note that behind a reverse
// proxy on the same computer every request looks local, unless
// KELVO_TRUSTED_PROXIES below names the proxy).
static final boolean KELVO_OPEN_WITHOUT_HANDKEY = false;

// Reverse proxies (a front server on this computer, the balancer of a web
// farm) whose X-Forwarded-For header is believed: "" (none) or a list of
// addresses and networks, e.g. "127.0.0.1, ::1, 10.1.0.0/16". A request
// from one of them counts as coming from the last address in
// X-Forwarded-For that is not itself a trusted proxy; every other request
// as coming from its own address, whatever its headers say. Behind such a
// front, without this setting every client looks like the front: a few
// wrong handshakes lock out everyone, and "this computer only" (no
// handshake) lets every client in.
static final String KELVO_TRUSTED_PROXIES = "";
// The database servers that "Conn" may name: "" (any) or a list of hosts
// and host:port pairs, e.g. "127.0.0.1, db1.example.com:3306". When it is
// set, anything else is refused before a connection is tried, so the
// gateway cannot be used to probe other hosts and ports. Names are
// compared as written (no name is looked up).
static final String KELVO_DB_HOSTS = "";

// Failed attempts (wrong handshakes, failed database logins) of one client
// address (an IPv6 client by its /64 network) count within this many
// seconds; past MAX_CONN_ERR of either kind the address is refused until
// its failures are older than that.
static final int KELVO_CONN_ERR_WINDOW = 900;
// The failure counts of at most this many client addresses are kept (in
// 256 small files); past that the address that failed longest ago is
// forgotten first.
static final int KELVO_GUARD_MAX_ADDRESSES = 8192;
// The longest time limit a request may ask for ("CmdTimeout", seconds), and
// the longest connect time-out ("ConnTimeout").
static final int KELVO_MAX_TIME = 600;
static final int KELVO_MAX_CONN_TIME = 60;
// A statement list ("TotalSQL", "SQL1" ...) holds at most this many statements.
static final int KELVO_MAX_LIST = 20000;
// The largest request body read; a longer one is refused unread. Until the
// handshake has been checked, no more than KELVO_GATE_BODY_BYTES of it are
// held in memory (the rest waits in a private file, at most
// KELVO_GATE_SPOOL_BYTES for all requests at once), so that strangers
// cannot fill the memory that the requests of others need.
static final long KELVO_MAX_REQUEST_BYTES = 64L * 1024 * 1024;
static final int KELVO_GATE_BODY_BYTES = 64 * 1024;
static final long KELVO_GATE_SPOOL_BYTES = 256L * 1024 * 1024;
// One answer may not be larger than this; a larger result is read in slices.
static final long KELVO_MAX_ANSWER_BYTES = 32L * 1024 * 1024;
// Rows kept between the requests of one result (the rest of a read in
// slices, or every result of a statement text that cannot run twice): each
// result up to KELVO_KEEP_RESULT_MAX_BYTES, all of them together up to
// KELVO_KEEP_TOTAL_MAX_BYTES in at most KELVO_KEEP_MAX_FILES files (the
// least recently used go first; every file counts at least 4 KB, as it
// does on disk), each for KELVO_KEEP_TTL seconds after its last use. One
// request may keep no more than these totals either: a statement text
// whose results would pass them fails with a message. A text may give at
// most KELVO_KEEP_MAX_RESULTS results.
static final int KELVO_KEEP_TTL = 600;
static final long KELVO_KEEP_RESULT_MAX_BYTES = 64L * 1024 * 1024;
static final long KELVO_KEEP_TOTAL_MAX_BYTES = 256L * 1024 * 1024;
static final int KELVO_KEEP_MAX_FILES = 1000;
static final int KELVO_KEEP_MAX_RESULTS = 100000;
static final long KELVO_KEEP_MAX_ROWS = 1000000;
// Asking for this many rows or more means "all rows in one answer".
static final long KELVO_ALL_ROWS = 65535;
// With "AllRS=1" a statement text of several results answers all of them
// at once, each after this mark (no value can hold "<~": the row check
// refuses it), so a client that reads them all needs one round trip.
static final String KELVO_NEXT_RS = "<~NextRS~>";
// Answers at least this long are compressed for a client that accepts it
// (gzip or deflate); a shorter one fits a packet or two as it is. Level 4
// keeps the CPU time well below what the smaller answer saves on a link.
static final int KELVO_COMPRESS_MIN_BYTES = 1400;
static final int KELVO_COMPRESS_LEVEL = 4;

static final String KELVO_DBSYSTEM = "@@DBSYSTEM@@";

// ADO DataTypeEnum codes used in field descriptions.
static final int AD_SMALLINT = 2;
static final int AD_INTEGER = 3;
static final int AD_SINGLE = 4;
static final int AD_DOUBLE = 5;
static final int AD_CURRENCY = 6;
static final int AD_DATE = 7;
static final int AD_BOOLEAN = 11;
static final int AD_DECIMAL = 14;
static final int AD_TINYINT = 16;
static final int AD_UNSIGNEDTINYINT = 17;
static final int AD_UNSIGNEDSMALLINT = 18;
static final int AD_UNSIGNEDINT = 19;
static final int AD_BIGINT = 20;
static final int AD_UNSIGNEDBIGINT = 21;
static final int AD_GUID = 72;
static final int AD_BINARY = 128;
static final int AD_CHAR = 129;
static final int AD_WCHAR = 130;
static final int AD_NUMERIC = 131;
static final int AD_DBDATE = 133;
static final int AD_DBTIME = 134;
static final int AD_DBTIMESTAMP = 135;
static final int AD_VARCHAR = 200;
static final int AD_LONGVARCHAR = 201;
static final int AD_VARWCHAR = 202;
static final int AD_LONGVARWCHAR = 203;
static final int AD_VARBINARY = 204;
static final int AD_LONGVARBINARY = 205;

/** A failure whose text goes to the client inside "KelvoErr". */
static class KelvoFail extends RuntimeException {
    final int code;
    KelvoFail(String m) { this(m, 0); }
    KelvoFail(String m, int code) { super(m); this.code = code; }
}

/** A refusal answered with a bare marker ("~HandKeyErr~", "~ConnErrTomore~"). */
static final class KelvoRefusal extends RuntimeException {
    KelvoRefusal(String m) { super(m); }
}

/** One field of a result as the client sees it. */
static final class KelvoField {
    final String name;
    final int type;
    final long size;
    final boolean binary;   // values arrive as hexadecimal digits and are sent as 0x + digits
    final String nativeType;   // the driver's type name, for the part's own reading of values
    KelvoField(String name, int type, long size) { this(name, type, size, false); }
    KelvoField(String name, int type, long size, boolean binary) { this(name, type, size, binary, ""); }
    KelvoField(String name, int type, long size, boolean binary, String nativeType) {
        this.name = name == null ? "" : name;
        this.type = type;
        this.size = size;
        this.binary = binary;
        this.nativeType = nativeType == null ? "" : nativeType;
    }
}

/**
 * One statement text's results, as a database part delivers them: the
 * current result has fields (a row set) or not (a count of affected rows).
 */
interface KelvoResults {
    /** Null when the current result has no rows. */
    KelvoField[] fields();
    /** The next row (0-based values, null for NULL, binary values as hexadecimal digits) or null at the end. */
    String[] fetch() throws Exception;
    /** Rows affected by the current result (for results without fields). */
    long affected();
    /** Moves to the next result; false when there is none. */
    boolean next() throws Exception;
    void close();
}

/** What every database part provides. */
static abstract class KelvoDbBase {
    /** Lexical rules of the system's SQL (used to split and classify statement texts). */
    boolean backslashEscapes = false;
    boolean hashComments = false;
    boolean backtickQuotes = false;
    /**
     * PostgreSQL's rules: $tag$ ... $tag$ quotes, E'...' strings with backslash
     * escapes, nested block comments, and "--" a comment without a blank.
     */
    boolean pgLexis = false;
    /** The request's time limits (seconds), capped on this side. */
    int cmdTimeout = 120;
    int connTimeout = 12;

    /** Logs in with the request's "Driver", "Conn", "Uid", "Pwd", "DB" and time-outs; throws on failure. */
    abstract void connect(Map<String, String> req) throws Exception;
    /** Whether a failed connect was a failed login (counted against the address), not a wrong database name. */
    boolean isLoginFailure(Throwable e) { return true; }
    abstract void begin() throws Exception;
    abstract void commit() throws Exception;
    abstract void rollback() throws Exception;
    /** Runs a statement text; buffered false may stream the rows of a single result. */
    abstract KelvoResults query(String sql, boolean buffered) throws Exception;
    /**
     * The statement rewritten to deliver only rows offset+1 ... offset+count,
     * or null when the system cannot do so. Called only for a single plain
     * read statement whose text ends with no clause that limits it already.
     */
    String limitSql(String sql, long offset, long count) { return null; }
    /** Statement texts that may run again on every slice without changing data. */
    boolean isReadKeyword(String kw) {
        return kw.equals("SELECT") || kw.equals("WITH") || kw.equals("SHOW") || kw.equals("DESCRIBE")
            || kw.equals("DESC") || kw.equals("EXPLAIN") || kw.equals("VALUES");
    }
    /** Which account a login tries: failed logins are counted per client address and account. */
    String accountKey(Map<String, String> req) {
        return str(req, "Conn").trim().toLowerCase(Locale.ROOT) + "\n" + str(req, "Uid");
    }
    /** Schema rowset: the fields and the rows. */
    KelvoRowset schema(int schema, String[] rest) throws Exception {
        throw new KelvoFail("Schema rowset " + schema + " is not supported by this gateway");
    }
    /** Inserts rows given as value tuples behind an insert head; returns rows inserted. */
    long batchInsert(String head, List<String> rows) throws Exception {
        long n = 0;
        for (String r : rows) {
            n += runAll(head + " " + r);
        }
        return n;
    }
    /** Runs a statement text to its end; returns the rows affected by its last result. */
    long runAll(String sql) throws Exception {
        KelvoResults res = query(sql, true);
        long n = 0;
        try {
            do {
                if (res.fields() == null) {
                    n = res.affected();
                } else {
                    while (res.fetch() != null) { }
                }
            } while (res.next());
        } finally {
            res.close();
        }
        return n;
    }
    void close() throws Exception { }
}

/** A schema rowset: its fields and rows. */
static final class KelvoRowset {
    final KelvoField[] fields;
    final List<String[]> rows;
    KelvoRowset(KelvoField[] fields, List<String[]> rows) { this.fields = fields; this.rows = rows; }
}

static String str(Map<String, String> req, String name) {
    String v = req == null ? null : req.get(name);
    return v == null ? "" : v;
}

/** Refuses a value that would add settings to a connection text built from it. */
static String plainConnValue(String name, String v) {
    if (v.indexOf(';') >= 0 || v.indexOf('\0') >= 0) {
        throw new KelvoFail("\"" + name + "\" may not hold \";\" here: it would add settings to the connection");
    }
    return v;
}

// ---------------------------------------------------------------------------
// Answers. An answer is a list of pieces already in the wire's code page,
// so that a large one is never one giant string.

/** A growing byte buffer whose bytes are readable without a copy. */
static final class Wire extends ByteArrayOutputStream {
    private CharsetEncoder enc;
    Wire() { super(256); }
    Wire(int size) { super(size); }
    byte[] bytes() { return buf; }
    /**
     * Appends a text in GB18030 as of 2005 (see GB_FIXES): the one place
     * where the page's text becomes the wire's bytes. A lone surrogate is a
     * lost character and travels as U+FFFD.
     */
    void add(String s) {
        int n = s.length();
        boolean ascii = true;
        for (int i = 0; i < n; i++) {
            if (s.charAt(i) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            ensure(n);
            for (int i = 0; i < n; i++) {
                buf[count++] = (byte) s.charAt(i);
            }
            return;
        }
        int from = 0;
        for (int i = 0; i < n;) {
            if (s.charAt(i) < 0x1E3F) {
                i++;
                continue;
            }
            int cp = s.codePointAt(i);
            int w = Character.charCount(cp);
            byte[] fix = (cp >= 0xD800 && cp <= 0xDFFF) ? REPLACEMENT_ON_WIRE : gbFix(cp);
            if (fix != null) {
                encode(s, from, i);
                write(fix, 0, fix.length);
                from = i + w;
            }
            i += w;
        }
        encode(s, from, n);
    }
    private void encode(String s, int from, int to) {
        if (from >= to) {
            return;
        }
        if (enc == null) {
            enc = WIRE.newEncoder().onMalformedInput(CodingErrorAction.REPLACE)
                .onUnmappableCharacter(CodingErrorAction.REPLACE).replaceWith(REPLACEMENT_ON_WIRE);
        }
        try {
            ByteBuffer b = enc.reset().encode(CharBuffer.wrap(s, from, to));
            write(b.array(), b.arrayOffset() + b.position(), b.remaining());
        } catch (CharacterCodingException e) {
            throw new KelvoFail("A text could not be converted to GB18030");
        }
    }
    private void ensure(int more) {
        if (count + more > buf.length) {
            buf = Arrays.copyOf(buf, Math.max(buf.length * 2, count + more));
        }
    }
}

static final class Answer {
    final ArrayList<Object> parts = new ArrayList<Object>();
    /** Set for an answer that is made while it is sent (see readStream). */
    KelvoStream stream = null;
    Answer() { }
    Answer(String s) { parts.add(s); }
    static Answer ok(String s) { return new Answer("OK" + s); }
    Answer add(String s) { parts.add(s); return this; }
    Answer add(Wire w) { parts.add(w); return this; }
    /** Each text piece in the wire's code page, and each buffer as it is. */
    void writeTo(OutputStream os) throws IOException {
        for (Object p : parts) {
            if (p instanceof Wire) {
                Wire w = (Wire) p;
                os.write(w.bytes(), 0, w.size());
            } else {
                os.write(toWire((String) p));
            }
        }
    }
    long length() {
        long n = 0;
        for (Object p : parts) {
            n += (p instanceof Wire) ? ((Wire) p).size() : toWire((String) p).length;
        }
        return n;
    }
}

static final Pattern ERR_END_RE = Pattern.compile("</KelvoErr>", Pattern.CASE_INSENSITIVE);

static String errText(String text) {
    return "<KelvoErr>" + ERR_END_RE.matcher(text == null ? "" : text).replaceAll("") + "</KelvoErr>";
}

/** The content coding the client accepts that this side writes: "gzip", "deflate" or "". */
static String acceptedCoding(HttpServletRequest rq) {
    String accept = rq.getHeader("Accept-Encoding");
    accept = accept == null ? "" : accept.toLowerCase(Locale.ROOT);
    if (accept.length() > 256) {
        accept = accept.substring(0, 256);
    }
    String best = "";
    double bestQ = 0.0;
    for (String item : accept.split(",", -1)) {
        String[] parts = item.split(";", -1);
        String name = parts[0].trim();
        if (!name.equals("gzip") && !name.equals("deflate")) {
            continue;
        }
        double q = 1.0;
        for (int i = 1; i < parts.length; i++) {
            String[] kv = parts[i].trim().split("=", 2);
            if (kv.length == 2 && kv[0].trim().equals("q")) {
                q = leadingDouble(kv[1].trim());
            }
        }
        // gzip first when both are as welcome.
        if (q > bestQ || (q == bestQ && name.equals("gzip"))) {
            best = name;
            bestQ = q;
        }
    }
    return bestQ > 0 ? best : "";
}

/** A number at the start of a text, as PHP's (float) reads it; 0 when none. */
static final Pattern LEADING_NUMBER_RE = Pattern.compile("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?");

static double leadingDouble(String s) {
    Matcher m = LEADING_NUMBER_RE.matcher(s);
    return m.find() ? Double.parseDouble(m.group()) : 0.0;
}

static void send(HttpServletRequest rq, HttpServletResponse rs, Answer answer) throws IOException {
    long len = answer.length();
    String coding = "";
    Wire packed = null;
    if (len >= KELVO_COMPRESS_MIN_BYTES) {
        coding = acceptedCoding(rq);
        if (!coding.isEmpty()) {
            packed = new Wire((int) Math.min(len / 3 + 64, Integer.MAX_VALUE - 16));
            Packer z = new Packer(packed, coding, false);
            try {
                answer.writeTo(z);
                z.finish();
            } finally {
                z.end();
            }
            if (packed.size() >= len) {
                packed = null;
                coding = "";
            }
        }
    }
    headers(rs, coding);
    rs.setContentLengthLong(packed != null ? packed.size() : len);
    OutputStream os = rs.getOutputStream();
    if (packed != null) {
        os.write(packed.bytes(), 0, packed.size());
    } else {
        answer.writeTo(os);
    }
    os.flush();
}

static void headers(HttpServletResponse rs, String coding) {
    // A failure is an answer too: the status is always 200.
    rs.setStatus(200);
    rs.setContentType("text/plain; charset=GB18030");
    rs.setHeader("Cache-Control", "no-store");
    rs.setHeader("X-Content-Type-Options", "nosniff");
    rs.setHeader("Vary", "Accept-Encoding");
    if (!coding.isEmpty()) {
        rs.setHeader("Content-Encoding", coding);
    }
}

/**
 * Compresses into a stream: "gzip" (header, raw deflate data, CRC-32 and
 * length) or HTTP's "deflate", which is the zlib format. With sync, each
 * flush() passes on all that was written so far.
 */
static final class Packer extends OutputStream {
    private final OutputStream out;
    private final boolean gzip;
    private final Deflater def;
    private final DeflaterOutputStream d;
    private final CRC32 crc = new CRC32();
    private long total = 0;

    Packer(OutputStream out, String coding, boolean sync) throws IOException {
        this.out = out;
        this.gzip = coding.equals("gzip");
        this.def = new Deflater(KELVO_COMPRESS_LEVEL, gzip);
        if (gzip) {
            out.write(new byte[] {0x1f, (byte) 0x8b, 8, 0, 0, 0, 0, 0, 0, (byte) 0xff});
        }
        this.d = new DeflaterOutputStream(out, def, 65536, sync);
    }

    @Override
    public void write(int b) throws IOException {
        write(new byte[] {(byte) b}, 0, 1);
    }

    @Override
    public void write(byte[] b, int off, int n) throws IOException {
        crc.update(b, off, n);
        total += n;
        d.write(b, off, n);
    }

    @Override
    public void flush() throws IOException {
        d.flush();
        out.flush();
    }

    void finish() throws IOException {
        d.finish();
        if (gzip) {
            long c = crc.getValue();
            out.write(new byte[] {(byte) c, (byte) (c >> 8), (byte) (c >> 16), (byte) (c >> 24),
                (byte) total, (byte) (total >> 8), (byte) (total >> 16), (byte) (total >> 24)});
        }
        out.flush();
    }

    /** Frees the compressor (finished or not). */
    void end() {
        def.end();
    }
}

/** A message may name a file of the server: its folders stay here. */
static final Pattern FOLDERS_RE = Pattern.compile("(?<![\\w.])/(?:[^\\s:()'\"/]+/)+");

static String noFolders(String text) {
    return FOLDERS_RE.matcher(text == null ? "" : text).replaceAll("\u2026/");
}

/** Text of an exception as the user should read it (never a file path). */
static String message(Throwable e) {
    if (e instanceof KelvoFail) {
        return e.getMessage();
    }
    if (e instanceof SQLException) {
        int code = ((SQLException) e).getErrorCode();
        String m = e.getMessage();
        return (partShowsCode(code) ? "(" + code + ") " : "") + noFolders(partMessage(m == null ? e.getClass().getSimpleName() : m));
    }
    if (e instanceof OutOfMemoryError) {
        return "The gateway ran out of memory; read the result in smaller slices";
    }
    if (e instanceof ClassNotFoundException || e instanceof LinkageError) {
        return "Java error: " + e.getClass().getSimpleName() + ": " + noFolders(e.getMessage());
    }
    String m = e.getMessage();
    return noFolders(m == null || m.isEmpty() ? e.getClass().getSimpleName() : m);
}

// ---------------------------------------------------------------------------
// The code page of the wire: GB18030 as of 2005, which the browser and the
// other gateways speak byte for byte. Its one- and two-byte characters are
// those of GBK, so older clients read every GBK character as before. A
// character that is lost on the way (a lone surrogate, bytes that are no
// GB18030) travels as U+FFFD, never as "?": the browser then knows that
// value for one it cannot use to find a row.

static final Charset WIRE = Charset.forName("GB18030");
static final byte[] REPLACEMENT_ON_WIRE = {(byte) 0x84, 0x31, (byte) 0xA4, 0x37};

/**
 * The characters whose GB18030-2005 code Java's converter does not give,
 * each followed by that code (two or four bytes, the first byte highest).
 * Java's converter of GB18030-2022 gives the private-use ones four-byte
 * codes and their two-byte codes to later Unicode characters (the vertical
 * forms U+FE10 …, U+9FB4 …); the C library's differs for six more (CJK
 * Extension B); one of 2000 differs for U+1E3F. Both sides of each pair are
 * set by hand, so the page maps them the same on any platform.
 */
static final int[] GB_FIXES = {
    0xE78D, 0xA6D9, 0xE78E, 0xA6DA, 0xE78F, 0xA6DB, 0xE790, 0xA6DC, 0xE791, 0xA6DD, 0xE792, 0xA6DE,
    0xE793, 0xA6DF, 0xE794, 0xA6EC, 0xE795, 0xA6ED, 0xE796, 0xA6F3, 0xE816, 0xFE51, 0xE817, 0xFE52,
    0xE818, 0xFE53, 0xE81E, 0xFE59, 0xE826, 0xFE61, 0xE82B, 0xFE66, 0xE82C, 0xFE67, 0xE831, 0xFE6C,
    0xE832, 0xFE6D, 0xE83B, 0xFE76, 0xE843, 0xFE7E, 0xE854, 0xFE90, 0xE855, 0xFE91, 0xE864, 0xFEA0,
    0x9FB4, 0x82359037, 0x9FB5, 0x82359038, 0x9FB6, 0x82359039, 0x9FB7, 0x82359130,
    0x9FB8, 0x82359131, 0x9FB9, 0x82359132, 0x9FBA, 0x82359133, 0x9FBB, 0x82359134,
    0xFE10, 0x84318236, 0xFE11, 0x84318237, 0xFE12, 0x84318238, 0xFE13, 0x84318239, 0xFE14, 0x84318330,
    0xFE15, 0x84318331, 0xFE16, 0x84318332, 0xFE17, 0x84318333, 0xFE18, 0x84318334, 0xFE19, 0x84318335,
    0x20087, 0x95329031, 0x20089, 0x95329033, 0x200CC, 0x95329730, 0x215D7, 0x9536B937,
    0x2298F, 0x9630BA35, 0x241FE, 0x9635B630, 0x1E3F, 0xA8BC, 0xE7C7, 0x8135F437,
};
static final HashMap<Integer, byte[]> GB_FIX_OUT = new HashMap<Integer, byte[]>();
static final HashMap<Integer, Integer> GB_FIX_IN = new HashMap<Integer, Integer>();
static {
    for (int i = 0; i < GB_FIXES.length; i += 2) {
        int cp = GB_FIXES[i];
        int code = GB_FIXES[i + 1];
        byte[] b = (code & 0xFFFF0000) != 0
            ? new byte[] {(byte) (code >>> 24), (byte) (code >>> 16), (byte) (code >>> 8), (byte) code}
            : new byte[] {(byte) (code >>> 8), (byte) code};
        GB_FIX_OUT.put(cp, b);
        GB_FIX_IN.put(code, cp);
    }
}

/** The GB18030-2005 code of a character of GB_FIXES, else null. */
static byte[] gbFix(int cp) {
    boolean near = cp == 0x1E3F || (cp >= 0x9FB4 && cp <= 0x9FBB) || (cp >= 0xE78D && cp <= 0xE864)
        || (cp >= 0xFE10 && cp <= 0xFE19) || (cp >= 0x20087 && cp <= 0x241FE);
    return near ? GB_FIX_OUT.get(cp) : null;
}

/** Text to GB18030 (see Wire.add). */
static byte[] toWire(String s) {
    Wire w = new Wire(s.length() + 16);
    w.add(s);
    return w.toByteArray();
}

/** Width of the GB18030 character at s[i]: 4, 2, or 1 (ASCII or no character). */
static int gbWidth(byte[] s, int i) {
    int n = s.length;
    int o = s[i] & 0xff;
    if (o < 0x81 || o > 0xFE || i + 1 >= n) {
        return 1;
    }
    int t = s[i + 1] & 0xff;
    if (t >= 0x30 && t <= 0x39) {
        return i + 3 < n && (s[i + 2] & 0xff) >= 0x81 && (s[i + 2] & 0xff) <= 0xFE && (s[i + 3] & 0xff) >= 0x30
            && (s[i + 3] & 0xff) <= 0x39 ? 4 : 1;
    }
    return t >= 0x40 && t <= 0xFE && t != 0x7F ? 2 : 1;
}

/**
 * GB18030 to text, as of 2005 (see GB_FIXES). Bytes that are no character
 * become U+FFFD; the single byte 0x80 reads as the euro sign, as older GBK
 * writers send it.
 */
static String fromWire(byte[] s) {
    boolean ascii = true;
    for (int i = 0; i < s.length && ascii; i++) {
        ascii = s[i] >= 0;
    }
    if (ascii) {
        return new String(s, StandardCharsets.ISO_8859_1);
    }
    CharsetDecoder dec = WIRE.newDecoder().onMalformedInput(CodingErrorAction.REPORT)
        .onUnmappableCharacter(CodingErrorAction.REPORT);
    // Any code of GB_FIXES reads as one of its characters (the right one or
    // another) or not at all, so a text without them came through the
    // converter as GB18030-2005 reads it.
    try {
        String t = dec.decode(ByteBuffer.wrap(s)).toString();
        boolean clean = true;
        for (int i = 0; i < t.length() && clean; ) {
            int cp = t.codePointAt(i);
            clean = gbFix(cp) == null;
            i += Character.charCount(cp);
        }
        if (clean) {
            return t;
        }
    } catch (CharacterCodingException e) {
        // Character by character below.
    }
    StringBuilder out = new StringBuilder(s.length);
    int n = s.length;
    int from = 0;   // the run of codes the converter reads
    for (int i = 0; i < n;) {
        int o = s[i] & 0xff;
        if (o < 0x80) {
            i++;
            continue;
        }
        int w = gbWidth(s, i);
        Integer fix = null;
        if (w == 2) {
            fix = GB_FIX_IN.get(o << 8 | (s[i + 1] & 0xff));
        } else if (w == 4) {
            fix = GB_FIX_IN.get(o << 24 | (s[i + 1] & 0xff) << 16 | (s[i + 2] & 0xff) << 8 | (s[i + 3] & 0xff));
        }
        if (fix != null || w == 1) {
            decodeRun(dec, s, from, i, out);
            if (fix != null) {
                out.appendCodePoint(fix);
            } else {
                out.append(o == 0x80 ? '\u20AC' : '\uFFFD');
            }
            from = i + w;
        }
        i += w;
    }
    decodeRun(dec, s, from, n, out);
    return out.toString();
}

/** s[from, to) in one call of the converter, else character by character. */
static void decodeRun(CharsetDecoder dec, byte[] s, int from, int to, StringBuilder out) {
    if (from >= to) {
        return;
    }
    try {
        out.append(dec.reset().decode(ByteBuffer.wrap(s, from, to - from)));
        return;
    } catch (CharacterCodingException e) {
        // One by one below.
    }
    for (int i = from; i < to;) {
        int w = Math.min(gbWidth(s, i), to - i);
        String c = null;
        try {
            c = dec.reset().decode(ByteBuffer.wrap(s, i, w)).toString();
        } catch (CharacterCodingException e) {
            c = null;
        }
        out.append(c == null || c.isEmpty() ? "\uFFFD" : c);
        i += w;
    }
}

// ---------------------------------------------------------------------------
// Request fields, read from the raw body of the form post only: the
// container's own parsing has limits on fields and guesses the code page,
// and fields in the address would put passwords into web-server logs. The
// values stay in the wire's code page until the gate is passed
// (requestText): nobody gets the work of converting them for free.

/** Bytes of request bodies waiting in files before their handshake was checked, all requests together. */
static final java.util.concurrent.atomic.AtomicLong SPOOLED = new java.util.concurrent.atomic.AtomicLong();

/**
 * The two fields that the gate needs ("Opt", "HandKey"), picked out of the
 * body while it arrives; any other field is only passed over here.
 */
static final class GateFields {
    final Map<String, byte[]> found = new HashMap<String, byte[]>();
    private final Wire name = new Wire(64);
    private final Wire value = new Wire(256);
    private boolean inValue = false;
    private boolean wanted = false;

    void feed(byte[] b, int n) {
        for (int i = 0; i < n; i++) {
            byte x = b[i];
            if (x == '&') {
                end();
            } else if (!inValue && x == '=') {
                inValue = true;
                String k = new String(urlDecode(name.bytes(), 0, name.size()), StandardCharsets.ISO_8859_1);
                wanted = k.equals("Opt") || k.equals("HandKey");
            } else if (!inValue) {
                if (name.size() < 64) {
                    name.write(x);
                }
            } else if (wanted && value.size() <= 4096) {
                value.write(x);
            }
        }
    }

    void end() {
        if (inValue && wanted) {
            String k = new String(urlDecode(name.bytes(), 0, name.size()), StandardCharsets.ISO_8859_1);
            // A handshake longer than any the page holds is a wrong one whole.
            found.put(k, value.size() > 4096 ? new byte[] {0} : urlDecode(value.bytes(), 0, value.size()));
        }
        name.reset();
        value.reset();
        inValue = false;
        wanted = false;
    }

    String opt() {
        byte[] o = found.get("Opt");
        return o == null ? null : new String(o, StandardCharsets.ISO_8859_1).trim().toUpperCase(Locale.ROOT);
    }
}

static KelvoFail requestTooLarge() {
    return new KelvoFail("The request was larger than the gateway accepts (" + (KELVO_MAX_REQUEST_BYTES >> 20) + " MB)");
}

/**
 * Reads the body and passes it through the gate (but for "Opt=T"). The
 * client sends the handshake after the statement text, so a large text
 * arrives before it: until the gate is passed at most
 * KELVO_GATE_BODY_BYTES of the body are held in memory and the rest waits
 * in a private file. The gate is passed as soon as "Opt" and "HandKey"
 * have arrived (at the end of the body otherwise): a wrong handshake or a
 * locked-out address is answered without reading the rest, and only a
 * request that passed is read whole (KELVO_MAX_REQUEST_BYTES at most).
 */
static Map<String, byte[]> readRequest(Ctx c, HttpServletRequest rq) throws IOException {
    long declared = rq.getContentLengthLong();
    if (declared > KELVO_MAX_REQUEST_BYTES) {
        throw requestTooLarge();
    }
    // Grown as the body arrives: a length claimed before the gate reserves nothing.
    Wire body = new Wire(declared > 0 ? (int) Math.min(declared, KELVO_GATE_BODY_BYTES) : 1024);
    GateFields gf = new GateFields();
    boolean passed = false;
    Path spool = null;
    OutputStream spoolOut = null;
    int before = 0;   // bytes in memory before those in the file
    long spooled = 0;
    long total = 0;
    try {
        InputStream in = rq.getInputStream();
        byte[] b = new byte[65536];
        for (int n; (n = in.read(b)) > 0;) {
            total += n;
            if (total > KELVO_MAX_REQUEST_BYTES) {
                throw requestTooLarge();
            }
            if (!passed) {
                gf.feed(b, n);
            }
            if (passed || (spool == null && body.size() + n <= KELVO_GATE_BODY_BYTES)) {
                body.write(b, 0, n);
            } else {
                if (SPOOLED.addAndGet(n) > KELVO_GATE_SPOOL_BYTES) {
                    SPOOLED.addAndGet(-n);
                    throw new KelvoFail("The gateway is reading too many large requests at once; try again in a moment");
                }
                spooled += n;
                if (spool == null) {
                    before = body.size();
                    spool = Files.createTempFile(stateSub(c.self, "bodies"), "body", ".tmp", privateAttrs(false));
                    spoolOut = new BufferedOutputStream(Files.newOutputStream(spool, StandardOpenOption.WRITE), 1 << 16);
                }
                spoolOut.write(b, 0, n);
            }
            String opt = gf.opt();
            if (!passed && opt != null && !opt.equals("T") && gf.found.containsKey("HandKey")) {
                gate(c, gf.found);
                passed = true;
            }
        }
        if (!passed) {
            gf.end();
            String opt = gf.opt();
            if (opt == null || !opt.equals("T")) {
                gate(c, gf.found);
            } else if (spool != null) {
                // The version question has no gate and needs no large field.
                throw new KelvoFail("The version question (\"Opt=T\") takes no large fields");
            }
        }
        if (spool != null) {
            // Passed: the body is the request's now, held whole like any other.
            spoolOut.close();
            spoolOut = null;
            Wire whole = new Wire((int) Math.min(total, KELVO_MAX_REQUEST_BYTES) + 16);
            whole.write(body.bytes(), 0, before);
            Files.copy(spool, whole);
            whole.write(body.bytes(), before, body.size() - before);
            body = whole;
        }
    } finally {
        if (spoolOut != null) {
            try {
                spoolOut.close();
            } catch (IOException e) {
                // Removed below.
            }
        }
        if (spool != null) {
            Files.deleteIfExists(spool);
        }
        SPOOLED.addAndGet(-spooled);
    }
    return parseForm(body);
}

/** The fields of a form body, values still in the wire's code page. */
static Map<String, byte[]> parseForm(Wire body) {
    Map<String, byte[]> req = new HashMap<String, byte[]>();
    byte[] s = body.bytes();
    int len = body.size();
    int fields = 0;
    for (int pos = 0, end; pos < len; pos = end + 1) {
        end = pos;
        while (end < len && s[end] != '&') {
            end++;
        }
        if (++fields > KELVO_MAX_LIST + 100) {
            throw new KelvoFail("The request holds too many fields");
        }
        if (end == pos) {
            continue;
        }
        int eq = pos;
        while (eq < end && s[eq] != '=') {
            eq++;
        }
        String key = new String(urlDecode(s, pos, eq), StandardCharsets.ISO_8859_1);
        req.put(key, eq >= end ? new byte[0] : urlDecode(s, eq + 1, end));
    }
    return req;
}

/** "+" is a blank and "%" with two hexadecimal digits a byte; anything else stays. */
static byte[] urlDecode(byte[] s, int from, int to) {
    byte[] out = new byte[to - from];
    int n = 0;
    for (int i = from; i < to; i++) {
        byte c = s[i];
        if (c == '+') {
            out[n++] = ' ';
        } else if (c == '%' && i + 2 < to && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out[n++] = (byte) (hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out[n++] = c;
        }
    }
    return n == out.length ? out : Arrays.copyOf(out, n);
}

static int hex(byte c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/** The request's values as text. */
static Map<String, String> requestText(Map<String, byte[]> raw) {
    Map<String, String> req = new HashMap<String, String>();
    for (Map.Entry<String, byte[]> e : raw.entrySet()) {
        req.put(e.getKey(), fromWire(e.getValue()));
    }
    return req;
}

static final Pattern INT_RE = Pattern.compile("^[+-]?\\d{1,10}$");

static long intField(Map<String, String> req, String name, long def) {
    String v = req.get(name);
    if (v == null) {
        return def;
    }
    v = v.trim();
    if (!INT_RE.matcher(v).matches()) {
        return def;
    }
    return Long.parseLong(v.startsWith("+") ? v.substring(1) : v);
}

static boolean flag(Map<String, String> req, String name) {
    String v = str(req, name).trim().toLowerCase(Locale.ROOT);
    return v.equals("-1") || v.equals("1") || v.equals("true");
}

static final Pattern LIST_RE = Pattern.compile("^SQL([1-9][0-9]{0,9})$");

/**
 * The list statements "SQL1" ... "SQL"+"TotalSQL", in order. Only fields
 * that are present are read: the count is the client's word, not a loop bound.
 */
static List<String> list(Map<String, String> req) {
    long total = intField(req, "TotalSQL", 0);
    if (total <= 0) {
        return new ArrayList<String>();
    }
    if (total > KELVO_MAX_LIST) {
        throw new KelvoFail("A statement list may hold at most " + KELVO_MAX_LIST + " statements (\"TotalSQL\" was "
            + total + "); send it in parts");
    }
    TreeMap<Long, String> found = new TreeMap<Long, String>();
    for (Map.Entry<String, String> e : req.entrySet()) {
        String k = e.getKey();
        if (k.startsWith("SQL")) {
            Matcher m = LIST_RE.matcher(k);
            if (m.matches() && Long.parseLong(m.group(1)) <= total && !e.getValue().trim().isEmpty()) {
                found.put(Long.parseLong(m.group(1)), e.getValue());
            }
        }
    }
    return new ArrayList<String>(found.values());
}

/** Seconds a request may ask for, capped on this side. */
static int timeout(Map<String, String> req, String name, int def, int max) {
    long t = intField(req, name, def);
    return t <= 0 ? max : (int) Math.min(t, max);
}

// ---------------------------------------------------------------------------
// Private state: a folder in the system temporary folder (never in the web
// root), 0700, owned by the web server's user; files 0600.

static final SecureRandom RANDOM = new SecureRandom();
static volatile Path stateDir = null;
static final Set<String> madeSubs = Collections.synchronizedSet(new HashSet<String>());

static boolean posix() {
    return FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
}

static FileAttribute<?>[] privateAttrs(boolean dir) {
    if (!posix()) {
        return new FileAttribute<?>[0];
    }
    return new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(
        PosixFilePermissions.fromString(dir ? "rwx------" : "rw-------"))};
}

/** The user this process runs as, for the owner check of the state folder. */
static Object processOwner() throws IOException {
    try {
        return Files.getAttribute(Paths.get("/proc/self"), "unix:uid");
    } catch (Exception e) {
        return FileSystems.getDefault().getUserPrincipalLookupService()
            .lookupPrincipalByName(System.getProperty("user.name"));
    }
}

static Object ownerOf(Path p) throws IOException {
    try {
        return Files.getAttribute(p, "unix:uid", LinkOption.NOFOLLOW_LINKS);
    } catch (UnsupportedOperationException | IllegalArgumentException e) {
        return Files.getOwner(p, LinkOption.NOFOLLOW_LINKS);
    }
}

static Path stateDir(String self) {
    Path d = stateDir;
    if (d != null) {
        return d;
    }
    synchronized (madeSubs) {
        if (stateDir != null) {
            return stateDir;
        }
        try {
            Object uid = processOwner();
            String u = (uid instanceof Integer) ? uid.toString() : sha1Hex(String.valueOf(uid)).substring(0, 8);
            d = Paths.get(System.getProperty("java.io.tmpdir")).resolve(
                "kelvo-gw-" + u + "-" + sha1Hex(self).substring(0, 16));
            if (!Files.exists(d, LinkOption.NOFOLLOW_LINKS)) {
                try {
                    Files.createDirectory(d, privateAttrs(true));
                } catch (FileAlreadyExistsException e) {
                    // Made by another request at the same time; checked below.
                }
            }
            if (Files.isSymbolicLink(d) || !Files.isDirectory(d, LinkOption.NOFOLLOW_LINKS)) {
                throw new KelvoFail("The gateway cannot create its private state folder");
            }
            if (!ownerOf(d).equals(uid)) {
                throw new KelvoFail("The gateway state folder belongs to another user");
            }
            if (posix()) {
                Set<PosixFilePermission> perms = Files.getPosixFilePermissions(d, LinkOption.NOFOLLOW_LINKS);
                Set<PosixFilePermission> own = PosixFilePermissions.fromString("rwx------");
                if (!own.containsAll(perms)) {
                    Files.setPosixFilePermissions(d, own);
                    if (!own.containsAll(Files.getPosixFilePermissions(d, LinkOption.NOFOLLOW_LINKS))) {
                        throw new KelvoFail("The gateway state folder is not private");
                    }
                }
            }
        } catch (IOException e) {
            throw new KelvoFail("The gateway cannot create its private state folder");
        }
        stateDir = d;
        return d;
    }
}

/** A folder inside the private state folder. */
static Path stateSub(String self, String name) {
    Path d = stateDir(self).resolve(name);
    if (!madeSubs.contains(name)) {
        try {
            if (!Files.exists(d, LinkOption.NOFOLLOW_LINKS)) {
                Files.createDirectory(d, privateAttrs(true));
            }
        } catch (FileAlreadyExistsException e) {
            // Made at the same time by another request.
        } catch (IOException e) {
            throw new KelvoFail("The gateway cannot create its state folder \"" + name + "\"");
        }
        if (Files.isSymbolicLink(d) || !Files.isDirectory(d, LinkOption.NOFOLLOW_LINKS)) {
            throw new KelvoFail("The gateway cannot create its state folder \"" + name + "\"");
        }
        madeSubs.add(name);
    }
    return d;
}

// Requests run in threads of one process, and a file lock is held per
// process: the threads take one of these first.
static final ReentrantLock[] THREAD_LOCKS = new ReentrantLock[64];
static {
    for (int i = 0; i < THREAD_LOCKS.length; i++) {
        THREAD_LOCKS[i] = new ReentrantLock();
    }
}

static ReentrantLock threadLock(Path p) {
    return THREAD_LOCKS[(p.getFileName().toString().hashCode() & 0x7fffffff) % THREAD_LOCKS.length];
}

/** A state file open for reading and writing under an exclusive lock. */
static final class StateFile implements Closeable {
    final FileChannel ch;
    final FileLock fl;
    final ReentrantLock tl;
    StateFile(FileChannel ch, FileLock fl, ReentrantLock tl) { this.ch = ch; this.fl = fl; this.tl = tl; }

    String read() throws IOException {
        long size = ch.size();
        ByteBuffer b = ByteBuffer.allocate((int) Math.min(size, 1 << 20));
        ch.position(0);
        while (b.hasRemaining() && ch.read(b) > 0) { }
        return new String(b.array(), 0, b.position(), StandardCharsets.ISO_8859_1);
    }

    /**
     * Writes the new text over the old one (oldLength bytes). A shorter text
     * is padded with blanks rather than the file truncated: a truncated and
     * rewritten file is flushed to disk on close by some file systems
     * (ext4), which costs a write to disk on every request.
     */
    void rewrite(String text, int oldLength) throws IOException {
        StringBuilder t = new StringBuilder(text);
        while (t.length() < oldLength) {
            t.append(' ');
        }
        ByteBuffer b = ByteBuffer.wrap(t.toString().getBytes(StandardCharsets.ISO_8859_1));
        ch.position(0);
        while (b.hasRemaining()) {
            ch.write(b);
        }
    }

    @Override
    public void close() {
        try {
            fl.release();
        } catch (IOException e) {
            // Closing the channel releases it as well.
        }
        try {
            ch.close();
        } catch (IOException e) {
            // Nothing left to do.
        }
        tl.unlock();
    }
}

/**
 * Opens a state file under an exclusive lock. A file that another request
 * removed while this one waited for the lock is opened again, so that no
 * update lands in a removed file.
 */
static StateFile stateLock(Path path) {
    ReentrantLock tl = threadLock(path);
    tl.lock();
    try {
        for (int attempt = 0;; attempt++) {
            FileChannel ch = FileChannel.open(path, new HashSet<OpenOption>(Arrays.<OpenOption>asList(
                StandardOpenOption.READ, StandardOpenOption.WRITE, StandardOpenOption.CREATE, LinkOption.NOFOLLOW_LINKS)),
                privateAttrs(false));
            FileLock fl = ch.lock();
            if (Files.exists(path, LinkOption.NOFOLLOW_LINKS) || attempt >= 5) {
                return new StateFile(ch, fl, tl);
            }
            fl.release();
            ch.close();
        }
    } catch (IOException e) {
        tl.unlock();
        throw new KelvoFail("The gateway cannot open its state file");
    } catch (RuntimeException e) {
        tl.unlock();
        throw e;
    }
}

static volatile byte[] secret = null;

/** A random key of this gateway copy, made on first use; it never leaves the state folder. */
static byte[] secret(String self) {
    byte[] s = secret;
    if (s != null) {
        return s;
    }
    Path path = stateDir(self).resolve("secret");
    StateFile f = stateLock(path);
    try {
        String t = f.read().trim();
        if (t.length() < 64) {
            byte[] b = new byte[32];
            RANDOM.nextBytes(b);
            t = hexOf(b).toLowerCase(Locale.ROOT);
            f.rewrite(t, 0);
        }
        s = t.getBytes(StandardCharsets.ISO_8859_1);
    } catch (IOException e) {
        throw new KelvoFail("The gateway cannot read its state file");
    } finally {
        f.close();
    }
    secret = s;
    return s;
}

static final char[] HEX = "0123456789ABCDEF".toCharArray();

static String hexOf(byte[] b) {
    char[] c = new char[b.length * 2];
    for (int i = 0; i < b.length; i++) {
        c[2 * i] = HEX[(b[i] >> 4) & 15];
        c[2 * i + 1] = HEX[b[i] & 15];
    }
    return new String(c);
}

static byte[] digest(String algo, byte[] b) {
    try {
        return MessageDigest.getInstance(algo).digest(b);
    } catch (Exception e) {
        throw new KelvoFail("The Java runtime lacks " + algo);
    }
}

static byte[] sha1(byte[] b) { return digest("SHA-1", b); }

static String sha1Hex(String s) { return hexOf(sha1(toWire(s))).toLowerCase(Locale.ROOT); }

static long now() { return System.currentTimeMillis() / 1000; }

// ---------------------------------------------------------------------------
// The gate in front of every request but "T": the address's lockout, the
// handshake, and (without a handshake) this computer only. Failures are
// counted per client address: wrong handshakes ("h"), failed logins per
// account ("d": host and user), and the logins under way ("p"), which
// count as failures until they succeed, so that many slow attempts at once
// cannot pass the limit.

/** What one request needs to know: the page's handshake and limit, where it came from and where it runs. */
static final class Ctx {
    final String handKey;
    final int maxConnErr;
    final HttpServletRequest rq;
    final String addr;
    final String self;     // this page's file (or its address in the application)
    final String root;     // the web application's folder
    final String serverInfo;
    // The key of a failure record and whose it is: the gate asks for it up
    // to four times in one request, and each time costs an HMAC set-up.
    String guardWho;
    String guardId;
    Ctx(HttpServletRequest rq, jakarta.servlet.ServletContext app, String handKey, int maxConnErr) {
        this.handKey = handKey;
        this.maxConnErr = maxConnErr;
        this.rq = rq;
        this.addr = clientAddr(rq);
        String p = app.getRealPath(rq.getServletPath());
        this.self = p != null ? p : "ctx:" + rq.getContextPath() + rq.getServletPath();
        String r = app.getRealPath("/");
        if (r != null && r.length() > 1 && (r.endsWith("/") || r.endsWith("\\"))) {
            r = r.substring(0, r.length() - 1);
        }
        this.root = r == null ? "" : r;
        this.serverInfo = app.getServerInfo();
    }
}

static final Pattern V4_RE = Pattern.compile("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$");
static final Pattern V4_PORT_RE = Pattern.compile("^(\\d{1,3}(?:\\.\\d{1,3}){3}):\\d{1,5}$");

/**
 * An address as 4 (IPv4) or 16 (IPv6) bytes, or null when the text is no
 * address; read without any name lookup. "[v6]", "[v6]:port" and
 * "v4:port" are read too (forwarded-for hops may carry a port); an IPv4
 * address in IPv6 form counts as IPv4.
 */
static byte[] addrBytes(String text) {
    String t = text == null ? "" : text.trim();
    if (t.startsWith("[")) {
        int e = t.indexOf(']');
        if (e < 0 || (e + 1 < t.length() && !t.substring(e + 1).matches(":\\d{1,5}"))) {
            return null;
        }
        t = t.substring(1, e);
    } else {
        Matcher m = V4_PORT_RE.matcher(t);
        if (m.matches()) {
            t = m.group(1);
        }
    }
    byte[] b = t.indexOf(':') >= 0 ? v6Bytes(t) : v4Bytes(t);
    if (b != null && b.length == 16) {
        boolean mapped = b[10] == (byte) 0xff && b[11] == (byte) 0xff;
        for (int i = 0; i < 10 && mapped; i++) {
            mapped = b[i] == 0;
        }
        if (mapped) {
            b = Arrays.copyOfRange(b, 12, 16);
        }
    }
    return b;
}

static byte[] v4Bytes(String t) {
    Matcher m = V4_RE.matcher(t);
    if (!m.matches()) {
        return null;
    }
    byte[] b = new byte[4];
    for (int i = 0; i < 4; i++) {
        int v = Integer.parseInt(m.group(i + 1));
        if (v > 255 || (m.group(i + 1).length() > 1 && m.group(i + 1).charAt(0) == '0')) {
            return null;
        }
        b[i] = (byte) v;
    }
    return b;
}

static byte[] v6Bytes(String t) {
    if (t.length() > 45 || t.indexOf('%') >= 0) {
        return null;
    }
    byte[] tail = null;
    int dot = t.indexOf('.');
    if (dot >= 0) {
        // An IPv4 address as the last 32 bits.
        int c = t.lastIndexOf(':');
        tail = v4Bytes(t.substring(c + 1));
        if (tail == null) {
            return null;
        }
        t = t.substring(0, c + 1) + "0:0";
    }
    int gap = t.indexOf("::");
    if (gap >= 0 && t.indexOf("::", gap + 1) >= 0) {
        return null;
    }
    String[] head = gap >= 0 ? splitGroups(t.substring(0, gap)) : splitGroups(t);
    String[] rest = gap >= 0 ? splitGroups(t.substring(gap + 2)) : new String[0];
    if (head == null || rest == null || head.length + rest.length > (gap >= 0 ? 7 : 8)
        || (gap < 0 && head.length != 8)) {
        return null;
    }
    byte[] b = new byte[16];
    for (int i = 0; i < head.length; i++) {
        int v = Integer.parseInt(head[i], 16);
        b[2 * i] = (byte) (v >> 8);
        b[2 * i + 1] = (byte) v;
    }
    for (int i = 0; i < rest.length; i++) {
        int v = Integer.parseInt(rest[i], 16);
        int at = 16 - 2 * (rest.length - i);
        b[at] = (byte) (v >> 8);
        b[at + 1] = (byte) v;
    }
    if (tail != null) {
        System.arraycopy(tail, 0, b, 12, 4);
    }
    return b;
}

static String[] splitGroups(String s) {
    if (s.isEmpty()) {
        return new String[0];
    }
    String[] g = s.split(":", -1);
    for (String x : g) {
        if (!x.matches("[0-9A-Fa-f]{1,4}")) {
            return null;
        }
    }
    return g;
}

/** An address as text: IPv4 dotted, IPv6 in its short form. */
static String addrText(byte[] b) {
    if (b.length == 4) {
        return (b[0] & 255) + "." + (b[1] & 255) + "." + (b[2] & 255) + "." + (b[3] & 255);
    }
    int best = -1;
    int bestLen = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && b[2 * j] == 0 && b[2 * j + 1] == 0) {
            j++;
        }
        if (j - i > bestLen) {
            best = i;
            bestLen = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    StringBuilder t = new StringBuilder();
    for (int i = 0; i < 8; i++) {
        if (i == best) {
            t.append("::");
            i += bestLen - 1;
            continue;
        }
        if (t.length() > 0 && t.charAt(t.length() - 1) != ':') {
            t.append(':');
        }
        t.append(Integer.toHexString(((b[2 * i] & 255) << 8) | (b[2 * i + 1] & 255)));
    }
    return t.toString();
}

/** Whether address bytes lie in one of the addresses or networks ("a/bits") of a list. */
static boolean addrListed(byte[] b, String list) {
    for (String item : list.split("[\\s,;]+")) {
        if (item.isEmpty()) {
            continue;
        }
        int bits = -1;
        int slash = item.lastIndexOf('/');
        if (slash >= 0) {
            if (!item.substring(slash + 1).matches("\\d{1,3}")) {
                continue;
            }
            bits = Integer.parseInt(item.substring(slash + 1));
            item = item.substring(0, slash);
        }
        byte[] n = addrBytes(item);
        if (n == null || n.length != b.length) {
            continue;
        }
        if (n.length == 4 && bits > 32 && item.toLowerCase(Locale.ROOT).contains("::ffff:")) {
            bits -= 96;   // an IPv4 network written in IPv6 form
        }
        if (bits < 0 || bits > 8 * n.length) {
            bits = 8 * n.length;
        }
        boolean same = true;
        for (int i = 0; i < bits && same; i += 8) {
            int mask = bits - i >= 8 ? 0xff : (0xff << (8 - (bits - i))) & 0xff;
            same = (b[i / 8] & mask) == (n[i / 8] & mask);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

/**
 * The client's address. It is the peer's own, unless the peer is one of
 * KELVO_TRUSTED_PROXIES: then X-Forwarded-For is read from its end, where
 * each trusted proxy wrote the address it got the request from, to the
 * first address that is not a trusted proxy. What a client wrote into the
 * header itself lies before that and is never read.
 */
static String clientAddr(HttpServletRequest rq) {
    String peer = rq.getRemoteAddr();
    byte[] b = addrBytes(peer);
    String addr = b == null ? (peer == null || peer.isEmpty() ? "-" : peer) : addrText(b);
    if (KELVO_TRUSTED_PROXIES.isEmpty() || b == null || !addrListed(b, KELVO_TRUSTED_PROXIES)) {
        return addr;
    }
    List<String> hops = new ArrayList<String>();
    for (Enumeration<String> h = rq.getHeaders("X-Forwarded-For"); h != null && h.hasMoreElements();) {
        hops.addAll(Arrays.asList(h.nextElement().split(",", -1)));
    }
    for (int i = hops.size() - 1, seen = 0; i >= 0 && seen < 64; i--, seen++) {
        byte[] hb = addrBytes(hops.get(i));
        if (hb == null) {
            break;   // no proxy of ours wrote this: the hop after it is the last one known
        }
        addr = addrText(hb);
        if (!addrListed(hb, KELVO_TRUSTED_PROXIES)) {
            break;
        }
    }
    return addr;
}

static boolean isLocal(String addr) {
    byte[] b = addrBytes(addr);
    if (b == null) {
        return false;
    }
    if (b.length == 4) {
        return b[0] == 127;
    }
    for (int i = 0; i < 15; i++) {
        if (b[i] != 0) {
            return false;
        }
    }
    return b[15] == 1;
}

/**
 * Whose failures a request counts under: the client address, an IPv6
 * client by its /64 network (one site holds a whole /64 and could change
 * its address for every attempt).
 */
static String guardWho(Ctx c) {
    byte[] b = addrBytes(c.addr);
    if (b != null && b.length == 16) {
        Arrays.fill(b, 8, 16, (byte) 0);
        return addrText(b) + "/64";
    }
    return c.addr;
}

/** Compares the handshake in constant time (also its length). */
static boolean handKeyOk(Ctx c, Map<String, byte[]> raw) {
    if (c.handKey.isEmpty()) {
        return true;
    }
    // Compared as it travels: in the wire's code page.
    byte[] given = raw.get("HandKey");
    return MessageDigest.isEqual(digest("SHA-256", toWire(c.handKey)),
        digest("SHA-256", given == null ? new byte[0] : given));
}

/** One address's record: wrong handshakes, failed logins per account, logins under way. */
static final class Guard {
    long hCount = 0;
    long hSince = 0;
    final TreeMap<String, long[]> d = new TreeMap<String, long[]>();
    final TreeMap<String, Long> p = new TreeMap<String, Long>();

    /** The record with what has expired left out. */
    static Guard decode(String text) {
        Guard g = new Guard();
        long now = now();
        for (String item : text.split(",")) {
            String[] w = item.trim().split(":");
            try {
                if (w[0].equals("h") && w.length == 3) {
                    long n = Long.parseLong(w[1]);
                    long t = Long.parseLong(w[2]);
                    if (n > 0 && now - t <= KELVO_CONN_ERR_WINDOW) {
                        g.hCount = n;
                        g.hSince = t;
                    }
                } else if (w[0].equals("d") && w.length == 4) {
                    long n = Long.parseLong(w[2]);
                    long t = Long.parseLong(w[3]);
                    if (n > 0 && now - t <= KELVO_CONN_ERR_WINDOW) {
                        g.d.put(w[1], new long[] {n, t});
                    }
                } else if (w[0].equals("p") && w.length == 3) {
                    long until = Long.parseLong(w[2]);
                    if (until >= now) {
                        g.p.put(w[1], until);
                    }
                }
            } catch (NumberFormatException e) {
                // A damaged item counts as nothing.
            }
        }
        return g;
    }

    /** The record as text (no blanks, no line breaks); "" when nothing is left to remember. */
    String encode() {
        StringBuilder t = new StringBuilder();
        if (hCount > 0) {
            t.append("h:").append(hCount).append(':').append(hSince).append(',');
        }
        for (Map.Entry<String, long[]> e : d.entrySet()) {
            t.append("d:").append(e.getKey()).append(':').append(e.getValue()[0]).append(':')
                .append(e.getValue()[1]).append(',');
        }
        for (Map.Entry<String, Long> e : p.entrySet()) {
            t.append("p:").append(e.getKey()).append(':').append(e.getValue()).append(',');
        }
        return t.toString();
    }

    long loginsFailed() {
        long n = 0;
        for (long[] e : d.values()) {
            n += e[0];
        }
        return n;
    }

    boolean blocked(int max) {
        return hCount >= max || loginsFailed() >= max;
    }
}

/**
 * Where the failure counts live. The gate asks whether an address has a
 * record at all (the quick path of an address that never failed) and
 * changes a record under a lock. Records are texts (Guard.encode); a store
 * may drop records whose failures are older than the window.
 */
interface GuardStore {
    boolean has(Ctx c, String who);
    /** Runs fn on the record's text ("" for none) under its lock and stores the text it returns ("" removes it). */
    String update(Ctx c, String who, RecordChange fn);
}

interface RecordChange {
    String apply(String text);
}

/**
 * The records in a bounded number of small files in the state folder, each
 * holding the records of the addresses whose keys share its first byte: a
 * client that comes from many addresses makes no more files, and never
 * more than KELVO_GUARD_MAX_ADDRESSES records in all.
 */
static final class GuardFolder implements GuardStore {
    private static String id(Ctx c, String who) {
        if (who.equals(c.guardWho)) {
            return c.guardId;
        }
        try {
            Mac mac = Mac.getInstance("HmacSHA256");
            mac.init(new SecretKeySpec(secret(c.self), "HmacSHA256"));
            String id = hexOf(mac.doFinal(who.getBytes(StandardCharsets.UTF_8))).toLowerCase(Locale.ROOT).substring(0, 32);
            c.guardWho = who;
            c.guardId = id;
            return id;
        } catch (KelvoFail e) {
            throw e;
        } catch (Exception e) {
            throw new KelvoFail("The Java runtime lacks HmacSHA256");
        }
    }

    private static Path path(Ctx c, String id) {
        return stateSub(c.self, "failures").resolve(id.substring(0, 2));
    }

    public boolean has(Ctx c, String who) {
        String id = id(c, who);
        Path f = path(c, id);
        if (!Files.exists(f, LinkOption.NOFOLLOW_LINKS)) {
            return false;
        }
        StateFile s = stateLock(f);
        try {
            return ("\n" + s.read()).contains("\n" + id + " ");
        } catch (IOException e) {
            throw new KelvoFail("The gateway cannot read its state file");
        } finally {
            s.close();
        }
    }

    public String update(Ctx c, String who, RecordChange fn) {
        String id = id(c, who);
        StateFile f = stateLock(path(c, id));
        try {
            String raw = f.read();
            // One line a record: key, time of its last change, 1 when it
            // must not be forgotten early (locked out, or logins under
            // way), the record. Lines of records that expired are dropped.
            long old = now() - KELVO_CONN_ERR_WINDOW - KELVO_MAX_CONN_TIME - 120;
            LinkedHashMap<String, String[]> lines = new LinkedHashMap<String, String[]>();
            String mine = "";
            for (String line : raw.split("\n")) {
                String[] p = line.trim().split(" ", 4);
                if (p.length != 4 || !p[1].matches("\\d{1,18}") || Long.parseLong(p[1]) < old) {
                    continue;
                }
                if (p[0].equals(id)) {
                    mine = p[3];
                } else {
                    lines.put(p[0], p);
                }
            }
            String text = fn.apply(mine);
            int per = Math.max(1, KELVO_GUARD_MAX_ADDRESSES / 256) - (text.isEmpty() ? 0 : 1);
            if (lines.size() > per) {
                // Others make room, those that may go first and then the
                // oldest first; never this record, or an address could
                // fail for ever once the file is full of locked ones.
                List<String[]> order = new ArrayList<String[]>(lines.values());
                Collections.sort(order, new Comparator<String[]>() {
                    public int compare(String[] a, String[] b) {
                        int x = a[2].compareTo(b[2]);
                        return x != 0 ? x : Long.compare(Long.parseLong(a[1]), Long.parseLong(b[1]));
                    }
                });
                for (int i = 0; i < order.size() - per; i++) {
                    lines.remove(order.get(i)[0]);
                }
            }
            if (!text.isEmpty()) {
                Guard g = Guard.decode(text);
                lines.put(id, new String[] {id, Long.toString(now()), !g.p.isEmpty() || g.blocked(c.maxConnErr) ? "1" : "0",
                    text});
            }
            StringBuilder out = new StringBuilder();
            for (String[] p : lines.values()) {
                out.append(p[0]).append(' ').append(p[1]).append(' ').append(p[2]).append(' ').append(p[3]).append('\n');
            }
            if (!out.toString().equals(raw.trim().isEmpty() ? "" : rtrim(raw))) {
                f.rewrite(out.toString(), raw.length());
            }
            return text;
        } catch (IOException e) {
            throw new KelvoFail("The gateway cannot write its state file");
        } finally {
            f.close();
        }
    }
}

static final GuardStore GUARD_STORE = new GuardFolder();

interface GuardChange<T> {
    T apply(Guard g);
}

/** Runs fn on the client's record under its lock and saves what it changed. */
static <T> T guardUpdate(final Ctx c, final GuardChange<T> fn) {
    final List<T> result = new ArrayList<T>(1);
    GUARD_STORE.update(c, guardWho(c), new RecordChange() {
        public String apply(String text) {
            Guard g = Guard.decode(text);
            result.add(fn.apply(g));
            return g.encode();
        }
    });
    return result.get(0);
}

static String rtrim(String s) {
    int e = s.length();
    while (e > 0 && s.charAt(e - 1) <= ' ') {
        e--;
    }
    // Keep the final line feed that the writer wrote.
    return e < s.length() && s.charAt(e) == '\n' ? s.substring(0, e + 1) : s.substring(0, e);
}

static void gate(Ctx c, Map<String, byte[]> raw) {
    if (c.handKey.isEmpty() && !KELVO_OPEN_WITHOUT_HANDKEY && !isLocal(c.addr)) {
        throw new KelvoFail("This gateway has no handshake set, so it answers requests from its own computer only. "
            + "Set one in the script on the web server, final String HAND_KEY = \"a long secret text\";, and enter "
            + "the same text as the handshake (HandKey) of the connection.");
    }
    final boolean ok = handKeyOk(c, raw);
    final int max = c.maxConnErr;
    if (max <= 0) {
        if (!ok) {
            throw new KelvoRefusal("~HandKeyErr~");
        }
        return;
    }
    if (ok && !GUARD_STORE.has(c, guardWho(c))) {
        return;   // this address never failed nor logged in
    }
    String verdict = guardUpdate(c, new GuardChange<String>() {
        public String apply(Guard g) {
            if (g.blocked(max)) {
                return "~ConnErrTomore~";
            }
            if (!ok) {
                if (g.hCount == 0) {
                    g.hSince = now();
                }
                g.hCount++;
                return "~HandKeyErr~";
            }
            g.hCount = 0;   // the right handshake clears its own count
            g.hSince = 0;
            return "";
        }
    });
    if (!verdict.isEmpty()) {
        throw new KelvoRefusal(verdict);
    }
}

/**
 * Logs in with the request's credentials. The attempt counts as a failure
 * of its address from before it starts until it succeeds; a success clears
 * the failures of its own account only.
 */
static void connect(Ctx c, KelvoDbBase db, Map<String, String> req) throws Exception {
    final int max = c.maxConnErr;
    if (max <= 0) {
        db.connect(req);
        return;
    }
    final String account = sha1Hex(db.accountKey(req)).substring(0, 20);
    byte[] tb = new byte[8];
    RANDOM.nextBytes(tb);
    final String token = hexOf(tb).toLowerCase(Locale.ROOT);
    final long until = now() + timeout(req, "ConnTimeout", 12, KELVO_MAX_CONN_TIME) + 120;
    boolean admitted = guardUpdate(c, new GuardChange<Boolean>() {
        public Boolean apply(Guard g) {
            if (g.blocked(max) || g.loginsFailed() + g.p.size() >= max) {
                return false;
            }
            g.p.put(token, until);
            return true;
        }
    });
    if (!admitted) {
        throw new KelvoRefusal("~ConnErrTomore~");
    }
    boolean failed = true;
    try {
        db.connect(req);
        failed = false;
    } catch (Throwable e) {
        failed = db.isLoginFailure(e);
        throw e;
    } finally {
        final boolean f = failed;
        guardUpdate(c, new GuardChange<Object>() {
            public Object apply(Guard g) {
                g.p.remove(token);
                if (f) {
                    long[] e = g.d.get(account);
                    if (e == null) {
                        e = new long[] {0, now()};
                        g.d.put(account, e);
                    }
                    e[0]++;
                } else {
                    g.d.remove(account);
                }
                return null;
            }
        });
    }
}

static final Pattern DB_HOST_V6_RE = Pattern.compile("^\\[([^\\]]+)\\](?::(\\d{1,5}))?$");
static final Pattern DB_HOST_PORT_RE = Pattern.compile("^([^:]+):(\\d{1,5})$");

/**
 * Refuses a database server that KELVO_DB_HOSTS does not name, before any
 * connection is tried: host and port as the connection would use them.
 */
static void checkDbHost(String host, int port) {
    if (KELVO_DB_HOSTS.trim().isEmpty()) {
        return;
    }
    String h0 = host.trim().toLowerCase(Locale.ROOT);
    if (h0.startsWith("[") && h0.endsWith("]")) {
        h0 = h0.substring(1, h0.length() - 1);
    }
    byte[] b = addrBytes(h0);
    for (String item : KELVO_DB_HOSTS.split("[\\s,;]+")) {
        if (item.isEmpty() || item.startsWith("/")) {
            continue;
        }
        String h = item;
        int p = -1;
        Matcher m = DB_HOST_V6_RE.matcher(item);
        Matcher hp = DB_HOST_PORT_RE.matcher(item);
        if (m.matches()) {
            h = m.group(1);
            p = m.group(2) == null ? -1 : Integer.parseInt(m.group(2));
        } else if (hp.matches()) {
            h = hp.group(1);
            p = Integer.parseInt(hp.group(2));
        }
        byte[] hb = addrBytes(h);
        boolean same = hb != null && b != null ? Arrays.equals(hb, b) : h.toLowerCase(Locale.ROOT).equals(h0);
        if (same && (p < 0 || p == port)) {
            return;
        }
    }
    throw new KelvoFail("This gateway does not connect to the database server named in \"Conn\"; "
        + "the servers it may reach are listed in KELVO_DB_HOSTS in the script on the web server");
}

static String webSite(Ctx c) {
    String s = c.serverInfo == null ? "" : c.serverInfo;
    // The product only: versions are nobody's business.
    for (String k : new String[] {"Tomcat", "Jetty", "Resin", "WebLogic", "WebSphere", "GlassFish", "Payara",
        "WildFly", "JBoss", "Undertow"}) {
        if (s.toLowerCase(Locale.ROOT).contains(k.toLowerCase(Locale.ROOT))) {
            return k;
        }
    }
    return s.replaceAll("/.*$", "").replaceAll("[^A-Za-z ]", "");
}

static String scriptTags(Ctx c) {
    return "<KelvoScript>JSP</KelvoScript><WebSite>" + webSite(c) + "</WebSite>";
}

// ---------------------------------------------------------------------------
// Statement texts: split at top-level ";" and find the first statement's
// keyword and its top-level words, outside quotes and comments.

static final Pattern WORD_RE = Pattern.compile("[A-Za-z_][A-Za-z_0-9$]*");
static final Pattern COMMENTS_RE = Pattern.compile("/\\*.*?\\*/|--[^\\n]*|#[^\\n]*", Pattern.DOTALL);

static final class KelvoSqlScan {
    final List<String> statements = new ArrayList<String>();   // trimmed, without the ";"
    String firstWord = "";                                     // upper-case first word of the first statement
    final List<String> topWords = new ArrayList<String>();     // upper-case words of the first statement at depth 0
    boolean hasExecComment = false;                            // "/*!" or "/*M!": text the server may run

    KelvoSqlScan(String sql, KelvoDbBase db) {
        int n = sql.length();
        int i = 0;
        int start = 0;
        int depth = 0;
        StringBuilder plain = new StringBuilder();
        int stmtNo = 0;
        String special = db.pgLexis ? "'\"`;-#/()$" : "'\"`;-#/()";
        while (i < n) {
            int skip = i;
            while (skip < n && special.indexOf(sql.charAt(skip)) < 0) {
                skip++;
            }
            if (stmtNo == 0 && depth == 0 && skip > i) {
                plain.append(sql, i, skip);
            }
            i = skip;
            if (i >= n) {
                break;
            }
            char ch = sql.charAt(i);
            boolean top = stmtNo == 0 && depth == 0;
            int dollarEnd = ch == '$' ? dollarQuoteEnd(sql, i) : -1;
            if (dollarEnd >= 0) {
                i = dollarEnd;
                if (top) {
                    plain.append(' ');
                }
                continue;
            }
            if (ch == '\'' || ch == '"' || (ch == '`' && db.backtickQuotes)) {
                boolean escapes = ch != '`' && (db.backslashEscapes || (ch == '\'' && db.pgLexis && i > 0
                    && (sql.charAt(i - 1) == 'E' || sql.charAt(i - 1) == 'e') && (i < 2 || !isWordChar(sql.charAt(i - 2)))));
                i = skipQuoted(sql, i, ch, escapes);
                if (top) {
                    plain.append(' ');
                }
                continue;
            }
            if (ch == '-' && i + 1 < n && sql.charAt(i + 1) == '-' && (i + 2 >= n || sql.charAt(i + 2) <= 32 || db.pgLexis)) {
                int e = sql.indexOf('\n', i);
                i = e < 0 ? n : e + 1;
                if (top) {
                    plain.append(' ');
                }
                continue;
            }
            if (ch == '#' && db.hashComments) {
                int e = sql.indexOf('\n', i);
                i = e < 0 ? n : e + 1;
                if (top) {
                    plain.append(' ');
                }
                continue;
            }
            if (ch == '/' && i + 1 < n && sql.charAt(i + 1) == '*') {
                if (sql.startsWith("!", i + 2) || sql.startsWith("M!", i + 2)) {
                    hasExecComment = true;
                }
                int e = db.pgLexis ? nestedCommentEnd(sql, i) : sql.indexOf("*/", i + 2);
                i = e < 0 ? n : db.pgLexis ? e : e + 2;
                if (top) {
                    plain.append(' ');
                }
                continue;
            }
            if (ch == '(') {
                depth++;
            } else if (ch == ')') {
                if (depth > 0) {
                    depth--;
                }
            } else if (ch == ';' && depth == 0) {
                addStatement(sql.substring(start, i));
                start = i + 1;
                if (statements.size() > 0) {
                    stmtNo = statements.size();
                }
                i++;
                continue;
            } else if (top) {
                plain.append(ch);
            }
            i++;
        }
        addStatement(sql.substring(Math.min(start, n)));
        Matcher m = WORD_RE.matcher(plain);
        while (m.find()) {
            topWords.add(m.group().toUpperCase(Locale.ROOT));
        }
        if (!topWords.isEmpty()) {
            firstWord = topWords.get(0);
        }
    }

    private void addStatement(String text) {
        if (!text.trim().isEmpty() && !COMMENTS_RE.matcher(text).replaceAll("").trim().isEmpty()) {
            statements.add(text.trim());
        }
    }

    private static boolean isWordChar(char c) {
        return Character.isLetterOrDigit(c) || c == '_' || c == '$' || c >= 0x80;
    }

    static final Pattern DOLLAR_TAG_RE = Pattern.compile("\\$(?:[A-Za-z_\\u0080-\\uFFFF][A-Za-z0-9_\\u0080-\\uFFFF]*)?\\$");

    /**
     * Where a $tag$ quote that opens at i ends (the text's end when it is not
     * closed); -1 when the "$" opens none (a parameter "$1", or a "$" inside
     * a name).
     */
    private static int dollarQuoteEnd(String s, int i) {
        if (i > 0 && isWordChar(s.charAt(i - 1))) {
            return -1;
        }
        Matcher m = DOLLAR_TAG_RE.matcher(s);
        m.region(i, s.length());
        if (!m.lookingAt()) {
            return -1;
        }
        String tag = m.group();
        int e = s.indexOf(tag, i + tag.length());
        return e < 0 ? s.length() : e + tag.length();
    }

    /** Where a block comment that opens at i ends, comments inside it counted. */
    private static int nestedCommentEnd(String s, int i) {
        int level = 1;
        i += 2;
        while (level > 0) {
            int o = s.indexOf("/*", i);
            int c = s.indexOf("*/", i);
            if (c < 0) {
                return s.length();
            }
            if (o >= 0 && o < c) {
                level++;
                i = o + 2;
            } else {
                level--;
                i = c + 2;
            }
        }
        return i;
    }

    private static int skipQuoted(String s, int i, char q, boolean backslash) {
        int n = s.length();
        i++;
        while (i < n) {
            char c = s.charAt(i);
            if (backslash && c == '\\') {
                i += 2;
                continue;
            }
            if (c == q) {
                if (i + 1 < n && s.charAt(i + 1) == q) {
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            i++;
        }
        return n;
    }
}

/** A single read statement: running it again gives the same rows and changes nothing. */
static boolean isPlainRead(KelvoSqlScan scan, KelvoDbBase db) {
    if (scan.statements.size() != 1 || !db.isReadKeyword(scan.firstWord)) {
        return false;
    }
    // SELECT ... INTO writes variables or files.
    return !scan.topWords.contains("INTO");
}

/** The first statement may be limited by appending a clause at its end. */
static boolean isLimitable(KelvoSqlScan scan) {
    if (scan.hasExecComment || (!scan.firstWord.equals("SELECT") && !scan.firstWord.equals("WITH"))) {
        return false;
    }
    for (String w : new String[] {"LIMIT", "INTO", "FOR", "LOCK", "PROCEDURE", "OFFSET", "FETCH", "ROWS"}) {
        if (scan.topWords.contains(w)) {
            return false;
        }
    }
    return true;
}

/** List statements that may run again before every slice: session settings only. */
static boolean listIsHarmless(List<String> list, KelvoDbBase db) {
    for (String s : list) {
        KelvoSqlScan scan = new KelvoSqlScan(s, db);
        if (scan.statements.size() > 1) {
            return false;
        }
        if (!scan.firstWord.isEmpty() && !scan.firstWord.equals("SET") && !scan.firstWord.equals("USE")) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Answer text.

static String head(long affected, boolean eof, boolean next) {
    return "<Head><RecordsAffected>" + affected + "</RecordsAffected><EOF>" + (eof ? 1 : 0)
        + "</EOF><IsNextRecordset>" + (next ? 1 : 0) + "</IsNextRecordset></Head>";
}

/**
 * Field descriptions. Attribute values are escaped as in XML (&amp; &quot;
 * &lt; &gt;), so that a name holding a double quote or ">" neither ends the
 * attribute or the element nor changes: the client reads every name
 * exactly, and a name without those four characters reads as it always
 * did. Names that repeat get a number, since the client keys its fields by
 * name.
 */
static String fieldsText(KelvoField[] fields) {
    StringBuilder t = new StringBuilder("<Fields>");
    Set<String> seen = new HashSet<String>();
    for (KelvoField f : fields) {
        String name = f.name;
        String key = name.toLowerCase(Locale.ROOT);
        if (seen.contains(key)) {
            int k = 2;
            while (seen.contains((name + "_" + k).toLowerCase(Locale.ROOT))) {
                k++;
            }
            name = name + "_" + k;
            key = name.toLowerCase(Locale.ROOT);
        }
        seen.add(key);
        t.append("<Field Name=\"").append(escapeAttr(name)).append("\" Type=\"").append(f.type).append("\" DefinedSize=\"")
            .append(f.size).append("\">");
    }
    return t.append("</Fields>").toString();
}

/** An attribute value as XML escapes it: &amp; &quot; &lt; &gt;. */
static String escapeAttr(String v) {
    StringBuilder b = new StringBuilder(v.length() + 8);
    for (int i = 0; i < v.length(); i++) {
        char c = v.charAt(i);
        switch (c) {
            case '&': b.append("&amp;"); break;
            case '"': b.append("&quot;"); break;
            case '<': b.append("&lt;"); break;
            case '>': b.append("&gt;"); break;
            default: b.append(c);
        }
    }
    return b.toString();
}

static KelvoFail tooLarge() {
    return new KelvoFail("The answer would be larger than " + (KELVO_MAX_ANSWER_BYTES >> 20)
        + " MB; read the result in smaller slices (fewer rows per exchange) or narrow the statement");
}

static int count(String s, String what) {
    int n = 0;
    for (int p = s.indexOf(what); p >= 0; p = s.indexOf(what, p + what.length())) {
        n++;
    }
    return n;
}

/** Turns rows into "RowValue" elements, in the wire's code page. */
static final class KelvoRowWriter {
    private final int n;
    private final String[] open;
    private final String[] close;
    private final boolean[] bin;
    private final boolean trim;
    private final Wire row = new Wire(256);

    KelvoRowWriter(KelvoField[] fields, boolean trim) {
        n = fields.length;
        open = new String[n];
        close = new String[n];
        bin = new boolean[n];
        for (int i = 0; i < n; i++) {
            open[i] = "<~" + i + "_>";
            close[i] = "</~" + i + "_>";
            bin[i] = fields[i].binary;
        }
        this.trim = trim;
    }

    /** The row's text in GB18030. */
    byte[] row(String[] r) {
        StringBuilder t = new StringBuilder(64 + 16 * n);
        t.append("<RowValue>");
        int nulls = 0;
        for (int i = 0; i < n; i++) {
            String v = i < r.length ? r[i] : null;
            if (v != null && bin[i]) {
                v = "0x" + v;
            }
            if (v != null && trim) {
                int a = 0;
                int b = v.length();
                while (a < b && v.charAt(a) == ' ') {
                    a++;
                }
                while (b > a && v.charAt(b - 1) == ' ') {
                    b--;
                }
                v = v.substring(a, b);
            }
            if (v == null) {
                v = "<Null>";
                nulls++;
            } else if (v.equals("<Null>")) {
                // The client reads this text as NULL; a row edited from it would store NULL.
                throw new KelvoFail("A text value is exactly \"<Null>\", which the browser would read as NULL; "
                    + "select that column through CONCAT() or HEX() to see it");
            }
            t.append(open[i]).append(v).append(close[i]);
        }
        t.append("</RowValue>");
        String s = t.toString();
        check(s, nulls);
        row.reset();
        row.add(s);
        return row.toByteArray();
    }

    /**
     * Values are sent as they are; one that holds a tag of the row format
     * would move values between columns on the client. Refuse it rather
     * than show wrong data.
     */
    private void check(String text, int nulls) {
        if (count(text, "<") == 2 * (n + 1) + nulls) {
            return;   // no value holds a "<" at all: the common case, one quick pass
        }
        if (count(text, "<~") == n && count(text, "</~") == n && count(text, "</RowValue>") == 1) {
            return;
        }
        // Said without the markers themselves: the client removes whatever looks like a tag.
        throw new KelvoFail("A value holds a marker of the answer format (a less-than sign followed by a "
            + "tilde, or the end-of-row tag) and cannot be sent without changing the result; select that "
            + "column through REPLACE() or HEX()");
    }
}

// ---------------------------------------------------------------------------
// Kept results: rows that later requests of the same result will ask for,
// keyed by a keyed hash of who asked what (address, connection,
// credentials, statement texts). A result with rows is kept with its
// fields text, its row texts and a table of their offsets, so that any
// slice is read with two seeks; the results of a text that only counted
// rows are kept together, as numbers.

static final int KEEP_HEAD = 48;

static String keepKey(Ctx c, Map<String, String> req, String opt) {
    try {
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(new SecretKeySpec(secret(c.self), "HmacSHA256"));
        List<String> parts = new ArrayList<String>();
        parts.add(c.addr);
        parts.add(opt);
        for (String k : new String[] {"Conn", "Uid", "Pwd", "DB", "SQL", "IsTrans", "IsRemoveSpace"}) {
            parts.add(str(req, k));
        }
        parts.addAll(list(req));
        for (String p : parts) {
            byte[] b = p.getBytes(StandardCharsets.UTF_8);
            mac.update(Long.toString(b.length).getBytes(StandardCharsets.ISO_8859_1));
            mac.update((byte) ':');
            mac.update(b);
        }
        return hexOf(mac.doFinal()).toLowerCase(Locale.ROOT);
    } catch (KelvoFail e) {
        throw e;
    } catch (Exception e) {
        throw new KelvoFail("The Java runtime lacks HmacSHA256");
    }
}

/** The room a kept file of size bytes takes: whole blocks of 4 KB, at least one. */
static long keepCost(long size) {
    return Math.max(1, (size + 4095) / 4096) * 4096;
}

/**
 * What one request keeps: at most the totals that all kept results share,
 * so that one statement text with many results cannot pass them with
 * files that the bound on all of them never removes (they are the newest).
 */
static final class KeepBudget {
    private long bytes = 0;
    private long files = 0;

    void charge(long b, long f) {
        bytes += b;
        files += f;
        if (bytes > KELVO_KEEP_TOTAL_MAX_BYTES || files > KELVO_KEEP_MAX_FILES) {
            throw keepTooMuch();
        }
    }
}

static KelvoFail keepTooMuch() {
    return new KelvoFail("The results of this statement text need more room than the gateway keeps for one request ("
        + (KELVO_KEEP_TOTAL_MAX_BYTES >> 20) + " MB, " + KELVO_KEEP_MAX_FILES + " results with rows, "
        + KELVO_KEEP_MAX_RESULTS + " results in all), so none of them is kept; run the statements in smaller parts, "
        + "and read a large result with a statement of its own");
}

/**
 * Where kept results live. A request writes its results through writer()
 * and keepCounts(), a later request reads them through open(); drop()
 * removes a key's results, evict() brings all of them back within their
 * bounds (the results of the given key stay).
 */
interface KeepStore {
    /** A writer for result which ("p" or a number) of key; its room is charged to budget (null: none). */
    KelvoKeepWriter writer(Ctx c, String key, String which, String fieldsText, long start, KeepBudget budget);
    /** Results without rows: result number to {rows affected, 1 when another result follows}. */
    void keepCounts(Ctx c, String key, TreeMap<Integer, long[]> counts, KeepBudget budget);
    /** Result which of key, or null when it is not kept (or no longer). */
    KelvoKept open(Ctx c, String key, String which);
    void forget(Ctx c, String key, String which);
    void drop(Ctx c, String key);
    void evict(Ctx c, String key);
}

/** The kept results as files in the state folder ("results"), one per result with rows. */
static final class KeepFolder implements KeepStore {
    private static Path path(Ctx c, String key, String which) {
        return stateSub(c.self, "results").resolve(key + "-" + which + ".kr");
    }

    public KelvoKeepWriter writer(Ctx c, String key, String which, String fieldsText, long start, KeepBudget budget) {
        return new KelvoKeepWriter(path(c, key, which), fieldsText, start, budget);
    }

    public void keepCounts(Ctx c, String key, TreeMap<Integer, long[]> counts, KeepBudget budget) {
        if (counts.isEmpty()) {
            return;
        }
        ByteBuffer b = ByteBuffer.allocate(4 + 16 * counts.size()).order(ByteOrder.LITTLE_ENDIAN);
        b.put(new byte[] {'K', 'L', 'C', '1'});
        for (Map.Entry<Integer, long[]> e : counts.entrySet()) {
            b.putInt(e.getKey()).putInt((int) e.getValue()[1]).putLong(e.getValue()[0]);
        }
        budget.charge(keepCost(b.capacity()), 1);
        Path target = path(c, key, "c");
        byte[] r = new byte[6];
        RANDOM.nextBytes(r);
        Path tmp = target.resolveSibling(target.getFileName() + "." + hexOf(r).toLowerCase(Locale.ROOT) + ".tmp");
        try {
            Files.write(Files.createFile(tmp, privateAttrs(false)), b.array());
            Files.move(tmp, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            try {
                Files.deleteIfExists(tmp);
            } catch (IOException e2) {
                // Swept with the old results.
            }
            throw new KelvoFail("The gateway cannot keep the results (disk full?)");
        }
    }

    public KelvoKept open(Ctx c, String key, String which) {
        KelvoKept k = KelvoKept.open(path(c, key, which));
        if (k != null || !which.matches("\\d{1,9}")) {
            return k;
        }
        Path p = path(c, key, "c");
        byte[] t;
        try {
            if (System.currentTimeMillis() - Files.getLastModifiedTime(p, LinkOption.NOFOLLOW_LINKS).toMillis()
                > KELVO_KEEP_TTL * 1000L) {
                return null;
            }
            t = Files.readAllBytes(p);
        } catch (IOException e) {
            return null;
        }
        if (t.length < 4 || t[0] != 'K' || t[1] != 'L' || t[2] != 'C' || t[3] != '1' || (t.length - 4) % 16 != 0) {
            return null;
        }
        ByteBuffer b = ByteBuffer.wrap(t).order(ByteOrder.LITTLE_ENDIAN);
        int no = Integer.parseInt(which);
        // Numbered in order: a binary search.
        for (int lo = 0, hi = (t.length - 4) / 16 - 1; lo <= hi;) {
            int mid = (lo + hi) >>> 1;
            int at = 4 + 16 * mid;
            int n = b.getInt(at);
            if (n == no) {
                try {
                    // Recently used: evicted last.
                    Files.setLastModifiedTime(p, FileTime.fromMillis(System.currentTimeMillis()));
                } catch (IOException e) {
                    // Evicted a little earlier then.
                }
                return KelvoKept.counted(b.getLong(at + 8), b.getInt(at + 4) != 0);
            }
            if (n < no) {
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return null;
    }

    public void forget(Ctx c, String key, String which) {
        try {
            Files.deleteIfExists(path(c, key, which));
        } catch (IOException e) {
            // Read afresh anyway: the slice asked for is the first.
        }
    }

    public void drop(Ctx c, String key) {
        try (DirectoryStream<Path> ds = Files.newDirectoryStream(stateSub(c.self, "results"), key + "-*.kr")) {
            for (Path f : ds) {
                Files.deleteIfExists(f);
            }
        } catch (IOException e) {
            // What stays is ignored: a kept result is read only when it is whole.
        }
    }

    /**
     * What was not used for KELVO_KEEP_TTL goes, then the least recently
     * used until the rest fit in KELVO_KEEP_TOTAL_MAX_BYTES and
     * KELVO_KEEP_MAX_FILES, each file counted at the room it takes.
     */
    public void evict(Ctx c, String key) {
        long nowMs = System.currentTimeMillis();
        final Map<Path, Long> files = new HashMap<Path, Long>();
        Map<Path, Long> costs = new HashMap<Path, Long>();
        long total = 0;
        long count = 0;
        try (DirectoryStream<Path> ds = Files.newDirectoryStream(stateSub(c.self, "results"))) {
            for (Path f : ds) {
                BasicFileAttributes a;
                try {
                    a = Files.readAttributes(f, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
                } catch (IOException e) {
                    continue;
                }
                long mtime = a.lastModifiedTime().toMillis();
                if (nowMs - mtime > KELVO_KEEP_TTL * 1000L) {
                    Files.deleteIfExists(f);
                    continue;
                }
                long cost = keepCost(a.size());
                total += cost;
                count++;
                if (f.getFileName().toString().startsWith(key + "-")) {
                    continue;
                }
                files.put(f, mtime);
                costs.put(f, cost);
            }
        } catch (IOException e) {
            return;
        }
        if (total <= KELVO_KEEP_TOTAL_MAX_BYTES && count <= KELVO_KEEP_MAX_FILES) {
            return;
        }
        List<Path> order = new ArrayList<Path>(files.keySet());
        Collections.sort(order, new Comparator<Path>() {
            public int compare(Path a, Path b) { return Long.compare(files.get(a), files.get(b)); }
        });
        for (Path f : order) {
            try {
                if (Files.deleteIfExists(f)) {
                    total -= costs.get(f);
                    count--;
                }
            } catch (IOException e) {
                // Taken by another request.
            }
            if (total <= KELVO_KEEP_TOTAL_MAX_BYTES && count <= KELVO_KEEP_MAX_FILES) {
                break;
            }
        }
    }
}

static final KeepStore KEEP_STORE = new KeepFolder();

static byte[] le64(long v) {
    return ByteBuffer.allocate(8).order(ByteOrder.LITTLE_ENDIAN).putLong(v).array();
}

/** Writes one kept result: rows are added as they are read, the file appears whole when finished. */
static final class KelvoKeepWriter {
    private final Path path;
    private final Path tmp;
    private OutputStream out;
    private final byte[] fieldsText;
    private final long start;
    private final Wire offsets = new Wire(8192);
    private final KeepBudget budget;
    private long charged = 0;
    private long pos = 0;
    long rows = 0;

    KelvoKeepWriter(Path path, String fieldsText, long start, KeepBudget budget) {
        this.path = path;
        byte[] r = new byte[6];
        RANDOM.nextBytes(r);
        this.tmp = path.resolveSibling(path.getFileName() + "." + hexOf(r).toLowerCase(Locale.ROOT) + ".tmp");
        this.fieldsText = toWire(fieldsText);
        this.start = start;
        this.budget = budget;
        if (budget != null) {
            charged = keepCost(KEEP_HEAD + this.fieldsText.length + 8);
            budget.charge(charged, 1);
        }
        try {
            out = new BufferedOutputStream(Files.newOutputStream(Files.createFile(tmp, privateAttrs(false)),
                StandardOpenOption.WRITE), 1 << 20);
            out.write(new byte[KEEP_HEAD]);
            out.write(this.fieldsText);
        } catch (IOException e) {
            abort();
            throw new KelvoFail("The gateway cannot keep the rest of the result");
        }
        offsets.write(le64(0), 0, 8);
    }

    /** Charges the file's growth, block by block. */
    private void grown() {
        long size = KEEP_HEAD + fieldsText.length + pos + 8 * (rows + 1);
        if (budget == null || size <= charged) {
            return;
        }
        long cost = keepCost(size);
        budget.charge(cost - charged, 0);
        charged = cost;
    }

    /** Rows already in the wire's code page, as one buffer, with the length of each. */
    void addText(Wire text, long[] lengths, int n) {
        for (int i = 0; i < n; i++) {
            pos += lengths[i];
            offsets.write(le64(pos), 0, 8);
        }
        rows += n;
        grown();
        try {
            out.write(text.bytes(), 0, text.size());
        } catch (IOException e) {
            throw new KelvoFail("The gateway cannot keep the rest of the result (disk full?)");
        }
    }

    void add(byte[] rowText) {
        try {
            out.write(rowText);
        } catch (IOException e) {
            throw new KelvoFail("The gateway cannot keep the rest of the result (disk full?)");
        }
        pos += rowText.length;
        offsets.write(le64(pos), 0, 8);
        rows++;
        grown();
    }

    boolean full() {
        return pos >= KELVO_KEEP_RESULT_MAX_BYTES || rows >= KELVO_KEEP_MAX_ROWS;
    }

    /** complete: the result ends with the last row kept; next: another result follows. */
    void finish(boolean complete, boolean next, long affected) {
        try {
            long table = KEEP_HEAD + fieldsText.length + pos;
            // 4: a result with fields; the results without rows are kept as counts.
            int flags = (complete ? 1 : 0) | (next ? 2 : 0) | 4;
            out.write(offsets.bytes(), 0, offsets.size());
            out.close();
            out = null;
            ByteBuffer h = ByteBuffer.allocate(KEEP_HEAD).order(ByteOrder.LITTLE_ENDIAN);
            h.put(new byte[] {'K', 'L', 'V', '2'}).putInt(flags).putLong(start).putLong(rows).putLong(affected)
                .putLong(fieldsText.length).putLong(table);
            try (FileChannel ch = FileChannel.open(tmp, StandardOpenOption.WRITE)) {
                h.flip();
                ch.write(h, 0);
            }
            Files.move(tmp, path, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException e) {
            abort();
            throw new KelvoFail("The gateway cannot keep the rest of the result (disk full?)");
        }
    }

    void abort() {
        if (out != null) {
            try {
                out.close();
            } catch (IOException e) {
                // Removed below anyway.
            }
            out = null;
        }
        try {
            Files.deleteIfExists(tmp);
        } catch (IOException e) {
            // Swept with the old results.
        }
    }
}

/** A kept result, opened for reading slices. */
static final class KelvoKept {
    boolean complete;
    boolean next;
    boolean hasFields;
    long start;
    long rows;
    long affected;
    String fieldsText;
    private FileChannel ch;
    private long data;
    private long table;

    /** A kept result without rows. */
    static KelvoKept counted(long affected, boolean next) {
        KelvoKept k = new KelvoKept();
        k.complete = true;
        k.next = next;
        k.hasFields = false;
        k.affected = affected;
        k.fieldsText = "";
        return k;
    }

    static KelvoKept open(Path path) {
        FileChannel ch;
        try {
            ch = FileChannel.open(path, StandardOpenOption.READ, LinkOption.NOFOLLOW_LINKS);
        } catch (IOException e) {
            return null;
        }
        try {
            long size = ch.size();
            long mtime = Files.getLastModifiedTime(path).toMillis();
            ByteBuffer h = ByteBuffer.allocate(KEEP_HEAD).order(ByteOrder.LITTLE_ENDIAN);
            while (h.hasRemaining() && ch.read(h) > 0) { }
            if (System.currentTimeMillis() - mtime > KELVO_KEEP_TTL * 1000L || h.position() != KEEP_HEAD
                || h.get(0) != 'K' || h.get(1) != 'L' || h.get(2) != 'V' || h.get(3) != '2') {
                ch.close();
                return null;
            }
            h.flip();
            h.position(4);
            KelvoKept k = new KelvoKept();
            int flags = h.getInt();
            k.complete = (flags & 1) != 0;
            k.next = (flags & 2) != 0;
            k.hasFields = (flags & 4) != 0;
            k.start = h.getLong();
            k.rows = h.getLong();
            k.affected = h.getLong();
            long flen = h.getLong();
            k.table = h.getLong();
            if (flen < 0 || flen > KELVO_KEEP_RESULT_MAX_BYTES || k.rows < 0
                || k.table + 8 * (k.rows + 1) != size) {
                ch.close();
                return null;
            }
            ByteBuffer f = ByteBuffer.allocate((int) flen);
            while (f.hasRemaining() && ch.read(f) > 0) { }
            if (f.hasRemaining()) {
                ch.close();
                return null;
            }
            k.fieldsText = fromWire(f.array());
            k.data = KEEP_HEAD + flen;
            k.ch = ch;
            // Recently used: evicted last.
            Files.setLastModifiedTime(path, FileTime.fromMillis(System.currentTimeMillis()));
            return k;
        } catch (IOException e) {
            try {
                ch.close();
            } catch (IOException e2) {
                // Nothing more to do.
            }
            return null;
        }
    }

    /** Whether rows move+1 ... move+count are here (or the result ends before). */
    boolean covers(long move, long count) {
        if (move < start || move > start + rows) {
            return false;
        }
        return complete || count <= start + rows - move;
    }

    private long offset(long i) throws IOException {
        ByteBuffer b = ByteBuffer.allocate(8).order(ByteOrder.LITTLE_ENDIAN);
        ch.read(b, table + 8 * i);
        b.flip();
        return b.getLong();
    }

    /** The answer for rows move+1 ... move+count. */
    Answer answer(long move, long count, boolean withFields) {
        if (!hasFields) {
            return Answer.ok(head(affected, true, next));
        }
        long i = move - start;
        long j = (count >= rows - i) ? rows : i + count;
        Wire out = new Wire(16);
        if (j > i) {
            try {
                long a = offset(i);
                long b = offset(j);
                if (b - a > KELVO_MAX_ANSWER_BYTES) {
                    throw tooLarge();
                }
                out = new Wire((int) (b - a) + 16);
                ByteBuffer buf = ByteBuffer.allocate((int) (b - a));
                long at = data + a;
                while (buf.hasRemaining()) {
                    int r = ch.read(buf, at + buf.position());
                    if (r <= 0) {
                        break;
                    }
                }
                if (buf.hasRemaining()) {
                    throw new KelvoFail("The kept rows of this result are damaged; run the statement again");
                }
                out.write(buf.array(), 0, buf.capacity());
            } catch (IOException e) {
                throw new KelvoFail("The kept rows of this result are damaged; run the statement again");
            }
        }
        // Zero rows asked for: say so with the end, or the client would ask again.
        boolean eof = count == 0 || (j >= rows && complete);
        return Answer.ok(head(-1, eof, next) + (withFields ? fieldsText : "")).add(out);
    }

    void close() {
        if (ch != null) {
            try {
                ch.close();
            } catch (IOException e) {
                // Read already.
            }
            ch = null;
        }
    }
}

// ---------------------------------------------------------------------------
// Operations.

interface Work {
    Answer run() throws Exception;
}

static Answer exec(final Ctx c, final KelvoDbBase db, Map<String, String> req, final String opt) throws Exception {
    final String sql = str(req, "SQL");
    List<String> list = list(req);
    boolean trans = flag(req, "IsTrans");
    long begin = Math.max(1, intField(req, "BeginRS", 1));
    long move = Math.max(0, intField(req, "MoveRows", 0));
    long count = intField(req, "RowsPerComm", 50);
    boolean all = count >= KELVO_ALL_ROWS || opt.equals("V");
    final long want = all ? Long.MAX_VALUE : Math.max(0, count);
    final boolean noFields = intField(req, "IsNoHeadAndFields", 0) == 1;
    final boolean trim = flag(req, "IsRemoveSpace");
    final boolean allResults = intField(req, "AllRS", 0) == 1;

    if (opt.equals("I")) {
        return batchInsert(c, db, req, sql, list, trans);
    }

    KelvoSqlScan scan = new KelvoSqlScan(sql, db);
    if (!opt.equals("V") && isPlainRead(scan, db) && listIsHarmless(list, db)) {
        return execRead(c, db, req, scan, list, trans, begin, move, all ? -1 : want, !noFields, trim);
    }

    // Anything else runs once; what the first answer cannot carry is kept
    // for the slices and results that the client asks for next. A first
    // page asked for again without field descriptions is such a request too:
    // running the text again would repeat what it changed.
    final String key = keepKey(c, req, opt);
    boolean continuation = move > 0 || begin > 1;
    if (continuation || noFields) {
        KelvoKept kept = KEEP_STORE.open(c, key, Long.toString(begin));
        if (kept == null && begin > 1) {
            KelvoKept first = KEEP_STORE.open(c, key, "1");
            if (first != null) {
                first.close();
                connect(c, db, req);
                return Answer.ok(head(0, true, false));   // no such result
            }
        }
        if (kept != null) {
            try {
                connect(c, db, req);
                if (!kept.covers(move, want)) {
                    throw new KelvoFail("These rows were not kept by the gateway (the result was larger than "
                        + (KELVO_KEEP_RESULT_MAX_BYTES >> 20) + " MB); narrow the statement");
                }
                return kept.answer(move, want, !noFields);
            } finally {
                kept.close();
            }
        }
        if (continuation) {
            // The key holds the password: a continuation that finds nothing
            // may be a guess. It logs in like any request, so that a wrong
            // password counts as a failed login, and is answered alike
            // whether the password was wrong or the result is gone.
            try {
                connect(c, db, req);
            } catch (KelvoRefusal e) {
                throw e;
            } catch (Throwable e) {
                // The same answer as for a result no longer kept.
            }
            throw new KelvoFail("The rest of this result is no longer kept by the gateway (it is kept for "
                + (KELVO_KEEP_TTL / 60) + " minutes after its last use); run the statement again");
        }
    }

    connect(c, db, req);
    return afterList(db, list, trans, new Work() {
        public Answer run() throws Exception {
            return runOnce(c, db, sql, trim, opt.equals("V"), key, want, !noFields, allResults);
        }
    });
}

/**
 * Runs the list statements, then work, on the same connection; with trans
 * all of it in one transaction, rolled back when any part fails.
 */
static Answer afterList(KelvoDbBase db, List<String> list, boolean trans, Work work) throws Exception {
    if (trans) {
        db.begin();
    }
    Answer answer;
    try {
        for (int i = 0; i < list.size(); i++) {
            runListed(db, list.get(i), i + 1);
        }
        answer = work.run();
        if (trans) {
            db.commit();
        }
    } catch (Throwable e) {
        if (trans) {
            quietRollback(db);
        }
        throw e;
    }
    return answer;
}

static void quietRollback(KelvoDbBase db) {
    try {
        db.rollback();
    } catch (Throwable e) {
        // The failure that caused the rollback is the one to report.
    }
}

static void runListed(KelvoDbBase db, String sql, int no) {
    try {
        db.runAll(sql);
    } catch (Throwable e) {
        throw new KelvoFail("SQL" + no + ": " + message(e));
    }
}

/**
 * A plain read statement (it may run again for every slice). The first
 * slice reads only what it needs. A request for a later slice reads the
 * rest of the result once and keeps it, so that the slices after it cost
 * the database nothing; a page move outside what is kept reads afresh.
 */
static Answer execRead(Ctx c, final KelvoDbBase db, Map<String, String> req, final KelvoSqlScan scan,
                       List<String> list, boolean trans, final long begin, final long move, final long count,
                       final boolean withFields, final boolean trim) throws Exception {
    String key = null;
    if (begin == 1 && count > 0) {
        key = keepKey(c, req, "E");
        if (move == 0) {
            KEEP_STORE.forget(c, key, "p");   // a new statement, or its first page again: read afresh
            key = null;
        } else {
            KelvoKept kept = KEEP_STORE.open(c, key, "p");
            if (kept != null) {
                try {
                    if (kept.covers(move, count)) {
                        connect(c, db, req);
                        return kept.answer(move, count, withFields);
                    }
                } finally {
                    kept.close();
                }
            }
        }
    }
    connect(c, db, req);
    if (count < 0 && begin == 1 && !trans && list.isEmpty() && !acceptedCoding(c.rq).isEmpty()) {
        return readStream(db, scan, move, withFields, trim);
    }
    final String keepKey = key;
    Answer answer = afterList(db, list, trans, new Work() {
        public Answer run() throws Exception {
            return begin > 1 ? Answer.ok(head(0, true, false))
                : readSlice(c, db, scan, move, count, withFields, trim, keepKey);
        }
    });
    if (keepKey != null) {
        KEEP_STORE.evict(c, keepKey);
    }
    return answer;
}

/**
 * Rows move+1 ... move+count of a plain read (count -1: all of them).
 * Where the system can skip rows itself the statement is limited;
 * otherwise the rows before the slice are passed over unformatted. With
 * keepKey, the rows from move on are also kept under it, up to the bounds.
 */
static Answer readSlice(Ctx c, KelvoDbBase db, KelvoSqlScan scan, long move, long count, boolean withFields, boolean trim,
                        String keepKey) throws Exception {
    String sql = scan.statements.isEmpty() ? "" : scan.statements.get(0);
    String query = null;
    if (count >= 0 && isLimitable(scan)) {
        query = db.limitSql(sql, move, (keepKey != null ? Math.max(count, KELVO_KEEP_MAX_ROWS) : count) + 1);
    }
    boolean limited = query != null;
    KelvoResults res = db.query(limited ? query : sql, false);
    KelvoKeepWriter keep = null;
    try {
        KelvoField[] fields = res.fields();
        if (fields == null) {
            long affected = res.affected();
            boolean next = res.next();
            return Answer.ok(head(affected, true, next));
        }
        KelvoRowWriter w = new KelvoRowWriter(fields, trim);
        if (!limited) {
            skipRows(res, move);
        }
        String fieldsText = fieldsText(fields);
        Wire out = new Wire(8192);
        long[] lengths = new long[16];
        int n = 0;
        boolean eof = false;
        while (count < 0 || n < count) {
            String[] r = res.fetch();
            if (r == null) {
                eof = true;
                break;
            }
            byte[] t = w.row(r);
            out.write(t, 0, t.length);
            if (n == lengths.length) {
                lengths = Arrays.copyOf(lengths, n * 2);
            }
            lengths[n++] = t.length;
            if (out.size() > KELVO_MAX_ANSWER_BYTES) {
                throw tooLarge();
            }
        }
        if (!eof && count == 0) {
            eof = true;
        } else if (!eof && keepKey == null) {
            eof = res.fetch() == null;
        } else if (!eof) {
            keep = KEEP_STORE.writer(c, keepKey, "p", fieldsText, move, null);
            keep.addText(out, lengths, n);
            boolean complete = false;
            long more = 0;
            while (!keep.full()) {
                String[] r = res.fetch();
                if (r == null) {
                    complete = true;
                    break;
                }
                keep.add(w.row(r));
                more++;
            }
            if (!complete && keep.rows >= KELVO_KEEP_MAX_ROWS) {
                complete = res.fetch() == null;
            }
            eof = complete && more == 0;
            if (eof) {
                keep.abort();
            } else {
                keep.finish(complete, false, -1);
            }
            keep = null;
        }
        return Answer.ok(head(-1, eof, false) + (withFields ? fieldsText : "")).add(out);
    } finally {
        if (keep != null) {
            keep.abort();
        }
        res.close();
    }
}

/** Passes over the next n rows unformatted (fewer where the result ends). */
static void skipRows(KelvoResults res, long n) throws Exception {
    for (long k = 0; k < n; k++) {
        if (res.fetch() == null) {
            return;
        }
    }
}

/**
 * All rows of a plain read from move on, as an answer that is sent while
 * it is made: formatting, compressing and the transfer overlap instead of
 * following one another, and no answer is held whole. A failure found
 * before the first byte is an answer as always; one found later can no
 * longer replace the "OK", so the compressed stream is left unfinished: the
 * client sees a damaged answer, never a short one that looks whole, and
 * (being told by the X-Kelvo-Streamed header that this was a plain read)
 * asks again without compression, which gets the failure in words.
 */
static Answer readStream(KelvoDbBase db, KelvoSqlScan scan, long move, boolean withFields, boolean trim)
        throws Exception {
    KelvoResults res = db.query(scan.statements.isEmpty() ? "" : scan.statements.get(0), false);
    KelvoField[] fields;
    try {
        fields = res.fields();
        if (fields == null) {
            long affected = res.affected();
            boolean next = res.next();
            res.close();
            return Answer.ok(head(affected, true, next));
        }
        skipRows(res, move);
    } catch (Throwable e) {
        res.close();
        throw e;
    }
    Answer a = new Answer();
    a.stream = new KelvoStream(res, new KelvoRowWriter(fields, trim),
        "OK" + head(-1, true, false) + (withFields ? fieldsText(fields) : ""));
    return a;
}

/** The rows of a streamed answer, written in pieces. */
static final class KelvoStream {
    final KelvoResults res;
    final KelvoRowWriter w;
    final String head;
    KelvoStream(KelvoResults res, KelvoRowWriter w, String head) { this.res = res; this.w = w; this.head = head; }

    void send(HttpServletRequest rq, HttpServletResponse rs) throws IOException {
        String coding = acceptedCoding(rq);
        headers(rs, coding);
        rs.setHeader("X-Kelvo-Streamed", "1");
        // A front server must pass each piece on as it comes.
        rs.setHeader("X-Accel-Buffering", "no");
        Packer z = new Packer(rs.getOutputStream(), coding, true);
        try {
            byte[] h = toWire(head);
            z.write(h, 0, h.length);
            long total = h.length;
            Wire out = new Wire(1 << 18);
            String[] r;
            while ((r = res.fetch()) != null) {
                byte[] t = w.row(r);
                out.write(t, 0, t.length);
                if (out.size() >= 262144) {
                    total += out.size();
                    if (total > KELVO_MAX_ANSWER_BYTES) {
                        throw tooLarge();
                    }
                    z.write(out.bytes(), 0, out.size());
                    z.flush();
                    out.reset();
                }
            }
            if (total + out.size() > KELVO_MAX_ANSWER_BYTES) {
                throw tooLarge();
            }
            z.write(out.bytes(), 0, out.size());
            z.finish();
        } catch (Throwable e) {
            // Left unfinished on purpose (see readStream): what was passed on stays damaged.
            try {
                z.flush();
            } catch (IOException e2) {
                // The client is gone.
            }
        } finally {
            z.end();
            res.close();
        }
    }
}

/**
 * Runs a statement text once. Every result is kept (each up to its bound)
 * for the slices, pages and results that the client asks for next, unless
 * the text gives a single count; the answer is that of the first result,
 * with allResults followed by each further one (after KELVO_NEXT_RS, with
 * its field descriptions). With vertical the rows of the first result are
 * joined column by column into one row.
 */
static Answer runOnce(Ctx c, KelvoDbBase db, String sql, boolean trim, boolean vertical, String key, long want,
                      boolean withFields, boolean allResults) throws Exception {
    KEEP_STORE.drop(c, key);   // results of an earlier run of the same text
    if (sql.trim().isEmpty()) {
        return Answer.ok(head(0, true, false));
    }
    Answer answer = null;
    long answerBytes = 0;   // of the results before the one being read
    int no = 0;
    KelvoKeepWriter keep = null;
    KeepBudget budget = new KeepBudget();
    TreeMap<Integer, long[]> counts = new TreeMap<Integer, long[]>();
    KelvoResults res = null;
    try {
        res = db.query(sql, false);
        boolean more = true;
        while (more) {
            if (++no > KELVO_KEEP_MAX_RESULTS) {
                throw keepTooMuch();
            }
            KelvoField[] fields = res.fields();
            if (fields == null) {
                long affected = res.affected();
                more = res.next();
                if (no == 1) {
                    answer = Answer.ok(head(affected, true, more));
                } else if (allResults) {
                    answer.add(KELVO_NEXT_RS + head(affected, true, more));
                }
                if (more || no > 1) {
                    counts.put(no, new long[] {affected, more ? 1 : 0});
                }
                continue;
            }
            KelvoRowWriter w = new KelvoRowWriter(fields, trim);
            String fieldsText = fieldsText(fields);
            if (vertical) {
                answer = vertical(res, fields, w, fieldsText, withFields);
                while (res.next()) { }
                break;
            }
            keep = KEEP_STORE.writer(c, key, Integer.toString(no), fieldsText, 0, budget);
            Wire out = new Wire(8192);
            long n = 0;
            boolean complete = true;
            String[] r;
            while ((r = res.fetch()) != null) {
                if (keep.full()) {
                    complete = false;   // read on so that the statement ends, but keep no more
                    continue;
                }
                byte[] t = w.row(r);
                keep.add(t);
                if ((no == 1 || allResults) && n < want) {
                    out.write(t, 0, t.length);
                    n++;
                    if (answerBytes + out.size() > KELVO_MAX_ANSWER_BYTES) {
                        throw tooLarge();
                    }
                }
            }
            more = res.next();
            keep.finish(complete, more, -1);
            boolean eof = want == 0 || (n >= keep.rows && complete);
            if (no == 1) {
                answer = Answer.ok(head(-1, eof, more) + (withFields ? fieldsText : "")).add(out);
            } else if (allResults) {
                answer.add(KELVO_NEXT_RS + head(-1, eof, more) + fieldsText).add(out);
            }
            answerBytes += out.size();
            keep = null;
        }
        KEEP_STORE.keepCounts(c, key, counts, budget);
    } catch (Throwable e) {
        if (keep != null) {
            keep.abort();
        }
        KEEP_STORE.drop(c, key);
        throw new KelvoFail((no > 1 ? "Result " + no + ": " : "") + message(e));
    } finally {
        if (res != null) {
            res.close();
        }
    }
    if (no > 0) {
        KEEP_STORE.evict(c, key);
    }
    return answer == null ? Answer.ok(head(0, true, false)) : answer;
}

/** All rows of a result joined column by column into one row. */
static Answer vertical(KelvoResults res, KelvoField[] fields, KelvoRowWriter w, String fieldsText,
                       boolean withFields) throws Exception {
    StringBuilder[] parts = new StringBuilder[fields.length];
    long chars = 0;
    String[] r;
    while ((r = res.fetch()) != null) {
        for (int k = 0; k < fields.length && k < r.length; k++) {
            if (r[k] != null) {
                if (parts[k] == null) {
                    parts[k] = new StringBuilder();
                }
                parts[k].append(r[k]);
                chars += r[k].length();
            }
        }
        if (chars > KELVO_MAX_ANSWER_BYTES) {
            throw tooLarge();
        }
    }
    String[] joined = new String[fields.length];
    for (int k = 0; k < fields.length; k++) {
        joined[k] = parts[k] == null ? null : parts[k].toString();
    }
    Wire out = new Wire(16);
    byte[] t = w.row(joined);
    out.write(t, 0, t.length);
    return Answer.ok(head(-1, true, false) + (withFields ? fieldsText : "")).add(out);
}

static Answer batchInsert(Ctx c, final KelvoDbBase db, Map<String, String> req, final String head,
                          final List<String> rows, boolean trans) throws Exception {
    if (head.trim().isEmpty()) {
        throw new KelvoFail("A batch insert needs its insert head in \"SQL\"");
    }
    connect(c, db, req);
    return afterList(db, new ArrayList<String>(), trans, new Work() {
        public Answer run() throws Exception {
            return Answer.ok(head(db.batchInsert(head, rows), true, false));
        }
    });
}

static Answer schema(Ctx c, KelvoDbBase db, Map<String, String> req) throws Exception {
    connect(c, db, req);
    int schema = (int) intField(req, "Schema", -2);
    long last = intField(req, "TotalRest", -1);
    List<String> rest = new ArrayList<String>();
    for (int i = 0; i <= last && i < 16; i++) {
        String v = req.containsKey("Rest" + i) ? req.get("Rest" + i) : "Empty";
        rest.add(v.equals("Empty") ? null : v);
    }
    KelvoRowset rs = db.schema(schema, rest.toArray(new String[0]));
    KelvoRowWriter w = new KelvoRowWriter(rs.fields, false);
    Wire out = new Wire(8192);
    for (String[] r : rs.rows) {
        byte[] t = w.row(r);
        out.write(t, 0, t.length);
        if (out.size() > KELVO_MAX_ANSWER_BYTES) {
            throw tooLarge();
        }
    }
    return Answer.ok(head(-1, true, false) + fieldsText(rs.fields)).add(out);
}

static Answer paths(Ctx c) {
    String self = c.self.startsWith("ctx:") ? "" : c.self;
    int slash = Math.max(self.lastIndexOf('/'), self.lastIndexOf('\\'));
    return Answer.ok(c.root + "\r\n" + (slash > 0 ? self.substring(0, slash) : self));
}

void kelvoMain(KelvoDbBase db, HttpServletRequest request, HttpServletResponse response) throws IOException {
    Answer answer;
    Ctx c = new Ctx(request, getServletContext(), HAND_KEY, MAX_CONN_ERR);
    try {
        if (!"POST".equals(request.getMethod())) {
            throw new KelvoFail("Kelvo gateway: requests are form posts");
        }
        Map<String, byte[]> raw = readRequest(c, request);
        byte[] o = raw.get("Opt");
        String opt = o == null ? "" : new String(o, StandardCharsets.ISO_8859_1).trim().toUpperCase(Locale.ROOT);
        Map<String, String> req = null;
        if (!opt.equals("T")) {
            req = requestText(raw);
            db.cmdTimeout = timeout(req, "CmdTimeout", 120, KELVO_MAX_TIME);
            db.connTimeout = timeout(req, "ConnTimeout", 12, KELVO_MAX_CONN_TIME);
        }
        if (opt.equals("T")) {
            answer = Answer.ok(VERSION + scriptTags(c));
        } else if (opt.equals("P")) {
            answer = paths(c);
        } else if (opt.equals("C")) {
            connect(c, db, req);
            answer = Answer.ok(scriptTags(c));
        } else if (opt.equals("E") || opt.equals("V") || opt.equals("I")) {
            answer = exec(c, db, req, opt);
        } else if (opt.equals("S")) {
            answer = schema(c, db, req);
        } else {
            throw new KelvoFail("Unknown operation \"" + opt.replaceAll("[^A-Za-z0-9]", "?") + "\"");
        }
    } catch (KelvoRefusal e) {
        answer = new Answer(e.getMessage());
    } catch (Throwable e) {
        answer = new Answer(errText(message(e)));
    }
    if (answer.stream != null) {
        answer.stream.send(request, response);
    }
    try {
        db.close();
    } catch (Throwable e) {
        // Closing after the answer is built changes nothing for the client.
    }
    if (answer.stream == null) {
        send(request, response, answer);
    }
}

// ---------------------------------------------------------------------------
// A statement text's results through JDBC.

static final class KelvoJdbcResults implements KelvoResults {
    private final KelvoJdbcDb db;
    private final Statement st;
    private ResultSet rs = null;
    private KelvoField[] fields = null;
    private long affected = 0;

    KelvoJdbcResults(KelvoJdbcDb db, Statement st, boolean isResultSet) throws SQLException {
        this.db = db;
        this.st = st;
        load(isResultSet);
    }

    private void load(boolean isResultSet) throws SQLException {
        if (isResultSet) {
            rs = st.getResultSet();
            ResultSetMetaData md = rs.getMetaData();
            int n = md.getColumnCount();
            fields = new KelvoField[n];
            for (int i = 0; i < n; i++) {
                fields[i] = db.field(md, i + 1);
            }
            affected = -1;
        } else {
            rs = null;
            fields = null;
            long u = st.getUpdateCount();
            affected = u < 0 ? 0 : u;
        }
    }

    public KelvoField[] fields() { return fields; }

    public String[] fetch() throws Exception {
        if (rs == null || !rs.next()) {
            return null;
        }
        String[] r = new String[fields.length];
        for (int i = 0; i < fields.length; i++) {
            if (fields[i].binary) {
                r[i] = db.binaryValue(rs, i + 1, fields[i]);
            } else {
                r[i] = db.value(rs, i + 1, fields[i]);
            }
        }
        return r;
    }

    public long affected() { return affected; }

    public boolean next() throws Exception {
        if (rs != null) {
            rs.close();
            rs = null;
        }
        boolean isResultSet = st.getMoreResults();
        if (!isResultSet && st.getUpdateCount() == -1) {
            return false;
        }
        load(isResultSet);
        return true;
    }

    public void close() {
        try {
            if (rs != null) {
                rs.close();
            }
        } catch (SQLException e) {
            // Nothing left to report.
        }
        try {
            st.close();
        } catch (SQLException e) {
            // Nothing left to report.
        }
    }
}

/** Common work of the parts: one JDBC connection per request. */
static abstract class KelvoJdbcDb extends KelvoDbBase {
    Connection conn = null;

    /**
     * The driver classes of this database system: the names a client may
     * send (old ones included), and for each the classes tried in order, so
     * that a name that current jars lack still finds the current driver.
     */
    abstract String[] acceptedDrivers();
    abstract String[] driverClasses(String named);

    /** Loads the driver named by the client, after the gate only. */
    Driver loadDriver(String named) {
        named = named.trim();
        boolean accepted = false;
        for (String a : acceptedDrivers()) {
            accepted = accepted || a.equalsIgnoreCase(named);
        }
        if (!accepted) {
            throw new KelvoFail("This gateway for " + KELVO_DBSYSTEM + " does not load the driver \""
                + named.replaceAll("[^A-Za-z0-9._ ]", "?") + "\"; it takes "
                + String.join(", ", acceptedDrivers()).replaceAll("^, ", ""));
        }
        List<String> tried = new ArrayList<String>();
        ClassLoader loader = Thread.currentThread().getContextClassLoader();
        if (loader == null) {
            loader = KelvoJdbcDb.class.getClassLoader();
        }
        for (String cls : driverClasses(named)) {
            tried.add(cls);
            try {
                Class<?> k = Class.forName(cls, true, loader);
                if (Driver.class.isAssignableFrom(k)) {
                    driverClass = cls;
                    return (Driver) k.getDeclaredConstructor().newInstance();
                }
            } catch (ClassNotFoundException | NoClassDefFoundError e) {
                // The next one.
            } catch (Exception e) {
                throw new KelvoFail("The JDBC driver " + cls + " cannot be started: " + message(e));
            }
        }
        throw new KelvoFail("No JDBC driver for " + KELVO_DBSYSTEM + " is installed on this web server (looked for "
            + String.join(", ", tried) + ")");
    }

    /** The driver class that loadDriver found. */
    String driverClass = "";

    /** Connects through the driver with the given properties (user and password added here). */
    void open(Driver d, String url, Properties props, Map<String, String> req) throws SQLException {
        props.setProperty("user", str(req, "Uid"));
        props.setProperty("password", str(req, "Pwd"));
        Connection cn = d.connect(url, props);
        if (cn == null) {
            throw new KelvoFail("The JDBC driver " + driverClass + " does not take this connection text");
        }
        conn = cn;
    }

    /** The database the request names, chosen after the login. */
    void useDatabase(Map<String, String> req) throws SQLException {
        String db = str(req, "DB").trim();
        if (!db.isEmpty()) {
            conn.setCatalog(db);
        }
    }

    void begin() throws Exception { conn.setAutoCommit(false); }

    void commit() throws Exception {
        conn.commit();
        conn.setAutoCommit(true);
    }

    void rollback() throws Exception {
        if (!conn.getAutoCommit()) {
            conn.rollback();
            conn.setAutoCommit(true);
        }
    }

    /** Rows fetched per round trip for a result read once from start to end. */
    int streamFetchSize() { return 500; }

    KelvoResults query(String sql, boolean buffered) throws Exception {
        Statement st = conn.createStatement();
        try {
            st.setQueryTimeout(cmdTimeout);
            if (!buffered) {
                st.setFetchSize(streamFetchSize());
            }
            return new KelvoJdbcResults(this, st, st.execute(sql));
        } catch (Exception e) {
            st.close();
            throw e;
        }
    }

    /** A field of a result, its ADO type from the JDBC type. */
    KelvoField field(ResultSetMetaData md, int i) throws SQLException {
        return jdbcField(md, i);
    }

    /** A value of a row as text; binary values of results do not come here (f is null for catalogue rows). */
    String value(ResultSet rs, int i, KelvoField f) throws SQLException {
        String v = rs.getString(i);
        if (v != null && f != null && f.type == AD_DBTIMESTAMP) {
            // Drivers write "2024-01-02 03:04:05.0"; the fraction only when there is one.
            v = TRAILING_ZEROS.matcher(v).replaceFirst("$1");
        }
        return v;
    }

    /** A binary value as hexadecimal digits (null for NULL). */
    String binaryValue(ResultSet rs, int i, KelvoField f) throws SQLException {
        byte[] b = rs.getBytes(i);
        return b == null ? null : hexOf(b);
    }

    /** Rows of a catalogue statement with text parameters (null for NULL). */
    List<String[]> rows(String sql, String... params) throws SQLException {
        List<String[]> out = new ArrayList<String[]>();
        PreparedStatement st = conn.prepareStatement(sql);
        try {
            st.setQueryTimeout(cmdTimeout);
            for (int i = 0; i < params.length; i++) {
                if (params[i] == null) {
                    st.setNull(i + 1, Types.VARCHAR);
                } else {
                    st.setString(i + 1, params[i]);
                }
            }
            ResultSet rs = st.executeQuery();
            int n = rs.getMetaData().getColumnCount();
            while (rs.next()) {
                String[] r = new String[n];
                for (int k = 0; k < n; k++) {
                    r[k] = value(rs, k + 1, null);
                }
                out.add(r);
            }
            rs.close();
        } finally {
            st.close();
        }
        return out;
    }

    /** The tables rowset (schema 20) from the driver's catalogue. */
    KelvoRowset metaTables(String[] rest) throws SQLException {
        DatabaseMetaData md = conn.getMetaData();
        String type = rest.length > 3 ? rest[3] : null;
        ResultSet rs = md.getTables(rest.length > 0 ? rest[0] : null, rest.length > 1 ? rest[1] : null,
            rest.length > 2 && rest[2] != null ? rest[2] : "%", type == null ? null : new String[] {type});
        List<String[]> rows = new ArrayList<String[]>();
        try {
            while (rs.next()) {
                rows.add(new String[] {rs.getString(1), rs.getString(2), rs.getString(3), rs.getString(4), null,
                    rs.getString(5), null, null, null});
            }
        } finally {
            rs.close();
        }
        return new KelvoRowset(tablesFields(), rows);
    }

    /** The columns rowset (schema 4) from the driver's catalogue. */
    KelvoRowset metaColumns(String[] rest) throws SQLException {
        DatabaseMetaData md = conn.getMetaData();
        ResultSet rs = md.getColumns(rest.length > 0 ? rest[0] : null, rest.length > 1 ? rest[1] : null,
            rest.length > 2 && rest[2] != null ? rest[2] : "%", rest.length > 3 && rest[3] != null ? rest[3] : "%");
        List<String[]> rows = new ArrayList<String[]>();
        try {
            while (rs.next()) {
                int nullable = rs.getInt(11);
                rows.add(new String[] {rs.getString(1), rs.getString(2), rs.getString(3), rs.getString(4),
                    rs.getString(17), nullable == DatabaseMetaData.columnNoNulls ? "False" : "True",
                    Integer.toString(adoType(rs.getInt(5), rs.getString(6), true)), rs.getString(7),
                    rs.getString(7), rs.getString(9)});
            }
        } finally {
            rs.close();
        }
        return new KelvoRowset(schemaFields(new Object[][] {{"TABLE_CATALOG", AD_VARWCHAR, 128},
            {"TABLE_SCHEMA", AD_VARWCHAR, 128}, {"TABLE_NAME", AD_VARWCHAR, 128}, {"COLUMN_NAME", AD_VARWCHAR, 128},
            {"ORDINAL_POSITION", AD_UNSIGNEDINT, 10}, {"IS_NULLABLE", AD_BOOLEAN, 2},
            {"DATA_TYPE", AD_UNSIGNEDSMALLINT, 5}, {"CHARACTER_MAXIMUM_LENGTH", AD_UNSIGNEDINT, 10},
            {"NUMERIC_PRECISION", AD_UNSIGNEDSMALLINT, 5}, {"NUMERIC_SCALE", AD_SMALLINT, 5}}), rows);
    }

    void close() throws Exception {
        if (conn != null) {
            try {
                if (!conn.getAutoCommit()) {
                    conn.rollback();
                }
            } finally {
                conn.close();
                conn = null;
            }
        }
    }
}

static final Pattern TRAILING_ZEROS = Pattern.compile("(\\d:\\d\\d(?:\\.\\d*?[1-9])?)\\.?0+$");

/** ADO type of a JDBC type. */
static int adoType(int jdbcType, String typeName, boolean signed) {
    switch (jdbcType) {
        case Types.TINYINT: return signed ? AD_TINYINT : AD_UNSIGNEDTINYINT;
        case Types.SMALLINT: return signed ? AD_SMALLINT : AD_UNSIGNEDSMALLINT;
        case Types.INTEGER: return signed ? AD_INTEGER : AD_UNSIGNEDINT;
        case Types.BIGINT: return signed ? AD_BIGINT : AD_UNSIGNEDBIGINT;
        case Types.REAL: return AD_SINGLE;
        case Types.FLOAT:
        case Types.DOUBLE: return AD_DOUBLE;
        case Types.DECIMAL:
        case Types.NUMERIC: return AD_NUMERIC;
        case Types.DATE: return AD_DBDATE;
        case Types.TIME:
        case Types.TIME_WITH_TIMEZONE: return AD_DBTIME;
        case Types.TIMESTAMP:
        case Types.TIMESTAMP_WITH_TIMEZONE: return AD_DBTIMESTAMP;
        case Types.BIT:
        case Types.BOOLEAN: return AD_BOOLEAN;
        case Types.CHAR:
        case Types.NCHAR: return AD_CHAR;
        case Types.LONGVARCHAR:
        case Types.LONGNVARCHAR:
        case Types.CLOB:
        case Types.NCLOB:
        case Types.SQLXML: return AD_LONGVARCHAR;
        case Types.BINARY: return AD_BINARY;
        case Types.VARBINARY: return AD_VARBINARY;
        case Types.LONGVARBINARY:
        case Types.BLOB: return AD_LONGVARBINARY;
        default: return AD_VARCHAR;
    }
}

static boolean isBinaryType(int ado) {
    return ado == AD_BINARY || ado == AD_VARBINARY || ado == AD_LONGVARBINARY;
}

/** A field of a JDBC result, its type from the driver's type code. */
static KelvoField jdbcField(ResultSetMetaData md, int i) throws SQLException {
    int jt = md.getColumnType(i);
    boolean signed = true;
    try {
        signed = md.isSigned(i);
    } catch (SQLException e) {
        // Signed, then.
    }
    int t = adoType(jt, md.getColumnTypeName(i), signed || !isNumeric(jt));
    long size = md.getPrecision(i);
    if (size <= 0) {
        size = md.getColumnDisplaySize(i);
    }
    String name = md.getColumnLabel(i);
    return new KelvoField(name == null || name.isEmpty() ? md.getColumnName(i) : name, t,
        Math.max(0, Math.min(size, 2147483647L)), isBinaryType(t));
}

static boolean isNumeric(int jt) {
    return jt == Types.TINYINT || jt == Types.SMALLINT || jt == Types.INTEGER || jt == Types.BIGINT;
}

/** Field list of a schema rowset from (name, type, size) triples. */
static KelvoField[] schemaFields(Object[][] spec) {
    KelvoField[] out = new KelvoField[spec.length];
    for (int i = 0; i < spec.length; i++) {
        out[i] = new KelvoField((String) spec[i][0], (Integer) spec[i][1], spec[i].length > 2 ? (Integer) spec[i][2] : 0);
    }
    return out;
}

/** ADO's layout of the tables rowset (schema 20). */
static KelvoField[] tablesFields() {
    return schemaFields(new Object[][] {{"TABLE_CATALOG", AD_VARWCHAR, 128}, {"TABLE_SCHEMA", AD_VARWCHAR, 128},
        {"TABLE_NAME", AD_VARWCHAR, 128}, {"TABLE_TYPE", AD_VARWCHAR, 64}, {"TABLE_GUID", AD_GUID, 16},
        {"DESCRIPTION", AD_VARWCHAR, 2048}, {"TABLE_PROPID", AD_UNSIGNEDINT, 10}, {"DATE_CREATED", AD_DATE, 8},
        {"DATE_MODIFIED", AD_DATE, 8}});
}

/** The keys and values of a "key=value;key=value" text, keys in lower case. */
static LinkedHashMap<String, String> keyValues(String text) {
    LinkedHashMap<String, String> out = new LinkedHashMap<String, String>();
    for (String kv : text.split(";")) {
        if (kv.trim().isEmpty()) {
            continue;
        }
        int eq = kv.indexOf('=');
        if (eq < 0) {
            out.put(kv.trim().toLowerCase(Locale.ROOT), "");
        } else {
            out.put(kv.substring(0, eq).trim().toLowerCase(Locale.ROOT), kv.substring(eq + 1).trim());
        }
    }
    return out;
}

static final Pattern HOST_RE = Pattern.compile("^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])$");
static final Pattern NAME_RE = Pattern.compile("^[\\p{L}\\p{N}_$#@. -]{1,128}$");

/** A host name or address that can go into a connection address; anything else is refused. */
static String checkedHost(String host) {
    if (!HOST_RE.matcher(host).matches() || host.length() > 253) {
        throw new KelvoFail("\"Conn\" names the host \"" + host.replaceAll("[^A-Za-z0-9.:\\[\\]-]", "?")
            + "\", which is no host name or address");
    }
    return host;
}

static int checkedPort(String port, int def) {
    if (port == null || port.isEmpty()) {
        return def;
    }
    if (!port.matches("^\\d{1,5}$") || Integer.parseInt(port) < 1 || Integer.parseInt(port) > 65535) {
        throw new KelvoFail("\"Conn\" names the port \"" + port.replaceAll("[^0-9]", "?") + "\", which is no port");
    }
    return Integer.parseInt(port);
}

/** "host:port" for a connection address: both checked, and the server one that KELVO_DB_HOSTS allows. */
static String hostPort(String host, String port, int def) {
    String h = checkedHost(host);
    int p = checkedPort(port, def);
    checkDbHost(h, p);
    return h + ":" + p;
}

/** A database, server or service name that can go into a connection address. */
static String checkedName(String what, String v) {
    if (!NAME_RE.matcher(v).matches()) {
        throw new KelvoFail("\"Conn\" names the " + what + " \"" + v.replaceAll("[^\\p{L}\\p{N}_.-]", "?")
            + "\", which holds characters that a connection address cannot carry");
    }
    return v;
}

// For the part of the database system: a class KelvoDb.
// @@PART@@
%><%
kelvoMain(new KelvoDb(), request, response);
if (true) {
    return;
}
%>
