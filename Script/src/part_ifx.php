<?php
// @system Informix
// @file kelvo_ifx.php
// ---------------------------------------------------------------------------
// Informix through PDO_INFORMIX. "Conn" is database@server (the server as
// named in sqlhosts), or a PDO_INFORMIX data source text ("host=…;service=…;
// database=…;server=…;protocol=onsoctcp"). The client locale is UTF-8, so
// every character reaches the script as it is stored.

final class KelvoDb extends KelvoPdoDb {
    public function connect(array $req) {
        $conn = trim(isset($req['Conn']) ? (string)$req['Conn'] : '');
        if (strpos($conn, '=') !== false) {
            $dsn = self::checkedDsn($conn);
            $kv = array();
            foreach (explode(';', $dsn) as $p) {
                $eq = strpos($p, '=');
                if ($eq !== false) {
                    $kv[strtolower(trim(substr($p, 0, $eq)))] = trim(substr($p, $eq + 1));
                }
            }
            $service = isset($kv['service']) ? $kv['service'] : '';
            kelvo_check_db_target(isset($kv['host']) ? $kv['host'] . (preg_match('/^\d{1,5}$/', $service) ? ':' . $service : '')
                : (isset($kv['server']) ? $kv['server'] : ''), 9088);
        } else {
            $at = strpos($conn, '@');
            $db = kelvo_plain_conn_value('Conn', $at === false ? $conn : substr($conn, 0, $at));
            $server = kelvo_plain_conn_value('Conn', $at === false ? '' : substr($conn, $at + 1));
            kelvo_check_db_target($server, 9088);
            $dsn = 'database=' . $db . ';server=' . $server . ';protocol=onsoctcp';
        }
        if (stripos($dsn, 'CLIENT_LOCALE=') === false) {
            $dsn .= ';CLIENT_LOCALE=en_us.utf8';
        }
        if (!class_exists('PDO') || !in_array('informix', PDO::getAvailableDrivers(), true)) {
            throw new KelvoFail('The PHP extension PDO_INFORMIX is not installed on this web server');
        }
        $this->open('informix:' . $dsn, $req);
    }

    /**
     * A data source text from the client may name where to connect and in
     * which locale, nothing else: other settings of the driver load files
     * (a translation library, for one).
     */
    private static function checkedDsn($conn) {
        $allowed = array('host', 'service', 'database', 'server', 'protocol', 'client_locale', 'db_locale');
        foreach (explode(';', $conn) as $kv) {
            if (trim($kv) === '') {
                continue;
            }
            $eq = strpos($kv, '=');
            $k = trim($eq === false ? $kv : substr($kv, 0, $eq));
            if ($eq === false || !in_array(strtolower($k), $allowed, true)) {
                throw new KelvoFail('"Conn" may name only ' . implode(', ', $allowed) . ' ("'
                    . preg_replace('/[^A-Za-z0-9_]/', '?', substr($k, 0, 40)) . '" is not one of them)');
            }
        }
        return $conn;
    }

    public function schema($schema, array $rest) {
        if ($schema === 20) {
            $type = isset($rest[3]) ? $rest[3] : null;
            $rows = $this->rows("SELECT '' AS c, TRIM(owner) AS s, TRIM(tabname) AS t,"
                . " CASE WHEN tabid < 100 THEN 'SYSTEM TABLE' WHEN tabtype = 'V' THEN 'VIEW' ELSE 'TABLE' END AS y,"
                . " NULL::char(1), NULL::char(1), NULL::int, created, NULL::date FROM systables"
                . " WHERE tabtype IN ('T', 'V') AND (? IS NULL OR TRIM(tabname) = ?)"
                . " ORDER BY 4, 3", array($rest[2] ?? null, $rest[2] ?? null));
            $out = array();
            foreach ($rows as $row) {
                if ($type === null || $row[3] === $type) {
                    $out[] = $row;
                }
            }
            return array(kelvo_tables_fields(), $out);
        }
        return parent::schema($schema, $rest);
    }
}

kelvo_main(new KelvoDb());
