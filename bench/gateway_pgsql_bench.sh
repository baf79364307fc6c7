#!/usr/bin/env bash
# Reads 100,000 rows x 8 columns through the PostgreSQL gateway on a private
# stack (kelvo_stack.sh --pg), beside psql --csv over TCP for the same query:
#   (ref) psql --csv over TCP
#   (a)   the gateway, all rows in one answer   (kelvo-cli --max-rows -1, or curl)
#   (b)   the gateway, slices of 1,000 rows      (kelvo-cli --rows-per-comm 1000)
# Each is run several times; the best time counts.
#
#   bench/gateway_pgsql_bench.sh [BUILD_DIR] [--rows N] [--runs N] [--client cli|curl] [--jsp]
#
# With --jsp the JSP gateway on the stack's private Tomcat is measured in the
# same run. With --client curl (the default while kelvo-cli is not built)
# the one answer is posted by curl as the client sends it, compressed as
# the client takes it: the gateway alone, without the client's parsing.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
rows=100000
runs=3
client=""
jsp=0
while [ $# -gt 0 ]; do
    case "$1" in
        --rows) rows=$2; shift ;;
        --runs) runs=$2; shift ;;
        --client) client=$2; shift ;;
        --jsp) jsp=1 ;;
        -*) sed -n '2,15p' "$0"; exit 2 ;;
        *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done
cli="$build/bin/kelvo-cli"
if [ -z "$client" ]; then
    if [ -x "$cli" ]; then client=cli; else client=curl; fi
fi
[ "$client" = cli ] && [ ! -x "$cli" ] && { echo "no $cli: build it, or use --client curl" >&2; exit 1; }
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_pgsql.php" ] || scripts="$top/Script"

stackdir="$build/bench-pg-stack"
front=(--pg)
[ $jsp -eq 1 ] && front+=(--tomcat)
# One PHP worker, as one client would see it.
KELVO_STACK_PHP_WORKERS=1 "$top/scripts/stack/kelvo_stack.sh" start "$stackdir" --scripts "$scripts" "${front[@]}" >/dev/null
trap '"$top/scripts/stack/kelvo_stack.sh" stop "$stackdir"' EXIT
# shellcheck disable=SC1091
. "$stackdir/stack.env"
export PGPASSWORD=$KELVO_STACK_PG_PWD PGCLIENTENCODING=UTF8
psql=("$KELVO_STACK_PG_BIN/psql" -X -q -h 127.0.0.1 -p "$KELVO_STACK_PG_PORT" -U kelvo -d kelvo_test)

"${psql[@]}" -v ON_ERROR_STOP=1 <<SQL
CREATE TABLE big (id int PRIMARY KEY, qty int NOT NULL, total bigint, price numeric(12,2), code varchar(30),
                  name varchar(40), born date, changed timestamp);
INSERT INTO big
SELECT n, n % 1000, n::bigint * 7919, round(n / 7.0, 2), 'C-' || lpad(n::text, 8, '0'),
       (ARRAY['北京', 'Shanghai', '广州市', 'Shenzhen'])[1 + n % 4] || ' ' || n,
       DATE '2000-01-01' + n % 9000, TIMESTAMP '2020-01-01 00:00:00' + n * INTERVAL '1 minute'
FROM generate_series(1, $rows) n;
ANALYZE big;
SQL

. "$top/bench/lib.sh"

query="SELECT id, qty, total, price, code, name, born, changed FROM big ORDER BY id"
encoded=$(php -r 'echo rawurlencode($argv[1]);' "$query")
answer_file="$stackdir/tmp/answer"
gw_url=$KELVO_STACK_PG_URL
gw_driver="[PHP]PostgreSQL"
gw_conn="host=127.0.0.1;port=$KELVO_STACK_PG_PORT;database=kelvo_test;uid=kelvo;"
use_gateway() {   # $1 php or jsp
    if [ "$1" = jsp ]; then
        gw_url=$KELVO_STACK_PG_JSP_URL
        gw_driver="[JSP]PostgreSQL"
        gw_conn="server=127.0.0.1;port=$KELVO_STACK_PG_PORT;database=kelvo_test;uid=kelvo;"
    else
        gw_url=$KELVO_STACK_PG_URL
        gw_driver="[PHP]PostgreSQL"
        gw_conn="host=127.0.0.1;port=$KELVO_STACK_PG_PORT;database=kelvo_test;uid=kelvo;"
    fi
}
curl_all() {
    printf 'Opt=E&Driver=PostgreSQL&ConnTimeout=12&CmdTimeout=120&Conn=%s&Uid=kelvo&Pwd=%s&SQL=%s' \
        "$(php -r 'echo rawurlencode($argv[1]);' "${gw_conn%uid=kelvo;}")" "$KELVO_STACK_PG_PWD" "$encoded"
    printf '&RowsPerComm=65535&BeginRS=1&MoveRows=0&IsRemoveSpace=0&IsNoHeadAndFields=0&SQLType=1&Debug=0'
    printf '&HandKey=%s&DB=kelvo_test&TotalSQL=0&IsTrans=0' "$KELVO_STACK_HANDKEY"
}
post_all() {
    curl_all | curl -s --compressed -o "$answer_file" --data-binary @- "$gw_url"
    [ "$(head -c 2 "$answer_file")" = OK ]
}
cli_run() {
    KELVO_PWD=$KELVO_STACK_PG_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$cli" --url "$gw_url" \
        --driver "$gw_driver" --conn "$gw_conn" "$@" -e "$query"
}

gateways=(php)
[ $jsp -eq 1 ] && gateways+=(jsp)
timeit "${psql[@]}" --csv -c "$query"
ref=$best
echo "rows=$rows columns=8 client=$client runs=$runs (best of)"
echo "ref  psql --csv over TCP          ${ref}s"
for gw in "${gateways[@]}"; do
    use_gateway "$gw"
    if [ "$client" = cli ]; then
        lines=$(cli_run --max-rows -1 | wc -l)
        [ "$lines" -eq $((rows + 1)) ] || { echo "$gw: kelvo-cli printed $lines lines, expected $((rows + 1))" >&2; exit 1; }
        timeit cli_run --max-rows -1
        a=$best
        timeit cli_run --rows-per-comm 1000
        b=$best
    else
        timeit post_all
        a=$best
        b=""
    fi
    echo "-- the $(echo "$gw" | tr a-z A-Z) gateway"
    awk -v r="$ref" -v a="$a" -v b="$b" 'BEGIN {
        printf "(a)  gateway, one answer         %ss  = %.2fx ref   (goal <= 1.5x)\n", a, a / r
        if (b != "") printf "(b)  gateway, slices of 1,000    %ss  = %.2fx (a)\n", b, b / a }'
done
