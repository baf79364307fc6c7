<?php
/*
 * Kelvo gateway script for MySQL (PHP).
 *
 * The browser posts one form per request ("Opt" = P, T, C, E, I, V or S);
 * this page runs it against the database and answers "OK" followed by
 * tagged text, or a failure text. The text on the wire is GB18030 (a
 * superset of GBK that holds every character); inside, the script works in
 * UTF-8.
 *
 * Deployment: copy this one file to the web site. The deployment wizard
 * rewrites the three constants below; keep their form exactly as it is.
 * Always set a handshake (HAND_KEY) on a server that others can reach: the
 * same text goes into the connection settings of the browser. Without one
 * the script answers only requests from this computer (see
 * KELVO_OPEN_WITHOUT_HANDKEY below). Behind a reverse proxy or balancer,
 * name it in KELVO_TRUSTED_PROXIES; KELVO_DB_HOSTS limits the database
 * servers that connections may reach (both below, beside the handshake).
 *
 * This file is generated from Script/src (kelvo_core.php and the part for
 * this database system); change those and rebuild.
 */
define ("HAND_KEY","");
define ("VERSION","<Version>2.2.0</Version>");
define ("MAX_CONN_ERR",30);

// With no handshake set, requests from other computers are refused: the
// script would otherwise let anyone on the internet try logins, probe hosts
// and ports through "Conn", and run statements. Set this to true only if a
// front server already keeps strangers out (and note that behind a reverse
// proxy on the same computer every request looks local, unless
// KELVO_TRUSTED_PROXIES below names the proxy).
define("KELVO_OPEN_WITHOUT_HANDKEY", false);

// Reverse proxies (a front server on this computer, the balancer of a web
// farm) whose X-Forwarded-For header is believed: "" (none) or a list of
// addresses and networks, e.g. "127.0.0.1, ::1, 10.1.0.0/16". A request
// from one of them counts as coming from the last address in
// X-Forwarded-For that is not itself a trusted proxy; every other request
// as coming from its own address, whatever its headers say. Behind such a
// front, without this setting every client looks like the front: a few
// wrong handshakes lock out everyone, and "this computer only" (no
// handshake) lets every client in.
define("KELVO_TRUSTED_PROXIES", "");
// The database servers that "Conn" may name: "" (any host; no socket
// path) or a list of hosts, host:port pairs and socket paths, e.g.
// "127.0.0.1, db1.example.com:3306, /run/mysqld/mysqld.sock". When it is
// set, anything else is refused before a connection is tried, so the
// gateway cannot be used to probe other hosts and ports. Names are
// compared as written (no name is looked up).
define("KELVO_DB_HOSTS", "");
// Shared state for a web farm: "" (the default) keeps the failure counts,
// the kept results and the gateway's own key in this server's temporary
// folder. Several web servers behind a balancer must share them, or a
// continuation that lands on another server finds nothing kept and every
// server counts failures on its own: name the Redis server that all of
// them reach, as "unix:///run/redis/redis.sock", "tcp://10.1.0.5:6379" or
// "tls://redis.example.com:6380" (PHP's redis extension, Debian's
// php-redis), with its password (and ACL user, if any). Every server must
// name the same Redis and serve this script at the same path (the path
// keeps apart the state of several copies), or set the same
// KELVO_REDIS_PREFIX. Give Redis a memory limit (maxmemory) and
// maxmemory-policy noeviction: the gateway bounds and expires what it
// keeps itself, and failure counts must never be evicted. When Redis is
// down or full, requests fail with a message and nobody is let in.
define("KELVO_REDIS", "");
define("KELVO_REDIS_PASSWORD", "");
define("KELVO_REDIS_USER", "");
// tls:// only: the file (PEM) of the authority that signed Redis's
// certificate; "" trusts the system's authorities. The name is always checked.
define("KELVO_REDIS_CA_FILE", "");
define("KELVO_REDIS_PREFIX", "");

// Failed attempts (wrong handshakes, failed database logins) of one client
// address (an IPv6 client by its /64 network) count within this many
// seconds; past MAX_CONN_ERR of either kind the address is refused until
// its failures are older than that.
define("KELVO_CONN_ERR_WINDOW", 900);
// The failure counts of at most this many client addresses are kept (in
// 256 small files); past that the address that failed longest ago is
// forgotten first.
define("KELVO_GUARD_MAX_ADDRESSES", 8192);
// The longest time limit a request may ask for ("CmdTimeout", seconds), and
// the longest connect time-out ("ConnTimeout").
define("KELVO_MAX_TIME", 600);
define("KELVO_MAX_CONN_TIME", 60);
// A statement list ("TotalSQL", "SQL1" …) holds at most this many statements.
define("KELVO_MAX_LIST", 20000);
// One answer may not be larger than this; a larger result is read in slices.
define("KELVO_MAX_ANSWER_BYTES", 32 * 1024 * 1024);
// Rows kept between the requests of one result (the rest of a read in
// slices, or every result of a statement text that cannot run twice): each
// result up to KELVO_KEEP_RESULT_MAX_BYTES, all of them together up to
// KELVO_KEEP_TOTAL_MAX_BYTES in at most KELVO_KEEP_MAX_FILES files (the
// least recently used go first; every file counts at least 4 KB, as it
// does on disk), each for KELVO_KEEP_TTL seconds after its last use. One
// request may keep no more than these totals either: a statement text
// whose results would pass them fails with a message. A text may give at
// most KELVO_KEEP_MAX_RESULTS results.
define("KELVO_KEEP_TTL", 600);
define("KELVO_KEEP_RESULT_MAX_BYTES", 64 * 1024 * 1024);
define("KELVO_KEEP_TOTAL_MAX_BYTES", 256 * 1024 * 1024);
define("KELVO_KEEP_MAX_FILES", 1000);
define("KELVO_KEEP_MAX_RESULTS", 100000);
define("KELVO_KEEP_MAX_ROWS", 1000000);
// Database connections stay open between requests in the web server's
// worker; each reuse logs in again with the request's own credentials. A
// connection is kept only for a login that worked before against a server
// that answered as a database, and a worker keeps at most
// KELVO_REUSE_MAX_LINKS of them (further logins get a connection of their
// own, closed after the request). Set false where the database server
// allows few connections.
define("KELVO_REUSE_CONNECTIONS", true);
define("KELVO_REUSE_MAX_LINKS", 4);
// Asking for this many rows or more means "all rows in one answer".
define("KELVO_ALL_ROWS", 65535);
// With "AllRS=1" a statement text of several results answers all of them
// at once, each after this mark (no value can hold "<~": the row check
// refuses it), so a client that reads them all needs one round trip.
define("KELVO_NEXT_RS", '<~NextRS~>');
// Answers at least this long are compressed for a client that accepts it
// (gzip or deflate); a shorter one fits a packet or two as it is. Level 4
// keeps the CPU time well below what the smaller answer saves on a link.
define("KELVO_COMPRESS_MIN_BYTES", 1400);
define("KELVO_COMPRESS_LEVEL", 4);

define("KELVO_DBSYSTEM", "MySQL");

// ADO DataTypeEnum codes used in field descriptions.
define("AD_SMALLINT", 2);
define("AD_INTEGER", 3);
define("AD_SINGLE", 4);
define("AD_DOUBLE", 5);
define("AD_CURRENCY", 6);
define("AD_DATE", 7);
define("AD_BOOLEAN", 11);
define("AD_DECIMAL", 14);
define("AD_TINYINT", 16);
define("AD_UNSIGNEDTINYINT", 17);
define("AD_UNSIGNEDSMALLINT", 18);
define("AD_UNSIGNEDINT", 19);
define("AD_BIGINT", 20);
define("AD_UNSIGNEDBIGINT", 21);
define("AD_GUID", 72);
define("AD_BINARY", 128);
define("AD_CHAR", 129);
define("AD_WCHAR", 130);
define("AD_NUMERIC", 131);
define("AD_DBDATE", 133);
define("AD_DBTIME", 134);
define("AD_DBTIMESTAMP", 135);
define("AD_VARCHAR", 200);
define("AD_LONGVARCHAR", 201);
define("AD_VARWCHAR", 202);
define("AD_LONGVARWCHAR", 203);
define("AD_VARBINARY", 204);
define("AD_LONGVARBINARY", 205);

/** A failure whose text goes to the client inside "KelvoErr". */
class KelvoFail extends Exception {}

/** A refusal answered with a bare marker ("~HandKeyErr~", "~ConnErrTomore~"). */
class KelvoRefusal extends Exception {}

/** One field of a result as the client sees it. */
final class KelvoField {
    public $name;
    public $type;
    public $size;
    public $binary;   // values are sent as 0x + hexadecimal digits
    public function __construct($name, $type, $size, $binary = false) {
        $this->name = (string)$name;
        $this->type = (int)$type;
        $this->size = (int)$size;
        $this->binary = (bool)$binary;
    }
}

/**
 * One statement text's results, as a database part delivers them: the
 * current result has fields (a row set) or not (a count of affected rows).
 */
interface KelvoResults {
    /** @return KelvoField[]|null null when the current result has no rows */
    public function fields();
    /** @return array|null the next row (0-based values, null for NULL) or null at the end */
    public function fetch();
    /** Rows affected by the current result (for results without fields). */
    public function affected();
    /** Moves to the next result; false when there is none. */
    public function next();
    public function close();
}

/** What every database part provides. Texts in and out are UTF-8. */
abstract class KelvoDbBase {
    /** Lexical rules of the system's SQL (used to split and classify statement texts). */
    public $backslashEscapes = false;
    public $hashComments = false;
    public $backtickQuotes = false;
    /**
     * PostgreSQL's rules: $tag$ … $tag$ quotes, E'…' strings with backslash
     * escapes, nested block comments, and "--" a comment without a blank.
     */
    public $pgLexis = false;

    /** Logs in with the request's "Conn", "Uid", "Pwd", "DB" and time-outs; throws on failure. */
    abstract public function connect(array $req);
    /** Whether a failed connect was a failed login (counted against the address), not a wrong database name. */
    public function isLoginFailure(Throwable $e) {
        return true;
    }
    abstract public function begin();
    abstract public function commit();
    abstract public function rollback();
    /** Runs a statement text; $buffered false may stream the rows of a single result. */
    abstract public function query($sql, $buffered);
    /**
     * The statement rewritten to deliver only rows $offset+1 … $offset+$count,
     * or null when the system cannot do so. Called only for a single plain
     * read statement whose text ends with no clause that limits it already.
     */
    public function limitSql($sql, $offset, $count) { return null; }
    /** Statement texts that may run again on every slice without changing data. */
    public function isReadKeyword($kw) {
        return in_array($kw, array('SELECT', 'WITH', 'SHOW', 'DESCRIBE', 'DESC', 'EXPLAIN', 'VALUES'), true);
    }
    /** Which account a login tries: failed logins are counted per client address and account. */
    public function accountKey(array $req) {
        return strtolower(trim(isset($req['Conn']) ? (string)$req['Conn'] : '')) . "\n"
            . (isset($req['Uid']) ? (string)$req['Uid'] : '');
    }
    /** Schema rowset: returns array(KelvoField[], rows as arrays). */
    public function schema($schema, array $rest) {
        throw new KelvoFail("Schema rowset $schema is not supported by this gateway");
    }
    /** Inserts rows given as value tuples behind an insert head; returns rows inserted. */
    public function batchInsert($head, array $rows) {
        $n = 0;
        foreach ($rows as $r) {
            $n += $this->runAll($head . ' ' . $r);
        }
        return $n;
    }
    /** Runs a statement text to its end; returns the rows affected by its last result. */
    public function runAll($sql) {
        $res = $this->query($sql, true);
        $n = 0;
        do {
            if ($res->fields() === null) {
                $n = $res->affected();
            } else {
                while ($res->fetch() !== null) {}
            }
        } while ($res->next());
        $res->close();
        return $n;
    }
    public function close() {}
}

/** Refuses a value that would add settings to a connection text built from it. */
function kelvo_plain_conn_value($name, $v) {
    if (strpbrk((string)$v, ";\0") !== false) {
        throw new KelvoFail('"' . $name . '" may not hold ";" here: it would add settings to the connection');
    }
    return (string)$v;
}

// ---------------------------------------------------------------------------
// Errors: nothing is ever printed by PHP itself; every warning, notice or
// fatal error becomes a failure answer.

$GLOBALS['kelvo_answered'] = false;

function kelvo_setup_errors() {
    error_reporting(E_ALL);
    ini_set('display_errors', '0');
    ini_set('html_errors', '0');
    ini_set('zend.exception_ignore_args', '1');
    set_error_handler(function ($no, $str, $file, $line) {
        if (!(error_reporting() & $no)) {
            return false;
        }
        throw new ErrorException($str, 0, $no, $file, $line);
    });
    register_shutdown_function(function () {
        if ($GLOBALS['kelvo_answered']) {
            return;
        }
        $e = error_get_last();
        $text = 'The gateway script stopped';
        if ($e !== null) {
            $text = 'PHP error: ' . kelvo_no_folders($e['message']) . ' (line ' . $e['line'] . ')';
            if (stripos($e['message'], 'Allowed memory size') !== false) {
                $text .= '; read the result in smaller slices';
            }
        }
        while (ob_get_level() > 0) {
            ob_end_clean();
        }
        kelvo_send(kelvo_err_text($text));
    });
}

function kelvo_err_text($text) {
    $text = str_ireplace('</KelvoErr>', '', (string)$text);
    return '<KelvoErr>' . $text . '</KelvoErr>';
}

/** The content coding the client accepts that this side writes: "gzip", "deflate" or "". */
function kelvo_accepted_coding() {
    $accept = isset($_SERVER['HTTP_ACCEPT_ENCODING']) ? strtolower((string)$_SERVER['HTTP_ACCEPT_ENCODING']) : '';
    $best = '';
    $bestQ = 0.0;
    foreach (explode(',', substr($accept, 0, 256)) as $item) {
        $parts = explode(';', $item);
        $name = trim($parts[0]);
        if ($name !== 'gzip' && $name !== 'deflate') {
            continue;
        }
        $q = 1.0;
        for ($i = 1; $i < count($parts); $i++) {
            $kv = explode('=', trim($parts[$i]), 2);
            if (count($kv) === 2 && trim($kv[0]) === 'q') {
                $q = (float)trim($kv[1]);
            }
        }
        // gzip first when both are as welcome.
        if ($q > $bestQ || ($q === $bestQ && $name === 'gzip')) {
            $best = $name;
            $bestQ = $q;
        }
    }
    return $bestQ > 0 ? $best : '';
}

/** The headers of every answer; $coding: its content coding, "" for none. */
function kelvo_answer_headers($coding) {
    if ($coding !== '') {
        // A server that compresses all output would pack it twice.
        @ini_set('zlib.output_compression', '0');
    }
    // A failure is an answer too: PHP would send 500 after a fatal error.
    header('HTTP/1.1 200 OK', true, 200);
    header('Content-Type: text/plain; charset=GB18030');
    header('Cache-Control: no-store');
    header('X-Content-Type-Options: nosniff');
    header('Vary: Accept-Encoding');
    if ($coding !== '') {
        header('Content-Encoding: ' . $coding);
    }
}

function kelvo_send($answer) {
    $GLOBALS['kelvo_answered'] = true;
    $answer = kelvo_to_wire($answer);
    $coding = '';
    if (!headers_sent() && strlen($answer) >= KELVO_COMPRESS_MIN_BYTES && function_exists('gzencode')) {
        $coding = kelvo_accepted_coding();
        // HTTP's "deflate" is the zlib format.
        $packed = $coding === 'gzip' ? @gzencode($answer, KELVO_COMPRESS_LEVEL)
            : ($coding === 'deflate' ? @gzcompress($answer, KELVO_COMPRESS_LEVEL) : false);
        if ($packed !== false && strlen($packed) < strlen($answer)) {
            $answer = $packed;
        } else {
            $coding = '';
        }
    }
    if (!headers_sent()) {
        kelvo_answer_headers($coding);
        header('Content-Length: ' . strlen($answer));
    }
    echo $answer;
}

/** A PHP message may name a file of the server: its folders stay here. */
function kelvo_no_folders($text) {
    return preg_replace('~(?<![\w.])/(?:[^\s:()\'"/]+/)+~', '…/', (string)$text);
}

/** Text of an exception as the user should read it (never a file path). */
function kelvo_message(Throwable $e) {
    if ($e instanceof KelvoFail) {
        return $e->getMessage();
    }
    if ($e instanceof ErrorException) {
        return 'PHP error: ' . kelvo_no_folders($e->getMessage()) . ' (line ' . $e->getLine() . ')';
    }
    $code = $e->getCode();
    return ($code ? '(' . $code . ') ' : '') . $e->getMessage();
}

// ---------------------------------------------------------------------------
// The code page of the wire: GB18030 as of 2005, which the browser and the
// other gateways speak byte for byte. Its one- and two-byte characters are
// those of GBK, so older clients read every GBK character as before. A
// character that is lost on the way (bytes that are no UTF-8 or no GB18030)
// travels as U+FFFD, never as "?": the browser then knows that value for
// one it cannot use to find a row.

/**
 * The characters whose GB18030-2005 code the platform's converter does not
 * give, with that code. glibc has no code for these private-use characters
 * and gives their two-byte codes to later Unicode characters (the vertical
 * forms U+FE10 …, U+9FB4 …, and six of CJK Extension B), whose own codes in
 * GB18030-2005 are four-byte ones; other converters differ for some of
 * them the other way round. Both sides of each pair are set here, so the
 * page maps them the same on any platform. Returns the map (UTF-8 => GB18030),
 * its inverse and a pattern that finds any of its characters in UTF-8.
 */
function kelvo_gb_fixes() {
    static $fixes = null;
    if ($fixes === null) {
        $map = array(
            "\u{E78D}" => "\xA6\xD9", "\u{E78E}" => "\xA6\xDA", "\u{E78F}" => "\xA6\xDB", "\u{E790}" => "\xA6\xDC",
            "\u{E791}" => "\xA6\xDD", "\u{E792}" => "\xA6\xDE", "\u{E793}" => "\xA6\xDF", "\u{E794}" => "\xA6\xEC",
            "\u{E795}" => "\xA6\xED", "\u{E796}" => "\xA6\xF3", "\u{E816}" => "\xFE\x51", "\u{E817}" => "\xFE\x52",
            "\u{E818}" => "\xFE\x53", "\u{E81E}" => "\xFE\x59", "\u{E826}" => "\xFE\x61", "\u{E82B}" => "\xFE\x66",
            "\u{E82C}" => "\xFE\x67", "\u{E831}" => "\xFE\x6C", "\u{E832}" => "\xFE\x6D", "\u{E83B}" => "\xFE\x76",
            "\u{E843}" => "\xFE\x7E", "\u{E854}" => "\xFE\x90", "\u{E855}" => "\xFE\x91", "\u{E864}" => "\xFE\xA0",
            "\u{9FB4}" => "\x82\x35\x90\x37", "\u{9FB5}" => "\x82\x35\x90\x38", "\u{9FB6}" => "\x82\x35\x90\x39",
            "\u{9FB7}" => "\x82\x35\x91\x30", "\u{9FB8}" => "\x82\x35\x91\x31", "\u{9FB9}" => "\x82\x35\x91\x32",
            "\u{9FBA}" => "\x82\x35\x91\x33", "\u{9FBB}" => "\x82\x35\x91\x34", "\u{FE10}" => "\x84\x31\x82\x36",
            "\u{FE11}" => "\x84\x31\x82\x37", "\u{FE12}" => "\x84\x31\x82\x38", "\u{FE13}" => "\x84\x31\x82\x39",
            "\u{FE14}" => "\x84\x31\x83\x30", "\u{FE15}" => "\x84\x31\x83\x31", "\u{FE16}" => "\x84\x31\x83\x32",
            "\u{FE17}" => "\x84\x31\x83\x33", "\u{FE18}" => "\x84\x31\x83\x34", "\u{FE19}" => "\x84\x31\x83\x35",
            "\u{20087}" => "\x95\x32\x90\x31", "\u{20089}" => "\x95\x32\x90\x33", "\u{200CC}" => "\x95\x32\x97\x30",
            "\u{215D7}" => "\x95\x36\xB9\x37", "\u{2298F}" => "\x96\x30\xBA\x35", "\u{241FE}" => "\x96\x35\xB6\x30",
            // The one change from GB18030-2000, for converters of 2000.
            "\u{1E3F}" => "\xA8\xBC", "\u{E7C7}" => "\x81\x35\xF4\x37",
        );
        // The pattern groups the characters by all but their last byte:
        // a dozen alternatives rather than fifty, which matters on long texts.
        $last = array();
        foreach ($map as $u => $g) {
            $last[substr($u, 0, -1)][] = sprintf('\\x%02X', ord(substr($u, -1)));
        }
        $alt = array();
        foreach ($last as $head => $ends) {
            $alt[] = preg_replace_callback('/./s', function ($m) {
                return sprintf('\\x%02X', ord($m[0]));
            }, $head) . '[' . implode('', $ends) . ']';
        }
        $codes = array();
        foreach ($map as $g) {
            $codes[] = preg_replace_callback('/./s', function ($m) {
                return sprintf('\\x%02X', ord($m[0]));
            }, $g);
        }
        $fixes = array($map, array_flip($map), '/(' . implode('|', $alt) . ')/',
            '/(?=(' . implode('|', $codes) . '))/');
    }
    return $fixes;
}

/**
 * Whether a UTF-8 text may hold a character of kelvo_gb_fixes: the bytes
 * that begin them, found by memchr-speed searches, before the pattern.
 */
function kelvo_gb_fix_in($s) {
    if (strpos($s, "\xEE") === false && strpos($s, "\xF0") === false && strpos($s, "\xEF\xB8") === false
        && strpos($s, "\xE9\xBE") === false && strpos($s, "\xE1\xB8") === false) {
        return false;
    }
    list(, , $re) = kelvo_gb_fixes();
    return preg_match($re, $s) === 1;
}

/**
 * Text of the page (UTF-8) to the wire (GB18030). Every sequence that is no
 * UTF-8 character becomes U+FFFD. Every answer passes here, so the common
 * case (no character of kelvo_gb_fixes) is one call of the converter.
 */
function kelvo_to_wire($s) {
    $s = (string)$s;
    if (!preg_match('/[\x80-\xFF]/', $s)) {
        return $s;
    }
    // The converter refuses every text that is no UTF-8.
    if (!kelvo_gb_fix_in($s)) {
        $out = @iconv('UTF-8', 'GB18030', $s);
        if ($out !== false) {
            return $out;
        }
    }
    if (!preg_match('//u', $s)) {
        // A well-formed run stays; any other lead byte with its continuation
        // bytes, or a lone byte, is one lost character.
        $s = preg_replace_callback('/((?:[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]'
            . '|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}'
            . '|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2})++)'
            . '|[\xC0-\xDF][\x80-\xBF]|[\xE0-\xEF][\x80-\xBF]{2}|[\xF0-\xF7][\x80-\xBF]{3}|./s', function ($m) {
                return isset($m[1]) && $m[1] !== '' ? $m[1] : "\u{FFFD}";
            }, $s);
    }
    list($map, , $re) = kelvo_gb_fixes();
    // The characters of the table by hand, the runs between them through
    // the converter, and character by character what it still refuses.
    $out = '';
    foreach (preg_split($re, $s, -1, PREG_SPLIT_DELIM_CAPTURE) as $i => $part) {
        if ($i % 2 === 1) {
            $out .= $map[$part];
        } elseif ($part !== '') {
            $g = @iconv('UTF-8', 'GB18030', $part);
            if ($g === false) {
                $g = '';
                foreach (preg_split('//u', $part, -1, PREG_SPLIT_NO_EMPTY) as $c) {
                    $one = @iconv('UTF-8', 'GB18030', $c);
                    $g .= $one === false ? "\x84\x31\xA4\x37" : $one;
                }
            }
            $out .= $g;
        }
    }
    return $out;
}

/**
 * The wire (GB18030) to text of the page (UTF-8). Bytes that are no
 * character become U+FFFD; the single byte 0x80 reads as the euro sign, as
 * older GBK writers send it.
 */
function kelvo_from_wire($s) {
    $s = (string)$s;
    if (!preg_match('/[\x80-\xFF]/', $s)) {
        return $s;
    }
    // Any code of the table reads as one of the table's characters (the
    // right one or another) or not at all, so a text without them came
    // through the converter as GB18030-2005 reads it.
    $out = @iconv('GB18030', 'UTF-8', $s);
    if ($out !== false && !kelvo_gb_fix_in($out)) {
        return $out;
    }
    // Where a code of the table begins a character, it is read by hand; the
    // runs between go through the converter.
    list(, $back, , $codes) = kelvo_gb_fixes();
    $out = '';
    $from = 0;   // read up to here
    $pos = 0;    // a character begins here
    if (preg_match_all($codes, $s, $m, PREG_OFFSET_CAPTURE)) {
        foreach ($m[1] as $hit) {
            list($code, $at) = $hit;
            if ($at < $pos || !kelvo_gb_char_at($s, $pos, $at)) {
                continue;   // inside a character
            }
            $out .= kelvo_from_wire_run(substr($s, $from, $at - $from)) . $back[$code];
            $from = $pos = $at + strlen($code);
        }
    }
    return $out . kelvo_from_wire_run(substr($s, $from));
}

/**
 * Whether a GB18030 character begins at $at, walking whole characters from
 * $pos (where one begins) and leaving $pos at the first beginning at or
 * after $at. Bytes below 0x81 (and 0x80, 0xFF) at a beginning are
 * characters of their own; a run of bytes 0x81-0xFE pairs off into
 * two-byte characters; the byte ending such a run decides by what follows.
 */
function kelvo_gb_char_at($s, &$pos, $at) {
    static $one = null, $high = null;
    if ($one === null) {
        $one = implode('', array_map('chr', range(0x00, 0x80))) . "\xFF";
        $high = implode('', array_map('chr', range(0x81, 0xFE)));
    }
    while ($pos < $at) {
        $pos += strspn($s, $one, $pos, $at - $pos);
        if ($pos >= $at) {
            break;
        }
        $r = strspn($s, $high, $pos, $at - $pos + 1);
        if ($pos + $r > $at) {
            $pos = $at + (($at - $pos) & 1);
            break;
        }
        $pos += $r & ~1;
        if ($r & 1) {
            $pos += preg_match('/[\x81-\xFE](?:[\x30-\x39][\x81-\xFE][\x30-\x39]|[\x40-\x7E])/A', $s, $w, 0, $pos)
                ? strlen($w[0]) : 1;
        }
    }
    return $pos === $at;
}

/**
 * Bytes of the wire without a code of kelvo_gb_fixes, in one call of the
 * converter; what it refuses, character by character as GB18030 divides
 * bytes (four-byte codes, two-byte codes, ASCII runs, any other byte alone).
 */
function kelvo_from_wire_run($g) {
    if ($g === '') {
        return '';
    }
    $u = @iconv('GB18030', 'UTF-8', $g);
    if ($u !== false) {
        return $u;
    }
    preg_match_all('/[\x81-\xFE][\x30-\x39][\x81-\xFE][\x30-\x39]|[\x81-\xFE][\x40-\x7E\x80-\xFE]|[\x00-\x7F]+|[\x80-\xFF]/',
        $g, $m);
    $u = '';
    foreach ($m[0] as $c) {
        $one = strlen($c) === 1 && ord($c) >= 0x80 ? false : @iconv('GB18030', 'UTF-8', $c);
        $u .= $one !== false && $one !== '' ? $one : ($c === "\x80" ? "\u{20AC}" : "\u{FFFD}");
    }
    return $u;
}

// ---------------------------------------------------------------------------
// Request fields, read from the raw body of the form post only: PHP's own
// parsing stops at max_input_vars, which a long statement list would pass,
// and fields in the address would put passwords into web-server logs. The
// values stay in the wire's code page until the gate is passed
// (kelvo_request_text): nobody gets the work of converting them for free.

function kelvo_request() {
    $body = file_get_contents('php://input');
    if ($body === false || $body === '') {
        if (!empty($_SERVER['CONTENT_LENGTH'])) {
            throw new KelvoFail('The request was larger than the web server accepts (post_max_size)');
        }
        return array();
    }
    $req = array();
    $fields = 0;
    $len = strlen($body);
    for ($pos = 0; $pos < $len; $pos = $end + 1) {
        $end = strpos($body, '&', $pos);
        if ($end === false) {
            $end = $len;
        }
        if (++$fields > KELVO_MAX_LIST + 100) {
            throw new KelvoFail('The request holds too many fields');
        }
        if ($end === $pos) {
            continue;
        }
        $eq = strpos($body, '=', $pos);
        if ($eq === false || $eq > $end) {
            $req[urldecode(substr($body, $pos, $end - $pos))] = '';
        } else {
            $req[urldecode(substr($body, $pos, $eq - $pos))] = urldecode(substr($body, $eq + 1, $end - $eq - 1));
        }
    }
    return $req;
}

/** The request's values as UTF-8. */
function kelvo_request_text(array $req) {
    foreach ($req as $k => $v) {
        $req[$k] = kelvo_from_wire($v);
    }
    return $req;
}

function kelvo_int(array $req, $name, $default) {
    if (!isset($req[$name])) {
        return $default;
    }
    $v = trim($req[$name]);
    return preg_match('/^[+-]?\d{1,10}$/', $v) ? (int)$v : $default;
}

function kelvo_flag(array $req, $name) {
    $v = strtolower(trim(isset($req[$name]) ? $req[$name] : ''));
    return $v === '-1' || $v === '1' || $v === 'true';
}

/**
 * The list statements "SQL1" … "SQL"+"TotalSQL", in order. Only fields that
 * are present are read: the count is the client's word, not a loop bound.
 */
function kelvo_list(array $req) {
    $total = kelvo_int($req, 'TotalSQL', 0);
    if ($total <= 0) {
        return array();
    }
    if ($total > KELVO_MAX_LIST) {
        throw new KelvoFail('A statement list may hold at most ' . KELVO_MAX_LIST . ' statements ("TotalSQL" was '
            . $total . '); send it in parts');
    }
    $found = array();
    foreach ($req as $k => $v) {
        if (strncmp($k, 'SQL', 3) === 0 && preg_match('/^SQL([1-9][0-9]{0,9})$/', $k, $m) && (int)$m[1] <= $total
            && trim($v) !== '') {
            $found[(int)$m[1]] = (string)$v;
        }
    }
    ksort($found);
    return array_values($found);
}

/** Seconds a request may ask for, capped on this side. */
function kelvo_timeout(array $req, $name, $default, $max) {
    $t = kelvo_int($req, $name, $default);
    return $t <= 0 ? $max : min($t, $max);
}

// ---------------------------------------------------------------------------
// Private state: a folder in the system temporary folder (never in the web
// root), 0700, owned by the web server's user; files 0600.

function kelvo_state_dir() {
    static $dir = null;
    if ($dir !== null) {
        return $dir;
    }
    $uid = function_exists('posix_geteuid') ? posix_geteuid() : getmyuid();
    $d = rtrim(sys_get_temp_dir(), '/\\') . DIRECTORY_SEPARATOR . 'kelvo-gw-' . $uid . '-'
        . substr(sha1(__FILE__), 0, 16);
    $old = umask(077);
    if (!is_dir($d)) {
        @mkdir($d, 0700);
    }
    umask($old);
    clearstatcache();
    if (is_link($d) || !is_dir($d)) {
        throw new KelvoFail('The gateway cannot create its private state folder');
    }
    if (function_exists('posix_geteuid') && fileowner($d) !== posix_geteuid()) {
        throw new KelvoFail('The gateway state folder belongs to another user');
    }
    if ((fileperms($d) & 0077) !== 0) {
        @chmod($d, 0700);
        clearstatcache();
        if ((fileperms($d) & 0077) !== 0) {
            throw new KelvoFail('The gateway state folder is not private');
        }
    }
    $dir = $d;
    return $dir;
}

/** A folder inside the private state folder. */
function kelvo_state_sub($name) {
    static $made = array();
    $d = kelvo_state_dir() . DIRECTORY_SEPARATOR . $name;
    if (!isset($made[$name])) {
        if (!is_dir($d)) {
            $old = umask(077);
            @mkdir($d, 0700);
            umask($old);
        }
        if (is_link($d) || !is_dir($d)) {
            throw new KelvoFail('The gateway cannot create its state folder "' . $name . '"');
        }
        $made[$name] = true;
    }
    return $d;
}

/**
 * Opens a state file for reading and writing under an exclusive lock. A
 * file that another request removed while this one waited for the lock is
 * opened again, so that no update lands in a removed file.
 */
function kelvo_state_lock($path) {
    for ($try = 0;; $try++) {
        $old = umask(077);
        $fh = @fopen($path, 'c+');
        umask($old);
        if ($fh === false) {
            throw new KelvoFail('The gateway cannot open its state file');
        }
        flock($fh, LOCK_EX);
        $st = fstat($fh);
        if ($st['nlink'] > 0 || $try >= 5) {
            return $fh;
        }
        fclose($fh);
    }
}

/**
 * Writes a state file's new text over its old one ($oldLength bytes). A
 * shorter text is padded with blanks rather than the file truncated: a
 * truncated and rewritten file is flushed to disk on close by some file
 * systems (ext4), which costs a write to disk on every request.
 */
function kelvo_state_rewrite($fh, $text, $oldLength) {
    if (strlen($text) < $oldLength) {
        $text = str_pad($text, $oldLength);
    }
    rewind($fh);
    fwrite($fh, $text);
    fflush($fh);
}

function kelvo_state_unlock($fh) {
    flock($fh, LOCK_UN);
    fclose($fh);
}

/** A random key of this gateway copy, made on first use; it never leaves the state folder. */
function kelvo_secret() {
    static $secret = null;
    if ($secret !== null) {
        return $secret;
    }
    if (KELVO_REDIS !== '') {
        // One key for all servers of the farm, or they would not find each
        // other's kept results and failure counts.
        $k = KelvoRedis::ns() . 'secret';
        $s = KelvoRedis::run(function (Redis $r) use ($k) {
            $s = $r->get($k);
            if (!is_string($s)) {   // the first request of the farm: made once, whoever comes first
                $got = $r->multi()->set($k, bin2hex(random_bytes(32)), array('nx'))->get($k)->exec();
                $s = is_array($got) ? $got[1] : null;
            }
            return $s;
        });
        if (!is_string($s) || strlen($s) < 64) {
            throw new KelvoFail('The gateway cannot read its key from its shared state store (Redis)');
        }
        $secret = $s;
        return $secret;
    }
    $path = kelvo_state_dir() . DIRECTORY_SEPARATOR . 'secret';
    $s = is_file($path) ? (string)@file_get_contents($path) : '';
    if (strlen($s) < 64) {
        $fh = kelvo_state_lock($path);
        try {
            $s = stream_get_contents($fh);
            if (strlen($s) < 64) {
                $s = bin2hex(random_bytes(32));
                kelvo_state_rewrite($fh, $s, 0);
            }
        } finally {
            kelvo_state_unlock($fh);
        }
    }
    $secret = $s;
    return $secret;
}

// ---------------------------------------------------------------------------
// Shared state in Redis (KELVO_REDIS): one connection a request, opened when
// state is first needed. Any failure of Redis (down, full, a wrong
// password) fails the request with a message; the gate then lets nobody in,
// as it cannot read the failure counts.

final class KelvoRedis {
    private static $link = null;

    /** The prefix of this gateway copy's keys. */
    public static function ns() {
        static $ns = null;
        if ($ns === null) {
            $ns = KELVO_REDIS_PREFIX !== '' ? KELVO_REDIS_PREFIX : 'kelvo:' . substr(sha1(__FILE__), 0, 16) . ':';
        }
        return $ns;
    }

    private static function link() {
        if (self::$link !== null) {
            return self::$link;
        }
        if (!class_exists('Redis')) {
            throw new KelvoFail('This gateway keeps its state in Redis (KELVO_REDIS), but PHP\'s redis extension '
                . 'is not loaded on this web server (Debian package php-redis)');
        }
        if (!preg_match('#^(unix|tcp|tls)://(.+)$#', KELVO_REDIS, $m)) {
            throw new KelvoFail('KELVO_REDIS in the gateway script is not of the form unix:///path, '
                . 'tcp://host:port or tls://host:port');
        }
        $r = new Redis();
        try {
            if ($m[1] === 'unix') {
                $ok = $r->connect($m[2], 0, 2.0, null, 0, 10.0);
            } else {
                if (!preg_match('#^(\[[^\]]+\]|[^:/\[\]]+)(?::(\d{1,5}))?/?$#', $m[2], $hp)) {
                    throw new KelvoFail('KELVO_REDIS in the gateway script names no host');
                }
                $host = trim($hp[1], '[]');
                $port = isset($hp[2]) && $hp[2] !== '' ? (int)$hp[2] : 6379;
                if ($m[1] === 'tls') {
                    // Certificate and name checked, as for any other TLS peer.
                    $tls = array('verify_peer' => true, 'verify_peer_name' => true, 'peer_name' => $host);
                    if (KELVO_REDIS_CA_FILE !== '') {
                        $tls['cafile'] = KELVO_REDIS_CA_FILE;
                    }
                    $ok = $r->connect('tls://' . $host, $port, 2.0, null, 0, 10.0, array('stream' => $tls));
                } else {
                    $ok = $r->connect($host, $port, 2.0, null, 0, 10.0);
                }
            }
            if (!$ok) {
                throw new RedisException('connect failed');
            }
            if (KELVO_REDIS_PASSWORD !== '') {
                $auth = KELVO_REDIS_USER !== '' ? array(KELVO_REDIS_USER, KELVO_REDIS_PASSWORD) : KELVO_REDIS_PASSWORD;
                if (!$r->auth($auth)) {
                    throw new RedisException('WRONGPASS');
                }
            }
        } catch (RedisException $e) {
            throw self::failure($e);
        }
        self::$link = $r;
        return $r;
    }

    /**
     * Runs $fn(Redis). A failure of Redis closes the connection (it may be
     * left inside a transaction) and becomes a message.
     */
    public static function run(callable $fn) {
        $r = self::link();
        try {
            return $fn($r);
        } catch (RedisException $e) {
            self::$link = null;
            try {
                $r->close();
            } catch (Throwable $ignored) {
                // Already broken.
            }
            throw self::failure($e);
        }
    }

    /** Runs a Lua script; an error of the script is a failure like any other. */
    public static function script($lua, array $keys, array $args) {
        return self::run(function (Redis $r) use ($lua, $keys, $args) {
            $r->clearLastError();
            $v = $r->eval($lua, array_merge($keys, $args), count($keys));
            if ($v === false && $r->getLastError() !== null) {
                throw new RedisException((string)$r->getLastError());
            }
            return $v;
        });
    }

    private static function failure(Throwable $e) {
        $m = $e->getMessage();
        // The details are for the site's administrator, not for the client.
        error_log('Kelvo gateway: Redis (' . preg_replace('#^(\w+://).*$#', '$1…', KELVO_REDIS) . '): ' . $m);
        if (stripos($m, 'OOM') !== false) {
            return new KelvoFail('The gateway\'s shared state store (Redis) is full; try again later (the site may '
                . 'need to raise Redis\'s memory limit, maxmemory)');
        }
        if (stripos($m, 'WRONGPASS') !== false || stripos($m, 'NOAUTH') !== false) {
            return new KelvoFail('The gateway\'s shared state store (Redis) refused the gateway\'s password '
                . '(KELVO_REDIS_PASSWORD in the gateway script on the web server)');
        }
        return new KelvoFail('The gateway cannot reach its shared state store (Redis); try again later');
    }
}

// ---------------------------------------------------------------------------
// The gate in front of every request but "T": the address's lockout, the
// handshake, and (without a handshake) this computer only. Failures are
// counted per client address: wrong handshakes ("h"), failed logins per
// account ("d": host and user), and the logins under way ("p"), which
// count as failures until they succeed, so that many slow attempts at once
// cannot pass the limit.

/**
 * An address as 4 (IPv4) or 16 (IPv6) bytes, or null when the text is no
 * address. "[v6]", "[v6]:port" and "v4:port" are read too (forwarded-for
 * hops may carry a port); an IPv4 address in IPv6 form counts as IPv4.
 */
function kelvo_addr_bytes($text) {
    $t = trim((string)$text);
    if ($t !== '' && $t[0] === '[') {
        $e = strpos($t, ']');
        if ($e === false || ($e + 1 < strlen($t) && !preg_match('/^:\d{1,5}$/', substr($t, $e + 1)))) {
            return null;
        }
        $t = substr($t, 1, $e - 1);
    } elseif (preg_match('/^(\d{1,3}(?:\.\d{1,3}){3}):\d{1,5}$/', $t, $m)) {
        $t = $m[1];
    }
    if ($t === '' || filter_var($t, FILTER_VALIDATE_IP) === false) {
        return null;
    }
    $b = inet_pton($t);
    if (strlen($b) === 16 && strncmp($b, "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12) === 0) {
        $b = substr($b, 12);
    }
    return $b;
}

/** Whether address bytes lie in one of the addresses or networks ("a/bits") of a list. */
function kelvo_addr_listed($b, $list) {
    foreach (preg_split('/[\s,;]+/', (string)$list, -1, PREG_SPLIT_NO_EMPTY) as $item) {
        $bits = -1;
        if (($slash = strrpos($item, '/')) !== false) {
            if (!preg_match('/^\d{1,3}$/', substr($item, $slash + 1))) {
                continue;
            }
            $bits = (int)substr($item, $slash + 1);
            $item = substr($item, 0, $slash);
        }
        $n = kelvo_addr_bytes($item);
        if ($n === null || strlen($n) !== strlen($b)) {
            continue;
        }
        if (strlen($n) === 4 && $bits > 32 && stripos($item, '::ffff:') !== false) {
            $bits -= 96;   // an IPv4 network written in IPv6 form
        }
        if ($bits < 0 || $bits > 8 * strlen($n)) {
            $bits = 8 * strlen($n);
        }
        if (kelvo_addr_prefix($b, $bits) === kelvo_addr_prefix($n, $bits)) {
            return true;
        }
    }
    return false;
}

/** The first $bits bits of address bytes (the rest cut off). */
function kelvo_addr_prefix($b, $bits) {
    $full = intdiv($bits, 8);
    $p = substr($b, 0, $full);
    if ($bits % 8 !== 0) {
        $p .= chr(ord($b[$full]) & (0xFF << (8 - $bits % 8)) & 0xFF);
    }
    return $p;
}

/**
 * The client's address. It is the peer's own, unless the peer is one of
 * KELVO_TRUSTED_PROXIES: then X-Forwarded-For is read from its end, where
 * each trusted proxy wrote the address it got the request from, to the
 * first address that is not a trusted proxy. What a client wrote into the
 * header itself lies before that and is never read.
 */
function kelvo_client_addr() {
    static $addr = null;
    if ($addr !== null) {
        return $addr;
    }
    $peer = isset($_SERVER['REMOTE_ADDR']) ? (string)$_SERVER['REMOTE_ADDR'] : '';
    $b = kelvo_addr_bytes($peer);
    $addr = $b === null ? ($peer === '' ? '-' : $peer) : inet_ntop($b);
    if (KELVO_TRUSTED_PROXIES === '' || $b === null || !kelvo_addr_listed($b, KELVO_TRUSTED_PROXIES)) {
        return $addr;
    }
    $hops = explode(',', isset($_SERVER['HTTP_X_FORWARDED_FOR']) ? (string)$_SERVER['HTTP_X_FORWARDED_FOR'] : '');
    for ($i = count($hops) - 1, $seen = 0; $i >= 0 && $seen < 64; $i--, $seen++) {
        $h = kelvo_addr_bytes($hops[$i]);
        if ($h === null) {
            break;   // no proxy of ours wrote this: the hop after it is the last one known
        }
        $addr = inet_ntop($h);
        if (!kelvo_addr_listed($h, KELVO_TRUSTED_PROXIES)) {
            break;
        }
    }
    return $addr;
}

function kelvo_is_local($addr) {
    $b = kelvo_addr_bytes($addr);
    if ($b === null) {
        return false;
    }
    return strlen($b) === 4 ? ord($b[0]) === 127 : $b === str_repeat("\0", 15) . "\1";
}

/**
 * Whose failures a request counts under: the client address, an IPv6
 * client by its /64 network (one site holds a whole /64 and could change
 * its address for every attempt).
 */
function kelvo_guard_who() {
    $addr = kelvo_client_addr();
    $b = kelvo_addr_bytes($addr);
    if ($b !== null && strlen($b) === 16) {
        return inet_ntop(substr($b, 0, 8) . str_repeat("\0", 8)) . '/64';
    }
    return $addr;
}

/** Compares the handshake in constant time (also its length). */
function kelvo_handkey_ok(array $req) {
    if (HAND_KEY === '') {
        return true;
    }
    // Compared as it travels: in the wire's code page.
    $given = isset($req['HandKey']) ? (string)$req['HandKey'] : '';
    return hash_equals(hash('sha256', kelvo_to_wire(HAND_KEY)), hash('sha256', $given));
}

/**
 * Where the failure counts live. The gate asks whether an address has a
 * record at all (the quick path of an address that never failed) and
 * changes a record under a lock. Records are texts (kelvo_guard_encode);
 * a store may drop records whose failures are older than the window.
 */
interface KelvoGuardStore {
    public function has($who);
    /**
     * Runs $fn($text, &$result) with the record's text ('' for none) under
     * its lock, stores the text it returns ('' removes the record) and
     * returns $result.
     */
    public function update($who, callable $fn);
}

/**
 * The records in a bounded number of small files in the state folder, each
 * holding the records of the addresses whose keys share its first byte: a
 * client that comes from many addresses makes no more files, and never
 * more than KELVO_GUARD_MAX_ADDRESSES records in all.
 */
final class KelvoGuardFolder implements KelvoGuardStore {
    private function id($who) {
        return substr(hash_hmac('sha256', (string)$who, kelvo_secret()), 0, 32);
    }

    private function path($id) {
        return kelvo_state_sub('failures') . DIRECTORY_SEPARATOR . substr($id, 0, 2);
    }

    public function has($who) {
        $id = $this->id($who);
        $fh = @fopen($this->path($id), 'rb');
        if ($fh === false) {
            return false;
        }
        flock($fh, LOCK_SH);
        $text = stream_get_contents($fh);
        flock($fh, LOCK_UN);
        fclose($fh);
        return strpos("\n" . $text, "\n" . $id . ' ') !== false;
    }

    public function update($who, callable $fn) {
        $id = $this->id($who);
        $fh = kelvo_state_lock($this->path($id));
        try {
            $raw = stream_get_contents($fh);
            // One line a record: key, time of its last change, 1 when it
            // must not be forgotten early (locked out, or logins under
            // way), the record. Lines of records that expired are dropped.
            $lines = array();
            $old = time() - KELVO_CONN_ERR_WINDOW - KELVO_MAX_CONN_TIME - 120;
            $mine = '';
            foreach (explode("\n", $raw) as $line) {
                $p = explode(' ', trim($line), 4);
                if (count($p) !== 4 || (int)$p[1] < $old) {
                    continue;
                }
                if ($p[0] === $id) {
                    $mine = $p[3];
                } else {
                    $lines[$p[0]] = $p;
                }
            }
            $result = null;
            $text = $fn($mine, $result);
            $per = max(1, intdiv(KELVO_GUARD_MAX_ADDRESSES, 256)) - ($text !== '' ? 1 : 0);
            if (count($lines) > $per) {
                // Others make room, those that may go first and then the
                // oldest first; never this record, or an address could
                // fail for ever once the file is full of locked ones.
                uasort($lines, function ($a, $b) {
                    return ((int)$a[2] <=> (int)$b[2]) ?: ((int)$a[1] <=> (int)$b[1]);
                });
                $lines = array_slice($lines, count($lines) - $per, null, true);
            }
            if ($text !== '') {
                $lines[$id] = array($id, time(), kelvo_guard_pinned($text) ? 1 : 0, $text);
            }
            $out = '';
            foreach ($lines as $p) {
                $out .= implode(' ', $p) . "\n";
            }
            if ($out !== rtrim($raw, ' ')) {
                kelvo_state_rewrite($fh, $out, strlen($raw));
            }
        } finally {
            kelvo_state_unlock($fh);
        }
        return $result;
    }
}

/**
 * The records in Redis, one key a client address that expires with its
 * failures: every server of a farm counts the same failures. A record is
 * changed under WATCH (check and set): a change that another request made
 * in the meantime makes this one read and change again, so parallel
 * logins on several servers cannot pass the limit.
 */
final class KelvoGuardRedis implements KelvoGuardStore {
    private function key($who) {
        return KelvoRedis::ns() . 'g:' . substr(hash_hmac('sha256', (string)$who, kelvo_secret()), 0, 32);
    }

    public function has($who) {
        $k = $this->key($who);
        return KelvoRedis::run(function (Redis $r) use ($k) {
            return (int)$r->exists($k) > 0;
        });
    }

    public function update($who, callable $fn) {
        $k = $this->key($who);
        $ttl = KELVO_CONN_ERR_WINDOW + KELVO_MAX_CONN_TIME + 120;
        for ($try = 0; $try < 100; $try++) {
            $result = null;
            $done = KelvoRedis::run(function (Redis $r) use ($k, $fn, $ttl, &$result) {
                $r->watch($k);
                try {
                    $old = $r->get($k);
                    $old = is_string($old) ? $old : '';
                    $text = $fn($old, $result);
                } catch (Throwable $e) {
                    $r->unwatch();
                    throw $e;
                }
                if ($text === $old) {
                    $r->unwatch();
                    return true;
                }
                $r->multi();
                if ($text === '') {
                    $r->del($k);
                } else {
                    $r->set($k, $text, array('ex' => $ttl));
                }
                return $r->exec() !== false;   // false: another request changed it first
            });
            if ($done) {
                return $result;
            }
            usleep(random_int(200, 1000 * min($try + 1, 20)));
        }
        throw new KelvoFail('The gateway could not record this attempt (too many at once from this address); '
            . 'try again');
    }
}

function kelvo_guard_store() {
    static $store = null;
    if ($store === null) {
        $store = KELVO_REDIS !== '' ? new KelvoGuardRedis() : new KelvoGuardFolder();
    }
    return $store;
}

/** A record's text as its parts, with what has expired left out. */
function kelvo_guard_decode($text) {
    $s = json_decode((string)$text, true);
    $now = time();
    $st = array('h' => array(0, 0), 'd' => array(), 'p' => array());
    if (!is_array($s)) {
        return $st;
    }
    if (isset($s['h']) && is_array($s['h']) && count($s['h']) === 2 && (int)$s['h'][0] > 0
        && $now - (int)$s['h'][1] <= KELVO_CONN_ERR_WINDOW) {
        $st['h'] = array((int)$s['h'][0], (int)$s['h'][1]);
    }
    foreach (isset($s['d']) && is_array($s['d']) ? $s['d'] : array() as $k => $e) {
        if (is_array($e) && count($e) === 2 && (int)$e[0] > 0 && $now - (int)$e[1] <= KELVO_CONN_ERR_WINDOW) {
            $st['d'][(string)$k] = array((int)$e[0], (int)$e[1]);
        }
    }
    foreach (isset($s['p']) && is_array($s['p']) ? $s['p'] : array() as $k => $until) {
        if ((int)$until >= $now) {
            $st['p'][(string)$k] = (int)$until;
        }
    }
    return $st;
}

/** The record as text; '' when nothing is left to remember. */
function kelvo_guard_encode(array $st) {
    if ($st['h'][0] === 0 && !$st['d'] && !$st['p']) {
        return '';
    }
    return json_encode(array('h' => $st['h'], 'd' => (object)$st['d'], 'p' => (object)$st['p']));
}

/** Whether a record must outlive others: its address is locked out or has logins under way. */
function kelvo_guard_pinned($text) {
    $st = kelvo_guard_decode($text);
    return $st['p'] || kelvo_guard_blocked($st);
}

function kelvo_guard_logins_failed(array $st) {
    $n = 0;
    foreach ($st['d'] as $e) {
        $n += $e[0];
    }
    return $n;
}

function kelvo_guard_blocked(array $st) {
    return $st['h'][0] >= MAX_CONN_ERR || kelvo_guard_logins_failed($st) >= MAX_CONN_ERR;
}

/** Runs $fn(&$state) on the client's record under its lock and saves what it changed. */
function kelvo_guard_update(callable $fn) {
    return kelvo_guard_store()->update(kelvo_guard_who(), function ($text, &$result) use ($fn) {
        $st = kelvo_guard_decode($text);
        $result = $fn($st);
        return kelvo_guard_encode($st);
    });
}

function kelvo_gate(array $req) {
    $addr = kelvo_client_addr();
    if (HAND_KEY === '' && !KELVO_OPEN_WITHOUT_HANDKEY && !kelvo_is_local($addr)) {
        throw new KelvoFail('This gateway has no handshake set, so it answers requests from its own computer only. '
            . 'Set one in the script on the web server, define ("HAND_KEY","a long secret text"), and enter the '
            . 'same text as the handshake (HandKey) of the connection.');
    }
    $ok = kelvo_handkey_ok($req);
    if (MAX_CONN_ERR <= 0) {
        if (!$ok) {
            throw new KelvoRefusal('~HandKeyErr~');
        }
        return;
    }
    if ($ok && !kelvo_guard_store()->has(kelvo_guard_who())) {
        return;   // this address never failed nor logged in
    }
    $verdict = kelvo_guard_update(function (array &$st) use ($ok) {
        if (kelvo_guard_blocked($st)) {
            return '~ConnErrTomore~';
        }
        if (!$ok) {
            if ($st['h'][0] === 0) {
                $st['h'][1] = time();
            }
            $st['h'][0]++;
            return '~HandKeyErr~';
        }
        $st['h'] = array(0, 0);   // the right handshake clears its own count
        return '';
    });
    if ($verdict !== '') {
        throw new KelvoRefusal($verdict);
    }
}

/**
 * Logs in with the request's credentials. The attempt counts as a failure
 * of its address from before it starts until it succeeds; a success clears
 * the failures of its own account only.
 */
function kelvo_connect(KelvoDbBase $db, array $req) {
    if (MAX_CONN_ERR <= 0) {
        $db->connect($req);
        return;
    }
    $account = substr(sha1($db->accountKey($req)), 0, 20);
    $token = bin2hex(random_bytes(8));
    $until = time() + kelvo_timeout($req, 'ConnTimeout', 12, KELVO_MAX_CONN_TIME) + 120;
    $admitted = kelvo_guard_update(function (array &$st) use ($token, $until) {
        if (kelvo_guard_blocked($st) || kelvo_guard_logins_failed($st) + count($st['p']) >= MAX_CONN_ERR) {
            return false;
        }
        $st['p'][$token] = $until;
        return true;
    });
    if (!$admitted) {
        throw new KelvoRefusal('~ConnErrTomore~');
    }
    $failed = true;
    try {
        $db->connect($req);
        $failed = false;
    } catch (Throwable $e) {
        $failed = $db->isLoginFailure($e);
        throw $e;
    } finally {
        kelvo_guard_update(function (array &$st) use ($token, $account, $failed) {
            unset($st['p'][$token]);
            if ($failed) {
                if (!isset($st['d'][$account])) {
                    $st['d'][$account] = array(0, time());
                }
                $st['d'][$account][0]++;
            } else {
                unset($st['d'][$account]);
            }
        });
    }
}

/**
 * For the parts whose "Conn" names a server in a text of their own (a net
 * service name, an easy-connect text, a server name): with KELVO_DB_HOSTS
 * set, the text must be listed as it stands, or the hosts and ports in it.
 */
function kelvo_check_db_target($text, $defaultPort) {
    if (trim(KELVO_DB_HOSTS) === '') {
        return;
    }
    $t = trim((string)$text);
    foreach (preg_split('/[\s,;]+/', KELVO_DB_HOSTS, -1, PREG_SPLIT_NO_EMPTY) as $item) {
        if (strcasecmp($item, $t) === 0) {
            return;
        }
    }
    if (preg_match_all('/\(\s*HOST\s*=\s*([^)\s]+)\s*\)(?:\s*\(\s*PORT\s*=\s*(\d+)\s*\))?/i', $t, $all,
        PREG_SET_ORDER)) {
        foreach ($all as $m) {
            kelvo_check_db_host($m[1], isset($m[2]) && $m[2] !== '' ? (int)$m[2] : $defaultPort);
        }
        return;
    }
    if (preg_match('#^(?://)?(\[[^\]]+\]|[^:/\s]+)(?::(\d+))?(?:/.*)?$#', $t, $m)) {
        kelvo_check_db_host($m[1], isset($m[2]) && $m[2] !== '' ? (int)$m[2] : $defaultPort);
        return;
    }
    kelvo_check_db_host($t, $defaultPort);
}

/**
 * Refuses a database server that KELVO_DB_HOSTS does not name, before any
 * connection is tried; a socket path is refused unless the list names it.
 * $host and $port as the connection would use them; $socket a path or null.
 */
function kelvo_check_db_host($host, $port, $socket = null) {
    $list = preg_split('/[\s,;]+/', KELVO_DB_HOSTS, -1, PREG_SPLIT_NO_EMPTY);
    if ($socket !== null && $socket !== '') {
        if (!in_array((string)$socket, $list, true)) {
            throw new KelvoFail('This gateway does not connect through the socket named in "Conn"; '
                . 'a socket must be named in KELVO_DB_HOSTS in the script on the web server');
        }
        return;
    }
    if (!$list) {
        return;
    }
    $host = strtolower(trim((string)$host, " []"));
    $b = kelvo_addr_bytes($host);
    foreach ($list as $item) {
        if ($item[0] === '/') {
            continue;
        }
        $p = null;
        if (preg_match('/^\[([^\]]+)\](?::(\d+))?$/', $item, $m)) {
            $h = $m[1];
            $p = isset($m[2]) ? (int)$m[2] : null;
        } elseif (preg_match('/^([^:]+):(\d+)$/', $item, $m)) {
            $h = $m[1];
            $p = (int)$m[2];
        } else {
            $h = $item;
        }
        $hb = kelvo_addr_bytes($h);
        $same = $hb !== null && $b !== null ? $hb === $b : strtolower($h) === $host;
        if ($same && ($p === null || $p === (int)$port)) {
            return;
        }
    }
    throw new KelvoFail('This gateway does not connect to the database server named in "Conn"; '
        . 'the servers it may reach are listed in KELVO_DB_HOSTS in the script on the web server');
}

function kelvo_web_site() {
    $s = isset($_SERVER['SERVER_SOFTWARE']) ? (string)$_SERVER['SERVER_SOFTWARE'] : '';
    // The product only: versions are nobody's business.
    foreach (array('Apache', 'nginx', 'IIS', 'LiteSpeed', 'lighttpd', 'Caddy') as $k) {
        if (stripos($s, $k) !== false) {
            return $k;
        }
    }
    if (stripos($s, 'Development Server') !== false) {
        return 'PHP Development Server';
    }
    return preg_replace('/[^A-Za-z ]/', '', preg_replace('#/.*$#', '', $s));
}

function kelvo_script_tags() {
    return '<KelvoScript>PHP</KelvoScript><WebSite>' . kelvo_web_site() . '</WebSite>';
}

// ---------------------------------------------------------------------------
// Statement texts: split at top-level ";" and find the first statement's
// keyword and its top-level words, outside quotes and comments. The text is
// UTF-8, whose multi-byte characters hold no ASCII byte.

final class KelvoSqlScan {
    public $statements = array();   // statement texts, trimmed, without the ";"
    public $firstWord = '';         // upper-case first word of the first statement
    public $topWords = array();     // upper-case words of the first statement at parenthesis depth 0
    public $hasExecComment = false; // "/*!" or "/*M!": text the server may run

    public function __construct($sql, KelvoDbBase $db) {
        $n = strlen($sql);
        $i = 0;
        $start = 0;
        $depth = 0;
        $plain = '';
        $stmtNo = 0;
        $special = $db->pgLexis ? "'\"`;-#/()$" : "'\"`;-#/()";
        while ($i < $n) {
            $skip = strcspn($sql, $special, $i);
            if ($stmtNo === 0 && $depth === 0 && $skip > 0) {
                $plain .= substr($sql, $i, $skip);
            }
            $i += $skip;
            if ($i >= $n) {
                break;
            }
            $c = $sql[$i];
            if ($c === '$' && ($e = self::dollarQuoteEnd($sql, $i)) !== null) {
                $i = $e;
                $plain .= ($stmtNo === 0 && $depth === 0) ? ' ' : '';
                continue;
            }
            if ($c === "'" || $c === '"' || ($c === '`' && $db->backtickQuotes)) {
                $escapes = $c !== '`' && ($db->backslashEscapes || ($c === "'" && $db->pgLexis
                    && $i > 0 && ($sql[$i - 1] === 'E' || $sql[$i - 1] === 'e')
                    && ($i < 2 || !self::isWordByte($sql[$i - 2]))));
                $i = $this->skipQuoted($sql, $i, $c, $escapes);
                if ($stmtNo === 0 && $depth === 0) {
                    $plain .= ' ';
                }
                continue;
            }
            if ($c === '-' && $i + 1 < $n && $sql[$i + 1] === '-'
                && ($i + 2 >= $n || ord($sql[$i + 2]) <= 32 || $db->pgLexis)) {
                $e = strpos($sql, "\n", $i);
                $i = ($e === false) ? $n : $e + 1;
                $plain .= ($stmtNo === 0 && $depth === 0) ? ' ' : '';
                continue;
            }
            if ($c === '#' && $db->hashComments) {
                $e = strpos($sql, "\n", $i);
                $i = ($e === false) ? $n : $e + 1;
                $plain .= ($stmtNo === 0 && $depth === 0) ? ' ' : '';
                continue;
            }
            if ($c === '/' && $i + 1 < $n && $sql[$i + 1] === '*') {
                if (substr($sql, $i + 2, 1) === '!' || substr($sql, $i + 2, 2) === 'M!') {
                    $this->hasExecComment = true;
                }
                $i = $db->pgLexis ? self::nestedCommentEnd($sql, $i) : (($e = strpos($sql, '*/', $i + 2)) === false ? $n : $e + 2);
                $plain .= ($stmtNo === 0 && $depth === 0) ? ' ' : '';
                continue;
            }
            if ($c === '(') {
                $depth++;
            } elseif ($c === ')') {
                if ($depth > 0) {
                    $depth--;
                }
            } elseif ($c === ';' && $depth === 0) {
                $this->addStatement(substr($sql, $start, $i - $start));
                $start = $i + 1;
                if (count($this->statements) > 0) {
                    $stmtNo = count($this->statements);
                }
                $i++;
                continue;
            } elseif ($stmtNo === 0 && $depth === 0) {
                $plain .= $c;
            }
            $i++;
        }
        $this->addStatement(substr($sql, $start));
        if (preg_match_all('/[A-Za-z_][A-Za-z_0-9$]*/', $plain, $m)) {
            $this->topWords = array_map('strtoupper', $m[0]);
            $this->firstWord = $this->topWords[0];
        }
    }

    private function addStatement($text) {
        if (trim($text) !== '' && !$this->onlyComments($text)) {
            $this->statements[] = trim($text);
        }
    }

    private function onlyComments($text) {
        $t = preg_replace('~/\*.*?\*/|--[^\n]*|#[^\n]*~s', '', $text);
        return trim($t) === '';
    }

    private static function isWordByte($c) {
        return ctype_alnum($c) || $c === '_' || $c === '$' || ord($c) >= 0x80;
    }

    /**
     * Where a $tag$ quote that opens at $i ends (the text's end when it is
     * not closed); null when the "$" opens none (a parameter "$1", or a
     * "$" inside a name).
     */
    private static function dollarQuoteEnd($s, $i) {
        if ($i > 0 && self::isWordByte($s[$i - 1])
            || !preg_match('/\G\$(?:[A-Za-z_\x80-\xFF][A-Za-z0-9_\x80-\xFF]*)?\$/', $s, $m, 0, $i)) {
            return null;
        }
        $e = strpos($s, $m[0], $i + strlen($m[0]));
        return $e === false ? strlen($s) : $e + strlen($m[0]);
    }

    /** Where a block comment that opens at $i ends, comments inside it counted. */
    private static function nestedCommentEnd($s, $i) {
        $n = strlen($s);
        $level = 1;
        $i += 2;
        while ($level > 0) {
            $o = strpos($s, '/*', $i);
            $c = strpos($s, '*/', $i);
            if ($c === false) {
                return $n;
            }
            if ($o !== false && $o < $c) {
                $level++;
                $i = $o + 2;
            } else {
                $level--;
                $i = $c + 2;
            }
        }
        return $i;
    }

    private function skipQuoted($s, $i, $q, $backslash) {
        $n = strlen($s);
        $i++;
        while ($i < $n) {
            $c = $s[$i];
            if ($backslash && $c === '\\') {
                $i += 2;
                continue;
            }
            if ($c === $q) {
                if ($i + 1 < $n && $s[$i + 1] === $q) {
                    $i += 2;
                    continue;
                }
                return $i + 1;
            }
            $i++;
        }
        return $n;
    }
}

/** A single read statement: running it again gives the same rows and changes nothing. */
function kelvo_is_plain_read(KelvoSqlScan $scan, KelvoDbBase $db) {
    if (count($scan->statements) !== 1 || !$db->isReadKeyword($scan->firstWord)) {
        return false;
    }
    // SELECT … INTO writes variables or files.
    return !in_array('INTO', $scan->topWords, true);
}

/** The first statement may be limited by appending a clause at its end. */
function kelvo_is_limitable(KelvoSqlScan $scan) {
    if ($scan->hasExecComment || ($scan->firstWord !== 'SELECT' && $scan->firstWord !== 'WITH')) {
        return false;
    }
    foreach (array('LIMIT', 'INTO', 'FOR', 'LOCK', 'PROCEDURE', 'OFFSET', 'FETCH', 'ROWS') as $w) {
        if (in_array($w, $scan->topWords, true)) {
            return false;
        }
    }
    return true;
}

/** List statements that may run again before every slice: session settings only. */
function kelvo_list_is_harmless(array $list, KelvoDbBase $db) {
    foreach ($list as $s) {
        $scan = new KelvoSqlScan($s, $db);
        if (count($scan->statements) > 1) {
            return false;
        }
        if ($scan->firstWord !== '' && $scan->firstWord !== 'SET' && $scan->firstWord !== 'USE') {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Answer text.

function kelvo_head($affected, $eof, $next) {
    return '<Head><RecordsAffected>' . (int)$affected . '</RecordsAffected><EOF>' . ($eof ? 1 : 0)
        . '</EOF><IsNextRecordset>' . ($next ? 1 : 0) . '</IsNextRecordset></Head>';
}

/**
 * Field descriptions. Attribute values are escaped as in XML (&amp; &quot;
 * &lt; &gt;), so that a name holding a double quote or ">" neither ends the
 * attribute or the element nor changes: the client reads every name
 * exactly, and a name without those four characters reads as it always
 * did. Names that repeat get a number, since the client keys its fields by
 * name.
 */
function kelvo_fields_text(array $fields) {
    $t = '<Fields>';
    $seen = array();
    $escape = array('&' => '&amp;', '"' => '&quot;', '<' => '&lt;', '>' => '&gt;');
    foreach ($fields as $f) {
        $name = (string)$f->name;
        $key = strtolower($name);
        if (isset($seen[$key])) {
            $k = 2;
            while (isset($seen[strtolower($name . '_' . $k)])) {
                $k++;
            }
            $name .= '_' . $k;
            $key = strtolower($name);
        }
        $seen[$key] = true;
        $t .= '<Field Name="' . strtr($name, $escape) . '" Type="' . $f->type . '" DefinedSize="' . $f->size . '">';
    }
    return $t . '</Fields>';
}

function kelvo_too_large() {
    return new KelvoFail('The answer would be larger than ' . (KELVO_MAX_ANSWER_BYTES >> 20)
        . ' MB; read the result in smaller slices (fewer rows per exchange) or narrow the statement');
}

/** Turns rows into "RowValue" elements. */
final class KelvoRowWriter {
    private $tpl;
    private $n;
    private $bin = array();
    private $trim;
    private $nulls = 0;   // NULLs written since the last check

    public function __construct(array $fields, $trim) {
        $this->n = count($fields);
        $t = '<RowValue>';
        foreach ($fields as $i => $f) {
            $t .= '<~' . $i . '_>%s</~' . $i . '_>';
            if ($f->binary) {
                $this->bin[] = $i;
            }
        }
        $this->tpl = $t . '</RowValue>';
        $this->trim = $trim;
    }

    public function row(array $r) {
        foreach ($this->bin as $i) {
            if (isset($r[$i])) {
                $r[$i] = '0x' . strtoupper(bin2hex($r[$i]));
            }
        }
        if ($this->trim) {
            foreach ($r as $k => $v) {
                if ($v !== null) {
                    $r[$k] = trim($v, ' ');
                }
            }
        }
        if (in_array('<Null>', $r, true)) {
            // The client reads this text as NULL; a row edited from it would store NULL.
            throw new KelvoFail('A text value is exactly "<Null>", which the browser would read as NULL; '
                . 'select that column through CONCAT() or HEX() to see it');
        }
        if (in_array(null, $r, true)) {
            foreach ($r as $k => $v) {
                if ($v === null) {
                    $r[$k] = '<Null>';
                    $this->nulls++;
                }
            }
        }
        return vsprintf($this->tpl, $r);
    }

    /**
     * Values are sent as they are; one that holds a tag of the row format
     * would move values between columns on the client. Refuse it rather
     * than show wrong data. $text holds the rows written since the last
     * check, in order.
     */
    public function check($text, $rows) {
        $cells = $rows * $this->n;
        $nulls = $this->nulls;
        $this->nulls = 0;
        if (substr_count($text, '<') === 2 * ($cells + $rows) + $nulls) {
            return;   // no value holds a "<" at all: the common case, one quick pass
        }
        if (substr_count($text, '<~') === $cells && substr_count($text, '</~') === $cells
            && substr_count($text, '</RowValue>') === $rows) {
            return;
        }
        // Said without the markers themselves: the client removes whatever looks like a tag.
        throw new KelvoFail('A value holds a marker of the answer format (a less-than sign followed by a '
            . 'tilde, or the end-of-row tag) and cannot be sent without changing the result; select that '
            . 'column through REPLACE() or HEX()');
    }
}

// ---------------------------------------------------------------------------
// Kept results: rows that later requests of the same result will ask for,
// keyed by a keyed hash of who asked what (address, connection,
// credentials, statement texts). A result with rows is kept with its
// fields text, its row texts and a table of their offsets, so that any
// slice is read with two seeks; the results of a text that only counted
// rows are kept together, as numbers.

define("KELVO_KEEP_HEAD", 48);

function kelvo_keep_key(array $req, $opt) {
    $parts = array(kelvo_client_addr(), $opt);
    foreach (array('Conn', 'Uid', 'Pwd', 'DB', 'SQL', 'IsTrans', 'IsRemoveSpace') as $k) {
        $parts[] = isset($req[$k]) ? (string)$req[$k] : '';
    }
    foreach (kelvo_list($req) as $s) {
        $parts[] = $s;
    }
    return hash_hmac('sha256', serialize($parts), kelvo_secret());
}

/** The room a kept file of $size bytes takes: whole blocks of 4 KB, at least one. */
function kelvo_keep_cost($size) {
    return max(1, intdiv((int)$size + 4095, 4096)) * 4096;
}

/**
 * What one request keeps: at most the totals that all kept results share,
 * so that one statement text with many results cannot pass them with
 * files that the bound on all of them never removes (they are the newest).
 */
final class KelvoKeepBudget {
    private $bytes = 0;
    private $files = 0;

    public function charge($bytes, $files) {
        $this->bytes += $bytes;
        $this->files += $files;
        if ($this->bytes > KELVO_KEEP_TOTAL_MAX_BYTES || $this->files > KELVO_KEEP_MAX_FILES) {
            throw kelvo_keep_too_much();
        }
    }
}

function kelvo_keep_too_much() {
    return new KelvoFail('The results of this statement text need more room than the gateway keeps for one request ('
        . (KELVO_KEEP_TOTAL_MAX_BYTES >> 20) . ' MB, ' . KELVO_KEEP_MAX_FILES . ' results with rows, '
        . KELVO_KEEP_MAX_RESULTS . ' results in all), so none of them is kept; run the statements in smaller '
        . 'parts, and read a large result with a statement of its own');
}

/**
 * Where kept results live. A request writes its results through writer()
 * and keepCounts(), a later request reads them through open(); drop()
 * removes a key's results, evict() brings all of them back within their
 * bounds (the results of the given key stay).
 */
interface KelvoKeepStore {
    /** A KelvoKeepWriter for result $which ("p" or a number) of $key; its room is charged to $budget. */
    public function writer($key, $which, $fieldsText, $start, KelvoRowWriter $w, ?KelvoKeepBudget $budget);
    /** Results without rows: result number => array(rows affected, whether another result follows). */
    public function keepCounts($key, array $counts, KelvoKeepBudget $budget);
    /** Result $which of $key as a KelvoKept, or null when it is not kept (or no longer). */
    public function open($key, $which);
    public function forget($key, $which);
    public function drop($key);
    public function evict($key);
}

/** The kept results as files in the state folder ("results"), one per result with rows. */
final class KelvoKeepFolder implements KelvoKeepStore {
    private function path($key, $which) {
        return kelvo_state_sub('results') . DIRECTORY_SEPARATOR . $key . '-' . $which . '.kr';
    }

    public function writer($key, $which, $fieldsText, $start, KelvoRowWriter $w, ?KelvoKeepBudget $budget) {
        return new KelvoKeepWriter(new KelvoKeepFileSink($this->path($key, $which)), $fieldsText, $start, $w, $budget);
    }

    public function keepCounts($key, array $counts, KelvoKeepBudget $budget) {
        if (!$counts) {
            return;
        }
        $text = kelvo_keep_counts_text($counts);
        $budget->charge(kelvo_keep_cost(strlen($text)), 1);
        try {
            $s = new KelvoKeepFileSink($this->path($key, 'c'));
            try {
                $s->append($text);
                $s->commit('', 0);
            } catch (Throwable $e) {
                $s->abort();
                throw $e;
            }
        } catch (KelvoFail $e) {
            throw new KelvoFail('The gateway cannot keep the results (disk full?)');
        }
    }

    public function open($key, $which) {
        $k = KelvoKept::open($this->path($key, $which));
        if ($k !== null || !is_int($which)) {
            return $k;
        }
        $path = $this->path($key, 'c');
        $text = @file_get_contents($path);
        clearstatcache(true, $path);
        if (!is_string($text) || time() - (int)@filemtime($path) > KELVO_KEEP_TTL) {
            return null;
        }
        $k = kelvo_keep_counted($text, $which);
        if ($k !== null) {
            @touch($path);   // recently used: evicted last
        }
        return $k;
    }

    public function forget($key, $which) {
        @unlink($this->path($key, $which));
    }

    public function drop($key) {
        foreach (glob(kelvo_state_sub('results') . DIRECTORY_SEPARATOR . $key . '-*.kr') ?: array() as $f) {
            @unlink($f);
        }
    }

    /**
     * What was not used for KELVO_KEEP_TTL goes, then the least recently
     * used until the rest fit in KELVO_KEEP_TOTAL_MAX_BYTES and
     * KELVO_KEEP_MAX_FILES, each file counted at the room it takes.
     */
    public function evict($key) {
        $now = time();
        $files = array();
        $costs = array();
        $total = 0;
        $count = 0;
        foreach (glob(kelvo_state_sub('results') . DIRECTORY_SEPARATOR . '*') ?: array() as $f) {
            $st = @stat($f);
            if ($st === false) {
                continue;
            }
            if ($now - $st['mtime'] > KELVO_KEEP_TTL) {
                @unlink($f);
                continue;
            }
            $cost = kelvo_keep_cost($st['size']);
            $total += $cost;
            $count++;
            if (strncmp(basename($f), $key . '-', strlen($key) + 1) === 0) {
                continue;
            }
            $files[$f] = $st['mtime'];
            $costs[$f] = $cost;
        }
        if ($total <= KELVO_KEEP_TOTAL_MAX_BYTES && $count <= KELVO_KEEP_MAX_FILES) {
            return;
        }
        asort($files);
        foreach ($files as $f => $t) {
            if (@unlink($f)) {
                $total -= $costs[$f];
                $count--;
            }
            if ($total <= KELVO_KEEP_TOTAL_MAX_BYTES && $count <= KELVO_KEEP_MAX_FILES) {
                break;
            }
        }
    }
}

/** The results without rows of a statement text as one text: "KLC1", then per result its number, whether another follows, rows affected. */
function kelvo_keep_counts_text(array $counts) {
    ksort($counts);
    $text = 'KLC1';
    foreach ($counts as $no => $c) {
        $text .= pack('VVq', $no, $c[1] ? 1 : 0, $c[0]);
    }
    return $text;
}

/** Result $which of such a text as a KelvoKept, or null. */
function kelvo_keep_counted($text, $which) {
    if (!is_string($text) || substr($text, 0, 4) !== 'KLC1' || (strlen($text) - 4) % 16 !== 0) {
        return null;
    }
    // Numbered in order: a binary search.
    for ($lo = 0, $hi = intdiv(strlen($text) - 4, 16) - 1; $lo <= $hi;) {
        $mid = intdiv($lo + $hi, 2);
        $e = unpack('Vno/Vnext/qaffected', substr($text, 4 + 16 * $mid, 16));
        if ($e['no'] === $which) {
            return KelvoKept::counted($e['affected'], $e['next'] !== 0);
        }
        if ($e['no'] < $which) {
            $lo = $mid + 1;
        } else {
            $hi = $mid - 1;
        }
    }
    return null;
}

/**
 * The kept results in Redis, for a web farm: one string a result, the
 * kept file's text behind 16 random bytes that tell one writing of it from
 * the next (a slice is read in several steps, each checking them, so no
 * answer mixes two runs of a statement). A result is written under a
 * temporary key and renamed into place when whole, so no request ever
 * reads a half-written one. The bounds are those of one server: Redis
 * expires a result KELVO_KEEP_TTL after its last use, and the gateway
 * keeps the sizes and last uses of all results of this copy (a sorted set
 * by last use, a hash of sizes, their total) to evict the least recently
 * used itself; Redis's own eviction would take the failure counts too.
 * Times are Redis's own, the same for every server.
 */
final class KelvoKeepRedis implements KelvoKeepStore {
    const TOKEN = 16;

    // Removes a result with its entries in the bookkeeping. A request of
    // another server may be reading it (a file that is replaced or removed
    // stays readable while it is open; a key does not): retire() moves it
    // aside for a minute, under a name its readers find by its token (the
    // first TOKEN bytes), uncounted; eviction deletes at once.
    const DROP_FN = <<<'LUA'
local function retire(m)
  if redis.call('EXISTS', m) == 1 then
    local r = m .. ':r:' .. redis.call('GETRANGE', m, 0, 15)
    redis.call('RENAME', m, r)
    redis.call('PEXPIRE', r, 60000)
  end
end
local function drop(m, aside)
  if aside then retire(m) else redis.call('DEL', m) end
  local c = redis.call('HGET', KEYS[3], m)
  if c then
    redis.call('DECRBY', KEYS[4], c)
    redis.call('HDEL', KEYS[3], m)
  end
  redis.call('ZREM', KEYS[1], m)
  redis.call('ZREM', KEYS[2], m)
  return tonumber(c or '0')
end
local function now()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
LUA;

    // KEYS: lru, names, sizes, total, result; ARGV: ttl ms, bytes of the
    // head to read (-1: all). The head and the length, touched; {} when
    // the result is not kept.
    const OPEN = <<<'LUA'
local n = redis.call('STRLEN', KEYS[5])
if n == 0 then return {} end
local t = redis.call('TIME')
redis.call('PEXPIRE', KEYS[5], ARGV[1])
redis.call('ZADD', KEYS[1], 'XX', tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000), KEYS[5])
return {redis.call('GETRANGE', KEYS[5], 0, tonumber(ARGV[2])), n}
LUA;

    // KEYS: lru, names, sizes, total, result, temporary; ARGV: ttl ms,
    // room, head, "set" with the whole text or "rename". The result put in
    // place and counted; 0 when the temporary key is gone.
    const PUT = <<<'LUA'
if ARGV[4] == 'set' then
  redis.call('SET', KEYS[5], ARGV[5], 'PX', ARGV[1])
else
  if redis.call('EXISTS', KEYS[6]) == 0 then return 0 end
  redis.call('SETRANGE', KEYS[6], 16, ARGV[3])
  retire(KEYS[5])
  redis.call('RENAME', KEYS[6], KEYS[5])
  redis.call('PEXPIRE', KEYS[5], ARGV[1])
end
local old = redis.call('HGET', KEYS[3], KEYS[5])
if old then redis.call('DECRBY', KEYS[4], old) end
redis.call('HSET', KEYS[3], KEYS[5], ARGV[2])
redis.call('INCRBY', KEYS[4], ARGV[2])
redis.call('ZADD', KEYS[1], now(), KEYS[5])
redis.call('ZADD', KEYS[2], 0, KEYS[5])
return 1
LUA;

    // KEYS: lru, names, sizes, total; ARGV: a name, "prefix" to remove
    // every result whose name begins with it.
    const REMOVE = <<<'LUA'
if ARGV[2] == 'prefix' then
  for _, m in ipairs(redis.call('ZRANGEBYLEX', KEYS[2], '[' .. ARGV[1], '(' .. ARGV[1] .. '\255')) do drop(m, true) end
else
  drop(ARGV[1], true)
end
return 1
LUA;

    // KEYS: lru, names, sizes, total; ARGV: ttl ms, total bytes, results,
    // a name prefix that stays. What expired goes, then the least recently
    // used until the rest fit.
    const EVICT = <<<'LUA'
for _, m in ipairs(redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', now() - tonumber(ARGV[1]))) do drop(m) end
local total = tonumber(redis.call('GET', KEYS[4]) or '0')
local count = redis.call('ZCARD', KEYS[1])
local maxb, maxf, mine = tonumber(ARGV[2]), tonumber(ARGV[3]), ARGV[4]
if total <= maxb and count <= maxf then return 0 end
local n = 0
for _, m in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  if string.sub(m, 1, #mine) ~= mine then
    total = total - drop(m)
    count = count - 1
    n = n + 1
    if total <= maxb and count <= maxf then break end
  end
end
return n
LUA;

    public static function books() {
        $ns = KelvoRedis::ns();
        return array($ns . 'keep:lru', $ns . 'keep:names', $ns . 'keep:sizes', $ns . 'keep:total');
    }

    public static function name($key, $which) {
        return KelvoRedis::ns() . 'k:' . $key . '-' . $which;
    }

    // Scripts that only free room run also when Redis is full.
    private static function freeing($lua) {
        return "#!lua flags=allow-oom\n" . self::DROP_FN . "\n" . $lua;
    }

    public function writer($key, $which, $fieldsText, $start, KelvoRowWriter $w, ?KelvoKeepBudget $budget) {
        return new KelvoKeepWriter(new KelvoKeepRedisSink(self::name($key, $which)), $fieldsText, $start, $w, $budget);
    }

    public function keepCounts($key, array $counts, KelvoKeepBudget $budget) {
        if (!$counts) {
            return;
        }
        $text = kelvo_keep_counts_text($counts);
        $budget->charge(kelvo_keep_cost(strlen($text)), 1);
        self::put(self::name($key, 'c'), '', kelvo_keep_cost(strlen($text)), '', $text);
    }

    /** Puts a result in place ($tmp renamed, its head written; or $text set) and counts its room. */
    public static function put($name, $tmp, $cost, $head, $text = null) {
        $done = KelvoRedis::script(self::DROP_FN . "\n" . self::PUT, array_merge(self::books(), array($name, $tmp !== '' ? $tmp : $name)),
            array(KELVO_KEEP_TTL * 1000, $cost, $head, $text !== null ? 'set' : 'rename', (string)$text));
        if ((int)$done !== 1) {
            throw new KelvoFail('The gateway cannot keep the rest of the result (it took too long to write)');
        }
    }

    public function open($key, $which) {
        $name = self::name($key, $which);
        $got = KelvoRedis::script(self::OPEN, array_merge(self::books(), array($name)),
            array(KELVO_KEEP_TTL * 1000, self::TOKEN + KELVO_KEEP_HEAD - 1));
        if (is_array($got) && count($got) === 2) {
            $token = substr((string)$got[0], 0, self::TOKEN);
            $aside = false;
            $read = function ($pos, $len) use (&$name, &$aside, $token) {
                if ($len <= 0) {
                    return '';
                }
                $at = self::TOKEN + $pos;
                $range = function ($name) use ($at, $len) {
                    return KelvoRedis::run(function (Redis $r) use ($name, $at, $len) {
                        return $r->multi()->getRange($name, 0, self::TOKEN - 1)->getRange($name, $at, $at + $len - 1)->exec();
                    });
                };
                $got = $range($name);
                if (is_array($got) && $got[0] !== $token && !$aside) {
                    // Replaced or removed by another request meanwhile: read on in the copy retired aside.
                    $aside = true;
                    $name .= ':r:' . $token;
                    $got = $range($name);
                }
                if (!is_array($got) || $got[0] !== $token || !is_string($got[1]) || strlen($got[1]) !== $len) {
                    throw new KelvoFail('The kept rows of this result were replaced or removed while they were read; '
                        . 'run the statement again');
                }
                return $got[1];
            };
            return KelvoKept::fromHead(substr((string)$got[0], self::TOKEN), (int)$got[1] - self::TOKEN, $read,
                function () {});
        }
        if (!is_int($which)) {
            return null;
        }
        $got = KelvoRedis::script(self::OPEN, array_merge(self::books(), array(self::name($key, 'c'))),
            array(KELVO_KEEP_TTL * 1000, -1));
        return is_array($got) && count($got) === 2 ? kelvo_keep_counted((string)$got[0], $which) : null;
    }

    public function forget($key, $which) {
        KelvoRedis::script(self::freeing(self::REMOVE), self::books(), array(self::name($key, $which), 'one'));
    }

    public function drop($key) {
        KelvoRedis::script(self::freeing(self::REMOVE), self::books(), array(self::name($key, ''), 'prefix'));
    }

    public function evict($key) {
        KelvoRedis::script(self::freeing(self::EVICT), self::books(),
            array(KELVO_KEEP_TTL * 1000, KELVO_KEEP_TOTAL_MAX_BYTES, KELVO_KEEP_MAX_FILES, self::name($key, '')));
    }
}

function kelvo_keep_store() {
    static $store = null;
    if ($store === null) {
        $store = KELVO_REDIS !== '' ? new KelvoKeepRedis() : new KelvoKeepFolder();
    }
    return $store;
}

/** Where a KelvoKeepWriter puts a result: a temporary file renamed into place when whole. */
final class KelvoKeepFileSink {
    private $path;
    private $tmp;
    private $fh;

    public function __construct($path) {
        $this->path = $path;
        $this->tmp = $path . '.' . bin2hex(random_bytes(6)) . '.tmp';
        $old = umask(077);
        $this->fh = @fopen($this->tmp, 'xb');
        umask($old);
        if ($this->fh === false) {
            $this->fh = null;
            throw new KelvoFail('The gateway cannot keep the rest of the result');
        }
    }

    public function append($text) {
        if ($text !== '' && fwrite($this->fh, $text) !== strlen($text)) {
            throw new KelvoFail('The gateway cannot keep the rest of the result (disk full?)');
        }
    }

    /** Writes the head over the first bytes and puts the file in place. */
    public function commit($head, $cost) {
        if (fseek($this->fh, 0) !== 0 || fwrite($this->fh, $head) !== strlen($head) || !fclose($this->fh)) {
            throw new KelvoFail('The gateway cannot keep the rest of the result (disk full?)');
        }
        $this->fh = null;
        if (!@rename($this->tmp, $this->path)) {
            throw new KelvoFail('The gateway cannot keep the rest of the result');
        }
    }

    public function abort() {
        if ($this->fh !== null) {
            @fclose($this->fh);
            $this->fh = null;
        }
        @unlink($this->tmp);
    }
}

/**
 * The same in Redis: appended to a temporary key (which expires by itself
 * should this request die) in pieces of 1 MB, put in place by a script.
 */
final class KelvoKeepRedisSink {
    private $name;
    private $tmp;
    private $pending;

    public function __construct($name) {
        $this->name = $name;
        $this->tmp = KelvoRedis::ns() . 'kt:' . bin2hex(random_bytes(12));
        $this->pending = random_bytes(KelvoKeepRedis::TOKEN);
    }

    private function push() {
        if ($this->pending === '') {
            return;
        }
        $tmp = $this->tmp;
        $text = $this->pending;
        $this->pending = '';
        KelvoRedis::run(function (Redis $r) use ($tmp, $text) {
            $r->multi()->append($tmp, $text)->pExpire($tmp, (KELVO_MAX_TIME + KELVO_KEEP_TTL) * 1000)->exec();
        });
    }

    public function append($text) {
        $this->pending .= $text;
        if (strlen($this->pending) >= 1048576) {
            $this->push();
        }
    }

    public function commit($head, $cost) {
        $this->push();
        KelvoKeepRedis::put($this->name, $this->tmp, $cost, $head);
    }

    public function abort() {
        $this->pending = '';
        $tmp = $this->tmp;
        try {
            KelvoRedis::run(function (Redis $r) use ($tmp) {
                $r->del($tmp);
            });
        } catch (Throwable $e) {
            // Redis is gone: the temporary key expires by itself.
        }
    }
}

/** Writes one kept result: rows are added as they are read; it appears whole, and only when finished. */
final class KelvoKeepWriter {
    private $sink;
    private $fieldsText;
    private $start;
    private $writer;
    private $budget;
    private $charged = 0;
    private $buf = '';
    private $bufRows = 0;
    private $offsets;
    private $pos = 0;
    private $open = true;
    public $rows = 0;

    /** $sink: a KelvoKeepFileSink or KelvoKeepRedisSink. */
    public function __construct($sink, $fieldsText, $start, KelvoRowWriter $writer, ?KelvoKeepBudget $budget) {
        $this->sink = $sink;
        $this->fieldsText = (string)$fieldsText;
        $this->start = (int)$start;
        $this->writer = $writer;
        $this->budget = $budget;
        try {
            if ($budget !== null) {
                $this->charged = kelvo_keep_cost(KELVO_KEEP_HEAD + strlen($this->fieldsText) + 8);
                $budget->charge($this->charged, 1);
            }
            $sink->append(str_repeat("\0", KELVO_KEEP_HEAD) . $this->fieldsText);
        } catch (Throwable $e) {
            $this->abort();
            throw $e;
        }
        $this->offsets = pack('P', 0);
    }

    private function size() {
        return KELVO_KEEP_HEAD + strlen($this->fieldsText) + $this->pos + 8 * ($this->rows + 1);
    }

    /** Charges the result's growth, block by block. */
    private function grown() {
        $size = $this->size();
        if ($this->budget === null || $size <= $this->charged) {
            return;
        }
        $cost = kelvo_keep_cost($size);
        $this->budget->charge($cost - $this->charged, 0);
        $this->charged = $cost;
    }

    /** Rows that the caller has checked already, as one text, with the length of each. */
    public function addText($text, array $lengths) {
        $this->flush();
        foreach ($lengths as $l) {
            $this->pos += $l;
            $this->offsets .= pack('P', $this->pos);
        }
        $this->rows += count($lengths);
        $this->grown();
        $this->sink->append($text);
    }

    public function add($rowText) {
        $this->buf .= $rowText;
        $this->bufRows++;
        $this->pos += strlen($rowText);
        $this->offsets .= pack('P', $this->pos);
        $this->rows++;
        $this->grown();
        if (strlen($this->buf) >= 1048576) {
            $this->flush();
        }
    }

    public function full() {
        return $this->pos >= KELVO_KEEP_RESULT_MAX_BYTES || $this->rows >= KELVO_KEEP_MAX_ROWS;
    }

    private function flush() {
        if ($this->bufRows > 0) {
            $this->writer->check($this->buf, $this->bufRows);
        }
        $this->sink->append($this->buf);
        $this->buf = '';
        $this->bufRows = 0;
    }

    /** $complete: the result ends with the last row kept; $next: another result follows. */
    public function finish($complete, $next, $affected) {
        try {
            $this->flush();
            $table = KELVO_KEEP_HEAD + strlen($this->fieldsText) + $this->pos;
            // 4: a result with fields; the results without rows are kept as counts.
            $flags = ($complete ? 1 : 0) | ($next ? 2 : 0) | 4;
            $head = pack('a4VPPqPP', 'KLV2', $flags, $this->start, $this->rows, (int)$affected,
                strlen($this->fieldsText), $table);
            $this->sink->append($this->offsets);
            $this->sink->commit($head, kelvo_keep_cost($this->size()));
            $this->open = false;
        } catch (Throwable $e) {
            $this->abort();
            throw $e;
        }
    }

    public function abort() {
        if ($this->open) {
            $this->open = false;
            $this->sink->abort();
        }
    }
}

/** A kept result, opened for reading slices. */
final class KelvoKept {
    public $complete;
    public $next;
    public $hasFields;
    public $start;
    public $rows;
    public $affected;
    public $fieldsText;
    private $read;
    private $release;
    private $data;
    private $table;

    /** A kept result without rows. */
    public static function counted($affected, $next) {
        $k = new KelvoKept();
        $k->complete = true;
        $k->next = (bool)$next;
        $k->hasFields = false;
        $k->start = 0;
        $k->rows = 0;
        $k->affected = (int)$affected;
        $k->fieldsText = '';
        return $k;
    }

    /**
     * A kept result from its head and its whole length; $read($pos, $len)
     * gives exactly $len bytes of it from $pos (or throws), $release()
     * ends the reading. Null (released) when the head does not fit.
     */
    public static function fromHead($head, $size, callable $read, callable $release) {
        $k = null;
        try {
            if (strlen((string)$head) === KELVO_KEEP_HEAD && substr($head, 0, 4) === 'KLV2') {
                $h = unpack('a4magic/Vflags/Pstart/Prows/qaffected/Pflen/Ptable', $head);
                if ($h['flen'] >= 0 && $h['rows'] >= 0 && $h['table'] + 8 * ($h['rows'] + 1) === $size
                    && KELVO_KEEP_HEAD + $h['flen'] <= $h['table']) {
                    $k = new KelvoKept();
                    $k->complete = ($h['flags'] & 1) !== 0;
                    $k->next = ($h['flags'] & 2) !== 0;
                    $k->hasFields = ($h['flags'] & 4) !== 0;
                    $k->start = $h['start'];
                    $k->rows = $h['rows'];
                    $k->affected = $h['affected'];
                    $k->fieldsText = $h['flen'] > 0 ? $read(KELVO_KEEP_HEAD, $h['flen']) : '';
                    $k->data = KELVO_KEEP_HEAD + $h['flen'];
                    $k->table = $h['table'];
                    $k->read = $read;
                    $k->release = $release;
                }
            }
        } catch (KelvoFail $e) {
            $k = null;   // gone or replaced as it was opened: not kept
        } finally {
            if ($k === null) {
                $release();
            }
        }
        return $k;
    }

    public static function open($path) {
        $fh = @fopen($path, 'rb');
        if ($fh === false) {
            return null;
        }
        $st = fstat($fh);
        if (time() - $st['mtime'] > KELVO_KEEP_TTL) {
            fclose($fh);
            return null;
        }
        $k = self::fromHead((string)fread($fh, KELVO_KEEP_HEAD), $st['size'], function ($pos, $len) use ($fh) {
            if ($len <= 0) {
                return '';
            }
            fseek($fh, $pos);
            $s = (string)fread($fh, $len);
            if (strlen($s) !== $len) {
                throw new KelvoFail('The kept rows of this result are damaged; run the statement again');
            }
            return $s;
        }, function () use ($fh) {
            fclose($fh);
        });
        if ($k !== null) {
            @touch($path);   // recently used: evicted last
        }
        return $k;
    }

    /** Whether rows $move+1 … $move+$count are here (or the result ends before). */
    public function covers($move, $count) {
        if ($move < $this->start || $move > $this->start + $this->rows) {
            return false;
        }
        return $this->complete || $count <= $this->start + $this->rows - $move;
    }

    /** The answer for rows $move+1 … $move+$count. */
    public function answer($move, $count, $withFields) {
        if (!$this->hasFields) {
            return 'OK' . kelvo_head($this->affected, true, $this->next);
        }
        $i = $move - $this->start;
        $j = ($count >= $this->rows - $i) ? $this->rows : $i + $count;
        $rows = '';
        if ($j > $i) {
            $read = $this->read;
            // Both ends of the slice from the row-offset table, in one read when they lie close.
            if ($j - $i <= 8192) {
                $t = $read($this->table + 8 * $i, 8 * ($j - $i) + 8);
                $a = unpack('P', substr($t, 0, 8))[1];
                $b = unpack('P', substr($t, -8))[1];
            } else {
                $a = unpack('P', $read($this->table + 8 * $i, 8))[1];
                $b = unpack('P', $read($this->table + 8 * $j, 8))[1];
            }
            if ($b < $a || $this->data + $b > $this->table) {
                throw new KelvoFail('The kept rows of this result are damaged; run the statement again');
            }
            if ($b - $a > KELVO_MAX_ANSWER_BYTES) {
                throw kelvo_too_large();
            }
            $rows = $read($this->data + $a, $b - $a);
        }
        // Zero rows asked for: say so with the end, or the client would ask again.
        $eof = $count === 0 || ($j >= $this->rows && $this->complete);
        return 'OK' . kelvo_head(-1, $eof, $this->next) . ($withFields ? $this->fieldsText : '') . $rows;
    }

    public function close() {
        if ($this->release !== null) {
            $release = $this->release;
            $this->release = null;
            $release();
        }
    }
}

// ---------------------------------------------------------------------------
// Operations.

function kelvo_exec(KelvoDbBase $db, array $req, $opt) {
    $sql = isset($req['SQL']) ? (string)$req['SQL'] : '';
    $list = kelvo_list($req);
    $trans = kelvo_flag($req, 'IsTrans');
    $begin = max(1, kelvo_int($req, 'BeginRS', 1));
    $move = max(0, kelvo_int($req, 'MoveRows', 0));
    $count = kelvo_int($req, 'RowsPerComm', 50);
    $all = $count >= KELVO_ALL_ROWS || $opt === 'V';
    $want = $all ? PHP_INT_MAX : max(0, $count);
    $noFields = kelvo_int($req, 'IsNoHeadAndFields', 0) === 1;
    $trim = kelvo_flag($req, 'IsRemoveSpace');
    $allResults = kelvo_int($req, 'AllRS', 0) === 1;

    if ($opt === 'I') {
        return kelvo_batch_insert($db, $req, $sql, $list, $trans);
    }

    $scan = new KelvoSqlScan($sql, $db);
    if ($opt !== 'V' && kelvo_is_plain_read($scan, $db) && kelvo_list_is_harmless($list, $db)) {
        return kelvo_exec_read($db, $req, $scan, $list, $trans, $begin, $move, $all ? -1 : $want, !$noFields, $trim);
    }

    // Anything else runs once; what the first answer cannot carry is kept
    // for the slices and results that the client asks for next. A first
    // page asked for again without field descriptions is such a request too:
    // running the text again would repeat what it changed.
    $key = kelvo_keep_key($req, $opt);
    $store = kelvo_keep_store();
    $continuation = $move > 0 || $begin > 1;
    if ($continuation || $noFields) {
        $kept = $store->open($key, $begin);
        if ($kept === null && $begin > 1 && ($first = $store->open($key, 1)) !== null) {
            $first->close();
            kelvo_connect($db, $req);
            return 'OK' . kelvo_head(0, true, false);   // no such result
        }
        if ($kept !== null) {
            try {
                kelvo_connect($db, $req);
                if (!$kept->covers($move, $want)) {
                    throw new KelvoFail('These rows were not kept by the gateway (the result was larger than '
                        . (KELVO_KEEP_RESULT_MAX_BYTES >> 20) . ' MB); narrow the statement');
                }
                return $kept->answer($move, $want, !$noFields);
            } finally {
                $kept->close();
            }
        }
        if ($continuation) {
            // The key holds the password: a continuation that finds nothing
            // may be a guess. It logs in like any request, so that a wrong
            // password counts as a failed login, and is answered alike
            // whether the password was wrong or the result is gone.
            try {
                kelvo_connect($db, $req);
            } catch (KelvoRefusal $e) {
                throw $e;
            } catch (Throwable $e) {
                // The same answer as for a result no longer kept.
            }
            throw new KelvoFail('The rest of this result is no longer kept by the gateway (it is kept for '
                . (KELVO_KEEP_TTL / 60) . ' minutes after its last use); run the statement again');
        }
    }

    kelvo_connect($db, $req);
    return kelvo_after_list($db, $list, $trans,
        function () use ($db, $sql, $trim, $opt, $key, $want, $noFields, $allResults) {
            return kelvo_run_once($db, $sql, $trim, $opt === 'V', $key, $want, !$noFields, $allResults);
        });
}

/**
 * Runs the list statements, then $work, on the same connection; with
 * $trans all of it in one transaction, rolled back when any part fails.
 */
function kelvo_after_list(KelvoDbBase $db, array $list, $trans, callable $work) {
    if ($trans) {
        $db->begin();
    }
    try {
        foreach ($list as $i => $s) {
            kelvo_run_listed($db, $s, $i + 1);
        }
        $answer = $work();
        if ($trans) {
            $db->commit();
        }
    } catch (Throwable $e) {
        if ($trans) {
            kelvo_quiet_rollback($db);
        }
        throw $e;
    }
    return $answer;
}

function kelvo_quiet_rollback(KelvoDbBase $db) {
    try {
        $db->rollback();
    } catch (Throwable $e) {
        // The failure that caused the rollback is the one to report.
    }
}

function kelvo_run_listed(KelvoDbBase $db, $sql, $no) {
    try {
        $db->runAll($sql);
    } catch (Throwable $e) {
        throw new KelvoFail('SQL' . $no . ': ' . kelvo_message($e));
    }
}

/**
 * A plain read statement (it may run again for every slice). The first
 * slice reads only what it needs. A request for a later slice reads the
 * rest of the result once and keeps it, so that the slices after it cost
 * the database nothing; a page move outside what is kept reads afresh.
 */
function kelvo_exec_read(KelvoDbBase $db, array $req, KelvoSqlScan $scan, array $list, $trans, $begin, $move, $count,
                         $withFields, $trim) {
    $key = null;
    if ($begin === 1 && $count > 0) {
        $key = kelvo_keep_key($req, 'E');
        $store = kelvo_keep_store();
        if ($move === 0) {
            $store->forget($key, 'p');   // a new statement, or its first page again: read afresh
            $key = null;
        } else {
            $kept = $store->open($key, 'p');
            if ($kept !== null) {
                try {
                    if ($kept->covers($move, $count)) {
                        kelvo_connect($db, $req);
                        return $kept->answer($move, $count, $withFields);
                    }
                } finally {
                    $kept->close();
                }
            }
        }
    }
    kelvo_connect($db, $req);
    if ($count < 0 && $begin === 1 && !$trans && !$list && kelvo_stream_coding() !== '') {
        return kelvo_read_stream($db, $scan, $move, $withFields, $trim);
    }
    $answer = kelvo_after_list($db, $list, $trans,
        function () use ($db, $scan, $begin, $move, $count, $withFields, $trim, $key) {
            return $begin > 1 ? 'OK' . kelvo_head(0, true, false)
                : kelvo_read_slice($db, $scan, $move, $count, $withFields, $trim, $key);
        });
    if ($key !== null) {
        kelvo_keep_store()->evict($key);
    }
    return $answer;
}

/**
 * Rows $move+1 … $move+$count of a plain read ($count -1: all of them).
 * Where the system can skip rows itself the statement is limited;
 * otherwise the rows before the slice are passed over unformatted. With
 * $keepKey, the rows from $move on are also kept under it, up to the bounds.
 */
function kelvo_read_slice(KelvoDbBase $db, KelvoSqlScan $scan, $move, $count, $withFields, $trim, $keepKey) {
    $sql = $scan->statements ? $scan->statements[0] : '';
    $query = null;
    if ($count >= 0 && kelvo_is_limitable($scan)) {
        $query = $db->limitSql($sql, $move, ($keepKey !== null ? max($count, KELVO_KEEP_MAX_ROWS) : $count) + 1);
    }
    $limited = $query !== null;
    $res = $db->query($limited ? $query : $sql, false);
    $keep = null;
    try {
        $fields = $res->fields();
        if ($fields === null) {
            $next = $res->next();
            return 'OK' . kelvo_head($res->affected(), true, $next);
        }
        $w = new KelvoRowWriter($fields, $trim);
        if (!$limited) {
            kelvo_skip_rows($res, $move);
        }
        $fieldsText = kelvo_fields_text($fields);
        $out = '';
        $lengths = array();
        $n = 0;
        $eof = false;
        while ($count < 0 || $n < $count) {
            $r = $res->fetch();
            if ($r === null) {
                $eof = true;
                break;
            }
            $t = $w->row($r);
            $out .= $t;
            $lengths[] = strlen($t);
            $n++;
            if (strlen($out) > KELVO_MAX_ANSWER_BYTES) {
                throw kelvo_too_large();
            }
        }
        $w->check($out, $n);
        if (!$eof && $count === 0) {
            $eof = true;
        } elseif (!$eof && $keepKey === null) {
            $eof = $res->fetch() === null;
        } elseif (!$eof) {
            $keep = kelvo_keep_store()->writer($keepKey, 'p', $fieldsText, $move, $w, null);
            $keep->addText($out, $lengths);
            $complete = false;
            $more = 0;
            while (!$keep->full()) {
                $r = $res->fetch();
                if ($r === null) {
                    $complete = true;
                    break;
                }
                $keep->add($w->row($r));
                $more++;
            }
            if (!$complete && $keep->rows >= KELVO_KEEP_MAX_ROWS) {
                $complete = $res->fetch() === null;
            }
            $eof = $complete && $more === 0;
            if ($eof) {
                $keep->abort();
            } else {
                $keep->finish($complete, false, -1);
            }
            $keep = null;
        }
        return 'OK' . kelvo_head(-1, $eof, false) . ($withFields ? $fieldsText : '') . $out;
    } finally {
        if ($keep !== null) {
            $keep->abort();
        }
        $res->close();
    }
}

/** Passes over the next $n rows unformatted (fewer where the result ends). */
function kelvo_skip_rows(KelvoResults $res, $n) {
    for ($k = 0; $k < $n; $k++) {
        if ($res->fetch() === null) {
            return;
        }
    }
}

/**
 * All rows of a plain read from $move on, as an answer that is sent while
 * it is made: formatting, compressing and the transfer overlap instead of
 * following one another. A failure found before the first byte is an
 * answer as always; one found later can no longer replace the "OK", so
 * the compressed stream is left unfinished: the client sees a damaged
 * answer, never a short one that looks whole, and (being told by the
 * X-Kelvo-Streamed header that this was a plain read) asks again without
 * compression, which gets the failure in words.
 */
function kelvo_read_stream(KelvoDbBase $db, KelvoSqlScan $scan, $move, $withFields, $trim) {
    $res = $db->query($scan->statements ? $scan->statements[0] : '', false);
    try {
        $fields = $res->fields();
        if ($fields === null) {
            $next = $res->next();
            $answer = 'OK' . kelvo_head($res->affected(), true, $next);
            $res->close();
            return $answer;
        }
        kelvo_skip_rows($res, $move);
    } catch (Throwable $e) {
        $res->close();
        throw $e;
    }
    $w = new KelvoRowWriter($fields, $trim);
    $head = 'OK' . kelvo_head(-1, true, false) . ($withFields ? kelvo_fields_text($fields) : '');
    return new KelvoStream(function () use ($res, $w, $head) {
        try {
            yield $head;
            $out = '';
            $n = 0;
            $total = strlen($head);
            do {
                $r = $res->fetch();
                if ($r !== null) {
                    $out .= $w->row($r);
                    $n++;
                    if (strlen($out) < 262144) {
                        continue;
                    }
                }
                // A full piece, or the last one.
                if ($n > 0) {
                    $w->check($out, $n);
                    $total += strlen($out);
                    if ($total > KELVO_MAX_ANSWER_BYTES) {
                        throw kelvo_too_large();
                    }
                    yield $out;
                    $out = '';
                    $n = 0;
                }
            } while ($r !== null);
        } finally {
            $res->close();
        }
    });
}

/** An answer made while it is sent: a generator of its pieces. */
final class KelvoStream {
    public $pieces;

    public function __construct(callable $make) {
        $this->pieces = $make();
    }
}

/** The coding of a streamed answer: only a compressed one can show that it broke off. */
function kelvo_stream_coding() {
    if (headers_sent() || !function_exists('deflate_init')) {
        return '';
    }
    return kelvo_accepted_coding();
}

function kelvo_send_stream(KelvoStream $stream) {
    $GLOBALS['kelvo_answered'] = true;
    $coding = kelvo_stream_coding();
    $ctx = @deflate_init($coding === 'gzip' ? ZLIB_ENCODING_GZIP : ZLIB_ENCODING_DEFLATE,
        array('level' => KELVO_COMPRESS_LEVEL));
    if ($coding === '' || $ctx === false) {
        // Cannot happen after kelvo_stream_coding() said yes; a plain answer then.
        $text = '';
        foreach ($stream->pieces as $p) {
            $text .= $p;
        }
        kelvo_send($text);
        return;
    }
    kelvo_answer_headers($coding);
    header('X-Kelvo-Streamed: 1');
    // The web server must pass each piece on as it comes.
    header('X-Accel-Buffering: no');
    try {
        foreach ($stream->pieces as $p) {
            $z = deflate_add($ctx, kelvo_to_wire($p), ZLIB_SYNC_FLUSH);
            if ($z !== '') {
                echo $z;
                flush();
            }
        }
        echo deflate_add($ctx, '', ZLIB_FINISH);
    } catch (Throwable $e) {
        // Left unfinished on purpose (see kelvo_read_stream).
    }
    flush();
}

/**
 * Runs a statement text once. Every result is kept (each up to its bound)
 * for the slices, pages and results that the client asks for next, unless
 * the text gives a single count; the answer is that of the first result,
 * with $allResults followed by each further one (after KELVO_NEXT_RS, with
 * its field descriptions). With $vertical the rows of the first result are
 * joined column by column into one row.
 */
function kelvo_run_once(KelvoDbBase $db, $sql, $trim, $vertical, $key, $want, $withFields, $allResults = false) {
    $store = kelvo_keep_store();
    $store->drop($key);   // results of an earlier run of the same text
    if (trim($sql) === '') {
        return 'OK' . kelvo_head(0, true, false);
    }
    $answer = null;
    $no = 0;
    $keep = null;
    $budget = new KelvoKeepBudget();
    $counts = array();
    $res = $db->query($sql, false);
    try {
        $more = true;
        while ($more) {
            if (++$no > KELVO_KEEP_MAX_RESULTS) {
                throw kelvo_keep_too_much();
            }
            $fields = $res->fields();
            if ($fields === null) {
                $affected = $res->affected();
                $more = $res->next();
                if ($no === 1) {
                    $answer = 'OK' . kelvo_head($affected, true, $more);
                } elseif ($allResults) {
                    $answer .= KELVO_NEXT_RS . kelvo_head($affected, true, $more);
                }
                if ($more || $no > 1) {
                    $counts[$no] = array($affected, $more);
                }
                continue;
            }
            $w = new KelvoRowWriter($fields, $trim);
            $fieldsText = kelvo_fields_text($fields);
            if ($vertical) {
                $answer = kelvo_vertical($res, $fields, $w, $fieldsText, $withFields);
                while ($res->next()) {}
                break;
            }
            $keep = $store->writer($key, $no, $fieldsText, 0, $w, $budget);
            $out = '';
            $n = 0;
            $complete = true;
            while (($r = $res->fetch()) !== null) {
                if ($keep->full()) {
                    $complete = false;   // read on so that the statement ends, but keep no more
                    continue;
                }
                $t = $w->row($r);
                $keep->add($t);
                if (($no === 1 || $allResults) && $n < $want) {
                    $out .= $t;
                    $n++;
                    if (strlen($out) + strlen((string)$answer) > KELVO_MAX_ANSWER_BYTES) {
                        throw kelvo_too_large();
                    }
                }
            }
            $more = $res->next();
            $keep->finish($complete, $more, -1);   // checks every row kept, the answer's among them
            $eof = $want === 0 || ($n >= $keep->rows && $complete);
            if ($no === 1) {
                $answer = 'OK' . kelvo_head(-1, $eof, $more) . ($withFields ? $fieldsText : '') . $out;
            } elseif ($allResults) {
                $answer .= KELVO_NEXT_RS . kelvo_head(-1, $eof, $more) . $fieldsText . $out;
            }
            $keep = null;
        }
        $store->keepCounts($key, $counts, $budget);
    } catch (Throwable $e) {
        if ($keep !== null) {
            $keep->abort();
        }
        $store->drop($key);
        throw new KelvoFail(($no > 1 ? 'Result ' . $no . ': ' : '') . kelvo_message($e));
    } finally {
        $res->close();
    }
    if ($no > 0) {
        $store->evict($key);
    }
    return $answer === null ? 'OK' . kelvo_head(0, true, false) : $answer;
}

/** All rows of a result joined column by column into one row. */
function kelvo_vertical(KelvoResults $res, array $fields, KelvoRowWriter $w, $fieldsText, $withFields) {
    $parts = array_fill(0, count($fields), array());
    $bytes = 0;
    while (($r = $res->fetch()) !== null) {
        foreach ($r as $k => $v) {
            if ($v !== null) {
                $parts[$k][] = $v;
                $bytes += strlen($v);
            }
        }
        if ($bytes > KELVO_MAX_ANSWER_BYTES) {
            throw kelvo_too_large();
        }
    }
    $joined = array();
    foreach ($parts as $k => $p) {
        $joined[$k] = $p ? implode('', $p) : null;
    }
    $out = $w->row($joined);
    $w->check($out, 1);
    return 'OK' . kelvo_head(-1, true, false) . ($withFields ? $fieldsText : '') . $out;
}

function kelvo_batch_insert(KelvoDbBase $db, array $req, $head, array $rows, $trans) {
    if (trim($head) === '') {
        throw new KelvoFail('A batch insert needs its insert head in "SQL"');
    }
    kelvo_connect($db, $req);
    $n = kelvo_after_list($db, array(), $trans, function () use ($db, $head, $rows) {
        return $db->batchInsert($head, $rows);
    });
    return 'OK' . kelvo_head($n, true, false);
}

function kelvo_schema(KelvoDbBase $db, array $req) {
    kelvo_connect($db, $req);
    $schema = kelvo_int($req, 'Schema', -2);
    $last = kelvo_int($req, 'TotalRest', -1);
    $rest = array();
    for ($i = 0; $i <= $last && $i < 16; $i++) {
        $v = isset($req['Rest' . $i]) ? (string)$req['Rest' . $i] : 'Empty';
        $rest[$i] = ($v === 'Empty') ? null : $v;
    }
    list($fields, $rows) = $db->schema($schema, $rest);
    $w = new KelvoRowWriter($fields, false);
    $out = '';
    $n = 0;
    foreach ($rows as $r) {
        $out .= $w->row($r);
        $n++;
        if (strlen($out) > KELVO_MAX_ANSWER_BYTES) {
            throw kelvo_too_large();
        }
    }
    $w->check($out, $n);
    return 'OK' . kelvo_head(-1, true, false) . kelvo_fields_text($fields) . $out;
}

function kelvo_paths() {
    $root = isset($_SERVER['DOCUMENT_ROOT']) ? (string)$_SERVER['DOCUMENT_ROOT'] : '';
    $self = dirname((string)realpath(__FILE__));
    return 'OK' . $root . "\r\n" . $self;
}

function kelvo_main(KelvoDbBase $db) {
    kelvo_setup_errors();
    ob_start();
    // Until the gate is passed a request gets little time; after it, what
    // it asks for, within this side's cap.
    @set_time_limit(30);
    try {
        if (!isset($_SERVER['REQUEST_METHOD']) || $_SERVER['REQUEST_METHOD'] !== 'POST') {
            throw new KelvoFail('Kelvo gateway: requests are form posts');
        }
        $req = kelvo_request();
        $opt = strtoupper(trim(isset($req['Opt']) ? $req['Opt'] : ''));
        if ($opt !== 'T') {
            kelvo_gate($req);
            $req = kelvo_request_text($req);
            @set_time_limit(max(kelvo_timeout($req, 'CmdTimeout', 120, KELVO_MAX_TIME),
                kelvo_timeout($req, 'ConnTimeout', 12, KELVO_MAX_CONN_TIME)) + 30);
        }
        switch ($opt) {
            case 'T':
                $answer = 'OK' . VERSION . kelvo_script_tags();
                break;
            case 'P':
                $answer = kelvo_paths();
                break;
            case 'C':
                kelvo_connect($db, $req);
                $answer = 'OK' . kelvo_script_tags();
                break;
            case 'E':
            case 'V':
            case 'I':
                $answer = kelvo_exec($db, $req, $opt);
                break;
            case 'S':
                $answer = kelvo_schema($db, $req);
                break;
            default:
                throw new KelvoFail('Unknown operation "' . preg_replace('/[^A-Za-z0-9]/', '?', $opt) . '"');
        }
    } catch (KelvoRefusal $e) {
        $answer = $e->getMessage();
    } catch (Throwable $e) {
        $answer = kelvo_err_text(kelvo_message($e));
    }
    try {
        if (!($answer instanceof KelvoStream)) {
            $db->close();
        }
    } catch (Throwable $e) {
        // Closing after the answer is built changes nothing for the client.
    }
    while (ob_get_level() > 0) {
        ob_end_clean();
    }
    if ($answer instanceof KelvoStream) {
        kelvo_send_stream($answer);
        try {
            $db->close();
        } catch (Throwable $e) {
            // As above.
        }
    } else {
        kelvo_send($answer);
    }
}

// ---------------------------------------------------------------------------
// A statement text's results through PDO, for the systems that PHP reaches
// through a PDO driver.

final class KelvoPdoResults implements KelvoResults {
    private $st;
    private $fields = null;
    private $affected = 0;
    private $typeOf;

    public function __construct(PDOStatement $st, callable $typeOf) {
        $this->st = $st;
        $this->typeOf = $typeOf;
        $this->load();
    }

    private function load() {
        $n = $this->st->columnCount();
        if ($n === 0) {
            $this->fields = null;
            $this->affected = $this->st->rowCount();
            return;
        }
        $this->fields = array();
        for ($i = 0; $i < $n; $i++) {
            $meta = $this->st->getColumnMeta($i);
            if (!is_array($meta)) {
                $meta = array();
            }
            $this->fields[] = call_user_func($this->typeOf, $meta, $i);
        }
        $this->affected = -1;
    }

    public function fields() {
        return $this->fields;
    }

    public function fetch() {
        if ($this->fields === null) {
            return null;
        }
        $r = $this->st->fetch(PDO::FETCH_NUM);
        if (!is_array($r)) {
            return null;
        }
        foreach ($r as $k => $v) {
            if (is_resource($v)) {
                $r[$k] = stream_get_contents($v);
            } elseif ($v !== null && !is_string($v)) {
                $r[$k] = (string)$v;
            }
        }
        return $r;
    }

    public function affected() {
        return $this->affected;
    }

    public function next() {
        try {
            if (!$this->st->nextRowset()) {
                return false;
            }
        } catch (PDOException $e) {
            if (stripos($e->getMessage(), 'not support') !== false) {
                return false;
            }
            throw $e;
        }
        $this->load();
        return true;
    }

    public function close() {
        try {
            $this->st->closeCursor();
        } catch (Throwable $e) {
            // Nothing left to report.
        }
    }
}

/** A field of a PDO result, its type guessed from the driver's type name. */
function kelvo_pdo_field(array $meta, $i) {
    $name = isset($meta['name']) ? $meta['name'] : '';
    $native = strtoupper(isset($meta['native_type']) ? (string)$meta['native_type'] : '');
    $len = isset($meta['len']) ? (int)$meta['len'] : 0;
    $binary = false;
    if (preg_match('/BYTE|BLOB|BINARY|IMAGE|RAW/', $native)) {
        $t = AD_LONGVARBINARY;
        $binary = true;
    } elseif (preg_match('/TEXT|CLOB|LVARCHAR/', $native)) {
        $t = AD_LONGVARCHAR;
    } elseif (preg_match('/SMALLINT|TINYINT|BIT/', $native)) {
        $t = AD_SMALLINT;
    } elseif (preg_match('/BIGINT|INT8|SERIAL8/', $native)) {
        $t = AD_BIGINT;
    } elseif (preg_match('/INT|SERIAL/', $native)) {
        $t = AD_INTEGER;
    } elseif (preg_match('/MONEY|DEC|NUM/', $native)) {
        $t = AD_NUMERIC;
    } elseif (preg_match('/FLOAT|DOUBLE|REAL/', $native)) {
        $t = AD_DOUBLE;
    } elseif (preg_match('/TIMESTAMP|DATETIME/', $native)) {
        $t = AD_DBTIMESTAMP;
    } elseif (preg_match('/DATE/', $native)) {
        $t = AD_DBDATE;
    } elseif (preg_match('/^N?CHAR$/', $native)) {
        $t = AD_CHAR;
    } else {
        $t = AD_VARCHAR;
    }
    return new KelvoField($name, $t, $len, $binary);
}

/** Common work of the PDO-based parts. */
abstract class KelvoPdoDb extends KelvoDbBase {
    /** @var PDO|null */
    protected $pdo = null;

    protected function open($dsn, array $req) {
        $uid = isset($req['Uid']) ? (string)$req['Uid'] : '';
        $pwd = isset($req['Pwd']) ? (string)$req['Pwd'] : '';
        try {
            $this->pdo = new PDO($dsn, $uid, $pwd, array(
                PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
                PDO::ATTR_TIMEOUT => max(1, kelvo_int($req, 'ConnTimeout', 12)),
                PDO::ATTR_STRINGIFY_FETCHES => true,
            ));
        } catch (PDOException $e) {
            throw new KelvoFail('(' . $e->getCode() . ') ' . $e->getMessage());
        }
    }

    public function begin() {
        $this->pdo->beginTransaction();
    }

    public function commit() {
        $this->pdo->commit();
    }

    public function rollback() {
        if ($this->pdo->inTransaction()) {
            $this->pdo->rollBack();
        }
    }

    public function query($sql, $buffered) {
        return new KelvoPdoResults($this->pdo->query($sql), 'kelvo_pdo_field');
    }

    protected function rows($sql, array $params) {
        $st = $this->pdo->prepare($sql);
        $st->execute($params);
        $rows = $st->fetchAll(PDO::FETCH_NUM);
        $st->closeCursor();
        return $rows;
    }

    public function close() {
        $this->pdo = null;
    }
}

/** Field list of a schema rowset from (name, type, size) triples. */
function kelvo_schema_fields(array $spec) {
    $out = array();
    foreach ($spec as $s) {
        $out[] = new KelvoField($s[0], $s[1], isset($s[2]) ? $s[2] : 0);
    }
    return $out;
}

/** ADO's layout of the tables rowset (schema 20). */
function kelvo_tables_fields() {
    return kelvo_schema_fields(array(array('TABLE_CATALOG', AD_VARWCHAR, 128),
        array('TABLE_SCHEMA', AD_VARWCHAR, 128), array('TABLE_NAME', AD_VARWCHAR, 128),
        array('TABLE_TYPE', AD_VARWCHAR, 64), array('TABLE_GUID', AD_GUID, 16),
        array('DESCRIPTION', AD_VARWCHAR, 2048), array('TABLE_PROPID', AD_UNSIGNEDINT, 10),
        array('DATE_CREATED', AD_DATE, 8), array('DATE_MODIFIED', AD_DATE, 8)));
}

// ---------------------------------------------------------------------------
// MySQL and MariaDB through mysqli (mysqlnd). The connection speaks utf8mb4,
// so every character reaches the script as it is stored.

final class KelvoMyResults implements KelvoResults {
    private $m;
    private $res = null;
    private $buffered;
    private $fields = null;
    private $affected = 0;
    private $bits = array();   // BIT columns: index => bytes

    public function __construct(mysqli $m, $buffered) {
        $this->m = $m;
        $this->buffered = $buffered;
        $this->load();
    }

    private function load() {
        $res = $this->buffered ? $this->m->store_result() : $this->m->use_result();
        if ($res === false) {
            $this->res = null;
            $this->fields = null;
            $this->affected = (int)$this->m->affected_rows;
        } else {
            $this->res = $res;
            $list = $res->fetch_fields();
            $this->fields = kelvo_my_fields($list);
            $this->bits = array();
            foreach ($list as $i => $f) {
                if ($f->type === MYSQLI_TYPE_BIT) {
                    $this->bits[$i] = max(1, intdiv((int)$f->length + 7, 8));
                }
            }
            $this->affected = -1;
        }
    }

    public function fields() {
        return $this->fields;
    }

    public function fetch() {
        if ($this->res === null) {
            return null;
        }
        $r = $this->res->fetch_row();
        if (!is_array($r)) {
            return null;
        }
        foreach ($this->bits as $i => $n) {
            if (isset($r[$i])) {
                $r[$i] = kelvo_my_bit_bytes($r[$i], $n);
            }
        }
        return $r;
    }

    public function affected() {
        return $this->affected;
    }

    public function next() {
        if ($this->res !== null) {
            $this->res->free();
            $this->res = null;
        }
        if (!$this->m->more_results()) {
            return false;
        }
        $this->m->next_result();
        $this->load();
        return true;
    }

    public function close() {
        try {
            if ($this->res !== null) {
                $this->res->free();
                $this->res = null;
            }
            while ($this->m->more_results()) {
                $this->m->next_result();
                $r = $this->m->use_result();
                if ($r !== false) {
                    $r->free();
                }
            }
        } catch (Throwable $e) {
            // A later statement's failure was reported already, or does not
            // matter once the answer is decided.
        }
    }
}

/**
 * mysqlnd hands a BIT value over as its number in decimal digits; the
 * answer shows a BIT value as its bytes (0xA5 for b'10100101'), as every
 * other gateway does. Digits are divided down by hand: a BIT(64) value may
 * not fit a PHP integer.
 */
function kelvo_my_bit_bytes($v, $n) {
    $d = (string)$v;
    if ($d === '' || !ctype_digit($d)) {
        return $d;   // already bytes
    }
    $out = '';
    while ($d !== '0' && $d !== '') {
        $q = '';
        $rem = 0;
        for ($k = 0, $len = strlen($d); $k < $len; $k++) {
            $cur = $rem * 10 + (ord($d[$k]) - 48);
            $q .= chr(48 + intdiv($cur, 256));
            $rem = $cur % 256;
        }
        $out = chr($rem) . $out;
        $d = ltrim($q, '0');
    }
    return str_pad($out, $n, "\0", STR_PAD_LEFT);
}

/** Maximum bytes per character of a character set number. */
function kelvo_my_mbmaxlen($nr) {
    if ($nr == 28 || $nr == 87 || $nr == 1 || $nr == 84 || $nr == 24 || $nr == 86) {
        return 2;   // gbk, big5, gb2312
    }
    if ($nr == 33 || $nr == 83 || ($nr >= 192 && $nr <= 223)) {
        return 3;   // utf8mb3
    }
    if ($nr == 45 || $nr == 46 || ($nr >= 224 && $nr <= 247)) {
        return 4;   // utf8mb4
    }
    return 1;
}

/** ADO type of a mysqli field. */
function kelvo_my_fields(array $list) {
    $out = array();
    foreach ($list as $f) {
        $uns = ($f->flags & MYSQLI_UNSIGNED_FLAG) !== 0;
        $binary = false;
        $size = (int)$f->length;
        switch ($f->type) {
            case MYSQLI_TYPE_TINY:
                $t = $uns ? AD_UNSIGNEDTINYINT : AD_TINYINT;
                break;
            case MYSQLI_TYPE_SHORT:
            case MYSQLI_TYPE_YEAR:
                $t = $uns ? AD_UNSIGNEDSMALLINT : AD_SMALLINT;
                break;
            case MYSQLI_TYPE_INT24:
            case MYSQLI_TYPE_LONG:
                $t = $uns ? AD_UNSIGNEDINT : AD_INTEGER;
                break;
            case MYSQLI_TYPE_LONGLONG:
                $t = $uns ? AD_UNSIGNEDBIGINT : AD_BIGINT;
                break;
            case MYSQLI_TYPE_FLOAT:
                $t = AD_SINGLE;
                break;
            case MYSQLI_TYPE_DOUBLE:
                $t = AD_DOUBLE;
                break;
            case MYSQLI_TYPE_DECIMAL:
            case MYSQLI_TYPE_NEWDECIMAL:
                $t = AD_NUMERIC;
                break;
            case MYSQLI_TYPE_DATE:
            case MYSQLI_TYPE_NEWDATE:
                $t = AD_DBDATE;
                break;
            case MYSQLI_TYPE_TIME:
                $t = AD_DBTIME;
                break;
            case MYSQLI_TYPE_DATETIME:
            case MYSQLI_TYPE_TIMESTAMP:
                $t = AD_DBTIMESTAMP;
                break;
            case MYSQLI_TYPE_BIT:
                $t = AD_BINARY;
                $binary = true;
                break;
            case MYSQLI_TYPE_TINY_BLOB:
            case MYSQLI_TYPE_MEDIUM_BLOB:
            case MYSQLI_TYPE_LONG_BLOB:
            case MYSQLI_TYPE_BLOB:
            case MYSQLI_TYPE_GEOMETRY:
                $binary = $f->charsetnr == 63;
                $t = $binary ? AD_LONGVARBINARY : AD_LONGVARCHAR;
                break;
            case MYSQLI_TYPE_STRING:
                $binary = $f->charsetnr == 63 && !($f->flags & (MYSQLI_ENUM_FLAG | MYSQLI_SET_FLAG));
                if ($f->flags & (MYSQLI_ENUM_FLAG | MYSQLI_SET_FLAG)) {
                    $t = AD_VARCHAR;
                } else {
                    $t = $binary ? AD_BINARY : AD_CHAR;
                }
                break;
            default:   // VAR_STRING, VARCHAR, ENUM, SET, JSON, NULL
                $binary = $f->charsetnr == 63 && $f->type !== MYSQLI_TYPE_NULL
                    && ($f->type === MYSQLI_TYPE_VAR_STRING || $f->type === MYSQLI_TYPE_VARCHAR);
                $t = $binary ? AD_VARBINARY : AD_VARCHAR;
                break;
        }
        if (!$binary && in_array($t, array(AD_CHAR, AD_VARCHAR, AD_LONGVARCHAR), true)) {
            $size = intdiv($size, kelvo_my_mbmaxlen($f->charsetnr));
        }
        $out[] = new KelvoField($f->name, $t, min($size, 2147483647), $binary);
    }
    return $out;
}

/** ADO type of a column from information_schema's DATA_TYPE and COLUMN_TYPE. */
function kelvo_my_ado_type($dataType, $columnType) {
    $uns = stripos((string)$columnType, 'unsigned') !== false;
    switch (strtolower((string)$dataType)) {
        case 'tinyint': return $uns ? AD_UNSIGNEDTINYINT : AD_TINYINT;
        case 'smallint':
        case 'year': return $uns ? AD_UNSIGNEDSMALLINT : AD_SMALLINT;
        case 'mediumint':
        case 'int':
        case 'integer': return $uns ? AD_UNSIGNEDINT : AD_INTEGER;
        case 'bigint': return $uns ? AD_UNSIGNEDBIGINT : AD_BIGINT;
        case 'float': return AD_SINGLE;
        case 'double':
        case 'real': return AD_DOUBLE;
        case 'decimal':
        case 'numeric': return AD_NUMERIC;
        case 'date': return AD_DBDATE;
        case 'time': return AD_DBTIME;
        case 'datetime':
        case 'timestamp': return AD_DBTIMESTAMP;
        case 'char': return AD_CHAR;
        case 'varchar':
        case 'enum':
        case 'set': return AD_VARCHAR;
        case 'tinytext':
        case 'text':
        case 'mediumtext':
        case 'longtext':
        case 'json': return AD_LONGVARCHAR;
        case 'binary':
        case 'bit': return AD_BINARY;
        case 'varbinary': return AD_VARBINARY;
        default: return AD_LONGVARBINARY;   // blobs and spatial types
    }
}

/**
 * The connections that this worker process keeps open between requests
 * (mysqli's persistent links). mysqli keeps one for every host, port,
 * socket, user and password it was asked for, and a link that is not in
 * use cannot be closed from a script; so the gateway decides before each
 * login whether its connection may be kept: only for a login that worked
 * before against a server that answered as a database, and only while the
 * worker holds fewer than KELVO_REUSE_MAX_LINKS. The logins it keeps are
 * listed (as keyed hashes) in a small file per worker process.
 */
final class KelvoMyLinks {
    private $path;

    public function __construct() {
        $this->path = kelvo_state_sub('links') . DIRECTORY_SEPARATOR . getmypid();
    }

    /** Persistent links this process holds, whichever gateway copy made them. */
    private static function held() {
        $s = mysqli_get_links_stats();
        return (int)$s['active_plinks'] + (int)$s['cached_plinks'];
    }

    /** The listed logins; none when the process holds no link (a new process with an old number). */
    private static function decode($text) {
        $ids = array();
        foreach (explode("\n", (string)$text) as $l) {
            $l = trim($l);
            if ($l !== '') {
                $ids[$l] = true;
            }
        }
        return $ids && self::held() === 0 ? array() : $ids;
    }

    public function known($id) {
        return isset(self::decode(@file_get_contents($this->path))[$id]);
    }

    /** Lists the login as kept when there is room; false when its connection must close after the request. */
    public function admit($id) {
        return $this->change(function (array &$ids) use ($id) {
            if (!isset($ids[$id])) {
                if (count($ids) >= KELVO_REUSE_MAX_LINKS || self::held() >= KELVO_REUSE_MAX_LINKS) {
                    return false;
                }
                $ids[$id] = true;
            }
            return true;
        });
    }

    public function forget($id) {
        $this->change(function (array &$ids) use ($id) {
            unset($ids[$id]);
            return true;
        });
    }

    private function change(callable $fn) {
        $fh = kelvo_state_lock($this->path);
        try {
            $raw = stream_get_contents($fh);
            $ids = self::decode($raw);
            $result = $fn($ids);
            kelvo_state_rewrite($fh, implode("\n", array_keys($ids)) . "\n", strlen($raw));
        } finally {
            kelvo_state_unlock($fh);
        }
        if (mt_rand(0, 99) === 0) {
            // The lists of workers that ended: their links ended with them.
            foreach (glob(dirname($this->path) . DIRECTORY_SEPARATOR . '*') ?: array() as $f) {
                if (ctype_digit(basename($f)) && !file_exists('/proc/' . basename($f))
                    && time() - (int)@filemtime($f) > 3600) {
                    @unlink($f);
                }
            }
        }
        return $result;
    }
}

final class KelvoDb extends KelvoDbBase {
    /** @var mysqli|null */
    private $m = null;

    public function __construct() {
        $this->backslashEscapes = true;
        $this->hashComments = true;
        $this->backtickQuotes = true;
    }

    /**
     * "Conn" is a host, host:port, [v6 address]:port or localhost:/path/to/socket;
     * a full "host=…;port=…;socket=…;database=…" text is read as well.
     */
    public static function parseConn($conn) {
        $host = 'localhost';
        $port = 3306;
        $socket = null;
        $db = null;
        $conn = trim((string)$conn);
        if (strpos($conn, '=') !== false) {
            foreach (explode(';', $conn) as $kv) {
                $eq = strpos($kv, '=');
                if ($eq === false) {
                    continue;
                }
                $k = strtolower(trim(substr($kv, 0, $eq)));
                $v = trim(substr($kv, $eq + 1));
                if ($k === 'host' || $k === 'server') {
                    $conn = $v;
                } elseif ($k === 'port' && ctype_digit($v)) {
                    $port = (int)$v;
                } elseif ($k === 'socket') {
                    $socket = $v;
                } elseif ($k === 'database' || $k === 'db') {
                    $db = $v;
                }
            }
            if (strpos($conn, '=') !== false) {
                $conn = '';
            }
        }
        if ($conn !== '') {
            if (preg_match('/^\[([0-9A-Fa-f:.]+)\](?::(\d+))?$/', $conn, $m)) {
                $host = $m[1];
                if (isset($m[2])) {
                    $port = (int)$m[2];
                }
            } elseif (preg_match('#^([^:]*):(/.*)$#', $conn, $m)) {
                $host = $m[1] === '' ? 'localhost' : $m[1];
                $socket = $m[2];
            } elseif (preg_match('/^([^:]+):(\d+)$/', $conn, $m)) {
                $host = $m[1];
                $port = (int)$m[2];
            } else {
                $host = $conn;
            }
        }
        return array($host, $port, $socket, $db);
    }

    public function connect(array $req) {
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
        list($host, $port, $socket, $db) = self::parseConn(isset($req['Conn']) ? $req['Conn'] : '');
        kelvo_check_db_host($host, $port, $socket);
        if (isset($req['DB']) && trim($req['DB']) !== '') {
            $db = trim($req['DB']);
        }
        $uid = isset($req['Uid']) ? (string)$req['Uid'] : '';
        $pwd = isset($req['Pwd']) ? (string)$req['Pwd'] : '';
        $connTime = kelvo_timeout($req, 'ConnTimeout', 12, KELVO_MAX_CONN_TIME);
        $links = KELVO_REUSE_CONNECTIONS ? new KelvoMyLinks() : null;
        $link = hash_hmac('sha256', serialize(array(strtolower($host), $port, $socket, $uid, $pwd)), kelvo_secret());
        try {
            // A kept connection is taken up again with a new login (mysqli
            // changes its user with the request's password), so a dropped
            // account or a wrong password fails as on a new one. The
            // database is chosen afterwards, not in the login: mysqli keeps
            // one connection per login and database, and a worker would
            // otherwise keep one for every database it was ever asked for.
            if ($links !== null && $links->known($link)) {
                try {
                    $m = self::login('p:' . $host, $uid, $pwd, $port, $socket, $connTime, KELVO_MAX_TIME + 10);
                } catch (mysqli_sql_exception $e) {
                    $links->forget($link);   // mysqli closed it: the login no longer works
                    throw $e;
                }
            } else {
                // mysqli waits for the server's first words and the login
                // with its read time-out, which stays the connection's: a
                // first login with the connect time-out, so that a port
                // that never answers holds this worker for ConnTimeout
                // only, then the connection for the statements.
                $m = self::login($host, $uid, $pwd, $port, $socket, $connTime, $connTime);
                $r = $m->query('SELECT 1');
                $answered = $r instanceof mysqli_result && $r->fetch_row() === array('1');
                $m->close();
                if (!$answered) {
                    throw new KelvoFail('The server named in "Conn" took the login but does not answer as a database');
                }
                $keep = $links !== null && $links->admit($link);
                $m = self::login(($keep ? 'p:' : '') . $host, $uid, $pwd, $port, $socket, $connTime,
                    $keep ? KELVO_MAX_TIME + 10 : kelvo_timeout($req, 'CmdTimeout', 120, KELVO_MAX_TIME) + 10);
            }
            if ($m->character_set_name() !== 'utf8mb4') {
                $m->set_charset('utf8mb4');
            }
            if ($db !== null && $db !== '') {
                $m->select_db($db);
            }
        } catch (mysqli_sql_exception $e) {
            throw new KelvoFail('(' . $e->getCode() . ') ' . $e->getMessage(), $e->getCode());
        }
        $this->m = $m;
    }

    /**
     * One login; $readTime bounds every wait for the server (the client
     * gives up after CmdTimeout, and so does this worker). A kept
     * connection keeps the read time-out it was made with, so it is made
     * with the longest a request may ask for.
     */
    private static function login($host, $uid, $pwd, $port, $socket, $connTime, $readTime) {
        $m = mysqli_init();
        $m->options(MYSQLI_OPT_CONNECT_TIMEOUT, $connTime);
        $m->options(MYSQLI_OPT_READ_TIMEOUT, $readTime);
        // Never let a server make this script read a local file.
        $m->options(MYSQLI_OPT_LOCAL_INFILE, false);
        $m->options(MYSQLI_SET_CHARSET_NAME, 'utf8mb4');
        // An UPDATE reports the rows it matched, not only those whose
        // value changed: the browser takes one row as "done", and a row
        // saved with the value it already had is still the row it meant.
        $m->real_connect($host, $uid, $pwd, null, $port, $socket, MYSQLI_CLIENT_FOUND_ROWS);
        return $m;
    }

    public function isLoginFailure(Throwable $e) {
        // Unknown database, or no right to it: the login itself worked.
        return !in_array($e->getCode(), array(1044, 1049), true);
    }

    public function accountKey(array $req) {
        list($host, $port, $socket) = self::parseConn(isset($req['Conn']) ? $req['Conn'] : '');
        return strtolower($host) . "\n" . $port . "\n" . $socket . "\n" . (isset($req['Uid']) ? (string)$req['Uid'] : '');
    }

    public function begin() {
        $this->m->begin_transaction();
    }

    public function commit() {
        $this->m->commit();
    }

    public function rollback() {
        $this->m->rollback();
    }

    public function query($sql, $buffered) {
        $this->m->multi_query($sql);
        return new KelvoMyResults($this->m, $buffered);
    }

    public function limitSql($sql, $offset, $count) {
        // A new line, so that a comment at the end of the text cannot swallow the clause.
        return $sql . "\nLIMIT " . (int)$offset . ', ' . (int)$count;
    }

    public function batchInsert($head, array $rows) {
        $h = rtrim($head);
        $multi = preg_match('/\bVALUES$/i', $h) === 1;
        foreach ($rows as $r) {
            if (substr(ltrim($r), 0, 1) !== '(') {
                $multi = false;
            }
        }
        if (!$multi) {
            return parent::batchInsert($head, $rows);
        }
        // One statement for many rows, cut well below max_allowed_packet.
        $n = 0;
        $chunk = array();
        $bytes = 0;
        foreach ($rows as $r) {
            $chunk[] = trim($r);
            $bytes += strlen($r) + 1;
            if ($bytes > 512 * 1024) {
                $n += $this->runAll($h . ' ' . implode(',', $chunk));
                $chunk = array();
                $bytes = 0;
            }
        }
        if ($chunk) {
            $n += $this->runAll($h . ' ' . implode(',', $chunk));
        }
        return $n;
    }

    public function close() {
        if ($this->m !== null) {
            $this->m->close();
            $this->m = null;
        }
    }

    // -- schema rowsets, from information_schema with ADO's column layouts --

    private function rows($sql, array $params) {
        $st = $this->m->prepare($sql);
        if ($params) {
            $st->bind_param(str_repeat('s', count($params)), ...$params);
        }
        $st->execute();
        $res = $st->get_result();
        $rows = $res->fetch_all(MYSQLI_NUM);
        $st->close();
        return $rows;
    }

    private static function b($v) {
        return $v ? 'True' : 'False';
    }

    public function schema($schema, array $rest) {
        $r = function ($i) use ($rest) {
            return isset($rest[$i]) ? $rest[$i] : null;
        };
        $W = AD_VARWCHAR;
        switch ($schema) {
            case 1:   // catalogs
                $rows = $this->rows('SELECT SCHEMA_NAME, NULL FROM information_schema.SCHEMATA'
                    . ' WHERE SCHEMA_NAME = COALESCE(?, SCHEMA_NAME) ORDER BY 1', array($r(0)));
                return array(kelvo_schema_fields(array(array('CATALOG_NAME', $W, 64), array('DESCRIPTION', $W, 255))), $rows);

            case 20:  // tables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
                $rows = $this->rows('SELECT * FROM (SELECT TABLE_SCHEMA, NULL AS S, TABLE_NAME,'
                    . " CASE WHEN TABLE_SCHEMA IN ('information_schema','mysql','performance_schema','sys')"
                    . "   OR TABLE_TYPE = 'SYSTEM VIEW' THEN 'SYSTEM TABLE'"
                    . " WHEN TABLE_TYPE = 'VIEW' THEN 'VIEW' ELSE 'TABLE' END AS TT,"
                    . ' NULL AS G, TABLE_COMMENT, NULL AS P, CREATE_TIME, UPDATE_TIME'
                    . ' FROM information_schema.TABLES'
                    . ' WHERE TABLE_SCHEMA = COALESCE(?, DATABASE(), TABLE_SCHEMA)'
                    . ' AND TABLE_NAME = COALESCE(?, TABLE_NAME)) t'
                    . ' WHERE TT = COALESCE(?, TT) ORDER BY TT, TABLE_SCHEMA, TABLE_NAME',
                    array($r(0), $r(2), $r(3)));
                return array(kelvo_schema_fields(array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('TABLE_TYPE', $W, 64), array('TABLE_GUID', AD_GUID, 16),
                    array('DESCRIPTION', $W, 2048), array('TABLE_PROPID', AD_UNSIGNEDINT, 10),
                    array('DATE_CREATED', AD_DATE, 8), array('DATE_MODIFIED', AD_DATE, 8))), $rows);

            case 4:   // columns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME
                $src = $this->rows('SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION,'
                    . ' COLUMN_DEFAULT, IS_NULLABLE, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH,'
                    . ' CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, DATETIME_PRECISION,'
                    . ' CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_COMMENT, EXTRA'
                    . ' FROM information_schema.COLUMNS'
                    . ' WHERE TABLE_SCHEMA = COALESCE(?, DATABASE(), TABLE_SCHEMA)'
                    . ' AND TABLE_NAME = COALESCE(?, TABLE_NAME) AND COLUMN_NAME = COALESCE(?, COLUMN_NAME)'
                    . ' ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION', array($r(0), $r(2), $r(3)));
                $rows = array();
                foreach ($src as $c) {
                    $nullable = $c[5] === 'YES';
                    $type = kelvo_my_ado_type($c[6], $c[7]);
                    $long = in_array($type, array(AD_LONGVARCHAR, AD_LONGVARBINARY), true);
                    // DBCOLUMNFLAGS: WRITE 0x4, ISNULLABLE 0x20, MAYBENULL 0x40, ISLONG 0x80, ISFIXEDLENGTH 0x10
                    $flags = 0x4 | ($nullable ? 0x60 : 0) | ($long ? 0x80 : 0)
                        | (in_array($type, array(AD_CHAR, AD_BINARY), true) ? 0x10 : 0);
                    $rows[] = array($c[0], null, $c[1], $c[2], null, null, $c[3],
                        self::b($c[4] !== null), $c[4], $flags, self::b($nullable), $type, null,
                        $c[8], $c[9], $c[10], $c[11], $c[12], null, null, $c[13], null, null, $c[14],
                        null, null, null, $c[15]);
                }
                return array(kelvo_schema_fields(array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('COLUMN_NAME', $W, 64), array('COLUMN_GUID', AD_GUID, 16),
                    array('COLUMN_PROPID', AD_UNSIGNEDINT, 10), array('ORDINAL_POSITION', AD_UNSIGNEDINT, 10),
                    array('COLUMN_HASDEFAULT', AD_BOOLEAN, 2), array('COLUMN_DEFAULT', $W, 2048),
                    array('COLUMN_FLAGS', AD_UNSIGNEDINT, 10), array('IS_NULLABLE', AD_BOOLEAN, 2),
                    array('DATA_TYPE', AD_UNSIGNEDSMALLINT, 5), array('TYPE_GUID', AD_GUID, 16),
                    array('CHARACTER_MAXIMUM_LENGTH', AD_UNSIGNEDINT, 10),
                    array('CHARACTER_OCTET_LENGTH', AD_UNSIGNEDINT, 10),
                    array('NUMERIC_PRECISION', AD_UNSIGNEDSMALLINT, 5), array('NUMERIC_SCALE', AD_SMALLINT, 5),
                    array('DATETIME_PRECISION', AD_UNSIGNEDINT, 10), array('CHARACTER_SET_CATALOG', $W, 64),
                    array('CHARACTER_SET_SCHEMA', $W, 64), array('CHARACTER_SET_NAME', $W, 64),
                    array('COLLATION_CATALOG', $W, 64), array('COLLATION_SCHEMA', $W, 64),
                    array('COLLATION_NAME', $W, 64), array('DOMAIN_CATALOG', $W, 64),
                    array('DOMAIN_SCHEMA', $W, 64), array('DOMAIN_NAME', $W, 64),
                    array('DESCRIPTION', $W, 1024))), $rows);

            case 12:  // indexes: TABLE_CATALOG, TABLE_SCHEMA, INDEX_NAME, TYPE, TABLE_NAME
                $src = $this->rows('SELECT TABLE_SCHEMA, TABLE_NAME, INDEX_SCHEMA, INDEX_NAME, NON_UNIQUE,'
                    . ' INDEX_TYPE, SEQ_IN_INDEX, COLUMN_NAME, COLLATION, CARDINALITY'
                    . ' FROM information_schema.STATISTICS'
                    . ' WHERE TABLE_SCHEMA = COALESCE(?, DATABASE(), TABLE_SCHEMA)'
                    . ' AND INDEX_NAME = COALESCE(?, INDEX_NAME) AND TABLE_NAME = COALESCE(?, TABLE_NAME)'
                    . ' ORDER BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX',
                    array($r(0), $r(2), $r(4)));
                $types = array('BTREE' => 1, 'HASH' => 2, 'FULLTEXT' => 3);
                $rows = array();
                foreach ($src as $c) {
                    $type = isset($types[strtoupper((string)$c[5])]) ? $types[strtoupper((string)$c[5])] : 4;
                    if ($r(3) !== null && (string)$type !== trim($r(3))) {
                        continue;
                    }
                    $primary = $c[3] === 'PRIMARY';
                    $rows[] = array($c[0], null, $c[1], $c[2], null, $c[3], self::b($primary),
                        self::b((int)$c[4] === 0), self::b($primary), $type, null, null, null,
                        'False', 'True', null, $c[6], $c[7], null, null,
                        $c[8] === 'A' ? 1 : ($c[8] === 'D' ? 2 : null), $c[9], null, null, null);
                }
                return array(kelvo_schema_fields(array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('INDEX_CATALOG', $W, 64), array('INDEX_SCHEMA', $W, 64),
                    array('INDEX_NAME', $W, 64), array('PRIMARY_KEY', AD_BOOLEAN, 2), array('UNIQUE', AD_BOOLEAN, 2),
                    array('CLUSTERED', AD_BOOLEAN, 2), array('TYPE', AD_UNSIGNEDSMALLINT, 5),
                    array('FILL_FACTOR', AD_INTEGER, 10), array('INITIAL_SIZE', AD_INTEGER, 10),
                    array('NULLS', AD_INTEGER, 10), array('SORT_BOOKMARKS', AD_BOOLEAN, 2),
                    array('AUTO_UPDATE', AD_BOOLEAN, 2), array('NULL_COLLATION', AD_INTEGER, 10),
                    array('ORDINAL_POSITION', AD_UNSIGNEDINT, 10), array('COLUMN_NAME', $W, 64),
                    array('COLUMN_GUID', AD_GUID, 16), array('COLUMN_PROPID', AD_UNSIGNEDINT, 10),
                    array('COLLATION', AD_SMALLINT, 5), array('CARDINALITY', AD_UNSIGNEDBIGINT, 20),
                    array('PAGES', AD_INTEGER, 10), array('FILTER_CONDITION', $W, 64),
                    array('INTEGRATED', AD_BOOLEAN, 2))), $rows);

            case 16:  // procedures: PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME, PROCEDURE_TYPE
                $rows = $this->rows('SELECT ROUTINE_SCHEMA, NULL, ROUTINE_NAME,'
                    . " CASE ROUTINE_TYPE WHEN 'FUNCTION' THEN 3 ELSE 2 END AS PT,"
                    . ' ROUTINE_DEFINITION, ROUTINE_COMMENT, CREATED, LAST_ALTERED'
                    . ' FROM information_schema.ROUTINES'
                    . ' WHERE ROUTINE_SCHEMA = COALESCE(?, DATABASE(), ROUTINE_SCHEMA)'
                    . ' AND ROUTINE_NAME = COALESCE(?, ROUTINE_NAME)'
                    . " AND CASE ROUTINE_TYPE WHEN 'FUNCTION' THEN '3' ELSE '2' END = COALESCE(?,"
                    . " CASE ROUTINE_TYPE WHEN 'FUNCTION' THEN '3' ELSE '2' END)"
                    . ' ORDER BY 1, 3', array($r(0), $r(2), $r(3)));
                return array(kelvo_schema_fields(array(array('PROCEDURE_CATALOG', $W, 64), array('PROCEDURE_SCHEMA', $W, 64),
                    array('PROCEDURE_NAME', $W, 64), array('PROCEDURE_TYPE', AD_SMALLINT, 5),
                    array('PROCEDURE_DEFINITION', AD_LONGVARWCHAR, 1073741823), array('DESCRIPTION', $W, 1024),
                    array('DATE_CREATED', AD_DATE, 8), array('DATE_MODIFIED', AD_DATE, 8))), $rows);

            case 23:  // views: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME
                $src = $this->rows('SELECT TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, IS_UPDATABLE'
                    . ' FROM information_schema.VIEWS'
                    . ' WHERE TABLE_SCHEMA = COALESCE(?, DATABASE(), TABLE_SCHEMA)'
                    . ' AND TABLE_NAME = COALESCE(?, TABLE_NAME) ORDER BY 1, 2', array($r(0), $r(2)));
                $rows = array();
                foreach ($src as $c) {
                    $rows[] = array($c[0], null, $c[1], $c[2], self::b($c[3] !== 'NONE'),
                        self::b($c[4] === 'YES'), null, null, null);
                }
                return array(kelvo_schema_fields(array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('VIEW_DEFINITION', AD_LONGVARWCHAR, 1073741823),
                    array('CHECK_OPTION', AD_BOOLEAN, 2), array('IS_UPDATABLE', AD_BOOLEAN, 2),
                    array('DESCRIPTION', $W, 1024), array('DATE_CREATED', AD_DATE, 8),
                    array('DATE_MODIFIED', AD_DATE, 8))), $rows);

            case 27:  // foreign keys: PK_TABLE_CATALOG, PK_TABLE_SCHEMA, PK_TABLE_NAME, FK_TABLE_CATALOG, FK_TABLE_SCHEMA, FK_TABLE_NAME
                $fkCat = $r(3);
                if ($fkCat === null && $r(0) === null) {
                    $fkCat = '';   // current database, below
                }
                $rows = $this->rows('SELECT k.REFERENCED_TABLE_SCHEMA, NULL, k.REFERENCED_TABLE_NAME,'
                    . ' k.REFERENCED_COLUMN_NAME, NULL, NULL, k.TABLE_SCHEMA, NULL, k.TABLE_NAME, k.COLUMN_NAME,'
                    . ' NULL, NULL, k.ORDINAL_POSITION, rc.UPDATE_RULE, rc.DELETE_RULE,'
                    . ' rc.UNIQUE_CONSTRAINT_NAME, k.CONSTRAINT_NAME, 3'
                    . ' FROM information_schema.KEY_COLUMN_USAGE k'
                    . ' JOIN information_schema.REFERENTIAL_CONSTRAINTS rc'
                    . '   ON rc.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND rc.CONSTRAINT_NAME = k.CONSTRAINT_NAME'
                    . '  AND rc.TABLE_NAME = k.TABLE_NAME'
                    . ' WHERE k.REFERENCED_TABLE_NAME IS NOT NULL'
                    . ' AND k.REFERENCED_TABLE_SCHEMA = COALESCE(?, k.REFERENCED_TABLE_SCHEMA)'
                    . ' AND k.REFERENCED_TABLE_NAME = COALESCE(?, k.REFERENCED_TABLE_NAME)'
                    . " AND k.TABLE_SCHEMA = COALESCE(NULLIF(?, ''), IF(? = '', DATABASE(), NULL), k.TABLE_SCHEMA)"
                    . ' AND k.TABLE_NAME = COALESCE(?, k.TABLE_NAME)'
                    . ' ORDER BY k.TABLE_SCHEMA, k.TABLE_NAME, k.CONSTRAINT_NAME, k.ORDINAL_POSITION',
                    array($r(0), $r(2), $fkCat, $fkCat, $r(5)));
                return array(kelvo_schema_fields(array(array('PK_TABLE_CATALOG', $W, 64), array('PK_TABLE_SCHEMA', $W, 64),
                    array('PK_TABLE_NAME', $W, 64), array('PK_COLUMN_NAME', $W, 64),
                    array('PK_COLUMN_GUID', AD_GUID, 16), array('PK_COLUMN_PROPID', AD_UNSIGNEDINT, 10),
                    array('FK_TABLE_CATALOG', $W, 64), array('FK_TABLE_SCHEMA', $W, 64),
                    array('FK_TABLE_NAME', $W, 64), array('FK_COLUMN_NAME', $W, 64),
                    array('FK_COLUMN_GUID', AD_GUID, 16), array('FK_COLUMN_PROPID', AD_UNSIGNEDINT, 10),
                    array('ORDINAL', AD_UNSIGNEDINT, 10), array('UPDATE_RULE', $W, 64),
                    array('DELETE_RULE', $W, 64), array('PK_NAME', $W, 64), array('FK_NAME', $W, 64),
                    array('DEFERRABILITY', AD_SMALLINT, 5))), $rows);

            case 28:  // primary keys: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME
                $rows = $this->rows('SELECT TABLE_SCHEMA, NULL, TABLE_NAME, COLUMN_NAME, NULL, NULL,'
                    . ' ORDINAL_POSITION, CONSTRAINT_NAME FROM information_schema.KEY_COLUMN_USAGE'
                    . " WHERE CONSTRAINT_NAME = 'PRIMARY'"
                    . ' AND TABLE_SCHEMA = COALESCE(?, DATABASE(), TABLE_SCHEMA)'
                    . ' AND TABLE_NAME = COALESCE(?, TABLE_NAME)'
                    . ' ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION', array($r(0), $r(2)));
                return array(kelvo_schema_fields(array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('COLUMN_NAME', $W, 64), array('COLUMN_GUID', AD_GUID, 16),
                    array('COLUMN_PROPID', AD_UNSIGNEDINT, 10), array('ORDINAL', AD_UNSIGNEDINT, 10),
                    array('PK_NAME', $W, 64))), $rows);

            case 22:  // provider types: DATA_TYPE, BEST_MATCH
                return array(kelvo_schema_fields(array(array('TYPE_NAME', $W, 32), array('DATA_TYPE', AD_UNSIGNEDSMALLINT, 5),
                    array('COLUMN_SIZE', AD_UNSIGNEDINT, 10), array('LITERAL_PREFIX', $W, 8),
                    array('LITERAL_SUFFIX', $W, 8), array('CREATE_PARAMS', $W, 32),
                    array('IS_NULLABLE', AD_BOOLEAN, 2), array('CASE_SENSITIVE', AD_BOOLEAN, 2),
                    array('SEARCHABLE', AD_UNSIGNEDINT, 10), array('UNSIGNED_ATTRIBUTE', AD_BOOLEAN, 2),
                    array('FIXED_PREC_SCALE', AD_BOOLEAN, 2), array('AUTO_UNIQUE_VALUE', AD_BOOLEAN, 2),
                    array('LOCAL_TYPE_NAME', $W, 32), array('MINIMUM_SCALE', AD_SMALLINT, 5),
                    array('MAXIMUM_SCALE', AD_SMALLINT, 5), array('GUID', AD_GUID, 16),
                    array('TYPELIB', $W, 32), array('VERSION', $W, 32), array('IS_LONG', AD_BOOLEAN, 2),
                    array('BEST_MATCH', AD_BOOLEAN, 2), array('IS_FIXEDLENGTH', AD_BOOLEAN, 2))),
                    self::providerTypes($r(0), $r(1)));
        }
        return parent::schema($schema, $rest);
    }

    private static function providerTypes($dataType, $bestMatch) {
        // name, ADO type, size, prefix, suffix, create params, case sensitive,
        // unsigned, fixed scale, auto-unique, min scale, max scale, long, fixed length
        $types = array(
            array('tinyint', AD_TINYINT, 3, null, null, null, 0, 0, 1, 1, 0, 0, 0, 1),
            array('tinyint unsigned', AD_UNSIGNEDTINYINT, 3, null, null, null, 0, 1, 1, 1, 0, 0, 0, 1),
            array('smallint', AD_SMALLINT, 5, null, null, null, 0, 0, 1, 1, 0, 0, 0, 1),
            array('smallint unsigned', AD_UNSIGNEDSMALLINT, 5, null, null, null, 0, 1, 1, 1, 0, 0, 0, 1),
            array('year', AD_SMALLINT, 4, null, null, null, 0, 1, 1, 0, 0, 0, 0, 1),
            array('mediumint', AD_INTEGER, 7, null, null, null, 0, 0, 1, 1, 0, 0, 0, 1),
            array('int', AD_INTEGER, 10, null, null, null, 0, 0, 1, 1, 0, 0, 0, 1),
            array('int unsigned', AD_UNSIGNEDINT, 10, null, null, null, 0, 1, 1, 1, 0, 0, 0, 1),
            array('bigint', AD_BIGINT, 19, null, null, null, 0, 0, 1, 1, 0, 0, 0, 1),
            array('bigint unsigned', AD_UNSIGNEDBIGINT, 20, null, null, null, 0, 1, 1, 1, 0, 0, 0, 1),
            array('float', AD_SINGLE, 7, null, null, null, 0, 0, 0, 0, null, null, 0, 1),
            array('double', AD_DOUBLE, 15, null, null, null, 0, 0, 0, 0, null, null, 0, 1),
            array('decimal', AD_NUMERIC, 65, null, null, 'precision,scale', 0, 0, 1, 0, 0, 30, 0, 1),
            array('date', AD_DBDATE, 10, "'", "'", null, 0, null, 0, 0, null, null, 0, 1),
            array('time', AD_DBTIME, 16, "'", "'", null, 0, null, 0, 0, null, null, 0, 1),
            array('datetime', AD_DBTIMESTAMP, 26, "'", "'", null, 0, null, 0, 0, null, null, 0, 1),
            array('timestamp', AD_DBTIMESTAMP, 26, "'", "'", null, 0, null, 0, 0, null, null, 0, 1),
            array('char', AD_CHAR, 255, "'", "'", 'length', 0, null, 0, 0, null, null, 0, 1),
            array('varchar', AD_VARCHAR, 65535, "'", "'", 'max length', 0, null, 0, 0, null, null, 0, 0),
            array('enum', AD_VARCHAR, 65535, "'", "'", null, 0, null, 0, 0, null, null, 0, 0),
            array('set', AD_VARCHAR, 64, "'", "'", null, 0, null, 0, 0, null, null, 0, 0),
            array('tinytext', AD_LONGVARCHAR, 255, "'", "'", null, 0, null, 0, 0, null, null, 1, 0),
            array('text', AD_LONGVARCHAR, 65535, "'", "'", null, 0, null, 0, 0, null, null, 1, 0),
            array('mediumtext', AD_LONGVARCHAR, 16777215, "'", "'", null, 0, null, 0, 0, null, null, 1, 0),
            array('longtext', AD_LONGVARCHAR, 2147483647, "'", "'", null, 0, null, 0, 0, null, null, 1, 0),
            array('binary', AD_BINARY, 255, '0x', null, 'length', 1, null, 0, 0, null, null, 0, 1),
            array('varbinary', AD_VARBINARY, 65535, '0x', null, 'max length', 1, null, 0, 0, null, null, 0, 0),
            array('bit', AD_BINARY, 64, "b'", "'", 'length', 0, null, 0, 0, null, null, 0, 1),
            array('tinyblob', AD_LONGVARBINARY, 255, '0x', null, null, 1, null, 0, 0, null, null, 1, 0),
            array('blob', AD_LONGVARBINARY, 65535, '0x', null, null, 1, null, 0, 0, null, null, 1, 0),
            array('mediumblob', AD_LONGVARBINARY, 16777215, '0x', null, null, 1, null, 0, 0, null, null, 1, 0),
            array('longblob', AD_LONGVARBINARY, 2147483647, '0x', null, null, 1, null, 0, 0, null, null, 1, 0),
        );
        $rows = array();
        $seen = array();
        foreach ($types as $t) {
            if ($dataType !== null && (string)$t[1] !== trim($dataType)) {
                continue;
            }
            // The first type of each ADO type is its best match.
            $best = !isset($seen[$t[1]]);
            $seen[$t[1]] = true;
            if ($bestMatch !== null && self::b($best) !== (kelvo_bool_text($bestMatch) ? 'True' : 'False')) {
                continue;
            }
            $rows[] = array($t[0], $t[1], $t[2], $t[3], $t[4], $t[5], 'True', self::b($t[6]),
                4, $t[7] === null ? null : self::b($t[7]), self::b($t[8]), self::b($t[9]),
                $t[0], $t[10], $t[11], null, null, null, self::b($t[12]), self::b($best), self::b($t[13]));
        }
        return $rows;
    }
}

/** A restriction value read as a boolean ("True", "-1", "1"). */
function kelvo_bool_text($v) {
    $v = strtolower(trim((string)$v));
    return $v === 'true' || $v === '-1' || $v === '1';
}

kelvo_main(new KelvoDb());
