#!/usr/bin/env bash
# The window and the catalogue against a private stack:
#   - a database of 10,000 tables and one table of 1,000 columns: the table
#     list through kelvo-cli --tables beside the mariadb client's SHOW TABLES,
#     and in the window's tree (click to painted tree, the longest freeze
#     while it fills, the window's resident size), the 1,000 columns;
#   - the window's connect (click to the database list), with a coordinator
#     and without one;
#   - the benchmark table of 1,000,000 rows paged through the grid and
#     exported to CSV (resident size growth of both).
# The databases take several minutes to make. With --keep the stack (and
# they) stay up after the run, and the next run uses them.
#
#   bench/window_bench.sh [BUILD_DIR] [--runs N] [--filter REGEX] [--link] [--keep]
#
# --filter picks the window benchmarks (a bench_tree filter; default all of
# them named here). --link also times the table list and the connect through
# the simulated 40 ms link (scripts/linksim.py) in front of the gateway.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
runs=3
filter='BM_(Catalogue|Connect|Grid1M)'
link=0
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift ;;
        --filter) filter=$2; shift ;;
        --link) link=1 ;;
        --keep) keep=1 ;;
        -*) sed -n '2,20p' "$0"; exit 2 ;;
        *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done
cli="$build/bin/kelvo-cli"
bench="$build/bin/bench_tree"
[ -x "$cli" ] || { echo "no $cli: build it first" >&2; exit 1; }
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$top/Script"

stackdir="$build/window-bench-stack"
if ! { [ -f "$stackdir/run/mariadb.pid" ] && kill -0 "$(cat "$stackdir/run/mariadb.pid")" 2>/dev/null; }; then
    KELVO_STACK_PHP_WORKERS=2 "$top/scripts/stack/kelvo_stack.sh" start "$stackdir" --scripts "$scripts" >/dev/null
fi
linkpid=""
cleanup() {
    [ -n "$linkpid" ] && kill "$linkpid" 2>/dev/null || true
    [ $keep -eq 1 ] || "$top/scripts/stack/kelvo_stack.sh" stop "$stackdir"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$stackdir/stack.env"
. "$top/bench/lib.sh"
export MYSQL_PWD=$KELVO_STACK_DB_PWD
db=(mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$KELVO_STACK_DB_PORT"
    --user="$KELVO_STACK_DB_USER" --default-character-set=utf8mb4)

count() { "${db[@]}" -N -e "$1"; }
in_catalogue() { count "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='kelvo_bench_catalogue' $1"; }
if [ "$(in_catalogue "AND TABLE_NAME LIKE 't%'")" != 10000 ]; then
    echo "making kelvo_bench_catalogue: 10,000 tables ..." >&2
    {
        echo "DROP DATABASE IF EXISTS kelvo_bench_catalogue; CREATE DATABASE kelvo_bench_catalogue; USE kelvo_bench_catalogue;"
        for i in $(seq -w 1 10000); do echo "CREATE TABLE t$i (id INT PRIMARY KEY, v VARCHAR(20));"; done
    } | "${db[@]}"
fi
if [ "$(in_catalogue "AND TABLE_NAME = 'wide1000'")" != 1 ]; then
    # A row of 1,000 columns passes InnoDB's row size limit; MyISAM takes it.
    {
        printf 'CREATE TABLE kelvo_bench_catalogue.wide1000 (c0001 INT PRIMARY KEY'
        for c in $(seq 2 1000); do printf ', c%04d %s' "$c" "$([ $((c % 10)) -eq 0 ] && echo 'VARCHAR(20)' || echo INT)"; done
        echo ') ENGINE=MyISAM;'
    } | "${db[@]}"
fi
if [ "$(count "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='kelvo_bench_grid' AND TABLE_NAME='big'")" != 1 ]; then
    echo "making kelvo_bench_grid.big: 1,000,000 rows ..." >&2
    "${db[@]}" -e "DROP DATABASE IF EXISTS kelvo_bench_grid; CREATE DATABASE kelvo_bench_grid"
    sed "s/@ROWS@/1000000/" "$top/bench/big_table.sql" | "${db[@]}" --database=kelvo_bench_grid
fi

tables_cli() {   # $1 URL
    KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$cli" --url "$1" --driver "$KELVO_STACK_DRIVER" \
        --conn "$KELVO_STACK_CONN" --tables kelvo_bench_catalogue
}
lines=$(tables_cli "$KELVO_STACK_URL" | wc -l)
[ "$lines" -ge 10001 ] || { echo "kelvo-cli --tables listed $lines lines" >&2; exit 1; }
# CPU seconds beside the wall times: the client's and the servers' (web
# server, PHP, MariaDB), which a busy machine disturbs far less.
stack_cpu_groups "$stackdir"
timeit "${db[@]}" --batch -e "SHOW TABLES" kelvo_bench_catalogue
ref=$best
cputimeit "${db[@]}" --batch -e "SHOW TABLES" kelvo_bench_catalogue
refc=$cpu
timeit tables_cli "$KELVO_STACK_URL"
loop=$best
cputimeit tables_cli "$KELVO_STACK_URL"
loopc=$cpu
echo "== 10,000 tables, listed (best of $runs; load $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores)"
echo "ref  mariadb --batch SHOW TABLES          ${ref}s   (CPU ${refc}s)"
echo "     kelvo-cli --tables (loopback)        ${loop}s   (CPU ${loopc}s)"
if [ $link -eq 1 ]; then
    # The gateway and the database behind one 40 ms link (20 ms each way).
    ready="$stackdir/tmp/link.ready"
    rm -f "$ready"
    php_port=${KELVO_STACK_URL#http://127.0.0.1:}
    php_port=${php_port%%/*}
    /usr/bin/python3 "$top/scripts/linksim.py" --delay-ms 20 --ready-file "$ready" --map "0:$php_port" &
    linkpid=$!
    for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.05; done
    [ -s "$ready" ] || { echo "the link simulator did not start" >&2; exit 1; }
    link_url="http://127.0.0.1:$(awk -v t="$php_port" '$2 == t { print $1 }' "$ready")/${KELVO_STACK_URL#http://127.0.0.1:*/}"
    timeit tables_cli "$link_url"
    echo "     kelvo-cli --tables (40 ms link)      ${best}s"
fi

[ -x "$bench" ] || { echo "no $bench: the window was not measured" >&2; exit 1; }
echo "== the window (bench_tree)"
KELVO_STACK_ENV="$stackdir/stack.env" "$bench" --benchmark_filter="$filter" --benchmark_counters_tabular=true
if [ $link -eq 1 ]; then
    echo "== the window through the 40 ms link"
    sed "s|^KELVO_STACK_URL=.*|KELVO_STACK_URL='$link_url'|" "$stackdir/stack.env" >"$stackdir/link.env"
    KELVO_STACK_ENV="$stackdir/link.env" "$bench" --benchmark_filter='BM_(CatalogueTables10000|ConnectToDatabaseList)' \
        --benchmark_counters_tabular=true
fi
