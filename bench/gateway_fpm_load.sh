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
#   bench/gateway_fpm_load.sh [BUILD_DIR] [--clients 32] [--requests 200] [--children 8] [--state-max-mb 64] [--farm]
#
# --children sets the php-fpm pool's size. With --farm the same load runs
# twice in one stack: against the one server (nginx + php-fpm), then
# against the web farm (scripts/stack/kelvo_stack.sh --farm: two such
# servers, each with a pool of --children, behind a round-robin balancer,
# the gateways' state in Redis), and the figures of both are printed one
# under the other; the farm's state is measured in Redis. Prints requests per second, the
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
farm=0
while [ $# -gt 0 ]; do
    case "$1" in
        --clients) clients=$2; shift ;;
        --requests) requests=$2; shift ;;
        --children) children=$2; shift ;;
        --state-max-mb) state_max_mb=$2; shift ;;
        --farm) farm=1 ;;
        -*) sed -n '2,32p' "$0"; exit 2 ;;
        *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done
load="$build/bin/gateway_fpm_load"
[ -x "$load" ] || { echo "no $load: cmake --build $build --target gateway_fpm_load" >&2; exit 1; }
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$top/Script"

stackdir="$build/bench-fpm-stack"
fronts=(--fpm)
[ "$farm" -eq 1 ] && fronts+=(--farm)
KELVO_STACK_FPM_CHILDREN=$children KELVO_STACK_FARM_CHILDREN=$children \
    "$top/scripts/stack/kelvo_stack.sh" start "$stackdir" "${fronts[@]}" --scripts "$scripts" >/dev/null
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

run_load() {   # $1 gateway URL
    KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$load" \
        --url "$1" --bad-url "${1%/*}/load-badkey/kelvo_mysql.php" \
        --port "$KELVO_STACK_DB_PORT" --uid "$KELVO_STACK_DB_USER" --db kelvo_load \
        --query "$query" --paged-query "$paged" --schema-table items --expect-dir "$expect" \
        --clients "$clients" --requests "$requests" --slice 50
}

rc=0
[ "$farm" -eq 1 ] && echo "== one server: nginx + php-fpm ($children children)"
run_load "$KELVO_STACK_FPM_URL" || rc=1
if [ "$farm" -eq 1 ]; then
    # The farm's copy for the wrong handshakes, with the farm's settings.
    fweb=$KELVO_STACK_FARM_WEB_ROOT
    mkdir -m 750 "$fweb/load-badkey"
    sed 's/define ("MAX_CONN_ERR",30)/define ("MAX_CONN_ERR",1000000000)/' "$fweb/kelvo_mysql.php" \
        >"$fweb/load-badkey/kelvo_mysql.php"
    chmod 640 "$fweb/load-badkey/kelvo_mysql.php"
    chgrp -R --reference="$fweb" "$fweb/load-badkey"
    echo "== web farm: 2 x (nginx + php-fpm, $children children) behind an nginx balancer, state in Redis"
    run_load "$KELVO_STACK_FARM_URL" || rc=1
    echo "the farm's Redis: $(REDISCLI_AUTH=$KELVO_STACK_REDIS_PWD redis-cli -s "$KELVO_STACK_REDIS_SOCKET" info memory |
        tr -d '\r' | grep '^used_memory_human:'), $(REDISCLI_AUTH=$KELVO_STACK_REDIS_PWD redis-cli -s "$KELVO_STACK_REDIS_SOCKET" dbsize) keys"
fi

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
for log in "$stackdir/fpm/pool-log/php-error.log" "$stackdir/fpm/log/nginx-error.log" \
    "$stackdir"/farm/s*/pool-log/php-error.log "$stackdir"/farm/s*/log/nginx-error.log "$stackdir"/farm/lb/log/nginx-error.log; do
    [ -f "$log" ] || continue
    n=0
    [ -f "$log" ] && n=$(wc -l <"$log")
    echo "${log#"$stackdir"/}: $n lines"
    [ "$n" -eq 0 ] || tail -n 5 "$log" | sed 's/^/  /'
done
exit $rc
