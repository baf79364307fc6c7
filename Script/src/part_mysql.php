<?php
// @system MySQL
// @file kelvo_mysql.php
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
