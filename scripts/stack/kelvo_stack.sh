#!/usr/bin/env bash
# The private gateway stack: a MariaDB server and PHP's built-in web server
# serving our PHP gateway scripts, both on loopback, both started from and
# living in one folder. No system service, no fixed port, no shared state.
#
#   kelvo_stack.sh start DIR [--demo] [--scripts SRC]   start (stops an old stack in DIR first)
#   kelvo_stack.sh stop DIR [--keep]                    stop and remove DIR (--keep leaves the files)
#   kelvo_stack.sh status DIR                           exit 0 when both servers answer
#
# start writes DIR/stack.env (mode 0600), shell assignments that tests and
# scripts read:
#   KELVO_STACK_URL         gateway URL (handshake KELVO_STACK_HANDKEY, failure limit 30)
#   KELVO_STACK_LIMIT_URL   a second copy of the gateway with a failure limit of
#                           KELVO_STACK_LIMIT_MAX and its own failure counter
#   KELVO_STACK_LIMIT2_URL  a third such copy (so that two tests can each lock one out)
#   KELVO_STACK_OPEN_URL    a copy without a handshake
#   KELVO_STACK_DB_HOST / _PORT / _SOCKET / _USER / _PWD / _ROOT_PWD, KELVO_STACK_DB
#   KELVO_STACK_CONN        the connection text for a "[PHP]MySQL" driver
# SRC is the folder holding kelvo_mysql.php (default: the repository's Script/).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)

# Set while a start is under way: a failure then stops what was started.
starting_dir=""
die() {
    echo "kelvo_stack: $*" >&2
    if [ -n "$starting_dir" ]; then
        tail -n 20 "$starting_dir"/log/*.log >&2 2>/dev/null || true
        stop_stack "$starting_dir"
    fi
    exit 1
}

usage() { sed -n '6,8p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

# A free loopback TCP port, chosen by the kernel.
free_port() {
    php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0", $e, $m) or exit(1);
               $n = stream_socket_get_name($s, false); echo substr($n, strrpos($n, ":") + 1);'
}

# Random alphanumeric text of length $1 (no characters that need quoting
# in SQL, shell or form fields).
random_text() {
    local out=""
    while [ ${#out} -lt "$1" ]; do
        out+=$(head -c 64 /dev/urandom | tr -dc 'A-Za-z0-9')
    done
    printf '%s' "${out:0:$1}"
}

pid_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

# Stops whatever the stack in $1 started, using only the process ids it
# recorded. MariaDB gets SIGTERM for a clean shutdown; php -S and its
# workers run in their own process group and are ended as a group.
stop_stack() {
    local dir=$1 pid i
    if [ -f "$dir/run/php.pid" ]; then
        pid=$(cat "$dir/run/php.pid")
        if pid_alive "$pid"; then
            kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
            for i in $(seq 1 50); do pid_alive "$pid" || break; sleep 0.1; done
            pid_alive "$pid" && { kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; }
        fi
        rm -f "$dir/run/php.pid"
    fi
    if [ -f "$dir/run/mariadb.pid" ]; then
        pid=$(cat "$dir/run/mariadb.pid")
        if pid_alive "$pid"; then
            kill -TERM "$pid" 2>/dev/null || true
            for i in $(seq 1 300); do pid_alive "$pid" || break; sleep 0.1; done
            pid_alive "$pid" && kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "$dir/run/mariadb.pid"
    fi
}

write_gateway_copy() {
    # $1 source file, $2 target file, $3 handshake, $4 failure limit
    local src=$1 dst=$2 key=$3 limit=$4
    mkdir -p "$(dirname "$dst")"
    grep -q 'define ("HAND_KEY","")' "$src" || die "$src: handshake constant not found in its shipped form"
    grep -q 'define ("MAX_CONN_ERR",30)' "$src" || die "$src: failure-limit constant not found in its shipped form"
    sed -e "s/define (\"HAND_KEY\",\"\")/define (\"HAND_KEY\",\"$key\")/" \
        -e "s/define (\"MAX_CONN_ERR\",30)/define (\"MAX_CONN_ERR\",$limit)/" "$src" >"$dst"
}

start_stack() {
    local dir=$1 demo=$2 scripts=$3
    command -v mariadbd >/dev/null || PATH=$PATH:/usr/sbin
    command -v mariadbd >/dev/null || die "mariadbd not found (package mariadb-server)"
    command -v php >/dev/null || die "php not found (package php-cli)"
    [ -f "$scripts/kelvo_mysql.php" ] || die "no kelvo_mysql.php in $scripts"

    if [ -d "$dir" ]; then
        stop_stack "$dir"
        rm -rf "$dir"
    fi
    mkdir -p "$dir"
    chmod 700 "$dir"
    dir=$(cd "$dir" && pwd)
    mkdir -p "$dir/data" "$dir/run" "$dir/tmp" "$dir/web" "$dir/log"

    # From here on a failure stops everything started so far.
    starting_dir=$dir
    fail() { die "$@"; }
    trap 'fail "start failed (line $LINENO)"' ERR

    local user_opt=()
    [ "$(id -u)" -eq 0 ] && user_opt=(--user=root)

    mariadb-install-db --no-defaults --datadir="$dir/data" "${user_opt[@]}" \
        --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
        >"$dir/log/install-db.log" 2>&1 || fail "mariadb-install-db failed"

    local root_pwd db_pwd handkey db_port web_port sock="$dir/run/mysqld.sock"
    root_pwd=$(random_text 24)
    db_pwd=$(random_text 24)
    handkey=${KELVO_STACK_HANDKEY:-$(random_text 20)}

    local attempt i ok=0
    for attempt in 1 2 3; do
        db_port=$(free_port)
        setsid mariadbd --no-defaults --datadir="$dir/data" "${user_opt[@]}" \
            --bind-address=127.0.0.1 --port="$db_port" --socket="$sock" \
            --pid-file="$dir/run/mariadbd.pid" --log-error="$dir/log/mariadb.log" \
            --skip-name-resolve --local-infile=0 --skip-log-bin \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 \
            --max-connections=300 --tmpdir="$dir/tmp" --secure-file-priv="$dir/tmp" </dev/null >/dev/null 2>&1 &
        echo $! >"$dir/run/mariadb.pid"
        for i in $(seq 1 300); do
            if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/mariadb.pid")" || break
            sleep 0.1
        done
        [ $ok -eq 1 ] && break
        stop_stack "$dir"
        # A port taken between choosing and binding: try another one.
        grep -q 'Address already in use' "$dir/log/mariadb.log" 2>/dev/null || fail "mariadbd did not start"
    done
    [ $ok -eq 1 ] || fail "mariadbd did not start"

    mariadb --no-defaults --socket="$sock" -uroot <<SQL
ALTER USER 'root'@'localhost' IDENTIFIED BY '$root_pwd';
CREATE USER 'kelvo'@'127.0.0.1' IDENTIFIED BY '$db_pwd';
CREATE USER 'kelvo'@'localhost' IDENTIFIED BY '$db_pwd';
GRANT ALL PRIVILEGES ON *.* TO 'kelvo'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'kelvo'@'localhost';
CREATE DATABASE kelvo_test CHARACTER SET utf8mb4;
SQL
    if [ "$demo" -eq 1 ]; then
        MYSQL_PWD=$root_pwd mariadb --no-defaults --socket="$sock" -uroot <"$here/demo.sql"
    fi

    # The gateway copies: the shipped constants replaced as the deployment
    # wizard would. Each copy lives in its own folder, so each keeps its own
    # failure counter.
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/kelvo_mysql.php" "$handkey" 30
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/limit/kelvo_mysql.php" "$handkey" 3
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/limit2/kelvo_mysql.php" "$handkey" 3
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/open/kelvo_mysql.php" "" 30

    cat >"$dir/php.ini" <<INI
display_errors = Off
display_startup_errors = Off
log_errors = On
error_log = $dir/log/php-error.log
error_reporting = E_ALL
memory_limit = 512M
post_max_size = 64M
max_execution_time = 300
mysqli.allow_local_infile = Off
zend.exception_ignore_args = On
expose_php = Off
opcache.enable = 1
opcache.enable_cli = 1
opcache.validate_timestamps = 1
INI
    ok=0
    for attempt in 1 2 3; do
        web_port=$(free_port)
        TMPDIR="$dir/tmp" PHP_CLI_SERVER_WORKERS="${KELVO_STACK_PHP_WORKERS:-4}" \
            setsid php -c "$dir/php.ini" -S "127.0.0.1:$web_port" -t "$dir/web" \
            </dev/null >>"$dir/log/php-server.log" 2>&1 &
        echo $! >"$dir/run/php.pid"
        local answer
        for i in $(seq 1 100); do
            answer=$(curl -s --max-time 2 -d 'Opt=T&Debug=0&Driver=%5BPHP%5DMySQL' \
                "http://127.0.0.1:$web_port/kelvo_mysql.php" 2>/dev/null || true)
            if [ "${answer:0:2}" = "OK" ]; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/php.pid")" || break
            sleep 0.05
        done
        [ $ok -eq 1 ] && break
        kill -TERM -- "-$(cat "$dir/run/php.pid")" 2>/dev/null || true
        rm -f "$dir/run/php.pid"
    done
    [ $ok -eq 1 ] || fail "php -S did not answer"

    local env="$dir/stack.env"
    umask 077
    cat >"$env" <<ENV
KELVO_STACK_DIR='$dir'
KELVO_STACK_URL='http://127.0.0.1:$web_port/kelvo_mysql.php'
KELVO_STACK_LIMIT_URL='http://127.0.0.1:$web_port/limit/kelvo_mysql.php'
KELVO_STACK_LIMIT2_URL='http://127.0.0.1:$web_port/limit2/kelvo_mysql.php'
KELVO_STACK_LIMIT_MAX=3
KELVO_STACK_OPEN_URL='http://127.0.0.1:$web_port/open/kelvo_mysql.php'
KELVO_STACK_HANDKEY='$handkey'
KELVO_STACK_DRIVER='[PHP]MySQL'
KELVO_STACK_DB_HOST=127.0.0.1
KELVO_STACK_DB_PORT=$db_port
KELVO_STACK_DB_SOCKET='$sock'
KELVO_STACK_DB_USER=kelvo
KELVO_STACK_DB_PWD='$db_pwd'
KELVO_STACK_DB_ROOT_PWD='$root_pwd'
KELVO_STACK_DB=kelvo_test
KELVO_STACK_CONN='host=127.0.0.1:$db_port;database=kelvo_test;uid=kelvo;'
KELVO_STACK_DEMO_CONN='host=127.0.0.1:$db_port;database=kelvo_demo;uid=kelvo;'
ENV
    chmod 600 "$env"
    trap - ERR
    starting_dir=""
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || usage
shift 2
case "$cmd" in
    start)
        demo=0
        scripts="$top/Script"
        while [ $# -gt 0 ]; do
            case "$1" in
                --demo) demo=1 ;;
                --scripts) scripts=$2; shift ;;
                *) usage ;;
            esac
            shift
        done
        start_stack "$dir" "$demo" "$scripts"
        ;;
    stop)
        keep=0
        [ "${1:-}" = "--keep" ] && keep=1
        [ -d "$dir" ] || exit 0
        stop_stack "$dir"
        [ $keep -eq 1 ] || rm -rf "$dir"
        ;;
    status)
        [ -f "$dir/stack.env" ] || exit 1
        # shellcheck disable=SC1091
        . "$dir/stack.env"
        MYSQL_PWD=$KELVO_STACK_DB_PWD mariadb-admin --no-defaults --socket="$KELVO_STACK_DB_SOCKET" -ukelvo ping >/dev/null 2>&1 || exit 1
        answer=$(curl -s --max-time 5 -d 'Opt=T&Debug=0&Driver=x' "$KELVO_STACK_URL" || true)
        [ "${answer:0:2}" = "OK" ]
        ;;
    *)
        usage
        ;;
esac
