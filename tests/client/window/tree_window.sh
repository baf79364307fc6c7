#!/usr/bin/env bash
# The browser's real window under Xvfb against the private stack's demo
# database: a private display, a D-Bus session with the accessibility bus,
# Kelvo3 in a settings home of its own with the demo connection in its
# tree, and tree_window.py driving it with xdotool and reading it through
# AT-SPI.
#
#   tree_window.sh BIN_DIR [SHOT]
#
# KELVO_STACK_ENV names the running stack's settings (the demo database
# loaded). With SHOT, screenshots of the window (see tree_window.py). The
# connection keeps remarks; the remark the window saves is checked in the
# remarks store afterwards.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(cd "${1:?usage: tree_window.sh BIN_DIR [SHOT]}" && pwd)
shot=${2:-}
[ -z "$shot" ] || mkdir -p "$(dirname "$shot")"
# shellcheck disable=SC1090
. "${KELVO_STACK_ENV:?KELVO_STACK_ENV names the stack settings}"

work=$(mktemp -d /tmp/kelvo_window.XXXXXX)
xvfb_pid='' dbus_pid='' kelvo_pid=''
home="$work/home"
browser_vars=(KELVO_MACHINE_REGISTRY="$home/registry/machine" KELVO_USER_REGISTRY="$home/registry/user"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" XDG_STATE_HOME="$home/state"
    XDG_CACHE_HOME="$home/cache")
browser_env() { env "${browser_vars[@]}" "$@"; }
cleanup() {
    set +e
    if [ -n "$kelvo_pid" ]; then
        # The coordinator the window started closes with it.
        browser_env timeout 20 "$bin/Kelvo3" /shutdown >/dev/null 2>&1
        kill "$kelvo_pid" 2>/dev/null
        wait "$kelvo_pid" 2>/dev/null
    fi
    [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The demo database under a name of this test's own: other stack tests
# reload the shared demo while this one runs. They also make many databases
# of their own; a name that sorts first keeps this one's node, and what
# opens under it, on the screen.
demo_db=a_kelvo_it_window_demo
{
    echo "DROP DATABASE IF EXISTS $demo_db;"
    sed "s/kelvo_demo/$demo_db/g" "$here/../../../scripts/stack/demo.sql"
} | MYSQL_PWD=$KELVO_STACK_DB_ROOT_PWD mariadb --no-defaults --default-character-set=utf8mb4 \
    --socket="$KELVO_STACK_DB_SOCKET" -uroot
demo_conn=${KELVO_STACK_DEMO_CONN//kelvo_demo/$demo_db}

# The window's home: its folders, and the demo connection added to the
# shipped connection-file template (GBK with CR LF lines; what is added is
# plain ASCII).
machine="$home/registry/machine/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems"
mkdir -p "$machine" "$home/data" "$home/log" "$home/sql"
mkdir -p -m 700 "$home/registry/user" "$home/temp" "$home/config"
printf '#tarvik-registry 1\nsz\tDataPath\t%s\nsz\tTempPath\t%s\nsz\tLogFilePath\t%s\nsz\tDebugFilePath\t%s\nsz\tSQLFilePath\t%s\n' \
    "$home/data" "$home/temp" "$home/log/Kelvo.log" "$home/temp/KelvoDebug.txt" "$home/sql" >"$machine/.values"
awk -v url="$KELVO_STACK_URL" -v conn="$demo_conn" -v key="$KELVO_STACK_HANDKEY" \
    -v uid="$KELVO_STACK_DB_USER" -v drv="$KELVO_STACK_DRIVER" '
    { line = $0; sub(/\r$/, "", line) }
    line == "<Groups>" { print; printf "\t<Group>\r\n\t\t<GroupName>Kelvo Demo</GroupName>\r\n\t</Group>\r\n"; next }
    line == "</DCs>" {
        printf "<DC>\r\n"
        n = split("DBConnName=kelvo_demo (MariaDB)|ConnID=0|ConnUrl=" url "|ConnType=1|Driver=" drv "|Uid=" uid \
                  "|ConnStr=" conn "|Remark=Demo database|IsSavePwd=False|CmdTimeout=120" \
                  "|ConnTimeout=12|IsRemoveSpace=False|IsPrompt=True|RemID=0|IsIncludeSysObj=False" \
                  "|IsShowOtherDB=False|IsUseRemDB=True|IsUseTran=False|RowsPerComm=50|AccessType=0" \
                  "|ProxySrv=|ProxyPort=0|ProxyUser=|HandKey=" key "|IsUserConnStr=False|GroupName=Kelvo Demo" \
                  "|IsMultiPage=True|IsDirtyRead=True", f, "|")
        for (i = 1; i <= n; i++) {
            eq = index(f[i], "=")
            printf "\t<%s>%s</%s>\r\n", substr(f[i], 1, eq - 1), substr(f[i], eq + 1), substr(f[i], 1, eq - 1)
        }
        printf "\t<SQLFileList>\r\n\t</SQLFileList>\r\n</DC>\r\n"
    }
    { print }' "$bin/Data/Kelvo.dat" >"$home/data/Kelvo_$(id -un).dat"
chmod 600 "$home/data/Kelvo_$(id -un).dat"

# A display of our own.
exec 7<> "$work/display"
Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=$(head -n1 "$work/display")
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

# A session bus; the accessibility bus starts on it when Qt asks.
eval "$(dbus-launch --sh-syntax)"
dbus_pid=$DBUS_SESSION_BUS_PID
# The window speaks Chinese, whatever locale the test runs under.
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=zh_CN.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
unset QT_QPA_PLATFORM

# Started by env itself, so that $! is the window's own process.
env "${browser_vars[@]}" "$bin/Kelvo3" >"$work/kelvo3.log" 2>&1 &
kelvo_pid=$!

# The remark the window gives the table "customers" in its properties.
remark='客户表 remark'
if ! KELVO_STACK_DB_SOCKET=$KELVO_STACK_DB_SOCKET KELVO_STACK_DB_USER=$KELVO_STACK_DB_USER \
    /usr/bin/python3 "$here/tree_window.py" "$kelvo_pid" "$KELVO_STACK_DB_PWD" "$demo_db" "$remark" "$shot"; then
    echo "---- Kelvo3 output"
    cat "$work/kelvo3.log"
    exit 1
fi

# The remark as the remarks store in the demo database keeps it.
stored=$(MYSQL_PWD=$KELVO_STACK_DB_ROOT_PWD mariadb --no-defaults --default-character-set=utf8mb4 \
    --socket="$KELVO_STACK_DB_SOCKET" -uroot -N -B \
    -e "SELECT t.remark FROM kvdtabinf t JOIN kvddbinf d ON d.id = t.dbid
        WHERE d.name = '$demo_db' AND t.tabtype = 1 AND t.name = 'customers'" "$demo_db")
if [ "$stored" != "$remark" ]; then
    echo "FAIL: the remark stored for customers is '$stored', not '$remark'"
    exit 1
fi
echo "remark stored: $stored"
