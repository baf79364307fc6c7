<?php
// @system Oracle
// @file kelvo_ora.php
// ---------------------------------------------------------------------------
// Oracle through oci8. The session character set is AL32UTF8, so every
// character reaches the script as it is stored. "Conn" is what oci_connect takes: a
// net service name or an easy-connect text (host:port/service).

final class KelvoOraResults implements KelvoResults {
    private $st;
    private $fields = null;
    private $affected = 0;

    public function __construct($st) {
        $this->st = $st;
        $n = oci_num_fields($st);
        if ($n === 0) {
            $this->affected = (int)oci_num_rows($st);
            return;
        }
        $this->fields = array();
        for ($i = 1; $i <= $n; $i++) {
            $this->fields[] = kelvo_ora_field(oci_field_name($st, $i), oci_field_type($st, $i),
                oci_field_size($st, $i), oci_field_precision($st, $i));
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
        $r = oci_fetch_array($this->st, OCI_NUM | OCI_RETURN_NULLS | OCI_RETURN_LOBS);
        return is_array($r) ? $r : null;
    }

    public function affected() {
        return $this->affected;
    }

    public function next() {
        return false;   // one statement, one result
    }

    public function close() {
        oci_free_statement($this->st);
    }
}

function kelvo_ora_field($name, $type, $size, $precision) {
    $type = strtoupper((string)$type);
    $binary = false;
    switch ($type) {
        case 'NUMBER':
            $t = AD_NUMERIC;
            $size = $precision > 0 ? $precision : 38;
            break;
        case 'BINARY_FLOAT':
            $t = AD_SINGLE;
            break;
        case 'BINARY_DOUBLE':
        case 'FLOAT':
            $t = AD_DOUBLE;
            break;
        case 'DATE':
            $t = AD_DBTIMESTAMP;
            break;
        case 'CHAR':
        case 'NCHAR':
            $t = AD_CHAR;
            break;
        case 'CLOB':
        case 'NCLOB':
        case 'LONG':
            $t = AD_LONGVARCHAR;
            break;
        case 'BLOB':
        case 'RAW':
        case 'LONG RAW':
        case 'BFILE':
            $t = $type === 'RAW' ? AD_VARBINARY : AD_LONGVARBINARY;
            $binary = true;
            break;
        default:
            $t = (strpos($type, 'TIMESTAMP') === 0) ? AD_DBTIMESTAMP : AD_VARCHAR;
            break;
    }
    return new KelvoField($name, $t, (int)$size, $binary);
}

final class KelvoDb extends KelvoDbBase {
    private $c = null;
    private $inTrans = false;

    public function connect(array $req) {
        if (!function_exists('oci_connect')) {
            throw new KelvoFail('The PHP extension oci8 is not installed on this web server');
        }
        $uid = isset($req['Uid']) ? (string)$req['Uid'] : '';
        $pwd = isset($req['Pwd']) ? (string)$req['Pwd'] : '';
        $conn = trim(isset($req['Conn']) ? (string)$req['Conn'] : '');
        kelvo_check_db_target($conn, 1521);
        $c = @oci_new_connect($uid, $pwd, $conn, 'AL32UTF8');
        if ($c === false) {
            $e = oci_error();
            throw new KelvoFail(is_array($e) ? '(' . $e['code'] . ') ' . $e['message'] : 'Cannot connect');
        }
        $this->c = $c;
    }

    private function fail($res) {
        $e = oci_error($res);
        throw new KelvoFail(is_array($e) ? '(' . $e['code'] . ') ' . $e['message'] : 'Oracle error');
    }

    public function begin() {
        $this->inTrans = true;
    }

    public function commit() {
        if (!oci_commit($this->c)) {
            $this->fail($this->c);
        }
        $this->inTrans = false;
    }

    public function rollback() {
        oci_rollback($this->c);
        $this->inTrans = false;
    }

    public function query($sql, $buffered) {
        // One statement per call: a trailing ";" belongs to PL/SQL blocks only.
        $sql = rtrim($sql);
        if (substr($sql, -1) === ';' && !preg_match('/\bEND\s*;$/i', $sql)) {
            $sql = rtrim(substr($sql, 0, -1));
        }
        $st = @oci_parse($this->c, $sql);
        if ($st === false) {
            $this->fail($this->c);
        }
        if (!@oci_execute($st, $this->inTrans ? OCI_NO_AUTO_COMMIT : OCI_COMMIT_ON_SUCCESS)) {
            $this->fail($st);
        }
        return new KelvoOraResults($st);
    }

    public function runAll($sql) {
        $res = $this->query($sql, true);
        $n = $res->affected();
        $res->close();
        return $n;
    }

    private function rows($sql, array $binds) {
        $st = @oci_parse($this->c, $sql);
        if ($st === false) {
            $this->fail($this->c);
        }
        foreach ($binds as $k => $v) {
            $binds[$k] = $v;
            oci_bind_by_name($st, $k, $binds[$k]);
        }
        if (!@oci_execute($st, OCI_DEFAULT)) {
            $this->fail($st);
        }
        oci_fetch_all($st, $rows, 0, -1, OCI_FETCHSTATEMENT_BY_ROW | OCI_NUM);
        oci_free_statement($st);
        return $rows;
    }

    public function schema($schema, array $rest) {
        $r = function ($i) use ($rest) {
            return isset($rest[$i]) ? $rest[$i] : null;
        };
        if ($schema === 20) {
            $rows = $this->rows("SELECT NULL, OWNER, TABLE_NAME, TT, NULL, NULL, NULL, NULL, NULL FROM ("
                . " SELECT OWNER, TABLE_NAME, CASE WHEN OWNER IN ('SYS','SYSTEM') THEN 'SYSTEM TABLE'"
                . " ELSE 'TABLE' END TT FROM ALL_TABLES"
                . " UNION ALL SELECT OWNER, VIEW_NAME, CASE WHEN OWNER IN ('SYS','SYSTEM') THEN 'SYSTEM VIEW'"
                . " ELSE 'VIEW' END FROM ALL_VIEWS)"
                . " WHERE OWNER = NVL(:o, OWNER) AND TABLE_NAME = NVL(:t, TABLE_NAME) AND TT = NVL(:y, TT)"
                . " ORDER BY TT, OWNER, TABLE_NAME", array(':o' => $r(1), ':t' => $r(2), ':y' => $r(3)));
            return array(kelvo_tables_fields(), $rows);
        }
        if ($schema === 4) {
            $rows = $this->rows("SELECT NULL, OWNER, TABLE_NAME, COLUMN_NAME, COLUMN_ID, NULLABLE,"
                . " DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE FROM ALL_TAB_COLUMNS"
                . " WHERE OWNER = NVL(:o, OWNER) AND TABLE_NAME = NVL(:t, TABLE_NAME)"
                . " AND COLUMN_NAME = NVL(:c, COLUMN_NAME) ORDER BY OWNER, TABLE_NAME, COLUMN_ID",
                array(':o' => $r(1), ':t' => $r(2), ':c' => $r(3)));
            $out = array();
            foreach ($rows as $c) {
                $f = kelvo_ora_field($c[3], $c[6], $c[7], $c[8]);
                $out[] = array($c[0], $c[1], $c[2], $c[3], $c[4], $c[5] === 'Y' ? 'True' : 'False',
                    $f->type, $c[7], $c[8], $c[9]);
            }
            return array(kelvo_schema_fields(array(array('TABLE_CATALOG', AD_VARWCHAR, 128),
                array('TABLE_SCHEMA', AD_VARWCHAR, 128), array('TABLE_NAME', AD_VARWCHAR, 128),
                array('COLUMN_NAME', AD_VARWCHAR, 128), array('ORDINAL_POSITION', AD_UNSIGNEDINT, 10),
                array('IS_NULLABLE', AD_BOOLEAN, 2), array('DATA_TYPE', AD_UNSIGNEDSMALLINT, 5),
                array('CHARACTER_MAXIMUM_LENGTH', AD_UNSIGNEDINT, 10),
                array('NUMERIC_PRECISION', AD_UNSIGNEDSMALLINT, 5), array('NUMERIC_SCALE', AD_SMALLINT, 5))),
                $out);
        }
        return parent::schema($schema, $rest);
    }

    public function close() {
        if ($this->c !== null) {
            if ($this->inTrans) {
                oci_rollback($this->c);
            }
            oci_close($this->c);
            $this->c = null;
        }
    }
}

kelvo_main(new KelvoDb());
