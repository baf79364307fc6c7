#!/usr/bin/env bash
# Reads the benchmark table (100,000 rows x 8 columns) through a simulated
# internet link (scripts/linksim.py: a one-way delay each way and a rate cap
# per direction), side by side:
#   mariadb client            plain, and with --compress
#   the gateway by kelvo-cli  php -S over HTTP, nginx + php-fpm over HTTP
#                             and over HTTPS (a certificate made for the run)
# for all rows in one answer, slices of 1,000 rows, and the first 100 rows
# from a cold start of the client including its login. Each figure is the
# best of several runs.
#
#   bench/link_bench.sh [BUILD_DIR] [--rows N] [--runs N] [--delay-ms MS] [--rate-mbit M]
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
rows=100000
runs=3
delay=20
rate=20
while [ $# -gt 0 ]; do
    case "$1" in
        --rows) rows=$2; shift ;;
        --runs) runs=$2; shift ;;
        --delay-ms) delay=$2; shift ;;
        --rate-mbit) rate=$2; shift ;;
        -*) sed -n '2,13p' "$0"; exit 2 ;;
        *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done
cli="$build/bin/kelvo-cli"
[ -x "$cli" ] || { echo "no $cli: build it first" >&2; exit 1; }
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$top/Script"

stackdir="$build/link-bench-stack"
"$top/scripts/stack/kelvo_stack.sh" start "$stackdir" --scripts "$scripts" --fpm >/dev/null
linkpid=""
cleanup() {
    [ -n "$linkpid" ] && kill "$linkpid" 2>/dev/null || true
    "$top/scripts/stack/kelvo_stack.sh" stop "$stackdir" >/dev/null
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$stackdir/stack.env"
export MYSQL_PWD=$KELVO_STACK_DB_PWD

port_of() { sed -E 's#^[a-z]+://[^:/]+:([0-9]+)/.*#\1#' <<<"$1"; }
php_port=$(port_of "$KELVO_STACK_URL")
fpm_port=$(port_of "$KELVO_STACK_FPM_URL")
tls_port=$(port_of "$KELVO_STACK_FPM_HTTPS_URL")

local_db=(mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$KELVO_STACK_DB_PORT"
          --user="$KELVO_STACK_DB_USER" --database=kelvo_test --default-character-set=utf8mb4)
sed "s/@ROWS@/$rows/" "$top/bench/big_table.sql" | "${local_db[@]}"

# One link for everything: the database, php -S and nginx (HTTP and HTTPS).
ready="$stackdir/tmp/link.ready"
rm -f "$ready"
/usr/bin/python3 "$top/scripts/linksim.py" --delay-ms "$delay" --rate-mbit "$rate" --ready-file "$ready" \
    --map "0:$KELVO_STACK_DB_PORT" --map "0:$php_port" --map "0:$fpm_port" --map "0:$tls_port" &
linkpid=$!
for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.05; done
[ -s "$ready" ] || { echo "the link simulator did not start" >&2; exit 1; }
via() { awk -v t="$1" '$2 == t { print $1 }' "$ready"; }
db_link=$(via "$KELVO_STACK_DB_PORT")
php_url="http://127.0.0.1:$(via "$php_port")/kelvo_mysql.php"
fpm_url="http://127.0.0.1:$(via "$fpm_port")/kelvo_mysql.php"
tls_url="https://127.0.0.1:$(via "$tls_port")/kelvo_mysql.php"

db=(mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$db_link"
    --user="$KELVO_STACK_DB_USER" --database=kelvo_test --default-character-set=utf8mb4 --batch)
query="SELECT id, qty, total, price, code, name, born, changed FROM big ORDER BY id"
first="$query LIMIT 100"

cli_run() {   # $1 URL, $2 query, then kelvo-cli options
    local url=$1 q=$2
    shift 2
    KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$cli" --url "$url" \
        --driver "$KELVO_STACK_DRIVER" --conn "$KELVO_STACK_CONN" --ca-file "$KELVO_STACK_CA_FILE" "$@" -e "$q"
}

. "$top/bench/lib.sh"

# What the gateway prints must be what the database's own client prints.
cmp -s <(cli_run "$fpm_url" "$query" --max-rows -1) <("${db[@]}" -e "$query") \
    || { echo "kelvo-cli through the link differs from the mariadb client" >&2; exit 1; }

timeit "${db[@]}" -e "$query";              m_plain=$best
timeit "${db[@]}" --compress -e "$query";   m_zip=$best
timeit "${db[@]}" -e "$first";             m_first=$best
timeit cli_run "$php_url" "$query" --max-rows -1;       g_php=$best
timeit cli_run "$fpm_url" "$query" --max-rows -1;       g_fpm=$best
timeit cli_run "$tls_url" "$query" --max-rows -1;       g_tls=$best
timeit cli_run "$fpm_url" "$query" --rows-per-comm 1000; g_slices=$best
timeit cli_run "$tls_url" "$query" --rows-per-comm 1000; g_tls_slices=$best
timeit cli_run "$fpm_url" "$first" --rows-per-comm 100;  g_first=$best
timeit cli_run "$php_url" "$first" --rows-per-comm 100;  g_first_php=$best

echo "link: ${delay} ms each way (round trip $((2 * delay)) ms), ${rate} Mbit/s each direction;" \
     "rows=$rows columns=8; best of $runs"
awk -v mp="$m_plain" -v mz="$m_zip" -v mf="$m_first" -v gp="$g_php" -v gf="$g_fpm" -v gt="$g_tls" \
    -v gs="$g_slices" -v gts="$g_tls_slices" -v g1="$g_first" -v g1p="$g_first_php" 'BEGIN {
    printf "%-52s %8s  %s\n", "what", "seconds", "ratio (goal)"
    printf "%-52s %8.3f\n", "mariadb client, all rows", mp
    printf "%-52s %8.3f\n", "mariadb client --compress, all rows", mz
    printf "%-52s %8.3f  %.2fx mariadb --compress (<= 1.0x); %.2fx plain\n", "gateway, all rows in one answer (php -S, HTTP)", gp, gp / mz, gp / mp
    printf "%-52s %8.3f  %.2fx mariadb --compress (<= 1.0x); %.2fx plain\n", "gateway, all rows in one answer (nginx+fpm, HTTP)", gf, gf / mz, gf / mp
    printf "%-52s %8.3f  %.2fx HTTP (<= 1.1x)\n", "gateway, all rows in one answer (nginx+fpm, HTTPS)", gt, gt / gf
    printf "%-52s %8.3f  %.2fx one answer (<= 1.2x)\n", "gateway, slices of 1,000 (nginx+fpm, HTTP)", gs, gs / gf
    printf "%-52s %8.3f  %.2fx HTTP slices (<= 1.1x)\n", "gateway, slices of 1,000 (nginx+fpm, HTTPS)", gts, gts / gs
    printf "%-52s %8.3f\n", "mariadb client, first 100 rows, cold with login", mf
    printf "%-52s %8.3f  %.2fx mariadb (<= 1.2x)\n", "kelvo-cli, first 100 rows, cold with login (fpm)", g1, g1 / mf
    printf "%-52s %8.3f  %.2fx mariadb (<= 1.2x)\n", "kelvo-cli, first 100 rows, cold with login (php -S)", g1p, g1p / mf
}'
