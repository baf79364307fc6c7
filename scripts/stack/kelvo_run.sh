#!/usr/bin/env bash
# `./kelvo.sh run`: the private stack with the demo database, kept up until
# Ctrl+C: the PHP gateway under php -S and, when the JSP gateway is there,
# the same database through the JSP gateway on a private Tomcat, and the
# demo in a private PostgreSQL through its PHP gateway. Prints how
# to reach each gateway, runs a sample query through kelvo-cli when it is
# built, and opens the browser Kelvo3 with the demo's connection definitions
# in its tree (in a settings home of its own inside
# the stack folder, so the user's own definitions are never touched).
#
#   scripts/stack/kelvo_run.sh BUILD_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: kelvo_run.sh BUILD_DIR}" && pwd)
stackdir="$build/demo-stack"
scripts="$build/bin/Script"
[ -f "$scripts/kelvo_mysql.php" ] || scripts="$here/../../Script"
fronts=(--pg)
[ -f "$scripts/kelvo_mysql.jsp" ] && fronts+=(--tomcat)

browser="$build/bin/Kelvo3"
demohome="$stackdir/kelvo-home"
browser_started=0

# The browser's settings roots inside the demo home.
browser_env() {
    env KELVO_MACHINE_REGISTRY="$demohome/registry/machine" KELVO_USER_REGISTRY="$demohome/registry/user" "$@"
}

stopping=0
stop() {
    [ $stopping -eq 1 ] && return
    stopping=1
    echo
    if [ $browser_started -eq 1 ]; then
        # The coordinator closes the demo's browser windows on its way out.
        echo "== closing the browser"
        browser_env "$browser" /shutdown >/dev/null 2>&1 || true
    fi
    echo "== stopping the demo stack"
    "$here/kelvo_stack.sh" stop "$stackdir"
}
trap stop EXIT
trap 'exit 130' INT TERM

if [ ${#fronts[@]} -gt 1 ]; then
    echo "== starting the demo stack (MariaDB, PostgreSQL, php -S and Tomcat on loopback)"
else
    echo "== starting the demo stack (MariaDB, PostgreSQL and php -S on loopback)"
fi
"$here/kelvo_stack.sh" start "$stackdir" --demo "${fronts[@]}" --scripts "$scripts"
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
if [ -n "${KELVO_STACK_JSP_URL:-}" ]; then
    cat <<TXT

The same database through the JSP gateway on Tomcat (same handshake and password):
JSP gateway : $KELVO_STACK_JSP_URL
Driver      : $KELVO_STACK_JSP_DRIVER
Connection  : $KELVO_STACK_JSP_DEMO_CONN
TXT
fi
cat <<TXT

The demo in PostgreSQL through its PHP gateway (same handshake; its own password):
PG gateway  : $KELVO_STACK_PG_URL
Driver      : [PHP]PostgreSQL
Connection  : $KELVO_STACK_PG_DEMO_CONN
Password    : $KELVO_STACK_PG_PWD
PostgreSQL  : 127.0.0.1:$KELVO_STACK_PG_PORT (socket folder $KELVO_STACK_PG_SOCKET)
TXT
echo

sample="SELECT c.name, o.ordered, o.status, o.total FROM orders o JOIN customers c ON c.id = o.customer_id ORDER BY o.ordered"
cli="$build/bin/kelvo-cli"
# kelvo-cli on the demo database through the gateway at $1 (driver $2,
# connection $3), then its other arguments.
demo_cli() {
    KELVO_PWD=${demo_pwd:-$KELVO_STACK_DB_PWD} KELVO_HANDKEY=$KELVO_STACK_HANDKEY "$cli" --url "$1" \
        --driver "$2" --conn "$3" "${@:4}"
}
# The same as a line to copy.
demo_cli_text() {
    cat <<TXT
  KELVO_PWD=${demo_pwd:-$KELVO_STACK_DB_PWD} KELVO_HANDKEY=$KELVO_STACK_HANDKEY \\
    $cli --url $1 --driver '$2' \\
    --conn '$3' -e 'SELECT * FROM v_order_totals'
TXT
}
if [ -x "$cli" ]; then
    echo "== sample query through kelvo-cli:"
    echo "   $sample"
    demo_cli "$KELVO_STACK_URL" "$KELVO_STACK_DRIVER" "$KELVO_STACK_DEMO_CONN" -e "$sample" || true
    if [ -n "${KELVO_STACK_JSP_URL:-}" ]; then
        echo "== the same query through the JSP gateway:"
        demo_cli "$KELVO_STACK_JSP_URL" "$KELVO_STACK_JSP_DRIVER" "$KELVO_STACK_JSP_DEMO_CONN" -e "$sample" || true
    fi
    echo "== the same query in PostgreSQL:"
    demo_pwd=$KELVO_STACK_PG_PWD demo_cli "$KELVO_STACK_PG_URL" "[PHP]PostgreSQL" "$KELVO_STACK_PG_DEMO_CONN" \
        -e "$sample" || true
    printf '\nTry it yourself:\n'
    demo_cli_text "$KELVO_STACK_URL" "$KELVO_STACK_DRIVER" "$KELVO_STACK_DEMO_CONN"
    if [ -n "${KELVO_STACK_JSP_URL:-}" ]; then
        echo "and through the JSP gateway:"
        demo_cli_text "$KELVO_STACK_JSP_URL" "$KELVO_STACK_JSP_DRIVER" "$KELVO_STACK_JSP_DEMO_CONN"
    fi
    echo "and the demo in PostgreSQL:"
    demo_pwd=$KELVO_STACK_PG_PWD demo_cli_text "$KELVO_STACK_PG_URL" "[PHP]PostgreSQL" "$KELVO_STACK_PG_DEMO_CONN"
else
    echo "== kelvo-cli is not built yet; the gateway's raw answer to a sample query:"
    curl -s --data-urlencode "Opt=E" --data-urlencode "Conn=127.0.0.1:$KELVO_STACK_DB_PORT" \
        --data-urlencode "Uid=$KELVO_STACK_DB_USER" --data-urlencode "Pwd=$KELVO_STACK_DB_PWD" \
        --data-urlencode "HandKey=$KELVO_STACK_HANDKEY" --data-urlencode "DB=kelvo_demo" \
        --data-urlencode "RowsPerComm=50" --data-urlencode "SQL=$sample" "$KELVO_STACK_URL" | iconv -f GB18030 -t UTF-8
    echo
fi

# The browser's demo home: its folders, and the demo connection added to
# the shipped connection-file template. Made anew with every stack, since
# the gateway's port and handshake are new too.
prepare_demo_home() {
    local machine="$demohome/registry/machine/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems"
    local user_name tmpl data="$demohome/data"
    user_name=$(id -un)
    mkdir -p "$machine" "$data" "$demohome/log"
    mkdir -p -m 700 "$demohome/registry/user" "$demohome/temp"
    # Only the folders are set; the browser writes every other default.
    printf '#tarvik-registry 1\nsz\tDataPath\t%s\nsz\tTempPath\t%s\nsz\tLogFilePath\t%s\nsz\tDebugFilePath\t%s\n' \
        "$data" "$demohome/temp" "$demohome/log/Kelvo.log" "$demohome/temp/KelvoDebug.txt" >"$machine/.values"
    tmpl="$build/bin/Data/Kelvo.dat"
    [ -f "$tmpl" ] || tmpl="$here/../../Data/Kelvo.dat"
    local conn_file="$data/Kelvo_$user_name.dat"
    # The template is GBK with CR LF lines; what is added is plain ASCII.
    # With the JSP front a second definition reaches the same database
    # through the JSP gateway; a third one the demo in PostgreSQL.
    awk -v url="$KELVO_STACK_URL" -v conn="$KELVO_STACK_DEMO_CONN" -v key="$KELVO_STACK_HANDKEY" \
        -v uid="$KELVO_STACK_DB_USER" -v drv="$KELVO_STACK_DRIVER" -v jurl="${KELVO_STACK_JSP_URL:-}" \
        -v jconn="${KELVO_STACK_JSP_DEMO_CONN:-}" -v jdrv="${KELVO_STACK_JSP_DRIVER:-}" \
        -v purl="$KELVO_STACK_PG_URL" -v pconn="$KELVO_STACK_PG_DEMO_CONN" '
        function dc(name, url, drv, conn, id,    n, f, i, eq) {
            printf "<DC>\r\n"
            n = split("DBConnName=" name "|ConnID=" id "|ConnUrl=" url "|ConnType=1|Driver=" drv "|Uid=" uid \
                      "|ConnStr=" conn "|Remark=Demo database of ./kelvo.sh run|IsSavePwd=False|CmdTimeout=120" \
                      "|ConnTimeout=12|IsRemoveSpace=False|IsPrompt=True|RemID=0|IsIncludeSysObj=False" \
                      "|IsShowOtherDB=False|IsUseRemDB=False|IsUseTran=False|RowsPerComm=50|AccessType=0" \
                      "|ProxySrv=|ProxyPort=0|ProxyUser=|HandKey=" key "|IsUserConnStr=False|GroupName=Kelvo Demo" \
                      "|IsMultiPage=True|IsDirtyRead=True", f, "|")
            for (i = 1; i <= n; i++) {
                eq = index(f[i], "=")
                printf "\t<%s>%s</%s>\r\n", substr(f[i], 1, eq - 1), substr(f[i], eq + 1), substr(f[i], 1, eq - 1)
            }
            printf "\t<SQLFileList>\r\n\t</SQLFileList>\r\n</DC>\r\n"
        }
        { line = $0; sub(/\r$/, "", line) }
        line == "<Groups>" { print; printf "\t<Group>\r\n\t\t<GroupName>Kelvo Demo</GroupName>\r\n\t</Group>\r\n"; next }
        line == "<UsedUrls>" {
            print
            printf "\t<UsedUrl>%s</UsedUrl>\r\n", url
            if (jurl != "") printf "\t<UsedUrl>%s</UsedUrl>\r\n", jurl
            printf "\t<UsedUrl>%s</UsedUrl>\r\n", purl
            next
        }
        line == "</DCs>" {
            dc("kelvo_demo (MariaDB)", url, drv, conn, 0)
            if (jurl != "") dc("kelvo_demo (MariaDB, JSP)", jurl, jdrv, jconn, 0)
            dc("kelvo_demo (PostgreSQL)", purl, "[PHP]PostgreSQL", pconn, 0)
        }
        { print }' "$tmpl" >"$conn_file.tmp"
    mv "$conn_file.tmp" "$conn_file"
    chmod 600 "$conn_file"
}

if [ -x "$browser" ]; then
    prepare_demo_home
    cat <<TXT

The demo definition, through the object model (read only):
  KELVO_PWD=$KELVO_STACK_DB_PWD $build/bin/kelvo-cli --data-path '$demohome/data' \\
    --connect 'kelvo_demo (MariaDB)' -e 'SELECT * FROM customers'
TXT
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
        echo
        echo "== opening the browser Kelvo3 (the demo connection is in the group \"Kelvo Demo\")"
        browser_env "$browser" >"$demohome/log/Kelvo3.out" 2>&1 &
        browser_started=1
    else
        cat <<TXT

== no display: the browser Kelvo3 was not opened. On a desktop, or under Xvfb:
  KELVO_MACHINE_REGISTRY='$demohome/registry/machine' KELVO_USER_REGISTRY='$demohome/registry/user' \\
    xvfb-run -a $browser
TXT
        browser_started=1
    fi
fi

echo
echo "The stack stays up until Ctrl+C."
while "$here/kelvo_stack.sh" status "$stackdir" >/dev/null 2>&1; do
    sleep 2
done
echo "The stack stopped by itself; see $stackdir/log." >&2
exit 1
