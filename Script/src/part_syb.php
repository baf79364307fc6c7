<?php
// @system Sybase
// @file kelvo_syb.php
// ---------------------------------------------------------------------------
// Sybase ASE through PDO_DBLIB (FreeTDS). "Conn" is the server as named in
// freetds.conf, or host:port; "DB" selects the database. FreeTDS converts
// texts to UTF-8.

final class KelvoDb extends KelvoPdoDb {
    public function connect(array $req) {
        $server = kelvo_plain_conn_value('Conn', trim(isset($req['Conn']) ? (string)$req['Conn'] : ''));
        kelvo_check_db_target($server, 5000);
        $dsn = 'dblib:host=' . $server . ';charset=UTF-8;appname=Kelvo';
        $db = kelvo_plain_conn_value('DB', trim(isset($req['DB']) ? (string)$req['DB'] : ''));
        if ($db !== '') {
            $dsn .= ';dbname=' . $db;
        }
        if (!class_exists('PDO') || !in_array('dblib', PDO::getAvailableDrivers(), true)) {
            throw new KelvoFail('The PHP extension PDO_DBLIB is not installed on this web server');
        }
        $this->open($dsn, $req);
    }

    public function schema($schema, array $rest) {
        if ($schema === 20) {
            $type = isset($rest[3]) ? $rest[3] : null;
            $rows = $this->rows("SELECT db_name(), user_name(uid), name,"
                . " CASE WHEN type = 'S' THEN 'SYSTEM TABLE' WHEN type = 'V' THEN 'VIEW' ELSE 'TABLE' END,"
                . " NULL, NULL, NULL, crdate, NULL FROM sysobjects WHERE type IN ('U', 'V', 'S')"
                . " AND (? IS NULL OR name = ?) ORDER BY 4, 3", array($rest[2] ?? null, $rest[2] ?? null));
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
