#!/usr/bin/env bash
# Reads 100,000 rows x 8 columns through the PHP gateway for MySQL on a
# private stack, beside the mariadb client over TCP for the same query, for
# two tables with the same rows: "big" (read in the order of its primary
# key) and "bignoidx" (no index at all: every read sorts the whole table).
#   (ref) mariadb --batch over TCP
#   (a)   the gateway, all rows in one answer       (kelvo-cli --max-rows -1)
#   (b)   the gateway, slices of 1,000 rows          (kelvo-cli --rows-per-comm 1000)
#   (c)   the gateway, slices of 100 rows            (kelvo-cli --rows-per-comm 100)
#   (d)   the first slice of 100 rows alone (one request, posted by curl),
#         beside the mariadb client's ORDER BY ... LIMIT 100
# Each is run several times; the best time counts. For the table "big" the
# CPU seconds of the same runs are given too (the client's and those of the
# servers it talks to: web server, PHP or Tomcat, MariaDB), which a busy
# machine disturbs far less than wall times: on an idle loopback the wall
# time follows them.
#
#   bench/gateway_php_bench.sh [BUILD_DIR] [--rows N] [--runs N] [--client cli|curl] [--fpm] [--jsp]
#
# With --fpm the gateway runs behind nginx and php-fpm (one child; the
# client keeps its connection alive there) instead of php -S.
# With --jsp the JSP gateway on the stack's private Tomcat is measured in the
# same run, (a) to (d) beside the PHP figures for the same tables.
# With --client curl (the default while kelvo-cli is not built) the client's
# requests are posted by curl exactly as kelvo-cli would send them, one curl
# process for all slices of a read, which measures the gateway alone,
# without the client's parsing.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
rows=100000
runs=3
client=""
fpm=0
jsp=0
while [ $# -gt 0 ]; do
    case "$1" in
        --fpm) fpm=1 ;;
        --rows) rows=$2; shift ;;
        --runs) runs=$2; shift ;;
        --client) client=$2; shift ;;
        --jsp) jsp=1 ;;
        -*) sed -n '2,24p' "$0"; exit 2 ;;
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
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$top/Script"

stackdir="$build/bench-stack"
# The stack runs with a single PHP worker, as one client would see it.
front=()
[ $fpm -eq 1 ] && front=(--fpm)
[ $jsp -eq 1 ] && front+=(--tomcat)
KELVO_STACK_PHP_WORKERS=1 KELVO_STACK_FPM_CHILDREN=1 "$top/scripts/stack/kelvo_stack.sh" start "$stackdir" \
    --scripts "$scripts" "${front[@]}" >/dev/null
trap '"$top/scripts/stack/kelvo_stack.sh" stop "$stackdir"' EXIT
# shellcheck disable=SC1091
. "$stackdir/stack.env"
[ $fpm -eq 1 ] && KELVO_STACK_URL=$KELVO_STACK_FPM_URL
export MYSQL_PWD=$KELVO_STACK_DB_PWD
db=(mariadb --no-defaults --protocol=TCP --host=127.0.0.1 --port="$KELVO_STACK_DB_PORT"
    --user="$KELVO_STACK_DB_USER" --database=kelvo_test --default-character-set=utf8mb4)

sed "s/@ROWS@/$rows/" "$top/bench/big_table.sql" | "${db[@]}"
"${db[@]}" -e "CREATE TABLE bignoidx ENGINE=InnoDB AS SELECT * FROM big ORDER BY RAND()"

. "$top/bench/lib.sh"
stack_cpu_groups "$stackdir"

answer_file="$stackdir/tmp/answer"
declare -A encoded=()
encode() {   # the query percent-encoded once, outside every timed run
    [ -n "${encoded[$1]:-}" ] || encoded[$1]=$(php -r 'echo rawurlencode($argv[1]);' "$1")
}
# The gateway under test: its URL, the client's driver and connection texts,
# and the "Conn" field the client sends for them.
gw_url=$KELVO_STACK_URL
gw_driver=$KELVO_STACK_DRIVER
gw_conn=$KELVO_STACK_CONN
gw_wire="127.0.0.1%3A$KELVO_STACK_DB_PORT"
use_gateway() {   # $1 php or jsp
    if [ "$1" = jsp ]; then
        gw_url=$KELVO_STACK_JSP_URL
        gw_driver=$KELVO_STACK_JSP_DRIVER
        gw_conn=$KELVO_STACK_JSP_CONN
        gw_wire="jdbc%3Amysql%3A%2F%2F127.0.0.1%3A$KELVO_STACK_DB_PORT"
    else
        gw_url=$KELVO_STACK_URL
        gw_driver=$KELVO_STACK_DRIVER
        gw_conn=$KELVO_STACK_CONN
        gw_wire="127.0.0.1%3A$KELVO_STACK_DB_PORT"
    fi
}
form() {   # the statement request as the client sends it; $1 query, $2 rows, $3 moved, $4 no-fields
    printf 'Opt=E&Driver=MySQL&ConnTimeout=12&CmdTimeout=120&Conn=%s&Uid=kelvo&Pwd=%s&SQL=%s' \
        "$gw_wire" "$KELVO_STACK_DB_PWD" "${encoded[$1]}"
    printf '&RowsPerComm=%s&BeginRS=1&MoveRows=%s&IsRemoveSpace=0&IsNoHeadAndFields=%s&SQLType=1&Debug=0' "$2" "$3" "$4"
    printf '&HandKey=%s&DB=kelvo_test&TotalSQL=0&IsTrans=0' "$KELVO_STACK_HANDKEY"
}
curl_all() {   # $1 query
    form "$1" 65535 0 0 | curl -s -o "$answer_file" --data-binary @- "$gw_url"
    [ "$(head -c 2 "$answer_file")" = OK ]
}
curl_first() {   # $1 query, $2 rows
    form "$1" "$2" 0 0 | curl -s -o "$answer_file" --data-binary @- "$gw_url"
    [ "$(head -c 2 "$answer_file")" = OK ]
}
# All slice requests of one read in one curl process, one after the other,
# as one client process would send them; the last answer must end the result.
slice_args=()
prepare_slices() {   # $1 query, $2 rows per slice
    local moved
    slice_args=()
    rm -f "$stackdir"/tmp/form.* "$answer_file".*
    for ((moved = 0; moved < rows; moved += $2)); do
        form "$1" "$2" "$moved" $([ "$moved" -gt 0 ] && echo 1 || echo 0) >"$stackdir/tmp/form.$moved"
        [ "$moved" -gt 0 ] && slice_args+=(--next)
        slice_args+=(-s -o "$answer_file.$moved" --data-binary "@$stackdir/tmp/form.$moved" "$gw_url")
    done
    last=$(( (rows - 1) / $2 * $2 ))
}
curl_slices() {
    curl "${slice_args[@]}"
    grep -q '<EOF>1</EOF>' <(head -c 300 "$answer_file.$last") || { echo "last slice: $(head -c 300 "$answer_file.$last")" >&2; return 1; }
}
cli_run() {   # $1 query, then kelvo-cli options
    local q=$1
    shift
    KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$cli" --url "$gw_url" \
        --driver "$gw_driver" --conn "$gw_conn" "$@" -e "$q"
}

measure() {   # wall time into best; for the table "big" also CPU seconds into cpu
    timeit "$@"
    cpu=""
    if [ "$table" = big ]; then cputimeit "$@"; fi
}
gateways=(php)
[ $jsp -eq 1 ] && gateways+=(jsp)
echo "rows=$rows columns=8 client=$client runs=$runs (best of) front=$([ $fpm -eq 1 ] && echo 'nginx + php-fpm' || echo 'php -S')$([ $jsp -eq 1 ] && echo ', and JSP on Tomcat')"
for table in big bignoidx; do
    query="SELECT id, qty, total, price, code, name, born, changed FROM $table ORDER BY id"
    encode "$query"
    measure "${db[@]}" --batch -e "$query"
    ref=$best refc=$cpu
    timeit "${db[@]}" --batch -e "$query LIMIT 100"
    ref100=$best
    echo "== $table ($( [ $table = big ] && echo 'ORDER BY its primary key' || echo 'no index: every read sorts'))"
    echo "ref  mariadb --batch over TCP     ${ref}s${refc:+   (CPU ${refc}s)}"
    for gw in "${gateways[@]}"; do
        use_gateway "$gw"
        if [ "$client" = cli ]; then
            lines=$(cli_run "$query" --max-rows -1 | wc -l)
            [ "$lines" -eq $((rows + 1)) ] || { echo "$gw: kelvo-cli printed $lines lines, expected $((rows + 1))" >&2; exit 1; }
            cmp -s <(cli_run "$query" --rows-per-comm 100) <("${db[@]}" --batch -e "$query") \
                || { echo "$gw: kelvo-cli in slices of 100 differs from the mariadb client" >&2; exit 1; }
            measure cli_run "$query" --max-rows -1
            a=$best ac=$cpu
            measure cli_run "$query" --rows-per-comm 1000
            b=$best bc=$cpu
            measure cli_run "$query" --rows-per-comm 100
            c=$best cc=$cpu
        else
            timeit curl_all "$query"
            a=$best
            prepare_slices "$query" 1000
            timeit curl_slices
            b=$best
            prepare_slices "$query" 100
            timeit curl_slices
            c=$best
        fi
        timeit curl_first "$query" 100
        d=$best
        [ ${#gateways[@]} -gt 1 ] && echo "-- the $(echo "$gw" | tr a-z A-Z) gateway"
        awk -v r="$ref" -v a="$a" -v b="$b" -v c="$c" -v r100="$ref100" -v d="$d" 'BEGIN {
            printf "(a)  gateway, one answer         %ss  = %.2fx ref   (goal <= 1.2x)\n", a, a / r
            printf "(b)  gateway, slices of 1,000    %ss  = %.2fx (a)   (goal <= 1.5x)\n", b, b / a
            printf "(c)  gateway, slices of 100      %ss  = %.2fx (a)   (goal <= 2x)\n", c, c / a
            printf "(d)  first slice of 100 (curl)   %ss  = %.2fx mariadb LIMIT 100 (%ss)   (goal <= 1.5x)\n", d, d / r100, r100 }'
        if [ -n "${ac:-}" ] && [ -n "${refc:-}" ]; then
            awk -v r="$refc" -v a="$ac" -v b="$bc" -v c="$cc" -v n="$rows" 'BEGIN {
                printf "CPU  ref %ss, (a) %ss = %.2fx ref, (b) %ss = %.2fx (a), (c) %ss = %.2fx (a)\n", r, a, a / r, b, b / a, c, c / a
                printf "CPU  one continuation of 100 rows: %.2f ms ((c) - (a)) / %d requests\n", (c - a) * 1000 / (n / 100 - 1), n / 100 - 1 }'
        fi
    done
done
