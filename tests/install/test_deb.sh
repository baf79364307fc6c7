#!/bin/sh
# The Debian package that the fixture deb_package built into WORK
# (scripts/package/make_deb.sh).
#   test_deb.sh install WORK   unpacks it into a scratch root (dpkg -x) and
#                              runs the installed kelvo-cli from there with a
#                              clean home: its help, its English texts and a
#                              deployment of a shipped gateway script (the
#                              private libraries found through the RPATH and
#                              finding the shipped folders), nothing written
#                              into the root
#   test_deb.sh lintian WORK   lintian finds no error and no warning
set -eu
mode=${1:?usage: test_deb.sh install|lintian WORK}
work=${2:?usage: test_deb.sh install|lintian WORK}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

deb=$(ls "$work"/kelvo_*_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no kelvo_*.deb in $work (the fixture deb_package_build makes it)"

if [ "$mode" = lintian ]; then
    changes=$(ls "$work"/kelvo_*.changes | head -n1)
    lintian --fail-on error,warning --info "$changes" || fail "lintian"
    echo ok
    exit 0
fi
[ "$mode" = install ] || fail "unknown mode $mode"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
home=$tmp/home
mkdir -p "$root" "$home" "$tmp/run"
chmod 700 "$tmp/run"
dpkg -x "$deb" "$root" || fail "dpkg -x"

# The layout: programs, private libraries (no development links), manual
# pages, the guide, the copyright and changelog.
for f in usr/bin/kelvo-cli usr/bin/Kelvo3 usr/bin/KelvoSrv3 \
         usr/share/man/man1/kelvo-cli.1.gz usr/share/man/man1/Kelvo3.1.gz usr/share/man/man1/KelvoSrv3.1.gz \
         usr/share/kelvo/Lang/Help/Kelvo_1033.html usr/share/kelvo/Lang/Help/Kelvo_2052.html \
         usr/share/kelvo/Script/kelvo_mysql.php usr/share/doc/kelvo/copyright usr/share/doc/kelvo/changelog.gz; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
done
for lib in PAXTools ZoMLang_ Kelvo32_ KelvoMain3; do
    ls "$root"/usr/lib/kelvo/lib$lib.so.* >/dev/null 2>&1 || fail "the package lacks /usr/lib/kelvo/lib$lib.so.*"
done
[ -z "$(find "$root/usr/lib" -maxdepth 1 -name '*.so*')" ] || fail "libraries directly in /usr/lib"
rp=$(readelf -d "$root/usr/bin/kelvo-cli" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
[ "$rp" = '$ORIGIN/../lib/kelvo:$ORIGIN' ] || fail "kelvo-cli RUNPATH is '$rp'"

listing() { (cd "$root" && find . -print | LC_ALL=C sort); }
before=$(listing)
# No LD_LIBRARY_PATH: the libraries come through the RPATH alone.
run() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$tmp/run" "$@"; }
cli=$root/usr/bin/kelvo-cli

out=$(run "$cli" --help) || fail "kelvo-cli --help"
echo "$out" | grep -q "^usage: kelvo-cli" || fail "kelvo-cli --help printed: $out"
echo "$out" | grep -q -- "--remark prints one row" || fail "kelvo-cli --help does not say what --remark prints"
env -i LD_LIBRARY_PATH= ldd "$cli" | grep -q "libKelvoMain3.so.* => $root/usr/bin/../lib/kelvo/" ||
    fail "the installed kelvo-cli does not load the packaged libraries: $(ldd "$cli" 2>&1)"

# The libraries in /usr/lib/kelvo find /usr/share/kelvo: the English
# dictionary ...
err=$(run "$cli" --lang 1033 --url "" --driver "[PHP]MySQL" -e "select 1" 2>&1) && fail "an empty URL ran"
echo "$err" | grep -q "The connection URL must not be empty" || fail "no English dictionary text: $err"
# ... and the shipped gateway scripts.
mkdir -p "$tmp/web"
out=$(run "$cli" --deploy kelvo_mysql.php --to "$tmp/web" --handkey deb-package-test-handshake --data-path "$tmp/data" 2>&1) ||
    fail "kelvo-cli --deploy: $out"
grep -q 'define ("HAND_KEY","deb-package-test-handshake")' "$tmp/web/kelvo_mysql.php" || fail "the deployed script has no handshake"

after=$(listing)
[ "$before" = "$after" ] || fail "files appeared in the installed tree: $(printf '%s\n' "$after" | grep -vxF "$before")"
echo ok
