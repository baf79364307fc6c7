<?php
// @system PostgreSQL
// @file kelvo_pgsql.php
// ---------------------------------------------------------------------------
// PostgreSQL through the pgsql extension (libpq). "Conn" is a host, host:port,
// [v6 address]:port or a socket folder (/run/postgresql), or a
// "host=…;port=…;database=…;sslmode=…" text; "DB" (or "database=") names
// the database, which PostgreSQL chooses at the login. The connection speaks
// UTF-8, writes dates in ISO form and bytea as hexadecimal digits, and reads
// statements with standard strings, so that the script splits a statement
// text as the server does.
//
// A connection is opened for each request and closed after it: PostgreSQL
// cannot log in again on an open connection, and a kept one would outlive a
// dropped account or a changed password.

define("KELVO_PG_NO_COPY", 'COPY … FROM STDIN and COPY … TO STDOUT cannot run through the gateway; use INSERT or SELECT');

/** ADO type and size of a PostgreSQL type (its oid); the same table as the JSP gateway's. */
function kelvo_pg_type($oid) {
    static $types = array(
        16 => array(AD_BOOLEAN, 1), 17 => array(AD_LONGVARBINARY, 1073741823), 18 => array(AD_CHAR, 1),
        19 => array(AD_VARCHAR, 63), 20 => array(AD_BIGINT, 19), 21 => array(AD_SMALLINT, 5),
        23 => array(AD_INTEGER, 10), 25 => array(AD_LONGVARCHAR, 1073741823), 26 => array(AD_UNSIGNEDINT, 10),
        114 => array(AD_LONGVARCHAR, 1073741823), 142 => array(AD_LONGVARCHAR, 1073741823),
        700 => array(AD_SINGLE, 8), 701 => array(AD_DOUBLE, 17), 790 => array(AD_CURRENCY, 19),
        1042 => array(AD_CHAR, 10485760), 1043 => array(AD_VARCHAR, 10485760), 1082 => array(AD_DBDATE, 13),
        1083 => array(AD_DBTIME, 15), 1114 => array(AD_DBTIMESTAMP, 29), 1184 => array(AD_DBTIMESTAMP, 35),
        1266 => array(AD_DBTIME, 21), 1700 => array(AD_NUMERIC, 1000), 2950 => array(AD_GUID, 36),
        3802 => array(AD_LONGVARCHAR, 1073741823),
    );
    $oid = (int)$oid;
    return isset($types[$oid]) ? $types[$oid] : array(AD_VARCHAR, 1073741823);
}

/** The message of a failed result: "(SQLSTATE) message (detail)". */
function kelvo_pg_result_error($res) {
    $state = (string)pg_result_error_field($res, PGSQL_DIAG_SQLSTATE);
    $msg = (string)pg_result_error_field($res, PGSQL_DIAG_MESSAGE_PRIMARY);
    if ($msg === '') {
        $msg = trim((string)pg_result_error($res));
    }
    $detail = (string)pg_result_error_field($res, PGSQL_DIAG_MESSAGE_DETAIL);
    return ($state !== '' ? '(' . $state . ') ' : '') . $msg . ($detail !== '' ? ' (' . $detail . ')' : '');
}

/** Runs one statement of the script's own; its failure is thrown with its SQLSTATE. */
function kelvo_pg_run($c, $sql) {
    if (!@pg_send_query($c, $sql)) {
        throw new KelvoFail(trim((string)pg_last_error($c)));
    }
    $r = pg_get_result($c);
    while (($more = pg_get_result($c)) !== false) {
        pg_free_result($more);
    }
    $st = $r === false ? PGSQL_FATAL_ERROR : pg_result_status($r);
    if ($st !== PGSQL_COMMAND_OK && $st !== PGSQL_TUPLES_OK) {
        throw new KelvoFail($r === false ? trim((string)pg_last_error($c)) : kelvo_pg_result_error($r));
    }
    return $r;
}

/**
 * The results of a statement text. A text runs through one simple query,
 * so that several statements run as the server runs them (one implicit
 * transaction) and each gives its own result. A single read whose rows
 * are read once from start to end runs through a cursor instead, so that
 * neither libpq nor PHP ever holds more than one batch of its rows.
 */
final class KelvoPgResults implements KelvoResults {
    const BATCH = 5000;

    private $c;
    private $res = null;
    private $fields = null;
    private $affected = 0;
    private $bytea = array();   // indexes of bytea fields: "\x…" becomes "0x…"
    private $cursor = false;
    private $began = false;
    private $row = 0;           // next row of $res
    private $rows = 0;          // rows in $res
    private $cursorEnd = false;
    private $stuck = false;     // the connection is in a COPY state: it is only closed

    public function __construct($c, $sql, $cursor) {
        $this->c = $c;
        $this->cursor = $cursor;
        if ($cursor) {
            if (pg_transaction_status($c) === PGSQL_TRANSACTION_IDLE) {
                $this->run('BEGIN');
                $this->began = true;
            }
            try {
                $this->run('DECLARE kelvo_rows NO SCROLL CURSOR FOR ' . $sql);
                $this->take($this->run('FETCH FORWARD ' . self::BATCH . ' FROM kelvo_rows'));
            } catch (Throwable $e) {
                $this->endCursor(false);
                throw $e;
            }
            return;
        }
        if (!@pg_send_query($c, $sql)) {
            throw new KelvoFail(trim((string)pg_last_error($c)));
        }
        $this->loadNext();
    }

    private function run($sql) {
        return kelvo_pg_run($this->c, $sql);
    }

    /** Takes the next result of the text; false when there is none. */
    private function loadNext() {
        $r = pg_get_result($this->c);
        if ($r === false) {
            return false;
        }
        $st = pg_result_status($r);
        if ($st === PGSQL_FATAL_ERROR || $st === PGSQL_BAD_RESPONSE || $st === PGSQL_NONFATAL_ERROR) {
            $msg = kelvo_pg_result_error($r);
            pg_free_result($r);
            while (($more = pg_get_result($this->c)) !== false) {
                pg_free_result($more);
            }
            throw new KelvoFail($msg);
        }
        if ($st === PGSQL_COPY_IN || $st === PGSQL_COPY_OUT) {
            // Only the closing of the connection ends it (see KelvoDb::query).
            $this->stuck = true;
            throw new KelvoFail(KELVO_PG_NO_COPY);
        }
        $this->take($r);
        if ($st !== PGSQL_TUPLES_OK) {
            $this->fields = null;
            $this->affected = (int)pg_affected_rows($r);
        }
        return true;
    }

    private function take($r) {
        $this->res = $r;
        $this->row = 0;
        $this->rows = pg_num_rows($r);
        $this->fields = array();
        $this->bytea = array();
        $n = pg_num_fields($r);
        for ($i = 0; $i < $n; $i++) {
            $oid = pg_field_type_oid($r, $i);
            list($t, $size) = kelvo_pg_type($oid);
            if ((int)$oid === 17) {
                $this->bytea[] = $i;
            }
            $this->fields[] = new KelvoField(pg_field_name($r, $i), $t, $size, false);
        }
        $this->affected = -1;
    }

    public function fields() {
        return $this->fields;
    }

    public function fetch() {
        if ($this->fields === null || $this->res === null) {
            return null;
        }
        if ($this->row >= $this->rows) {
            if (!$this->cursor || $this->cursorEnd || $this->rows < self::BATCH) {
                return null;
            }
            pg_free_result($this->res);
            $this->res = $this->run('FETCH FORWARD ' . self::BATCH . ' FROM kelvo_rows');
            $this->row = 0;
            $this->rows = pg_num_rows($this->res);
            if ($this->rows === 0) {
                $this->cursorEnd = true;
                return null;
            }
        }
        $r = pg_fetch_row($this->res, $this->row++);
        foreach ($this->bytea as $i) {
            if (isset($r[$i])) {
                // The server writes "\x" and lower-case digits (bytea_output = hex).
                $r[$i] = '0x' . strtoupper(substr($r[$i], 2));
            }
        }
        return $r;
    }

    public function affected() {
        return $this->affected;
    }

    public function next() {
        if ($this->res !== null) {
            pg_free_result($this->res);
            $this->res = null;
        }
        if ($this->cursor) {
            $this->endCursor(true);
            return false;
        }
        return $this->loadNext();
    }

    /** Closes the cursor and ends the transaction this object began. */
    private function endCursor($ok) {
        if (!$this->cursor) {
            return;
        }
        $this->cursor = false;
        if ($this->began) {
            @pg_query($this->c, $ok ? 'COMMIT' : 'ROLLBACK');
        } else {
            @pg_query($this->c, 'CLOSE kelvo_rows');
        }
    }

    public function close() {
        try {
            if ($this->res !== null) {
                pg_free_result($this->res);
                $this->res = null;
            }
            if ($this->cursor) {
                $this->endCursor(true);
            }
            while (!$this->stuck && ($r = @pg_get_result($this->c)) !== false) {
                $st = pg_result_status($r);
                pg_free_result($r);
                $this->stuck = $st === PGSQL_COPY_IN || $st === PGSQL_COPY_OUT;
            }
        } catch (Throwable $e) {
            // A later statement's failure was reported already, or does not
            // matter once the answer is decided.
        }
    }
}

final class KelvoDb extends KelvoDbBase {
    private $c = null;

    public function __construct() {
        $this->pgLexis = true;
    }

    /**
     * Host, port and database of "Conn": host, host:port, [v6]:port, a
     * socket folder, or "host=…;port=…;database=…;sslmode=…" (also
     * "server=", "dbname=", "db="; a "uid=" is the user's, read from "Uid").
     */
    public static function parseConn($conn) {
        $host = 'localhost';
        $port = '5432';
        $db = '';
        $ssl = '';
        $conn = trim((string)$conn);
        if (strpos($conn, '=') !== false) {
            $h = '';
            foreach (explode(';', $conn) as $kv) {
                if (trim($kv) === '') {
                    continue;
                }
                $eq = strpos($kv, '=');
                $k = strtolower(trim($eq === false ? $kv : substr($kv, 0, $eq)));
                $v = $eq === false ? '' : trim(substr($kv, $eq + 1));
                if ($k === 'host' || $k === 'server') {
                    $h = $v;
                } elseif ($k === 'port') {
                    $port = $v;
                } elseif ($k === 'database' || $k === 'dbname' || $k === 'db') {
                    $db = $v;
                } elseif ($k === 'sslmode') {
                    $ssl = strtolower($v);
                } elseif ($k !== 'uid') {   // the user travels as "Uid"; a stored text may repeat it
                    throw new KelvoFail('"Conn" may name only host, port, database and sslmode ("'
                        . preg_replace('/[^a-z0-9_]/', '?', substr($k, 0, 40)) . '" is not one of them)');
                }
            }
            $conn = $h;
        }
        if ($conn !== '') {
            if (preg_match('/^\[([0-9A-Fa-f:.]+)\](?::(\d*))?$/', $conn, $m)) {
                $host = $m[1];
                $port = isset($m[2]) && $m[2] !== '' ? $m[2] : $port;
            } elseif ($conn[0] === '/') {
                $host = $conn;
            } elseif (preg_match('/^([^:\/]+):(\d*)$/', $conn, $m)) {
                $host = $m[1];
                $port = $m[2] !== '' ? $m[2] : $port;
            } else {
                $host = $conn;
            }
        }
        if ($host[0] !== '/' && !preg_match('/^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|[0-9A-Fa-f:.]+)$/', $host)) {
            throw new KelvoFail('"Conn" names the host "' . preg_replace('/[^A-Za-z0-9.:\[\]-]/', '?', substr($host, 0, 80))
                . '", which is no host name, address or socket folder');
        }
        if ($host[0] === '/' && preg_match('/[\x00-\x1F]/', $host)) {
            throw new KelvoFail('"Conn" names a socket folder with control characters');
        }
        if (!preg_match('/^\d{1,5}$/', $port) || (int)$port < 1 || (int)$port > 65535) {
            throw new KelvoFail('"Conn" names the port "' . preg_replace('/[^0-9]/', '?', substr($port, 0, 10))
                . '", which is no port');
        }
        if ($ssl !== '' && !in_array($ssl, array('disable', 'allow', 'prefer', 'require', 'verify-ca', 'verify-full'), true)) {
            throw new KelvoFail('"Conn" names the sslmode "' . preg_replace('/[^a-z-]/', '?', substr($ssl, 0, 20))
                . '", which PostgreSQL does not know');
        }
        return array($host, (int)$port, $db, $ssl);
    }

    /** A value of a libpq connection text: quoted, its quotes and backslashes escaped. */
    private static function cv($v) {
        return "'" . addcslashes((string)$v, "'\\") . "'";
    }

    public function connect(array $req) {
        if (!function_exists('pg_connect')) {
            throw new KelvoFail('The PHP extension pgsql is not installed on this web server');
        }
        list($host, $port, $db, $ssl) = self::parseConn(isset($req['Conn']) ? $req['Conn'] : '');
        // A socket folder is checked as a socket path: the list must name it.
        if ($host[0] === '/') {
            kelvo_check_db_host('', $port, $host);
        } else {
            kelvo_check_db_host($host, $port);
        }
        if (isset($req['DB']) && trim($req['DB']) !== '') {
            $db = trim($req['DB']);
        }
        $uid = isset($req['Uid']) ? (string)$req['Uid'] : '';
        $pwd = isset($req['Pwd']) ? (string)$req['Pwd'] : '';
        if (strpos($uid . $pwd . $db, "\0") !== false) {
            throw new KelvoFail('The user, password or database holds a NUL character');
        }
        $cmd = kelvo_timeout($req, 'CmdTimeout', 120, KELVO_MAX_TIME);
        // The client gives up after CmdTimeout; so does the server. Dates in
        // ISO form and bytea as hexadecimal digits, whatever the server's
        // defaults; standard strings, as the statement scanner reads them.
        $options = '-c statement_timeout=' . (($cmd + 10) * 1000) . ' -c DateStyle=ISO -c bytea_output=hex'
            . ' -c standard_conforming_strings=on';
        $text = 'host=' . self::cv($host) . ' port=' . $port . ' dbname=' . self::cv($db === '' ? $uid : $db)
            . ' user=' . self::cv($uid) . ' password=' . self::cv($pwd)
            . ' connect_timeout=' . kelvo_timeout($req, 'ConnTimeout', 12, KELVO_MAX_CONN_TIME)
            . ' client_encoding=UTF8 application_name=Kelvo options=' . self::cv($options)
            // An empty password must not find one in the web server's own
            // password file: the login is the request's, nobody else's.
            . ' passfile=/dev/null'
            . ($ssl !== '' ? ' sslmode=' . $ssl : '');
        $c = @pg_connect($text, PGSQL_CONNECT_FORCE_NEW);
        if ($c === false) {
            $e = error_get_last();
            throw new KelvoFail(self::connectMessage($e === null ? '' : (string)$e['message']));
        }
        $this->c = $c;
        if (pg_client_encoding($c) !== 'UTF8') {
            pg_set_client_encoding($c, 'UTF8');
        }
    }

    /** A failed login's message without PHP's words and the address it tried. */
    private static function connectMessage($m) {
        $m = preg_replace('/^pg_connect\(\): Unable to connect to PostgreSQL server: /', '', $m);
        $m = preg_replace('/connection to server (?:at "[^"]*"(?: \([^)]*\))?, port \d+|on socket "[^"]*") failed: /', '', $m);
        $m = trim(preg_replace('/\s+/', ' ', preg_replace('/^(FATAL|ERROR):\s+/', '', $m)));
        return $m === '' ? 'Cannot connect to PostgreSQL' : $m;
    }

    public function isLoginFailure(Throwable $e) {
        // A database that does not exist: the login itself worked.
        return !preg_match('/database "[^"]*" does not exist/', $e->getMessage());
    }

    public function accountKey(array $req) {
        try {
            list($host, $port) = self::parseConn(isset($req['Conn']) ? $req['Conn'] : '');
        } catch (KelvoFail $e) {
            return parent::accountKey($req);
        }
        return strtolower($host) . "\n" . $port . "\n" . (isset($req['Uid']) ? (string)$req['Uid'] : '');
    }

    public function isReadKeyword($kw) {
        // WITH may hold a statement that changes data (WITH d AS (DELETE …)):
        // such a text runs once. EXPLAIN ANALYZE runs its statement.
        return in_array($kw, array('SELECT', 'SHOW', 'VALUES', 'TABLE'), true);
    }

    public function begin() {
        pg_free_result(kelvo_pg_run($this->c, 'BEGIN'));
    }

    public function commit() {
        $r = kelvo_pg_run($this->c, 'COMMIT');
        // COMMIT of a failed transaction rolls it back and says so only in
        // its command tag: a failure, not a success.
        $tag = pg_result_status($r, PGSQL_STATUS_STRING);
        pg_free_result($r);
        if ($tag === 'ROLLBACK') {
            throw new KelvoFail('The transaction failed and was rolled back');
        }
    }

    public function rollback() {
        if (pg_transaction_status($this->c) !== PGSQL_TRANSACTION_IDLE) {
            pg_free_result(kelvo_pg_run($this->c, 'ROLLBACK'));
        }
    }

    public function query($sql, $buffered) {
        $scan = new KelvoSqlScan($sql, $this);
        // COPY with the client's end of the connection (STDIN, STDOUT) would
        // leave the connection waiting for data that a form post cannot carry.
        foreach ($scan->statements as $i => $one) {
            $each = $i === 0 ? $scan : new KelvoSqlScan($one, $this);
            if ($each->firstWord === 'COPY' && array_intersect(array('STDIN', 'STDOUT'), $each->topWords)) {
                throw new KelvoFail(KELVO_PG_NO_COPY);
            }
        }
        $cursor = !$buffered && count($scan->statements) === 1
            && in_array($scan->firstWord, array('SELECT', 'VALUES', 'TABLE'), true) && !in_array('INTO', $scan->topWords, true);
        return new KelvoPgResults($this->c, $sql, $cursor);
    }

    public function limitSql($sql, $offset, $count) {
        // A new line, so that a comment at the end of the text cannot swallow the clause.
        return $sql . "\nLIMIT " . (int)$count . ' OFFSET ' . (int)$offset;
    }

    public function close() {
        if ($this->c !== null) {
            @pg_close($this->c);
            $this->c = null;
        }
    }

    // -- schema rowsets, from pg_catalog with ADO's column layouts --

    /** Rows of a catalogue statement; its $1 … $n are the parameters (null for NULL). */
    private function rows($sql, array $params) {
        $r = @pg_query_params($this->c, $sql, $params);
        if ($r === false) {
            throw new KelvoFail(trim((string)pg_last_error($this->c)));
        }
        $rows = pg_fetch_all($r, PGSQL_NUM);
        pg_free_result($r);
        return $rows ?: array();
    }

    public function schema($schema, array $rest) {
        $q = kelvo_pg_schema_sql($schema);
        if ($q === null) {
            return parent::schema($schema, $rest);
        }
        $params = array();
        foreach ($q[1] as $i) {
            $params[] = isset($rest[$i]) ? $rest[$i] : null;
        }
        $rows = $this->rows($q[0], $params);
        if ($schema === 4) {
            foreach ($rows as $k => $row) {
                $rows[$k][11] = kelvo_pg_type($row[11])[0];
            }
        }
        return array(kelvo_schema_fields($q[2]), $rows);
    }
}

/**
 * The catalogue statement of a schema rowset: its text (parameters $1 …),
 * which restriction each parameter is, and the rowset's fields (ADO's
 * layout). Null for a rowset this gateway does not answer. Without a
 * schema and an object restriction the system schemas are left out.
 */
function kelvo_pg_schema_sql($schema) {
    $W = AD_VARWCHAR;
    $db = 'current_database()::text = COALESCE($1::text, current_database()::text)';
    $user = "(\$2::text IS NOT NULL OR \$3::text IS NOT NULL OR (n.nspname NOT IN ('pg_catalog', 'information_schema')"
        . " AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%'))";
    switch ($schema) {
        case 1:   // catalogs: CATALOG_NAME
            return array('SELECT d.datname::text, shobj_description(d.oid, \'pg_database\') FROM pg_database d'
                . ' WHERE d.datallowconn AND NOT d.datistemplate AND d.datname::text = COALESCE($1::text, d.datname::text)'
                . ' ORDER BY 1', array(0),
                array(array('CATALOG_NAME', $W, 64), array('DESCRIPTION', $W, 255)));

        case 20:  // tables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
            return array('SELECT * FROM (SELECT current_database()::text AS tc, n.nspname::text AS ts, c.relname::text AS tn,'
                . " CASE WHEN n.nspname IN ('pg_catalog', 'information_schema') OR n.nspname LIKE 'pg\\_toast%'"
                . " THEN 'SYSTEM TABLE' WHEN c.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END AS tt,"
                . " NULL::text AS g, obj_description(c.oid, 'pg_class') AS ds, NULL::int AS p, NULL::date AS dc,"
                . ' NULL::date AS dm FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace'
                . " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname NOT LIKE 'pg\\_temp\\_%' AND " . $db
                . ' AND n.nspname::text = COALESCE($2::text, n.nspname::text)'
                . ' AND c.relname::text = COALESCE($3::text, c.relname::text)) t'
                . ' WHERE tt = COALESCE($4::text, tt) ORDER BY tt, ts, tn', array(0, 1, 2, 3),
                array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64), array('TABLE_NAME', $W, 64),
                    array('TABLE_TYPE', $W, 64), array('TABLE_GUID', AD_GUID, 16), array('DESCRIPTION', $W, 2048),
                    array('TABLE_PROPID', AD_UNSIGNEDINT, 10), array('DATE_CREATED', AD_DATE, 8),
                    array('DATE_MODIFIED', AD_DATE, 8)));

        case 4:   // columns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME (DATA_TYPE: the type's oid here)
            return array('SELECT current_database()::text, n.nspname::text, c.relname::text, a.attname::text, NULL::text,'
                . " NULL::int, a.attnum, CASE WHEN d.adbin IS NULL THEN 'False' ELSE 'True' END,"
                . ' pg_get_expr(d.adbin, d.adrelid),'
                . ' 4 | CASE WHEN a.attnotnull THEN 0 ELSE 96 END | CASE WHEN x.bt IN (17, 25, 114, 142, 3802) THEN 128 ELSE 0 END'
                . ' | CASE WHEN x.bt IN (18, 1042) THEN 16 ELSE 0 END,'
                . " CASE WHEN a.attnotnull THEN 'False' ELSE 'True' END, x.bt, NULL::text,"
                . ' CASE WHEN x.bt IN (1042, 1043) AND x.tm > 0 THEN x.tm - 4 WHEN x.bt IN (1560, 1562) AND x.tm > 0 THEN x.tm END,'
                . ' CASE WHEN x.bt IN (1042, 1043) AND x.tm > 0 THEN (x.tm - 4) * pg_encoding_max_length(pg_char_to_encoding('
                . "   pg_catalog.getdatabaseencoding())) WHEN x.bt IN (25, 1042, 1043) THEN 1073741824 END,"
                . ' CASE x.bt WHEN 21 THEN 5 WHEN 23 THEN 10 WHEN 20 THEN 19 WHEN 700 THEN 7 WHEN 701 THEN 15'
                . '   WHEN 1700 THEN CASE WHEN x.tm > 0 THEN ((x.tm - 4) >> 16) & 65535 END END,'
                . ' CASE WHEN x.bt IN (20, 21, 23) THEN 0 WHEN x.bt = 1700 AND x.tm > 0 THEN (x.tm - 4) & 65535 END,'
                . ' CASE WHEN x.bt = 1082 THEN 0 WHEN x.bt IN (1083, 1266, 1114, 1184) THEN CASE WHEN x.tm >= 0 THEN x.tm ELSE 6 END'
                . '   WHEN x.bt = 1186 THEN CASE WHEN x.tm >= 0 AND (x.tm & 65535) <> 65535 THEN x.tm & 65535 ELSE 6 END END,'
                . ' NULL::text, NULL::text, CASE WHEN a.attcollation <> 0 THEN pg_catalog.getdatabaseencoding()::text END,'
                . ' NULL::text, NULL::text, co.collname::text, NULL::text,'
                . " CASE WHEN t.typtype = 'd' THEN tn.nspname::text END, CASE WHEN t.typtype = 'd' THEN t.typname::text END,"
                . ' col_description(c.oid, a.attnum)'
                . ' FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace'
                . ' JOIN pg_type t ON t.oid = a.atttypid JOIN pg_namespace tn ON tn.oid = t.typnamespace'
                . " CROSS JOIN LATERAL (SELECT CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END AS bt,"
                . "   CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END AS tm) x"
                . ' LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum'
                . " LEFT JOIN pg_collation co ON co.oid = a.attcollation AND co.collname <> 'default'"
                . " WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND " . $db
                . ' AND ' . $user . ' AND n.nspname::text = COALESCE($2::text, n.nspname::text)'
                . ' AND c.relname::text = COALESCE($3::text, c.relname::text)'
                . ' AND a.attname::text = COALESCE($4::text, a.attname::text) ORDER BY 2, 3, 7', array(0, 1, 2, 3),
                array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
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
                    array('DESCRIPTION', $W, 1024)));

        case 12:  // indexes: TABLE_CATALOG, TABLE_SCHEMA, INDEX_NAME, TYPE, TABLE_NAME
            return array('SELECT * FROM (SELECT current_database()::text AS tc, n.nspname::text AS ts, t.relname::text AS tn,'
                . ' current_database()::text AS ic, n.nspname::text AS iss, i.relname::text AS inm,'
                . " CASE WHEN x.indisprimary THEN 'True' ELSE 'False' END AS pk,"
                . " CASE WHEN x.indisunique THEN 'True' ELSE 'False' END AS un,"
                . " CASE WHEN x.indisclustered THEN 'True' ELSE 'False' END AS cl,"
                . " CASE am.amname WHEN 'btree' THEN 1 WHEN 'hash' THEN 2 ELSE 4 END AS ty,"
                . " NULL::int AS ff, NULL::int AS isz, NULL::int AS nl, 'False' AS sb, 'True' AS au, NULL::int AS nc,"
                . ' k.ord AS ord, COALESCE(a.attname::text, pg_get_indexdef(x.indexrelid, k.ord::int, true)) AS col,'
                . ' NULL::text AS cg, NULL::int AS cp,'
                . " CASE WHEN am.amname = 'btree' THEN CASE WHEN (x.indoption[k.ord - 1] & 1) = 1 THEN 2 ELSE 1 END END AS co,"
                . ' NULL::bigint AS ca, NULL::int AS pg, pg_get_expr(x.indpred, x.indrelid) AS fc, NULL::text AS ig'
                . ' FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid'
                . ' JOIN pg_namespace n ON n.oid = t.relnamespace JOIN pg_am am ON am.oid = i.relam'
                . ' CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord)'
                . ' LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum AND k.attnum > 0'
                . ' WHERE k.ord <= x.indnkeyatts AND ' . $db . ' AND ' . str_replace('$3', '$5', $user)
                . ' AND n.nspname::text = COALESCE($2::text, n.nspname::text)'
                . ' AND i.relname::text = COALESCE($3::text, i.relname::text)'
                . ' AND t.relname::text = COALESCE($5::text, t.relname::text)) s'
                . ' WHERE ty::text = COALESCE($4::text, ty::text) ORDER BY ts, tn, inm, ord', array(0, 1, 2, 3, 4),
                array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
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
                    array('INTEGRATED', AD_BOOLEAN, 2)));

        case 16:  // procedures: PROCEDURE_CATALOG, PROCEDURE_SCHEMA, PROCEDURE_NAME, PROCEDURE_TYPE
            return array('SELECT current_database()::text, n.nspname::text, p.proname::text,'
                . " CASE p.prokind WHEN 'p' THEN 2 ELSE 3 END,"
                . " CASE WHEN p.prokind IN ('f', 'p') THEN pg_get_functiondef(p.oid) END,"
                . " obj_description(p.oid, 'pg_proc'), NULL::date, NULL::date"
                . ' FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace'
                . ' WHERE ' . $db . ' AND ' . $user . ' AND n.nspname::text = COALESCE($2::text, n.nspname::text)'
                . ' AND p.proname::text = COALESCE($3::text, p.proname::text)'
                . " AND CASE p.prokind WHEN 'p' THEN '2' ELSE '3' END = COALESCE($4::text,"
                . " CASE p.prokind WHEN 'p' THEN '2' ELSE '3' END) ORDER BY 2, 3", array(0, 1, 2, 3),
                array(array('PROCEDURE_CATALOG', $W, 64), array('PROCEDURE_SCHEMA', $W, 64),
                    array('PROCEDURE_NAME', $W, 64), array('PROCEDURE_TYPE', AD_SMALLINT, 5),
                    array('PROCEDURE_DEFINITION', AD_LONGVARWCHAR, 1073741823), array('DESCRIPTION', $W, 1024),
                    array('DATE_CREATED', AD_DATE, 8), array('DATE_MODIFIED', AD_DATE, 8)));

        case 23:  // views: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME
            return array('SELECT current_database()::text, n.nspname::text, c.relname::text, pg_get_viewdef(c.oid, true),'
                . " CASE WHEN c.reloptions && ARRAY['check_option=local', 'check_option=cascaded'] THEN 'True' ELSE 'False' END,"
                . " CASE WHEN pg_relation_is_updatable(c.oid::regclass, false) & 20 = 20 THEN 'True' ELSE 'False' END,"
                . " obj_description(c.oid, 'pg_class'), NULL::date, NULL::date"
                . ' FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace'
                . " WHERE c.relkind IN ('v', 'm') AND " . $db . ' AND ' . $user
                . ' AND n.nspname::text = COALESCE($2::text, n.nspname::text)'
                . ' AND c.relname::text = COALESCE($3::text, c.relname::text) ORDER BY 2, 3', array(0, 1, 2),
                array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('VIEW_DEFINITION', AD_LONGVARWCHAR, 1073741823),
                    array('CHECK_OPTION', AD_BOOLEAN, 2), array('IS_UPDATABLE', AD_BOOLEAN, 2),
                    array('DESCRIPTION', $W, 1024), array('DATE_CREATED', AD_DATE, 8),
                    array('DATE_MODIFIED', AD_DATE, 8)));

        case 27:  // foreign keys: PK_TABLE_CATALOG, PK_TABLE_SCHEMA, PK_TABLE_NAME, FK_TABLE_CATALOG, FK_TABLE_SCHEMA, FK_TABLE_NAME
            $rule = " WHEN 'a' THEN 'NO ACTION' WHEN 'r' THEN 'RESTRICT' WHEN 'c' THEN 'CASCADE' WHEN 'n' THEN 'SET NULL'"
                . " WHEN 'd' THEN 'SET DEFAULT' END";
            return array('SELECT current_database()::text, pn.nspname::text, pt.relname::text, pa.attname::text, NULL::text,'
                . ' NULL::int, current_database()::text, fn.nspname::text, ft.relname::text, fa.attname::text, NULL::text,'
                . ' NULL::int, k.ord, CASE co.confupdtype' . $rule . ', CASE co.confdeltype' . $rule . ','
                . ' COALESCE(uc.conname, pi.relname)::text, co.conname::text,'
                . ' CASE WHEN NOT co.condeferrable THEN 3 WHEN co.condeferred THEN 1 ELSE 2 END'
                . ' FROM pg_constraint co JOIN pg_class ft ON ft.oid = co.conrelid'
                . ' JOIN pg_namespace fn ON fn.oid = ft.relnamespace JOIN pg_class pt ON pt.oid = co.confrelid'
                . ' JOIN pg_namespace pn ON pn.oid = pt.relnamespace'
                . ' CROSS JOIN LATERAL unnest(co.conkey, co.confkey) WITH ORDINALITY AS k(fk, pk, ord)'
                . ' JOIN pg_attribute fa ON fa.attrelid = co.conrelid AND fa.attnum = k.fk'
                . ' JOIN pg_attribute pa ON pa.attrelid = co.confrelid AND pa.attnum = k.pk'
                . ' LEFT JOIN pg_class pi ON pi.oid = co.conindid'
                . " LEFT JOIN pg_constraint uc ON uc.conindid = co.conindid AND uc.conrelid = co.confrelid AND uc.contype IN ('p', 'u')"
                . " WHERE co.contype = 'f' AND current_database()::text = COALESCE(\$1::text, current_database()::text)"
                . ' AND pn.nspname::text = COALESCE($2::text, pn.nspname::text)'
                . ' AND pt.relname::text = COALESCE($3::text, pt.relname::text)'
                . ' AND current_database()::text = COALESCE($4::text, current_database()::text)'
                . ' AND fn.nspname::text = COALESCE($5::text, fn.nspname::text)'
                . ' AND ft.relname::text = COALESCE($6::text, ft.relname::text)'
                . ' ORDER BY fn.nspname, ft.relname, co.conname, k.ord', array(0, 1, 2, 3, 4, 5),
                array(array('PK_TABLE_CATALOG', $W, 64), array('PK_TABLE_SCHEMA', $W, 64),
                    array('PK_TABLE_NAME', $W, 64), array('PK_COLUMN_NAME', $W, 64),
                    array('PK_COLUMN_GUID', AD_GUID, 16), array('PK_COLUMN_PROPID', AD_UNSIGNEDINT, 10),
                    array('FK_TABLE_CATALOG', $W, 64), array('FK_TABLE_SCHEMA', $W, 64),
                    array('FK_TABLE_NAME', $W, 64), array('FK_COLUMN_NAME', $W, 64),
                    array('FK_COLUMN_GUID', AD_GUID, 16), array('FK_COLUMN_PROPID', AD_UNSIGNEDINT, 10),
                    array('ORDINAL', AD_UNSIGNEDINT, 10), array('UPDATE_RULE', $W, 64),
                    array('DELETE_RULE', $W, 64), array('PK_NAME', $W, 64), array('FK_NAME', $W, 64),
                    array('DEFERRABILITY', AD_SMALLINT, 5)));

        case 28:  // primary keys: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME
            return array('SELECT current_database()::text, n.nspname::text, c.relname::text, a.attname::text, NULL::text,'
                . ' NULL::int, k.ord, co.conname::text FROM pg_constraint co JOIN pg_class c ON c.oid = co.conrelid'
                . ' JOIN pg_namespace n ON n.oid = c.relnamespace'
                . ' CROSS JOIN LATERAL unnest(co.conkey) WITH ORDINALITY AS k(attnum, ord)'
                . ' JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum'
                . " WHERE co.contype = 'p' AND " . $db . ' AND n.nspname::text = COALESCE($2::text, n.nspname::text)'
                . ' AND c.relname::text = COALESCE($3::text, c.relname::text) ORDER BY 2, 3, 7', array(0, 1, 2),
                array(array('TABLE_CATALOG', $W, 64), array('TABLE_SCHEMA', $W, 64),
                    array('TABLE_NAME', $W, 64), array('COLUMN_NAME', $W, 64), array('COLUMN_GUID', AD_GUID, 16),
                    array('COLUMN_PROPID', AD_UNSIGNEDINT, 10), array('ORDINAL', AD_UNSIGNEDINT, 10),
                    array('PK_NAME', $W, 64)));

        case 22:  // provider types: DATA_TYPE, BEST_MATCH (the first type of each ADO type is its best match)
            return array('SELECT name, ado, size, pre, suf, params, \'True\', cs, 4, uns, fixed, auto, name, mins, maxs,'
                . ' NULL::text, NULL::text, NULL::text, islong, best, fixlen FROM (SELECT v.*,'
                . " CASE WHEN row_number() OVER (PARTITION BY ado ORDER BY seq) = 1 THEN 'True' ELSE 'False' END AS best"
                . ' FROM (VALUES'
                . " (1, 'boolean', 11, 1, NULL, NULL, NULL, 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (2, 'smallint', 2, 5, NULL, NULL, NULL, 'False', 'False', 'True', 'False', 0, 0, 'False', 'True'),"
                . " (3, 'integer', 3, 10, NULL, NULL, NULL, 'False', 'False', 'True', 'False', 0, 0, 'False', 'True'),"
                . " (4, 'serial', 3, 10, NULL, NULL, NULL, 'False', 'False', 'True', 'True', 0, 0, 'False', 'True'),"
                . " (5, 'bigint', 20, 19, NULL, NULL, NULL, 'False', 'False', 'True', 'False', 0, 0, 'False', 'True'),"
                . " (6, 'bigserial', 20, 19, NULL, NULL, NULL, 'False', 'False', 'True', 'True', 0, 0, 'False', 'True'),"
                . " (7, 'oid', 19, 10, NULL, NULL, NULL, 'False', 'True', 'True', 'False', 0, 0, 'False', 'True'),"
                . " (8, 'real', 4, 7, NULL, NULL, NULL, 'False', 'False', 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (9, 'double precision', 5, 15, NULL, NULL, NULL, 'False', 'False', 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (10, 'numeric', 131, 1000, NULL, NULL, 'precision,scale', 'False', 'False', 'True', 'False', 0, 1000, 'False', 'True'),"
                . " (11, 'money', 6, 19, NULL, NULL, NULL, 'False', 'False', 'True', 'False', 2, 2, 'False', 'True'),"
                . " (12, 'date', 133, 13, '''', '''', NULL, 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (13, 'time', 134, 15, '''', '''', 'precision', 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (14, 'time with time zone', 134, 21, '''', '''', 'precision', 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (15, 'timestamp', 135, 29, '''', '''', 'precision', 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (16, 'timestamp with time zone', 135, 35, '''', '''', 'precision', 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (17, 'interval', 200, 49, '''', '''', NULL, 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'False'),"
                . " (18, 'character', 129, 10485760, '''', '''', 'length', 'True', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (19, 'character varying', 200, 10485760, '''', '''', 'max length', 'True', NULL, 'False', 'False', NULL, NULL, 'False', 'False'),"
                . " (20, 'text', 201, 1073741823, '''', '''', NULL, 'True', NULL, 'False', 'False', NULL, NULL, 'True', 'False'),"
                . " (21, 'json', 201, 1073741823, '''', '''', NULL, 'True', NULL, 'False', 'False', NULL, NULL, 'True', 'False'),"
                . " (22, 'jsonb', 201, 1073741823, '''', '''', NULL, 'True', NULL, 'False', 'False', NULL, NULL, 'True', 'False'),"
                . " (23, 'xml', 201, 1073741823, '''', '''', NULL, 'True', NULL, 'False', 'False', NULL, NULL, 'True', 'False'),"
                . " (24, 'uuid', 72, 36, '''', '''', NULL, 'False', NULL, 'False', 'False', NULL, NULL, 'False', 'True'),"
                . " (25, 'bytea', 205, 1073741823, '''\\x', '''', NULL, 'True', NULL, 'False', 'False', NULL, NULL, 'True', 'False')"
                . ' ) AS v(seq, name, ado, size, pre, suf, params, cs, uns, fixed, auto, mins, maxs, islong, fixlen)) s'
                . ' WHERE ado::text = COALESCE($1::text, ado::text)'
                . " AND best = COALESCE(CASE WHEN lower(trim($2::text)) IN ('true', '-1', '1') THEN 'True'"
                . " WHEN $2::text IS NOT NULL THEN 'False' END, best) ORDER BY seq", array(0, 1),
                array(array('TYPE_NAME', $W, 32), array('DATA_TYPE', AD_UNSIGNEDSMALLINT, 5),
                    array('COLUMN_SIZE', AD_UNSIGNEDINT, 10), array('LITERAL_PREFIX', $W, 8),
                    array('LITERAL_SUFFIX', $W, 8), array('CREATE_PARAMS', $W, 32),
                    array('IS_NULLABLE', AD_BOOLEAN, 2), array('CASE_SENSITIVE', AD_BOOLEAN, 2),
                    array('SEARCHABLE', AD_UNSIGNEDINT, 10), array('UNSIGNED_ATTRIBUTE', AD_BOOLEAN, 2),
                    array('FIXED_PREC_SCALE', AD_BOOLEAN, 2), array('AUTO_UNIQUE_VALUE', AD_BOOLEAN, 2),
                    array('LOCAL_TYPE_NAME', $W, 32), array('MINIMUM_SCALE', AD_SMALLINT, 5),
                    array('MAXIMUM_SCALE', AD_SMALLINT, 5), array('GUID', AD_GUID, 16),
                    array('TYPELIB', $W, 32), array('VERSION', $W, 32), array('IS_LONG', AD_BOOLEAN, 2),
                    array('BEST_MATCH', AD_BOOLEAN, 2), array('IS_FIXEDLENGTH', AD_BOOLEAN, 2)));
    }
    return null;
}


kelvo_main(new KelvoDb());
