#!/usr/bin/env bash
# `./kelvo.sh run`: the private stack with the demo database, kept up until
# Ctrl+C. Prints how to reach the gateway and runs a sample query through
# kelvo-cli when it is built.
#
#   scripts/stack/kelvo_run.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: kelvo_run.sh BUILD_DIR}" && pwd)
stackdir="$build/demo-stack"
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$here/../../Script"

stopping=0
stop() {
    [ $stopping -eq 1 ] && return
    stopping=1
    echo
    echo "== stopping the demo stack"
    "$here/kelvo_stack.sh" stop "$stackdir"
}
trap stop EXIT
trap 'exit 130' INT TERM

echo "== starting the demo stack (MariaDB and php -S on loopback)"
"$here/kelvo_stack.sh" start "$stackdir" --demo --scripts "$scripts"
# shellcheck disable=SC1091
. "$stackdir/stack.env"

cat <<TXT

Gateway URL : $KELVO_STACK_URL
Handshake   : $KELVO_STACK_HANDKEY
Driver      : $KELVO_STACK_DRIVER
Connection  : $KELVO_STACK_DEMO_CONN
Password    : $KELVO_STACK_DB_PWD
MariaDB     : 127.0.0.1:$KELVO_STACK_DB_PORT (socket $KELVO_STACK_DB_SOCKET)

TXT

sample="SELECT c.name, o.ordered, o.status, o.total FROM orders o JOIN customers c ON c.id = o.customer_id ORDER BY o.ordered"
cli="$build/bin/kelvo-cli"
if [ -x "$cli" ]; then
    echo "== sample query through kelvo-cli:"
    echo "   $sample"
    KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$cli" --url "$KELVO_STACK_URL" \
        --driver "$KELVO_STACK_DRIVER" --conn "$KELVO_STACK_DEMO_CONN" -e "$sample" || true
    cat <<TXT

Try it yourself:
  KELVO_PWD=$KELVO_STACK_DB_PWD KELVO_HANDKEY=$KELVO_STACK_HANDKEY \\
    $cli --url $KELVO_STACK_URL --driver '$KELVO_STACK_DRIVER' \\
    --conn '$KELVO_STACK_DEMO_CONN' -e 'SELECT * FROM v_order_totals'
TXT
else
    echo "== kelvo-cli is not built yet; the gateway's raw answer to a sample query:"
    curl -s --data-urlencode "Opt=E" --data-urlencode "Conn=127.0.0.1:$KELVO_STACK_DB_PORT" \
        --data-urlencode "Uid=$KELVO_STACK_DB_USER" --data-urlencode "Pwd=$KELVO_STACK_DB_PWD" \
        --data-urlencode "HandKey=$KELVO_STACK_HANDKEY" --data-urlencode "DB=kelvo_demo" \
        --data-urlencode "RowsPerComm=50" --data-urlencode "SQL=$sample" "$KELVO_STACK_URL" | iconv -f GBK -t UTF-8
    echo
fi

echo
echo "The stack stays up until Ctrl+C."
while "$here/kelvo_stack.sh" status "$stackdir" >/dev/null 2>&1; do
    sleep 2
done
echo "The stack stopped by itself; see $stackdir/log." >&2
exit 1
