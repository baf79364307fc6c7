#!/bin/sh
# Rebuilds tree/ and toolbar/ from the Breeze icon theme (Debian package
# breeze-icon-theme) after a change to icons.tsv: each image key gets the
# listed Breeze picture, its single ink colour replaced by the listed one so
# that related keys (DB1/DB2, User/User1/User2 ...) stay told apart. Only a
# developer runs this; the build uses the SVGs kept in this folder.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
theme=${BREEZE_DIR:-/usr/share/icons/breeze}
[ -d "$theme/actions" ] || { echo "Breeze icon theme not found in $theme (apt-get install breeze-icon-theme)" >&2; exit 1; }
rm -rf "$here/tree" "$here/toolbar"
mkdir -p "$here/tree" "$here/toolbar"
grep -v '^#' "$here/icons.tsv" | while IFS="$(printf '\t')" read -r key size src colour; do
    [ -n "$key" ] || continue
    case $size in 16) dir=tree ;; 22) dir=toolbar ;; *) echo "bad size for $key" >&2; exit 1 ;; esac
    file=$(readlink -f "$theme/$src")
    if [ "$colour" = "-" ]; then
        cp "$file" "$here/$dir/$key.svg"
    else
        sed -e "s/#232629/$colour/Ig" "$file" > "$here/$dir/$key.svg"
    fi
done
