#!/usr/bin/env bash
# The private gateway stack: a MariaDB server and PHP's built-in web server
# serving our PHP gateway scripts, both on loopback, both started from and
# living in one folder. No system service, no fixed port, no shared state.
# With --fpm a production-style front joins them: nginx in front of a php-fpm
# pool, serving copies of the gateways of its own (own failure counters).
# With --tomcat a private Tomcat 10 (a base folder of its own, MariaDB
# Connector/J in its lib folder) serves copies of the JSP MySQL gateway.
#
#   kelvo_stack.sh start DIR [--demo] [--fpm] [--tomcat] [--pg] [--farm] [--scripts SRC]
#                                      start (stops an old stack in DIR first)
#   kelvo_stack.sh stop DIR [--keep]   stop and remove DIR (--keep leaves the files)
#   kelvo_stack.sh status DIR          exit 0 when every server answers
#   kelvo_stack.sh demo DIR            (re)load the demo database into a running stack
#   kelvo_stack.sh redis DIR stop|start  stop or start again the farm's Redis
#
# Run as root, the web servers run as nobody, who must reach their sockets,
# web roots and temporary folders; DIR may lie in a folder nobody can pass
# (a clone in root's home or in a folder made by mktemp -d). The stack then
# lives in a runtime folder made for the run where nobody may pass through
# (kelvo-stack.XXXXXX in KELVO_STACK_RUNTIME_BASE, TMPDIR, /tmp or /var/tmp,
# the first that nobody can reach), mode 0711, and DIR is a symbolic link to
# it; the folders above DIR are never opened. stop removes both.
#
# start writes DIR/stack.env (mode 0600), shell assignments that tests and
# scripts read:
#   KELVO_STACK_DIR         the stack's own folder (the runtime folder when DIR links to one)
#   KELVO_STACK_URL         gateway URL (handshake KELVO_STACK_HANDKEY, failure limit 30)
#   KELVO_STACK_LIMIT_URL   a second copy of the gateway with a failure limit of
#                           KELVO_STACK_LIMIT_MAX and its own failure counter
#   KELVO_STACK_LIMIT2_URL  a third such copy (so that two tests can each lock one out)
#   KELVO_STACK_OPEN_URL    a copy without a handshake
#   KELVO_STACK_WEB_ROOT    the folder php -S serves (a test may add gateway copies there)
#   KELVO_STACK_DB_HOST / _PORT / _SOCKET / _USER / _PWD / _ROOT_PWD, KELVO_STACK_DB
#   KELVO_STACK_CONN        the connection text for a "[PHP]MySQL" driver
# and with --fpm the same four gateways behind nginx and php-fpm:
#   KELVO_STACK_FPM_URL, KELVO_STACK_FPM_LIMIT_URL, KELVO_STACK_FPM_LIMIT2_URL,
#   KELVO_STACK_FPM_OPEN_URL, KELVO_STACK_FPM_WEB_ROOT (its web root) and
#   KELVO_STACK_FPM_TMP (the pool's temporary folder, where the gateways keep
#   their private state); the same front over HTTPS, with a certificate
#   made for the run: KELVO_STACK_FPM_HTTPS_URL, and KELVO_STACK_CA_FILE,
#   the run's own certificate authority that a client trusts for it
# and with --tomcat the same four gateways as kelvo_mysql.jsp on Tomcat:
#   KELVO_STACK_JSP_URL, KELVO_STACK_JSP_LIMIT_URL, KELVO_STACK_JSP_LIMIT2_URL,
#   KELVO_STACK_JSP_OPEN_URL, KELVO_STACK_JSP_WEB_ROOT, KELVO_STACK_JSP_TMP
#   (Tomcat's temporary folder, java.io.tmpdir, where the gateways keep
#   their private state), and the client's driver and connection texts for
#   them: KELVO_STACK_JSP_DRIVER, KELVO_STACK_JSP_CONN, KELVO_STACK_JSP_DEMO_CONN
# and with --farm a web farm: two web servers (nginx + php-fpm each) behind a
# round-robin nginx balancer, the gateways' shared state in a private Redis
# (see "web farm" below):
#   KELVO_STACK_FARM_URL, KELVO_STACK_FARM_LIMIT_URL, KELVO_STACK_FARM_LIMIT2_URL,
#   KELVO_STACK_FARM_OPEN_URL (the four gateways through the balancer),
#   KELVO_STACK_FARM_WEB_ROOT (the servers' one web root),
#   KELVO_STACK_FARM_SERVERS (the main gateway on each server directly,
#   separated by a blank), KELVO_STACK_REDIS_SOCKET, KELVO_STACK_REDIS_PWD,
#   and with --pg KELVO_STACK_PG_FARM_URL
# and with --pg a private PostgreSQL 15 (its own data folder, loopback port
# and socket folder, password logins; as root it runs as the user postgres)
# with kelvo_pgsql.php beside the MySQL gateway on each PHP front and, with
# --tomcat, kelvo_pgsql.jsp on Tomcat (PostgreSQL JDBC in its lib folder):
#   KELVO_STACK_PG_URL, KELVO_STACK_PG_FPM_URL (with --fpm),
#   KELVO_STACK_PG_JSP_URL (with --tomcat), KELVO_STACK_PG_CONN and
#   KELVO_STACK_PG_JSP_CONN (the client's connection texts for
#   "[PHP]PostgreSQL" and "[JSP]PostgreSQL" on database kelvo_test;
#   KELVO_STACK_PG_DEMO_CONN the PHP one on kelvo_demo),
#   KELVO_STACK_PG_PORT, KELVO_STACK_PG_SOCKET (the socket folder),
#   KELVO_STACK_PG_USER / _PWD (an ordinary login that may create
#   databases), KELVO_STACK_PG_ROOT_PWD (the superuser postgres),
#   KELVO_STACK_PG_BIN (the server's programs: psql, pg_dump ...)
# SRC is the folder holding kelvo_mysql.php (default: the repository's Script/),
# and kelvo_mysql.jsp for --tomcat.
# KELVO_STACK_PHP_WORKERS (php -S, default 4) and KELVO_STACK_FPM_CHILDREN
# (the pool, default 8) set the number of PHP processes;
# KELVO_STACK_TOMCAT_HEAP (default 768m) Tomcat's largest Java heap.
#
# Every SQL script is loaded with an explicit client character set: the
# mariadb client otherwise guesses it from the locale, and a shell whose
# locale is not installed (LANG=zh_CN.UTF-8 on a machine with C.UTF-8 only)
# would load the demo's Chinese texts double-encoded.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
# The servers (mariadbd, php-fpm, nginx) live in /usr/sbin, which a normal
# user's PATH may lack.
case ":$PATH:" in *:/usr/sbin:*) ;; *) PATH=$PATH:/usr/sbin ;; esac

# Set while a start is under way: a failure then stops what was started.
starting_dir=""
die() {
    trap - ERR
    echo "kelvo_stack: $*" >&2
    if [ -n "$starting_dir" ]; then
        local d=$starting_dir
        starting_dir=""
        tail -n 20 "$d"/log/*.log "$d"/log/*.out "$d"/db/*.log "$d"/fpm/log/*.log "$d"/fpm/pool-log/*.log \
            "$d"/tomcat/logs/*.log >&2 2>/dev/null || true
        stop_stack "$d"
    fi
    exit 1
}

usage() { sed -n '10,15p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

# Set by the option --pg: the stack has a PostgreSQL server too.
with_pg=0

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

# True when the gateway at URL $1 answers a handshake for driver $2 with
# "OK" within $3 seconds (a JSP page may begin with the blank lines of its
# directives).
handshake_ok() {
    local answer
    answer=$(curl -s --max-time "$3" -d "Opt=T&Debug=0&Driver=$2" "$1" 2>/dev/null || true)
    answer=${answer#$'\r\n\r\n'}
    [ "${answer:0:2}" = "OK" ]
}

# Ends the process whose id the file $1 recorded, and the process group it
# leads (its workers), with SIGTERM and, after $2 tenths of a second, SIGKILL.
stop_recorded() {
    local file=$1 tenths=$2 pid i
    [ -f "$file" ] || return 0
    pid=$(cat "$file")
    if pid_alive "$pid"; then
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
        for i in $(seq 1 "$tenths"); do pid_alive "$pid" || break; sleep 0.1; done
        pid_alive "$pid" && { kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; }
    fi
    rm -f "$file"
}

# Stops whatever the stack in $1 started, using only the process ids it
# recorded. The web servers run in process groups of their own (setsid) and
# are ended as a group with their workers; MariaDB gets SIGTERM alone, for a
# clean shutdown.
stop_stack() {
    local dir=$1 pid i
    stop_recorded "$dir/run/tomcat.pid" 100
    stop_farm "$dir"
    stop_recorded "$dir/run/nginx.pid" 50
    stop_recorded "$dir/run/php-fpm.pid" 50
    stop_recorded "$dir/run/php.pid" 50
    stop_pg "$dir"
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

# The folder below which the runtime folder of a stack run as root is made:
# the first candidate that nobody can pass through (every folder above it
# included) and we can write to.
runtime_base() {
    local group base
    group=$(id -gn nobody 2>/dev/null) || return 1
    for base in "${KELVO_STACK_RUNTIME_BASE:-}" "${TMPDIR:-}" /tmp /var/tmp; do
        [ -n "$base" ] && [ -d "$base" ] && [ -w "$base" ] || continue
        if setpriv --reuid=nobody --regid="$group" --clear-groups --inh-caps=-all test -x "$base" 2>/dev/null; then
            (cd "$base" && pwd -P)
            return 0
        fi
    done
    return 1
}

# Makes DIR ($1) a link to a new runtime folder (see the note at the top).
make_runtime_dir() {
    local link=$1 base rt
    command -v setpriv >/dev/null || die "setpriv not found (package util-linux)"
    base=$(runtime_base) || die "no folder that the user nobody can reach for the stack's runtime folder"
    mkdir -p "$(dirname "$link")"
    rt=$(mktemp -d "$base/kelvo-stack.XXXXXX") || die "cannot make a runtime folder in $base"
    chmod 711 "$rt"
    ln -s "$rt" "$link" || { rm -rf "$rt"; die "cannot link $link to $rt"; }
}

# Removes the stack folder DIR ($1): a runtime folder it links to goes with
# it, but only one this script made (named kelvo-stack.*, ours); the link
# itself goes in any case.
remove_stack_dir() {
    local dir=$1 target
    if [ -L "$dir" ]; then
        target=$(readlink "$dir")
        if [ -d "$target" ] && [ ! -L "$target" ] && [ -O "$target" ]; then
            case $(basename "$target") in
                kelvo-stack.??????) rm -rf "$target" ;;
            esac
        fi
        rm -f "$dir"
    else
        rm -rf "$dir"
    fi
}

# The database servers the stack's PHP gateway copies may reach: the
# stack's own, by address and name and through its socket (a gateway takes
# a socket path only when its list names it; an older gateway without the
# list is copied as it is).
stack_db_hosts=""

write_gateway_copy() {
    # $1 source file, $2 target file, $3 handshake, $4 failure limit
    local src=$1 dst=$2 key=$3 limit=$4
    mkdir -p "$(dirname "$dst")"
    grep -q 'define ("HAND_KEY","")' "$src" || die "$src: handshake constant not found in its shipped form"
    grep -q 'define ("MAX_CONN_ERR",30)' "$src" || die "$src: failure-limit constant not found in its shipped form"
    sed -e "s/define (\"HAND_KEY\",\"\")/define (\"HAND_KEY\",\"$key\")/" \
        -e "s/define (\"MAX_CONN_ERR\",30)/define (\"MAX_CONN_ERR\",$limit)/" \
        -e "s|define(\"KELVO_DB_HOSTS\", \"\");|define(\"KELVO_DB_HOSTS\", \"$stack_db_hosts\");|" "$src" >"$dst"
}

# The PHP settings of both web fronts; $1 the file, $2 PHP's error log.
write_php_ini() {
    cat >"$1" <<INI
display_errors = Off
display_startup_errors = Off
log_errors = On
error_log = $2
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
}

# The client for SQL scripts, as root over the stack's socket. The character
# set is always given: see the note at the top.
root_sql() {   # $1 socket, $2 root password (empty before it is set), then mariadb arguments
    local sock=$1 pwd=$2
    shift 2
    MYSQL_PWD=$pwd mariadb --no-defaults --default-character-set=utf8mb4 --socket="$sock" -uroot "$@"
}

# Loads the demo database (dropped first) and checks that a Chinese name
# reads back as the expected UTF-8 bytes, whatever the caller's locale.
load_demo() {   # $1 socket, $2 root password
    local sock=$1 pwd=$2 hex
    root_sql "$sock" "$pwd" -e 'DROP DATABASE IF EXISTS kelvo_demo' || die "cannot drop the old demo database"
    root_sql "$sock" "$pwd" <"$here/demo.sql" || die "loading demo.sql failed"
    hex=$(root_sql "$sock" "$pwd" --batch --skip-column-names \
        -e "SELECT HEX(name) FROM kelvo_demo.customers WHERE email = 'zhang.wei@example.cn'") ||
        die "cannot read the demo database back"
    # 张伟 in UTF-8.
    [ "$hex" = "E5BCA0E4BC9F" ] ||
        die "the demo's Chinese names read back wrong (HEX of 张伟 is '$hex', not E5BCA0E4BC9F): loaded in the wrong character set"
}

# The production-style front: a php-fpm pool on a unix socket behind nginx
# on a free loopback port. Configuration, socket, logs (log: nginx's and
# php-fpm's; pool-log: PHP's) and temporary folders (tmp: the pool's;
# nginx-tmp) live in DIR/fpm, the gateway copies in DIR/web-fpm; php-fpm and
# nginx run in the foreground in process groups of their own, recorded in
# DIR/run like the other servers. Sets fpm_port and fpm_tls_port.
fpm_port=""
fpm_tls_port=""
start_fpm() {
    local dir=$1 scripts=$2 handkey=$3
    local f="$dir/fpm" web="$dir/web-fpm" phpver fpm_bin nginx_bin
    phpver=$(php -n -r 'echo PHP_MAJOR_VERSION, ".", PHP_MINOR_VERSION;')
    # The pool must be the PHP of php -S (same extensions, same version).
    fpm_bin=$(command -v "php-fpm$phpver" || command -v php-fpm || true)
    [ -n "$fpm_bin" ] || die "php-fpm$phpver not found (package php-fpm)"
    nginx_bin=$(command -v nginx || true)
    [ -n "$nginx_bin" ] || die "nginx not found (package nginx)"

    local children=${KELVO_STACK_FPM_CHILDREN:-8}
    local pool_user="" pool_group=""
    if [ "$(id -u)" -eq 0 ]; then
        # Run as root, the pool and nginx's workers run as nobody, as a real
        # site runs them as an unprivileged user, rather than as root (-R):
        # the gateway then has no rights beyond reading its web root and
        # writing its temporary folder, and its checks of the owner of its
        # state folder run as a user that owns none of the stack's files.
        # For that, nobody may pass through DIR (the runtime folder, see the
        # note at the top), DIR/db (the MariaDB socket that the socket form
        # of a connection text names) and DIR/fpm (the pool's socket), all
        # 0711 (no listing), and read the web root
        # through its group; it owns only the pool's socket, temporary
        # folders and PHP error log. Everything else (data, logs, php -S's
        # web root, stack.env) stays 0700 or 0600.
        pool_user=nobody
        pool_group=$(id -gn nobody 2>/dev/null) || die "no user nobody to run the php-fpm pool as"
        chmod 711 "$dir" "$dir/run"
    fi
    mkdir -m 711 "$f"
    mkdir -m 700 "$f/log" "$f/pool-log" "$f/tmp" "$f/nginx-tmp"
    mkdir -m 750 "$web"

    write_gateway_copy "$scripts/kelvo_mysql.php" "$web/kelvo_mysql.php" "$handkey" 30
    write_gateway_copy "$scripts/kelvo_mysql.php" "$web/limit/kelvo_mysql.php" "$handkey" 3
    write_gateway_copy "$scripts/kelvo_mysql.php" "$web/limit2/kelvo_mysql.php" "$handkey" 3
    write_gateway_copy "$scripts/kelvo_mysql.php" "$web/open/kelvo_mysql.php" "" 30
    # Readable by the web server's group whatever the caller's umask.
    chmod -R u=rwX,g=rX,o= "$web"
    if [ -n "$pool_user" ]; then
        chown "$pool_user:$pool_group" "$f/pool-log" "$f/tmp" "$f/nginx-tmp"
        chgrp -R "$pool_group" "$web"
    fi

    write_php_ini "$f/php.ini" "$f/pool-log/php-error.log"
    # A static pool: a bounded, known number of PHP processes. The pool's
    # environment is cleared; its temporary folder (where the gateways keep
    # their state) is set both ways PHP may look for it.
    {
        cat <<CONF
[global]
error_log = $f/log/php-fpm.log
daemonize = no
process_control_timeout = 10s

[kelvo]
listen = $f/php-fpm.sock
listen.backlog = 511
listen.mode = 0660
pm = static
pm.max_children = $children
; a request still running after this long (the client gave up) frees its child
request_terminate_timeout = 900s
catch_workers_output = yes
decorate_workers_output = no
clear_env = yes
env[TMPDIR] = $f/tmp
env[PATH] = /usr/local/bin:/usr/bin:/bin
php_admin_value[sys_temp_dir] = $f/tmp
php_admin_value[upload_tmp_dir] = $f/tmp
php_admin_value[error_log] = $f/pool-log/php-error.log
php_admin_flag[log_errors] = on
security.limit_extensions = .php
CONF
        if [ -n "$pool_user" ]; then
            printf 'user = %s\ngroup = %s\nlisten.owner = %s\nlisten.group = %s\n' \
                "$pool_user" "$pool_group" "$pool_user" "$pool_group"
        fi
    } >"$f/php-fpm.conf"

    local i ok=0
    setsid "$fpm_bin" --nodaemonize --fpm-config "$f/php-fpm.conf" -c "$f/php.ini" \
        </dev/null >>"$f/log/php-fpm.out" 2>&1 &
    echo $! >"$dir/run/php-fpm.pid"
    for i in $(seq 1 200); do
        if [ -S "$f/php-fpm.sock" ]; then ok=1; break; fi
        pid_alive "$(cat "$dir/run/php-fpm.pid")" || break
        sleep 0.05
    done
    [ $ok -eq 1 ] || die "php-fpm did not start"

    # nginx keeps the clients' connections alive, but opens a FastCGI
    # connection per request: a php-fpm child serves one kept connection
    # until nginx closes it, so kept connections pin children to one nginx
    # worker while requests of the other wait for a free child. Measured with
    # bench/gateway_fpm_load.sh (32 clients, 8 children): kept connections
    # gave fewer requests per second and a p99 latency five times as long.
    local workers
    workers=$(nproc 2>/dev/null || echo 2)
    [ "$workers" -gt 4 ] && workers=4
    local user_line=""
    [ -n "$pool_user" ] && user_line="user $pool_user $pool_group;"

    # HTTPS with a certificate authority of the run's own: the clients
    # trust it explicitly, and every check stays on.
    mkdir -m 700 "$f/tls"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kelvo stack CA" \
        -keyout "$f/tls/ca.key" -out "$f/tls/ca.crt" >/dev/null 2>&1 || die "openssl could not make the CA"
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$f/tls/server.key" -out "$f/tls/server.csr" >/dev/null 2>&1 || die "openssl could not make a key"
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$f/tls/ext.cnf"
    openssl x509 -req -in "$f/tls/server.csr" -CA "$f/tls/ca.crt" -CAkey "$f/tls/ca.key" -CAcreateserial \
        -days 2 -extfile "$f/tls/ext.cnf" -out "$f/tls/server.crt" >/dev/null 2>&1 || die "openssl could not sign"
    rm -f "$f/tls/ca.key" "$f/tls/server.csr"

    local attempt
    ok=0
    for attempt in 1 2 3; do
        fpm_port=$(free_port)
        fpm_tls_port=$(free_port)
        cat >"$f/nginx.conf" <<CONF
worker_processes $workers;
daemon off;
$user_line
pid $f/nginx.pid;
error_log $f/log/nginx-error.log warn;

events {
    worker_connections 1024;
}

http {
    access_log $f/log/nginx-access.log combined buffer=64k flush=1s;
    client_body_temp_path $f/nginx-tmp/body;
    fastcgi_temp_path $f/nginx-tmp/fastcgi;
    proxy_temp_path $f/nginx-tmp/proxy;
    scgi_temp_path $f/nginx-tmp/scgi;
    uwsgi_temp_path $f/nginx-tmp/uwsgi;
    server_tokens off;
    default_type application/octet-stream;
    keepalive_timeout 65s;
    keepalive_requests 10000;
    client_max_body_size 64m;
    client_body_buffer_size 1m;

    server {
        listen 127.0.0.1:$fpm_port;
        listen 127.0.0.1:$fpm_tls_port ssl;
        ssl_certificate $f/tls/server.crt;
        ssl_certificate_key $f/tls/server.key;
        ssl_protocols TLSv1.2 TLSv1.3;
        ssl_session_cache shared:kelvo:1m;
        server_name localhost;
        root $web;

        # Only the gateway scripts are served, and only by running them.
        location / {
            return 404;
        }
        location ~ \.php\$ {
            fastcgi_pass unix:$f/php-fpm.sock;
            fastcgi_read_timeout 900s;
            fastcgi_send_timeout 900s;
            fastcgi_buffer_size 64k;
            fastcgi_buffers 64 64k;
            fastcgi_param QUERY_STRING \$query_string;
            fastcgi_param REQUEST_METHOD \$request_method;
            fastcgi_param CONTENT_TYPE \$content_type;
            fastcgi_param CONTENT_LENGTH \$content_length;
            fastcgi_param SCRIPT_NAME \$fastcgi_script_name;
            fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
            fastcgi_param REQUEST_URI \$request_uri;
            fastcgi_param DOCUMENT_URI \$document_uri;
            fastcgi_param DOCUMENT_ROOT \$document_root;
            fastcgi_param SERVER_PROTOCOL \$server_protocol;
            fastcgi_param REQUEST_SCHEME \$scheme;
            fastcgi_param GATEWAY_INTERFACE CGI/1.1;
            fastcgi_param SERVER_SOFTWARE nginx/\$nginx_version;
            fastcgi_param REMOTE_ADDR \$remote_addr;
            fastcgi_param REMOTE_PORT \$remote_port;
            fastcgi_param SERVER_ADDR \$server_addr;
            fastcgi_param SERVER_PORT \$server_port;
            fastcgi_param SERVER_NAME \$server_name;
            fastcgi_param REDIRECT_STATUS 200;
            fastcgi_param HTTP_PROXY "";
        }
    }
}
CONF
        setsid "$nginx_bin" -p "$f/" -c "$f/nginx.conf" -e "$f/log/nginx-error.log" \
            </dev/null >>"$f/log/nginx.out" 2>&1 &
        echo $! >"$dir/run/nginx.pid"
        for i in $(seq 1 100); do
            if handshake_ok "http://127.0.0.1:$fpm_port/kelvo_mysql.php" '%5BPHP%5DMySQL' 2; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/nginx.pid")" || break
            sleep 0.05
        done
        [ $ok -eq 1 ] && break
        stop_recorded "$dir/run/nginx.pid" 20
        # A port taken between choosing and binding: try another one.
        grep -q 'Address already in use' "$f/log/nginx-error.log" 2>/dev/null || die "nginx with php-fpm did not answer"
    done
    [ $ok -eq 1 ] || die "nginx with php-fpm did not answer"
}

write_jsp_gateway_copy() {
    # $1 source file, $2 target file, $3 handshake, $4 failure limit
    local src=$1 dst=$2 key=$3 limit=$4
    mkdir -p "$(dirname "$dst")"
    grep -q 'final String HAND_KEY = "";' "$src" || die "$src: handshake constant not found in its shipped form"
    grep -q 'final int MAX_CONN_ERR = 30;' "$src" || die "$src: failure-limit constant not found in its shipped form"
    sed -e "s/final String HAND_KEY = \"\";/final String HAND_KEY = \"$key\";/" \
        -e "s/final int MAX_CONN_ERR = 30;/final int MAX_CONN_ERR = $limit;/" "$src" >"$dst"
}

# The JSP front: a private Tomcat 10 (Debian's tomcat10-user, not the system
# service) with its base folder in DIR/tomcat (conf, logs, work: the compiled
# pages, temp: java.io.tmpdir, where the gateways keep their private state,
# outside the web root) and the gateway copies in DIR/web-jsp, served as the
# root application on a free loopback port. MariaDB Connector/J sits in the
# base's lib folder, as a site installs a JDBC driver for all its
# applications. Tomcat runs in the foreground (catalina.sh run) in a process
# group of its own, recorded in DIR/run like the other servers; it has no
# shutdown port (SIGTERM ends it cleanly). Sets tomcat_port.
tomcat_port=""
tomcat_home=/usr/share/tomcat10
start_tomcat() {
    local dir=$1 scripts=$2 handkey=$3
    local base="$dir/tomcat" web="$dir/web-jsp" jar
    [ -x "$tomcat_home/bin/catalina.sh" ] || die "Tomcat 10 not found in $tomcat_home (package tomcat10-user)"
    [ -d /usr/share/tomcat10/skel/conf ] || die "Tomcat 10's instance skeleton not found (package tomcat10-user)"
    jar=/usr/share/java/mariadb-java-client.jar
    [ -f "$jar" ] || die "MariaDB Connector/J not found at $jar (package libmariadb-java)"
    [ -f "$scripts/kelvo_mysql.jsp" ] || die "no kelvo_mysql.jsp in $scripts"

    local run_as=() group=""
    if [ "$(id -u)" -eq 0 ]; then
        # Run as root, Tomcat runs as nobody, as a real site runs it as an
        # unprivileged user (see start_fpm): it reads its configuration and
        # the web root through its group and owns only what it writes (logs,
        # work, temp).
        group=$(id -gn nobody 2>/dev/null) || die "no user nobody to run Tomcat as"
        command -v setpriv >/dev/null || die "setpriv not found (package util-linux)"
        run_as=(setpriv --reuid=nobody --regid="$group" --clear-groups --inh-caps=-all)
        chmod 711 "$dir" "$dir/run"
    fi
    mkdir -m 750 "$base" "$base/conf" "$base/conf/Catalina" "$base/conf/Catalina/localhost" "$base/lib" "$web"
    mkdir -m 700 "$base/logs" "$base/work" "$base/temp" "$base/webapps"
    cp /usr/share/tomcat10/skel/conf/web.xml /usr/share/tomcat10/skel/conf/logging.properties \
        /usr/share/tomcat10/skel/conf/catalina.properties /usr/share/tomcat10/skel/conf/context.xml "$base/conf/"
    ln -s "$jar" "$base/lib/mariadb-java-client.jar"
    [ "$with_pg" -eq 1 ] && pg_jdbc_jar "$base/lib"

    write_jsp_gateway_copy "$scripts/kelvo_mysql.jsp" "$web/kelvo_mysql.jsp" "$handkey" 30
    write_jsp_gateway_copy "$scripts/kelvo_mysql.jsp" "$web/limit/kelvo_mysql.jsp" "$handkey" 3
    write_jsp_gateway_copy "$scripts/kelvo_mysql.jsp" "$web/limit2/kelvo_mysql.jsp" "$handkey" 3
    write_jsp_gateway_copy "$scripts/kelvo_mysql.jsp" "$web/open/kelvo_mysql.jsp" "" 30
    chmod -R u=rwX,g=rX,o= "$web" "$base/conf"
    if [ -n "$group" ]; then
        chown nobody:"$group" "$base/logs" "$base/work" "$base/temp" "$base/webapps"
        chgrp -hR "$group" "$web" "$base"
    fi

    local heap=${KELVO_STACK_TOMCAT_HEAP:-768m}
    local attempt i ok=0
    for attempt in 1 2 3; do
        tomcat_port=$(free_port)
        # Only the gateway pages: no manager, no examples, no shutdown port,
        # no automatic deployment; the connector on loopback only. The
        # gateways read the raw request body themselves, so no container
        # limit on form parameters applies to them.
        cat >"$base/conf/server.xml" <<CONF
<?xml version="1.0" encoding="UTF-8"?>
<Server port="-1" shutdown="SHUTDOWN">
  <Listener className="org.apache.catalina.core.JreMemoryLeakPreventionListener" />
  <Listener className="org.apache.catalina.core.ThreadLocalLeakPreventionListener" />
  <Service name="Catalina">
    <Connector address="127.0.0.1" port="$tomcat_port" protocol="HTTP/1.1"
               connectionTimeout="20000" maxThreads="64" acceptCount="511"
               maxKeepAliveRequests="10000" xpoweredBy="false" />
    <Engine name="Catalina" defaultHost="localhost">
      <Host name="localhost" appBase="webapps" unpackWARs="false"
            autoDeploy="false" deployOnStartup="false">
        <Context path="" docBase="$web" reloadable="false">
          <!-- No tag libraries to look for: the gateways use none. -->
          <JarScanner scanClassPath="false" scanManifest="false" />
        </Context>
      </Host>
    </Engine>
  </Service>
</Server>
CONF
        chmod 640 "$base/conf/server.xml"
        [ -n "$group" ] && chgrp "$group" "$base/conf/server.xml"
        : >"$dir/log/tomcat.out"
        [ -n "$group" ] && chown nobody "$dir/log/tomcat.out"
        # The environment is Tomcat's own: which Java (found as Debian's
        # service finds it), heap, temporary folder.
        env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$base/temp" \
            CATALINA_HOME="$tomcat_home" CATALINA_BASE="$base" CATALINA_TMPDIR="$base/temp" \
            CATALINA_PID="" JAVA_OPTS="-Djava.awt.headless=true -Xms64m -Xmx$heap -Dfile.encoding=UTF-8" \
            setsid "${run_as[@]}" sh -c '. /usr/libexec/tomcat10/tomcat-locate-java.sh && export JAVA_HOME && exec "$0" run' \
            "$tomcat_home/bin/catalina.sh" </dev/null >>"$dir/log/tomcat.out" 2>&1 &
        echo $! >"$dir/run/tomcat.pid"
        # Tomcat starts in a few seconds; the first request compiles the page
        # (longer on a busy machine): two minutes in all.
        local deadline=$((SECONDS + 120))
        while [ $SECONDS -lt $deadline ]; do
            if handshake_ok "http://127.0.0.1:$tomcat_port/kelvo_mysql.jsp" MySQL 60; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/tomcat.pid")" || break
            sleep 0.1
        done
        [ $ok -eq 1 ] && break
        stop_recorded "$dir/run/tomcat.pid" 100
        # A port taken between choosing and binding: try another one.
        grep -q 'Address already in use' "$dir/log/tomcat.out" 2>/dev/null || die "Tomcat did not answer"
    done
    [ $ok -eq 1 ] || die "Tomcat did not answer"
    # The other three copies compile on their first request; do it now, so
    # that no test meets a compile time.
    for i in limit limit2 open; do
        curl -s --max-time 60 -o /dev/null -d 'Opt=T&Debug=0&Driver=MySQL' \
            "http://127.0.0.1:$tomcat_port/$i/kelvo_mysql.jsp" || true
    done
}

# ---- PostgreSQL (--pg) ----
# A private PostgreSQL 15: initdb in DIR/pg/data, the server on a free
# loopback port and a socket folder DIR/pg-run, password logins only
# (scram-sha-256, also over the socket). Run as root, the server runs as the
# user postgres (PostgreSQL refuses to run as root): DIR is then 0711 so that
# it reaches its folders, and the socket folder is 0755 so that the web
# fronts' user reaches the socket. Sets pg_bin, pg_port, pg_sock, pg_pwd and
# pg_root_pwd.
pg_bin=""
pg_port=""
pg_sock=""
pg_pwd=""
pg_root_pwd=""

# The folder of the server's programs (Debian keeps them out of PATH).
find_pg_bin() {
    local d
    for d in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
        if [ -x "$d/postgres" ] && [ -x "$d/initdb" ] && [ -x "$d/psql" ] && [ -x "$d/pg_isready" ]; then
            pg_bin=$d
            return 0
        fi
    done
    die "PostgreSQL's server programs not found (package postgresql)"
}

# psql as the superuser over the socket folder, stopping at the first
# error; $1 the database, then psql's arguments. The password travels in
# the environment.
pg_root_sql() {
    local db=$1
    shift
    PGPASSWORD=$pg_root_pwd PGCLIENTENCODING=UTF8 PGOPTIONS="-c client_min_messages=warning" "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 \
        -h "$pg_sock" -p "$pg_port" -U postgres -d "$db" "$@"
}

# Loads the demo database into PostgreSQL (dropped first), owned by the
# stack's login, and checks a Chinese name as for MariaDB.
load_pg_demo() {
    local hex
    pg_root_sql postgres -c 'DROP DATABASE IF EXISTS kelvo_demo WITH (FORCE)' -c \
        "CREATE DATABASE kelvo_demo OWNER kelvo ENCODING 'UTF8' TEMPLATE template0" >/dev/null ||
        die "cannot make the PostgreSQL demo database"
    PGPASSWORD=$pg_pwd PGCLIENTENCODING=UTF8 "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg_sock" -p "$pg_port" \
        -U kelvo -d kelvo_demo -f "$here/demo_pg.sql" >/dev/null || die "loading demo_pg.sql failed"
    hex=$(pg_root_sql kelvo_demo -At -c "SELECT encode(convert_to(name, 'UTF8'), 'hex') FROM customers WHERE email = 'zhang.wei@example.cn'") ||
        die "cannot read the PostgreSQL demo database back"
    [ "$hex" = "e5bca0e4bc9f" ] || die "the PostgreSQL demo's Chinese names read back wrong (hex of 张伟 is '$hex')"
}

start_pg() {
    local dir=$1 scripts=$2 handkey=$3 demo=$4
    find_pg_bin
    [ -f "$scripts/kelvo_pgsql.php" ] || die "no kelvo_pgsql.php in $scripts"
    # grep reads to the end: with -q it could end first and fail the pipe.
    php -m 2>/dev/null | grep -x pgsql >/dev/null || die "PHP's pgsql extension not found (package php-pgsql)"
    local run_as=()
    pg_sock="$dir/pg-run"
    mkdir -m 700 "$dir/pg" "$dir/pg/data"
    mkdir -m 755 "$pg_sock"
    if [ "$(id -u)" -eq 0 ]; then
        id postgres >/dev/null 2>&1 || die "no user postgres to run PostgreSQL as (package postgresql)"
        command -v setpriv >/dev/null || die "setpriv not found (package util-linux)"
        run_as=(setpriv --reuid=postgres --regid="$(id -gn postgres)" --clear-groups --inh-caps=-all)
        chmod 711 "$dir"
        chown -R postgres: "$dir/pg" "$pg_sock"
    fi
    pg_root_pwd=$(random_text 24)
    pg_pwd=$(random_text 24)
    (umask 077; printf '%s\n' "$pg_root_pwd" >"$dir/pg/pwfile")
    [ ${#run_as[@]} -gt 0 ] && chown postgres "$dir/pg/pwfile"
    "${run_as[@]}" "$pg_bin/initdb" -D "$dir/pg/data" -U postgres --pwfile="$dir/pg/pwfile" -A scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/log/pg-initdb.log" 2>&1 || die "initdb failed"
    rm -f "$dir/pg/pwfile"

    local attempt i ok=0
    for attempt in 1 2 3; do
        pg_port=$(free_port)
        : >"$dir/log/postgres.log"
        # Speed over durability: the data lives for one run.
        setsid "${run_as[@]}" "$pg_bin/postgres" -D "$dir/pg/data" -c listen_addresses=127.0.0.1 -c port="$pg_port" \
            -c unix_socket_directories="$pg_sock" -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
            -c max_connections=300 -c shared_buffers=64MB -c logging_collector=off \
            </dev/null >>"$dir/log/postgres.log" 2>&1 &
        echo $! >"$dir/run/postgres.pid"
        for i in $(seq 1 300); do
            if "$pg_bin/pg_isready" -q -h "$pg_sock" -p "$pg_port"; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/postgres.pid")" || break
            sleep 0.1
        done
        [ $ok -eq 1 ] && break
        stop_pg "$dir"
        # A port taken between choosing and binding: try another one.
        grep -q 'could not bind\|already in use' "$dir/log/postgres.log" 2>/dev/null || die "postgres did not start"
    done
    [ $ok -eq 1 ] || die "postgres did not start"

    pg_root_sql postgres >/dev/null <<SQL
CREATE ROLE kelvo LOGIN CREATEDB PASSWORD '$pg_pwd';
CREATE DATABASE kelvo_test OWNER kelvo ENCODING 'UTF8' TEMPLATE template0;
SQL
    if [ "$demo" -eq 1 ]; then
        load_pg_demo
    fi
    write_gateway_copy "$scripts/kelvo_pgsql.php" "$dir/web/kelvo_pgsql.php" "$handkey" 30
}

# PostgreSQL JDBC in Tomcat's lib folder $1 (before Tomcat starts).
pg_jdbc_jar() {
    local jar=/usr/share/java/postgresql.jar
    [ -f "$jar" ] || die "PostgreSQL JDBC not found at $jar (package libpostgresql-jdbc-java)"
    ln -s "$jar" "$1/postgresql.jar"
}

# The PostgreSQL gateways on the other fronts, once they run: the PHP one
# beside the MySQL one behind nginx, the JSP one on Tomcat (compiled now, so
# that no test meets a compile time).
pg_fronts() {
    local dir=$1 scripts=$2 handkey=$3 fpm=$4 tomcat=$5 group=""
    [ "$(id -u)" -eq 0 ] && group=$(id -gn nobody)
    if [ "$fpm" -eq 1 ]; then
        write_gateway_copy "$scripts/kelvo_pgsql.php" "$dir/web-fpm/kelvo_pgsql.php" "$handkey" 30
        chmod 640 "$dir/web-fpm/kelvo_pgsql.php"
        [ -n "$group" ] && chgrp "$group" "$dir/web-fpm/kelvo_pgsql.php"
    fi
    if [ "$tomcat" -eq 1 ]; then
        [ -f "$scripts/kelvo_pgsql.jsp" ] || die "no kelvo_pgsql.jsp in $scripts"
        write_jsp_gateway_copy "$scripts/kelvo_pgsql.jsp" "$dir/web-jsp/kelvo_pgsql.jsp" "$handkey" 30
        chmod 640 "$dir/web-jsp/kelvo_pgsql.jsp"
        [ -n "$group" ] && chgrp "$group" "$dir/web-jsp/kelvo_pgsql.jsp"
        handshake_ok "http://127.0.0.1:$tomcat_port/kelvo_pgsql.jsp" PostgreSQL 120 ||
            die "Tomcat did not answer through kelvo_pgsql.jsp"
    fi
    return 0
}

# The stack.env lines of PostgreSQL; $1 php -S's port, $2/$3 the FPM front
# and its port, $4/$5 Tomcat and its port.
pg_env() {
    cat <<ENV
KELVO_STACK_PG_URL='http://127.0.0.1:$1/kelvo_pgsql.php'
KELVO_STACK_PG_CONN='host=127.0.0.1;port=$pg_port;database=kelvo_test;uid=kelvo;'
KELVO_STACK_PG_JSP_CONN='server=127.0.0.1;port=$pg_port;database=kelvo_test;uid=kelvo;'
KELVO_STACK_PG_DEMO_CONN='host=127.0.0.1;port=$pg_port;database=kelvo_demo;uid=kelvo;'
KELVO_STACK_PG_PORT=$pg_port
KELVO_STACK_PG_SOCKET='$pg_sock'
KELVO_STACK_PG_USER=kelvo
KELVO_STACK_PG_PWD='$pg_pwd'
KELVO_STACK_PG_ROOT_PWD='$pg_root_pwd'
KELVO_STACK_PG_BIN='$pg_bin'
ENV
    if [ "$2" -eq 1 ]; then echo "KELVO_STACK_PG_FPM_URL='http://127.0.0.1:$3/kelvo_pgsql.php'"; fi
    if [ "$4" -eq 1 ]; then echo "KELVO_STACK_PG_JSP_URL='http://127.0.0.1:$5/kelvo_pgsql.jsp'"; fi
    return 0
}

# Stops the PostgreSQL server of the stack in $1: a fast shutdown (SIGINT:
# open sessions are ended, nothing waits for them).
stop_pg() {
    local dir=$1 pid i
    [ -f "$dir/run/postgres.pid" ] || return 0
    pid=$(cat "$dir/run/postgres.pid")
    if pid_alive "$pid"; then
        kill -INT "$pid" 2>/dev/null || true
        for i in $(seq 1 300); do pid_alive "$pid" || break; sleep 0.1; done
        pid_alive "$pid" && { kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; }
    fi
    rm -f "$dir/run/postgres.pid"
}
# ---- end PostgreSQL ----

# ---- web farm ----
# A web farm (--farm): a private redis-server (DIR/farm/redis: on a socket
# only, with a password, no persistence, a memory limit and no eviction of
# its own) holding the gateways' shared state; two web servers, each nginx
# in front of a php-fpm pool of its own (DIR/farm/s1, DIR/farm/s2: own
# sockets, logs, temporary folders), serving one web root (DIR/web-farm)
# with gateway copies that keep their state in that Redis; and a third
# nginx in front, a round-robin balancer. The balancer reaches the servers
# from 127.0.0.2 and appends the client's address to X-Forwarded-For; the
# copies name 127.0.0.2 (and only it) as their trusted proxy, so a client's
# own requests on 127.0.0.1 never pass for the balancer's. Each server
# tells itself in the answer header X-Kelvo-Server (s1, s2). Run as root,
# Redis, the pools and nginx's workers run as nobody. Sets farm_port,
# farm_server_ports and redis_pwd.
farm_port=""
farm_server_ports=""
redis_pwd=""

write_farm_copy() {
    # $1 source, $2 target, $3 handshake, $4 failure limit, $5 Redis socket
    write_gateway_copy "$1" "$2" "$3" "$4"
    grep -q 'define("KELVO_REDIS", "");' "$2" || die "$1: KELVO_REDIS not found in its shipped form"
    sed -i -e "s|define(\"KELVO_REDIS\", \"\");|define(\"KELVO_REDIS\", \"unix://$5\");|" \
        -e "s|define(\"KELVO_REDIS_PASSWORD\", \"\");|define(\"KELVO_REDIS_PASSWORD\", \"$redis_pwd\");|" \
        -e "s|define(\"KELVO_TRUSTED_PROXIES\", \"\");|define(\"KELVO_TRUSTED_PROXIES\", \"127.0.0.2\");|" "$2"
}

# Starts (or starts again) the farm's redis-server of the stack in $1 with
# its written configuration.
start_redis() {
    local dir=$1 f="$1/farm/redis" i run_as=()
    command -v redis-server >/dev/null || die "redis-server not found (package redis-server)"
    if [ "$(id -u)" -eq 0 ]; then
        run_as=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups --inh-caps=-all)
    fi
    rm -f "$f/redis.sock"
    setsid "${run_as[@]}" redis-server "$f/redis.conf" </dev/null >>"$f/redis.out" 2>&1 &
    echo $! >"$dir/run/redis.pid"
    for i in $(seq 1 200); do
        if [ -S "$f/redis.sock" ] && REDISCLI_AUTH=$(cat "$f/password") redis-cli -s "$f/redis.sock" ping 2>/dev/null |
            grep -q PONG; then
            return 0
        fi
        pid_alive "$(cat "$dir/run/redis.pid")" || break
        sleep 0.05
    done
    tail -n 20 "$f/redis.log" "$f/redis.out" >&2 2>/dev/null || true
    return 1
}

# Starts nginx in folder $1 with the configuration that the function $2
# prints for a port (its first argument), on a free port, its pid in $3;
# another port when that one was taken meanwhile. $4 names it in messages.
# Sets nginx_port.
nginx_on_free_port() {
    local s=$1 conf=$2 pidfile=$3 what=$4 port
    for _ in 1 2 3; do
        port=$(free_port)
        "$conf" "$port" >"$s/nginx.conf"
        setsid "$nginx_bin" -p "$s/" -c "$s/nginx.conf" -e "$s/log/nginx-error.log" \
            </dev/null >>"$s/log/nginx.out" 2>&1 &
        echo $! >"$pidfile"
        for _ in $(seq 1 100); do
            if handshake_ok "http://127.0.0.1:$port/kelvo_mysql.php" '%5BPHP%5DMySQL' 2; then
                nginx_port=$port
                return 0
            fi
            pid_alive "$(cat "$pidfile")" || break
            sleep 0.05
        done
        stop_recorded "$pidfile" 20
        grep -q 'Address already in use' "$s/log/nginx-error.log" 2>/dev/null || die "$what did not answer"
    done
    die "$what did not answer"
}

# The configuration of farm server s$i (folder $s, web root $web) on port $1.
farm_server_conf() {
    cat <<CONF
worker_processes 1;
daemon off;
$user_line
pid $s/nginx.pid;
error_log $s/log/nginx-error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $s/nginx-tmp/body;
    fastcgi_temp_path $s/nginx-tmp/fastcgi;
    proxy_temp_path $s/nginx-tmp/proxy;
    scgi_temp_path $s/nginx-tmp/scgi;
    uwsgi_temp_path $s/nginx-tmp/uwsgi;
    server_tokens off;
    default_type application/octet-stream;
    keepalive_timeout 65s;
    keepalive_requests 10000;
    client_max_body_size 64m;
    client_body_buffer_size 1m;
    server {
        listen 127.0.0.1:$1;
        server_name localhost;
        root $web;
        add_header X-Kelvo-Server s$i always;
        location / { return 404; }
        location ~ \.php\$ {
            fastcgi_pass unix:$s/php-fpm.sock;
            fastcgi_read_timeout 900s;
            fastcgi_send_timeout 900s;
            fastcgi_buffer_size 64k;
            fastcgi_buffers 64 64k;
            include /etc/nginx/fastcgi_params;
            fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
            fastcgi_param HTTP_PROXY "";
        }
    }
}
CONF
}

# The balancer's configuration (folder $lb, servers on ${ports[@]}) on port $1.
farm_balancer_conf() {
    cat <<CONF
worker_processes 1;
daemon off;
$user_line
pid $lb/nginx.pid;
error_log $lb/log/nginx-error.log warn;
events { worker_connections 2048; }
http {
    access_log off;
    client_body_temp_path $lb/nginx-tmp/body;
    proxy_temp_path $lb/nginx-tmp/proxy;
    fastcgi_temp_path $lb/nginx-tmp/fastcgi;
    scgi_temp_path $lb/nginx-tmp/scgi;
    uwsgi_temp_path $lb/nginx-tmp/uwsgi;
    server_tokens off;
    keepalive_timeout 65s;
    keepalive_requests 10000;
    client_max_body_size 64m;
    client_body_buffer_size 1m;
    upstream kelvo_farm {
        server 127.0.0.1:${ports[0]} max_fails=0;
        server 127.0.0.1:${ports[1]} max_fails=0;
        keepalive 64;
    }
    server {
        listen 127.0.0.1:$1;
        server_name localhost;
        location / {
            proxy_pass http://kelvo_farm;
            proxy_bind 127.0.0.2;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
            proxy_set_header Host \$host;
            proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
            proxy_read_timeout 900s;
            proxy_send_timeout 900s;
            proxy_buffering off;
            proxy_request_buffering on;
            proxy_next_upstream off;
        }
    }
}
CONF
}

start_farm() {
    local dir=$1 scripts=$2 handkey=$3
    local f="$dir/farm" web="$dir/web-farm" phpver fpm_bin nginx_bin pool_user="" pool_group="" user_line=""
    phpver=$(php -n -r 'echo PHP_MAJOR_VERSION, ".", PHP_MINOR_VERSION;')
    fpm_bin=$(command -v "php-fpm$phpver" || command -v php-fpm || true)
    [ -n "$fpm_bin" ] || die "php-fpm$phpver not found (package php-fpm)"
    nginx_bin=$(command -v nginx || true)
    [ -n "$nginx_bin" ] || die "nginx not found (package nginx)"
    php -r 'exit(class_exists("Redis") ? 0 : 1);' || die "PHP's redis extension not found (package php-redis)"
    if [ "$(id -u)" -eq 0 ]; then
        pool_user=nobody
        pool_group=$(id -gn nobody 2>/dev/null) || die "no user nobody to run the farm as"
        user_line="user $pool_user $pool_group;"
        chmod 711 "$dir" "$dir/run"
    fi
    mkdir -m 711 "$f"
    mkdir -m 700 "$f/redis"
    mkdir -m 750 "$web"

    redis_pwd=$(random_text 32)
    local sock="$f/redis/redis.sock"
    printf '%s' "$redis_pwd" >"$f/redis/password"
    chmod 600 "$f/redis/password"
    # Only the socket (port 0); no file written but the log; the gateways
    # bound what they keep (256 MB a copy) and expire it themselves, and
    # failure counts must never be evicted: noeviction, so that a full Redis
    # refuses writes, which the gateways answer in words.
    cat >"$f/redis/redis.conf" <<CONF
port 0
unixsocket $sock
unixsocketperm 700
requirepass $redis_pwd
daemonize no
dir $f/redis
logfile $f/redis/redis.log
save ""
appendonly no
maxmemory ${KELVO_STACK_REDIS_MAXMEMORY:-768mb}
maxmemory-policy noeviction
databases 1
CONF
    chmod 600 "$f/redis/redis.conf"
    [ -n "$pool_user" ] && chown -R "$pool_user:$pool_group" "$f/redis"
    start_redis "$dir" || die "redis-server did not start"

    write_farm_copy "$scripts/kelvo_mysql.php" "$web/kelvo_mysql.php" "$handkey" 30 "$sock"
    write_farm_copy "$scripts/kelvo_mysql.php" "$web/limit/kelvo_mysql.php" "$handkey" 3 "$sock"
    write_farm_copy "$scripts/kelvo_mysql.php" "$web/limit2/kelvo_mysql.php" "$handkey" 3 "$sock"
    write_farm_copy "$scripts/kelvo_mysql.php" "$web/open/kelvo_mysql.php" "" 30 "$sock"
    if [ "$with_pg" -eq 1 ]; then
        write_farm_copy "$scripts/kelvo_pgsql.php" "$web/kelvo_pgsql.php" "$handkey" 30 "$sock"
    fi
    chmod -R u=rwX,g=rX,o= "$web"
    [ -n "$pool_group" ] && chgrp -R "$pool_group" "$web"

    local children=${KELVO_STACK_FARM_CHILDREN:-4} i s ok port ports=()
    for i in 1 2; do
        s="$f/s$i"
        mkdir -m 711 "$s"
        mkdir -m 700 "$s/log" "$s/pool-log" "$s/tmp" "$s/nginx-tmp"
        [ -n "$pool_user" ] && chown "$pool_user:$pool_group" "$s/pool-log" "$s/tmp" "$s/nginx-tmp"
        write_php_ini "$s/php.ini" "$s/pool-log/php-error.log"
        {
            cat <<CONF
[global]
error_log = $s/log/php-fpm.log
daemonize = no
process_control_timeout = 10s

[kelvo]
listen = $s/php-fpm.sock
listen.backlog = 511
listen.mode = 0660
pm = static
pm.max_children = $children
request_terminate_timeout = 900s
catch_workers_output = yes
decorate_workers_output = no
clear_env = yes
env[TMPDIR] = $s/tmp
env[PATH] = /usr/local/bin:/usr/bin:/bin
php_admin_value[sys_temp_dir] = $s/tmp
php_admin_value[upload_tmp_dir] = $s/tmp
php_admin_value[error_log] = $s/pool-log/php-error.log
php_admin_flag[log_errors] = on
security.limit_extensions = .php
CONF
            if [ -n "$pool_user" ]; then
                printf 'user = %s\ngroup = %s\nlisten.owner = %s\nlisten.group = %s\n' \
                    "$pool_user" "$pool_group" "$pool_user" "$pool_group"
            fi
        } >"$s/php-fpm.conf"
        setsid "$fpm_bin" --nodaemonize --fpm-config "$s/php-fpm.conf" -c "$s/php.ini" \
            </dev/null >>"$s/log/php-fpm.out" 2>&1 &
        echo $! >"$dir/run/farm-fpm$i.pid"
        ok=0
        for _ in $(seq 1 200); do
            if [ -S "$s/php-fpm.sock" ]; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/farm-fpm$i.pid")" || break
            sleep 0.05
        done
        [ $ok -eq 1 ] || die "php-fpm of farm server s$i did not start"

        nginx_on_free_port "$s" farm_server_conf "$dir/run/farm-nginx$i.pid" "farm server s$i"
        port=$nginx_port
        ports+=("$port")
    done
    farm_server_ports="${ports[*]}"

    local lb="$f/lb"
    mkdir -m 711 "$lb"
    mkdir -m 700 "$lb/log" "$lb/nginx-tmp"
    [ -n "$pool_user" ] && chown "$pool_user:$pool_group" "$lb/nginx-tmp"
    # Round robin, each request on its own (no stickiness): every
    # continuation may land on the other server. Kept connections to the
    # servers, as a real balancer keeps them.
    nginx_on_free_port "$lb" farm_balancer_conf "$dir/run/farm-lb.pid" "the farm's balancer"
    farm_port=$nginx_port
}

stop_farm() {
    local dir=$1 i
    stop_recorded "$dir/run/farm-lb.pid" 50
    for i in 1 2; do
        stop_recorded "$dir/run/farm-nginx$i.pid" 50
        stop_recorded "$dir/run/farm-fpm$i.pid" 50
    done
    stop_recorded "$dir/run/redis.pid" 50
}

# The stack.env lines of the farm; $1 with PostgreSQL (1 or 0).
farm_env() {
    local url="http://127.0.0.1:$farm_port" servers="" p
    for p in $farm_server_ports; do servers+="${servers:+ }http://127.0.0.1:$p/kelvo_mysql.php"; done
    cat <<ENV
KELVO_STACK_FARM_URL='$url/kelvo_mysql.php'
KELVO_STACK_FARM_LIMIT_URL='$url/limit/kelvo_mysql.php'
KELVO_STACK_FARM_LIMIT2_URL='$url/limit2/kelvo_mysql.php'
KELVO_STACK_FARM_OPEN_URL='$url/open/kelvo_mysql.php'
KELVO_STACK_FARM_WEB_ROOT='$dir/web-farm'
KELVO_STACK_FARM_SERVERS='$servers'
KELVO_STACK_REDIS_SOCKET='$dir/farm/redis/redis.sock'
KELVO_STACK_REDIS_PWD='$redis_pwd'
ENV
    if [ "$1" -eq 1 ]; then echo "KELVO_STACK_PG_FARM_URL='$url/kelvo_pgsql.php'"; fi
    return 0
}
# ---- end web farm ----

start_stack() {
    local dir=$1 demo=$2 scripts=$3 fpm=$4 tomcat=$5 farm=$6
    command -v mariadbd >/dev/null || die "mariadbd not found (package mariadb-server)"
    command -v php >/dev/null || die "php not found (package php-cli)"
    [ -f "$scripts/kelvo_mysql.php" ] || die "no kelvo_mysql.php in $scripts"

    if [ -d "$dir" ] || [ -L "$dir" ]; then
        [ -d "$dir" ] && stop_stack "$dir"
        remove_stack_dir "$dir"
    fi
    if [ "$(id -u)" -eq 0 ]; then
        make_runtime_dir "$dir"
    else
        mkdir -p "$dir"
        chmod 700 "$dir"
    fi
    # The real folder: the servers' configurations must not lead through
    # the link (nor through the folders above it).
    dir=$(cd "$dir" && pwd -P)
    mkdir -m 700 "$dir/run" "$dir/tmp" "$dir/web" "$dir/log"

    # From here on a failure stops everything started so far, also one
    # inside a function (errtrace).
    starting_dir=$dir
    set -E
    trap 'die "start failed (line $LINENO)"' ERR

    # MariaDB lives in a folder of its own, DIR/db: data, socket, log, its
    # temporary files, and files/, the only folder where statements may read
    # or write files (secure_file_priv; nothing of the web servers lies
    # there, not their temporary folders with the gateways' secrets).
    # Started as root, mariadbd runs as mysql, not root, and owns only this
    # folder; DIR and DIR/db are then 0711, so that it and the web servers'
    # users reach the socket.
    local db_user="" user_opt=()
    if [ "$(id -u)" -eq 0 ]; then
        db_user=mysql
        id -u "$db_user" >/dev/null 2>&1 || die "no user $db_user to run mariadbd as (package mariadb-server)"
        command -v setpriv >/dev/null || die "setpriv not found (package util-linux)"
        user_opt=(--user="$db_user")
        chmod 711 "$dir"
    fi
    mkdir -m 711 "$dir/db"
    mkdir -m 700 "$dir/db/tmp" "$dir/db/files"
    if [ -n "$db_user" ]; then
        chown "$db_user:" "$dir/db" "$dir/db/tmp" "$dir/db/files"
        setpriv --reuid="$db_user" --regid="$(id -g "$db_user")" --clear-groups test -x "$dir/db/files" ||
            die "mariadbd runs as $db_user, which cannot reach $dir: start the stack in a folder that other users may pass through"
    fi

    # Its server writes temporary files where TMPDIR says, as its own user:
    # the caller's TMPDIR may be private (pam_tmpdir, a mktemp -d folder).
    TMPDIR="$dir/db/tmp" mariadb-install-db --no-defaults --datadir="$dir/db/data" "${user_opt[@]}" \
        --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
        >"$dir/log/install-db.log" 2>&1 || die "mariadb-install-db failed"

    local root_pwd db_pwd handkey db_port web_port sock="$dir/db/mysqld.sock"
    root_pwd=$(random_text 24)
    db_pwd=$(random_text 24)
    handkey=${KELVO_STACK_HANDKEY:-$(random_text 20)}

    local attempt i ok=0
    # Each PHP worker keeps one open connection per login it served (the
    # gateways reuse connections), and the tests log in as many accounts on
    # two web fronts at once: room for all of them.
    for attempt in 1 2 3; do
        db_port=$(free_port)
        setsid mariadbd --no-defaults --datadir="$dir/db/data" "${user_opt[@]}" \
            --bind-address=127.0.0.1 --port="$db_port" --socket="$sock" \
            --pid-file="$dir/db/mariadbd.pid" --log-error="$dir/db/mariadb.log" \
            --skip-name-resolve --local-infile=0 --skip-log-bin \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 \
            --max-connections=1000 --tmpdir="$dir/db/tmp" --secure-file-priv="$dir/db/files" \
            </dev/null >/dev/null 2>&1 &
        echo $! >"$dir/run/mariadb.pid"
        for i in $(seq 1 300); do
            if mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/mariadb.pid")" || break
            sleep 0.1
        done
        [ $ok -eq 1 ] && break
        stop_stack "$dir"
        # A port taken between choosing and binding: try another one.
        grep -q 'Address already in use' "$dir/db/mariadb.log" 2>/dev/null || die "mariadbd did not start"
    done
    [ $ok -eq 1 ] || die "mariadbd did not start"

    # mariadb-install-db also makes root accounts for 127.0.0.1, ::1 and
    # this computer's name, without a password: any local user could log in
    # as root over TCP. Only root@localhost stays, with a password.
    local others
    others=$(root_sql "$sock" "" --batch --skip-column-names -e "SELECT GROUP_CONCAT(QUOTE(User), '@', QUOTE(Host))
        FROM mysql.global_priv WHERE (User = 'root' AND Host <> 'localhost') OR User = ''") ||
        die "cannot read the accounts of the new MariaDB"
    if [ -n "$others" ] && [ "$others" != "NULL" ]; then
        root_sql "$sock" "" -e "DROP USER $others" || die "cannot drop the accounts without a password"
    fi
    root_sql "$sock" "" <<SQL
ALTER USER 'root'@'localhost' IDENTIFIED BY '$root_pwd';
CREATE USER 'kelvo'@'127.0.0.1' IDENTIFIED BY '$db_pwd';
CREATE USER 'kelvo'@'localhost' IDENTIFIED BY '$db_pwd';
GRANT ALL PRIVILEGES ON *.* TO 'kelvo'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO 'kelvo'@'localhost';
CREATE DATABASE kelvo_test CHARACTER SET utf8mb4;
SQL
    if [ "$demo" -eq 1 ]; then
        load_demo "$sock" "$root_pwd"
    fi

    # The gateway copies: the shipped constants replaced as the deployment
    # wizard would. Each copy lives in its own folder, so each keeps its own
    # failure counter.
    stack_db_hosts="127.0.0.1, localhost, $sock"
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/kelvo_mysql.php" "$handkey" 30
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/limit/kelvo_mysql.php" "$handkey" 3
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/limit2/kelvo_mysql.php" "$handkey" 3
    write_gateway_copy "$scripts/kelvo_mysql.php" "$dir/web/open/kelvo_mysql.php" "" 30

    write_php_ini "$dir/php.ini" "$dir/log/php-error.log"
    ok=0
    for attempt in 1 2 3; do
        web_port=$(free_port)
        TMPDIR="$dir/tmp" PHP_CLI_SERVER_WORKERS="${KELVO_STACK_PHP_WORKERS:-4}" \
            setsid php -c "$dir/php.ini" -S "127.0.0.1:$web_port" -t "$dir/web" \
            </dev/null >>"$dir/log/php-server.log" 2>&1 &
        echo $! >"$dir/run/php.pid"
        for i in $(seq 1 100); do
            if handshake_ok "http://127.0.0.1:$web_port/kelvo_mysql.php" '%5BPHP%5DMySQL' 2; then ok=1; break; fi
            pid_alive "$(cat "$dir/run/php.pid")" || break
            sleep 0.05
        done
        [ $ok -eq 1 ] && break
        kill -TERM -- "-$(cat "$dir/run/php.pid")" 2>/dev/null || true
        rm -f "$dir/run/php.pid"
    done
    [ $ok -eq 1 ] || die "php -S did not answer"

    [ "$with_pg" -eq 1 ] && start_pg "$dir" "$scripts" "$handkey" "$demo"
    [ "$fpm" -eq 1 ] && start_fpm "$dir" "$scripts" "$handkey"
    [ "$tomcat" -eq 1 ] && start_tomcat "$dir" "$scripts" "$handkey"
    [ "$with_pg" -eq 1 ] && pg_fronts "$dir" "$scripts" "$handkey" "$fpm" "$tomcat"
    [ "$farm" -eq 1 ] && start_farm "$dir" "$scripts" "$handkey"

    local env="$dir/stack.env" fpm_url="http://127.0.0.1:$fpm_port" jsp_url="http://127.0.0.1:$tomcat_port"
    umask 077
    {
        cat <<ENV
KELVO_STACK_DIR='$dir'
KELVO_STACK_URL='http://127.0.0.1:$web_port/kelvo_mysql.php'
KELVO_STACK_LIMIT_URL='http://127.0.0.1:$web_port/limit/kelvo_mysql.php'
KELVO_STACK_LIMIT2_URL='http://127.0.0.1:$web_port/limit2/kelvo_mysql.php'
KELVO_STACK_LIMIT_MAX=3
KELVO_STACK_OPEN_URL='http://127.0.0.1:$web_port/open/kelvo_mysql.php'
KELVO_STACK_WEB_ROOT='$dir/web'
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
        if [ "$fpm" -eq 1 ]; then
            cat <<ENV
KELVO_STACK_FPM_URL='$fpm_url/kelvo_mysql.php'
KELVO_STACK_FPM_LIMIT_URL='$fpm_url/limit/kelvo_mysql.php'
KELVO_STACK_FPM_LIMIT2_URL='$fpm_url/limit2/kelvo_mysql.php'
KELVO_STACK_FPM_OPEN_URL='$fpm_url/open/kelvo_mysql.php'
KELVO_STACK_FPM_WEB_ROOT='$dir/web-fpm'
KELVO_STACK_FPM_TMP='$dir/fpm/tmp'
KELVO_STACK_FPM_HTTPS_URL='https://127.0.0.1:$fpm_tls_port/kelvo_mysql.php'
KELVO_STACK_CA_FILE='$dir/fpm/tls/ca.crt'
ENV
        fi
        if [ "$tomcat" -eq 1 ]; then
            cat <<ENV
KELVO_STACK_JSP_URL='$jsp_url/kelvo_mysql.jsp'
KELVO_STACK_JSP_LIMIT_URL='$jsp_url/limit/kelvo_mysql.jsp'
KELVO_STACK_JSP_LIMIT2_URL='$jsp_url/limit2/kelvo_mysql.jsp'
KELVO_STACK_JSP_OPEN_URL='$jsp_url/open/kelvo_mysql.jsp'
KELVO_STACK_JSP_WEB_ROOT='$dir/web-jsp'
KELVO_STACK_JSP_TMP='$dir/tomcat/temp'
KELVO_STACK_JSP_DRIVER='[JSP]MySQL'
KELVO_STACK_JSP_CONN='server=127.0.0.1:$db_port;database=kelvo_test;uid=kelvo;'
KELVO_STACK_JSP_DEMO_CONN='server=127.0.0.1:$db_port;database=kelvo_demo;uid=kelvo;'
ENV
        fi
        [ "$with_pg" -eq 1 ] && pg_env "$web_port" "$fpm" "$fpm_port" "$tomcat" "$tomcat_port"
        [ "$farm" -eq 1 ] && farm_env "$with_pg"
    } >"$env"
    chmod 600 "$env"
    trap - ERR
    set +E
    starting_dir=""
}

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || usage
shift 2
case "$cmd" in
    start)
        demo=0
        fpm=0
        tomcat=0
        farm=0
        scripts="$top/Script"
        while [ $# -gt 0 ]; do
            case "$1" in
                --demo) demo=1 ;;
                --fpm) fpm=1 ;;
                --tomcat) tomcat=1 ;;
                --farm) farm=1 ;;
                --pg) with_pg=1 ;;
                --scripts) [ $# -ge 2 ] || usage; scripts=$2; shift ;;
                *) usage ;;
            esac
            shift
        done
        start_stack "$dir" "$demo" "$scripts" "$fpm" "$tomcat" "$farm"
        ;;
    stop)
        keep=0
        [ "${1:-}" = "--keep" ] && keep=1
        [ -d "$dir" ] || [ -L "$dir" ] || exit 0
        [ -d "$dir" ] && stop_stack "$dir"
        [ $keep -eq 1 ] || remove_stack_dir "$dir"
        ;;
    status)
        [ -f "$dir/stack.env" ] || exit 1
        # shellcheck disable=SC1091
        . "$dir/stack.env"
        MYSQL_PWD=$KELVO_STACK_DB_PWD mariadb-admin --no-defaults --socket="$KELVO_STACK_DB_SOCKET" -ukelvo ping >/dev/null 2>&1 || exit 1
        if [ -n "${KELVO_STACK_PG_PORT:-}" ]; then
            "$KELVO_STACK_PG_BIN/pg_isready" -q -h "$KELVO_STACK_PG_SOCKET" -p "$KELVO_STACK_PG_PORT" || exit 1
        fi
        for url in "$KELVO_STACK_URL" ${KELVO_STACK_FPM_URL:+"$KELVO_STACK_FPM_URL"} ${KELVO_STACK_FARM_URL:+"$KELVO_STACK_FARM_URL"} \
            ${KELVO_STACK_JSP_URL:+"$KELVO_STACK_JSP_URL"} ${KELVO_STACK_PG_URL:+"$KELVO_STACK_PG_URL"}; do
            handshake_ok "$url" x 5 || exit 1
        done
        ;;
    redis)
        [ -f "$dir/farm/redis/redis.conf" ] || die "no farm in $dir"
        case "${1:-}" in
            stop) stop_recorded "$dir/run/redis.pid" 50 ;;
            start)
                pid_alive "$(cat "$dir/run/redis.pid" 2>/dev/null)" && exit 0
                start_redis "$dir" || die "redis-server did not start"
                ;;
            *) usage ;;
        esac
        ;;
    demo)
        [ -f "$dir/stack.env" ] || die "no running stack in $dir"
        # shellcheck disable=SC1091
        . "$dir/stack.env"
        load_demo "$KELVO_STACK_DB_SOCKET" "$KELVO_STACK_DB_ROOT_PWD"
        if [ -n "${KELVO_STACK_PG_PORT:-}" ]; then
            pg_bin=$KELVO_STACK_PG_BIN pg_sock=$KELVO_STACK_PG_SOCKET pg_port=$KELVO_STACK_PG_PORT
            pg_pwd=$KELVO_STACK_PG_PWD pg_root_pwd=$KELVO_STACK_PG_ROOT_PWD
            load_pg_demo
        fi
        ;;
    *)
        usage
        ;;
esac
