#!/bin/sh
# The manual page of kelvo-cli keeps up with its --help: every option that
# --help names is described in the page (written \-\- there).
#   check_man_page.sh KELVO_CLI MAN_PAGE
set -eu
missing=""
for opt in $("$1" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    pattern=$(printf '%s' "$opt" | sed 's/-/\\\\-/g')
    grep -q -- "$pattern" "$2" || missing="$missing $opt"
done
[ -z "$missing" ] || { echo "FAIL: $2 does not describe:$missing" >&2; exit 1; }
echo ok
