#!/usr/bin/env bash
# The browser's real window under Xvfb against the private stack's demo
# database (the harness of window_env.sh), in Chinese, driven by
# tree_window.py with xdotool and read through AT-SPI.
#
#   tree_window.sh BIN_DIR [SHOT]
#
# KELVO_STACK_ENV names the running stack's settings (the demo database
# loaded). With SHOT, screenshots of the window (see tree_window.py). The
# connection keeps remarks; the remark the window saves is checked in the
# remarks store afterwards.
set -euo pipefail
shot=${2:-}
[ -z "$shot" ] || mkdir -p "$(dirname "$shot")"
# shellcheck source=window_env.sh
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_env.sh" "${1:?usage: tree_window.sh BIN_DIR [SHOT]}"

window_database a_kelvo_it_window_demo
window_account
window_home
window_start zh_CN.UTF-8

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
