# The real-window tests' harness, sourced by their scripts: a private X
# display (Xvfb) with a D-Bus session for the accessibility bus, the demo
# database under a name of the test's own, and the browser Kelvo3 in a
# settings home of its own with the demo connection in its tree.
#
#   . window_env.sh BIN_DIR           (KELVO_STACK_ENV names the stack)
#   window_database NAME              the demo database loaded as NAME
#   window_account                    an account NAME that sees that database alone
#   window_home                       a fresh home with the demo connection
#   window_start LANG                 Kelvo3 in that home, in language LANG
#   window_stop                       the browser and its coordinator end
#
# Everything started is ended when the sourcing script exits.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(cd "${1:?usage: BIN_DIR}" && pwd)
# shellcheck disable=SC1090
. "${KELVO_STACK_ENV:?KELVO_STACK_ENV names the stack settings}"
export KELVO_BIN_DIR=$bin

work=$(mktemp -d /tmp/kelvo_window.XXXXXX)
xvfb_pid='' dbus_pid='' kelvo_pid='' home='' demo_db='' demo_conn=''
# The account the demo connection logs in with.
window_uid=$KELVO_STACK_DB_USER
browser_vars=()
browser_env() { env "${browser_vars[@]}" "$@"; }

window_stop() {
    if [ -n "$kelvo_pid" ]; then
        # The coordinator the window started closes with it.
        browser_env timeout 20 "$bin/Kelvo3" /shutdown >/dev/null 2>&1 || true
        kill "$kelvo_pid" 2>/dev/null || true
        wait "$kelvo_pid" 2>/dev/null || true
        kelvo_pid=''
    fi
}

window_cleanup() {
    set +e
    window_stop
    [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap window_cleanup EXIT

# The demo database under a name of the test's own: other stack tests reload
# the shared demo while this one runs. They also make many databases of their
# own; a name that sorts first keeps this one's node, and what opens under
# it, on the screen.
window_database() {
    demo_db=$1
    {
        echo "DROP DATABASE IF EXISTS $demo_db;"
        sed "s/kelvo_demo/$demo_db/g" "$here/../../../scripts/stack/demo.sql"
    } | MYSQL_PWD=$KELVO_STACK_DB_ROOT_PWD mariadb --no-defaults --default-character-set=utf8mb4 \
        --socket="$KELVO_STACK_DB_SOCKET" -uroot
    demo_conn=${KELVO_STACK_DEMO_CONN//kelvo_demo/$demo_db}
}

# An account named as the test's database, with the stack's password, that
# may use that database alone: the tree then shows it without the hundreds
# of databases other tests make meanwhile (the screenshots are the user
# guide's pictures). The connection logs in with it from then on.
window_account() {
    local u
    u=$demo_db
    {
        for h in 127.0.0.1 localhost; do
            echo "DROP USER IF EXISTS '$u'@'$h';"
            echo "CREATE USER '$u'@'$h' IDENTIFIED BY '$KELVO_STACK_DB_PWD';"
            echo "GRANT ALL PRIVILEGES ON \`$demo_db\`.* TO '$u'@'$h';"
        done
    } | MYSQL_PWD=$KELVO_STACK_DB_ROOT_PWD mariadb --no-defaults --socket="$KELVO_STACK_DB_SOCKET" -uroot
    window_uid=$u
    demo_conn=${demo_conn//uid=$KELVO_STACK_DB_USER;/uid=$u;}
}

# The window's home: its folders, and the demo connection added to the
# shipped connection-file template (GBK with CR LF lines; what is added is
# plain ASCII). No window state: the window starts as at its first start.
window_home() {
    home=$(mktemp -d "$work/home.XXXXXX")
    browser_vars=(KELVO_MACHINE_REGISTRY="$home/registry/machine" KELVO_USER_REGISTRY="$home/registry/user"
        XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" XDG_STATE_HOME="$home/state"
        XDG_CACHE_HOME="$home/cache")
    local machine="$home/registry/machine/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems"
    mkdir -p "$machine" "$home/data" "$home/log" "$home/sql"
    mkdir -p -m 700 "$home/registry/user" "$home/temp" "$home/config"
    printf '#tarvik-registry 1\nsz\tDataPath\t%s\nsz\tTempPath\t%s\nsz\tLogFilePath\t%s\nsz\tDebugFilePath\t%s\nsz\tSQLFilePath\t%s\n' \
        "$home/data" "$home/temp" "$home/log/Kelvo.log" "$home/temp/KelvoDebug.txt" "$home/sql" >"$machine/.values"
    awk -v url="$KELVO_STACK_URL" -v conn="$demo_conn" -v key="$KELVO_STACK_HANDKEY" \
        -v uid="$window_uid" -v drv="$KELVO_STACK_DRIVER" '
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
}

# A display of our own, and a session bus; the accessibility bus starts on
# it when Qt asks.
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
eval "$(dbus-launch --sh-syntax)"
dbus_pid=$DBUS_SESSION_BUS_PID
export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset LC_ALL LC_MESSAGES LANGUAGE
unset QT_QPA_PLATFORM

# The browser in the home, in language LANG (a locale name); started by env
# itself, so that $kelvo_pid is the window's own process.
window_start() {
    env "${browser_vars[@]}" LANG="$1" "$bin/Kelvo3" >"$work/kelvo3.log" 2>&1 &
    kelvo_pid=$!
}
