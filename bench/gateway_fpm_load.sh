#!/usr/bin/env bash
# Load on the PHP gateway for MySQL behind nginx and php-fpm, the production-
# style front of a private stack (scripts/stack/kelvo_stack.sh --fpm).
# CLIENTS clients at once each send REQUESTS requests, a mix in turn:
#   connect ("Opt=C"), a query of 100 rows, a result of 200 rows read in
#   slices of 50 (MoveRows and IsNoHeadAndFields as the client sends them),
#   the schema rowsets of tables (20) and of columns (4), and a connect with
#   a wrong handshake, which must answer exactly "~HandKeyErr~".
# The wrong handshakes go to a gateway copy of their own whose failure limit
# is out of reach: the gateway counts failures per client address, and all
# clients here share 127.0.0.1, so on the main copy they would lock the good
# requests out after MAX_CONN_ERR. Each one is still counted, so the shared
# failure-count file is written under load.
# Every answer is compared with the expected one (bench/gateway/
# gateway_fpm_load.cpp: a first pass by one client is checked against the
# mariadb client's rows; under load every answer must equal it byte for
# byte). Afterwards the gateways' private state folders (kelvo-gw-* in the
# pool's temporary folder) are measured.
#
#   cmake --build build --target gateway_fpm_load
#   bench/gateway_fpm_load.sh [BUILD_DIR] [--clients 32] [--requests 200] [--children 8] [--state-max-mb 64]
#
# --children sets the php-fpm pool's size. Prints requests per second, the
# 50th and 99th percentile latency, errors, wrong answers and the state
# folders' size and file count; exits non-zero on any error, wrong answer or
# a state folder above --state-max-mb. The data is plain ASCII, so that the
# comparison does not depend on the wire's code page.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
clients=32
requests=200
children=8
state_max_mb=64
while [ $# -gt 0 ]; do
    case "$1" in
        --clients) clients=$2; shift ;;
        --requests) requests=$2; shift ;;
        --children) children=$2; shift ;;
        --state-max-mb) state_max_mb=$2; shift ;;
        -*) sed -n '2,26p' "$0"; exit 2 ;;
        *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done
load="$build/bin/gateway_fpm_load"
[ -x "$load" ] || { echo "no $load: cmake --build $build --target gateway_fpm_load" >&2; exit 1; }
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$top/Script"

stackdir="$build/bench-fpm-stack"
KELVO_STACK_FPM_CHILDREN=$children "$top/scripts/stack/kelvo_stack.sh" start "$stackdir" --fpm --scripts "$scripts" >/dev/null
trap '"$top/scripts/stack/kelvo_stack.sh" stop "$stackdir"' EXIT
# shellcheck disable=SC1091
. "$stackdir/stack.env"
export MYSQL_PWD=$KELVO_STACK_DB_PWD
db=(mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$KELVO_STACK_DB_PORT"
    --user="$KELVO_STACK_DB_USER" --default-character-set=utf8mb4)

"${db[@]}" >/dev/null <<SQL
CREATE DATABASE kelvo_load CHARACTER SET utf8mb4;
USE kelvo_load;
CREATE TABLE items (
  id INT PRIMARY KEY, code VARCHAR(20) NOT NULL, name VARCHAR(40) NOT NULL, qty INT NOT NULL,
  price DECIMAL(10,2) NOT NULL, born DATE NOT NULL, changed DATETIME NOT NULL
) ENGINE=InnoDB;
INSERT INTO items
SELECT seq, CONCAT('C-', LPAD(seq, 6, '0')), CONCAT(ELT(1 + seq % 4, 'Beijing', 'Shanghai', 'Guangzhou', 'Shenzhen'), ' ', seq),
       seq % 17, seq / 7, DATE('2000-01-01') + INTERVAL (seq * 37) DAY, TIMESTAMP('2020-01-01 00:00:00') + INTERVAL seq MINUTE
FROM seq_1_to_100;
CREATE TABLE pages (id INT PRIMARY KEY, label VARCHAR(30) NOT NULL, amount DECIMAL(12,3) NOT NULL) ENGINE=InnoDB;
INSERT INTO pages SELECT seq, CONCAT('page row ', seq), seq * 1.125 FROM seq_1_to_200;
ANALYZE TABLE items, pages;
SQL
query="SELECT id, code, name, qty, price, born, changed FROM items ORDER BY id"
paged="SELECT id, label, amount FROM pages ORDER BY id"

expect="$stackdir/tmp/expect"
mkdir -p "$expect"
"${db[@]}" --database=kelvo_load --batch --skip-column-names -e "$query" >"$expect/rows.tsv"
"${db[@]}" --database=kelvo_load --batch --skip-column-names -e "$paged" >"$expect/paged.tsv"
"${db[@]}" --batch --skip-column-names \
    -e "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'kelvo_load'" >"$expect/tables.txt"
"${db[@]}" --batch --skip-column-names \
    -e "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'kelvo_load' AND TABLE_NAME = 'items'" \
    >"$expect/columns.txt"

# The copy for the wrong handshakes (see above), readable by the pool like
# the stack's own copies.
web=$KELVO_STACK_FPM_WEB_ROOT
grep -q 'define ("MAX_CONN_ERR",30)' "$web/kelvo_mysql.php" || { echo "no failure-limit constant in $web/kelvo_mysql.php" >&2; exit 1; }
mkdir -m 750 "$web/load-badkey"
sed 's/define ("MAX_CONN_ERR",30)/define ("MAX_CONN_ERR",1000000000)/' "$web/kelvo_mysql.php" >"$web/load-badkey/kelvo_mysql.php"
chmod 640 "$web/load-badkey/kelvo_mysql.php"
chgrp -R --reference="$web" "$web/load-badkey"

rc=0
KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$load" \
    --url "$KELVO_STACK_FPM_URL" --bad-url "${KELVO_STACK_FPM_URL%/*}/load-badkey/kelvo_mysql.php" \
    --port "$KELVO_STACK_DB_PORT" --uid "$KELVO_STACK_DB_USER" --db kelvo_load \
    --query "$query" --paged-query "$paged" --schema-table items --expect-dir "$expect" \
    --clients "$clients" --requests "$requests" --slice 50 || rc=1

# The gateways' private state: one folder per gateway copy.
echo "gateway state folders in $KELVO_STACK_FPM_TMP (php-fpm pool of $children children):"
total=0
for d in "$KELVO_STACK_FPM_TMP"/kelvo-gw-*; do
    [ -d "$d" ] || continue
    bytes=$(du -sb "$d" | cut -f1)
    files=$(find "$d" -type f | wc -l)
    total=$((total + bytes))
    echo "  $(basename "$d"): $bytes bytes in $files files"
done
if [ "$total" -gt $((state_max_mb * 1024 * 1024)) ]; then
    echo "  the state folders hold $total bytes, more than $state_max_mb MiB" >&2
    rc=1
fi
for log in "$stackdir/fpm/pool-log/php-error.log" "$stackdir/fpm/log/nginx-error.log"; do
    n=0
    [ -f "$log" ] && n=$(wc -l <"$log")
    echo "$(basename "$log"): $n lines"
    [ "$n" -eq 0 ] || tail -n 5 "$log" | sed 's/^/  /'
done
exit $rc
