#!/usr/bin/env bash
# A newcomer's first session in the real window (first_session.py), once in
# English and once in Chinese, each in a fresh home (the window opens as at
# its first start) against the stack's demo database (the harness of
# window_env.sh).
#
#   first_session.sh BIN_DIR [SHOT]
#
# With SHOT, the screenshots of each session: SHOT.en.*.png and SHOT.zh.*.png.
set -euo pipefail
shot=${2:-}
# shellcheck source=window_env.sh
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_env.sh" "${1:?usage: first_session.sh BIN_DIR [SHOT]}"

window_database a_kelvo_it_first_session
for session in "en en_US.UTF-8 1033" "zh zh_CN.UTF-8 2052"; do
    read -r tag locale lang <<<"$session"
    echo "==== the first session in $locale"
    window_home
    window_start "$locale"
    if ! KELVO_STACK_DB_SOCKET=$KELVO_STACK_DB_SOCKET KELVO_STACK_DB_USER=$KELVO_STACK_DB_USER \
        KELVO_STACK_URL=$KELVO_STACK_URL KELVO_STACK_HANDKEY=$KELVO_STACK_HANDKEY \
        KELVO_STACK_DEMO_CONN=$demo_conn \
        /usr/bin/python3 "$here/first_session.py" "$kelvo_pid" "$lang" "$KELVO_STACK_DB_PWD" "$demo_db" \
        "${shot:+$shot.$tag}"; then
        echo "---- Kelvo3 output"
        cat "$work/kelvo3.log"
        exit 1
    fi
    window_stop
done
