#!/bin/sh
# Installs the build into a temporary prefix (cmake --install) and runs the
# installed programs from there with a clean home: the layout, the RPATH,
# the shipped folders found under share/kelvo, the user's files in the XDG
# folders and nothing written into the prefix.
#   test_install.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
home=$tmp/home
mkdir -p "$home" "$tmp/run"
chmod 700 "$tmp/run"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "cmake --install"; }

# The layout.
for f in bin/Kelvo3 bin/KelvoSrv3 bin/kelvo-cli \
         share/kelvo/Script/kelvo_mysql.php share/kelvo/Script/kelvo.asp \
         share/kelvo/Lang/Kelvo_2052.ml share/kelvo/Lang/Kelvo32_1033.ml share/kelvo/Data/Kelvo.dat \
         share/applications/com.tarvik.Kelvo.desktop share/metainfo/com.tarvik.Kelvo.metainfo.xml \
         share/icons/hicolor/scalable/apps/kelvo.svg \
         share/kelvo/Lang/Help/Kelvo_1033.html share/kelvo/Lang/Help/Kelvo_2052.html \
         share/man/man1/kelvo-cli.1 share/man/man1/Kelvo3.1 share/man/man1/KelvoSrv3.1; do
    [ -e "$prefix/$f" ] || fail "missing $f"
done
# The libraries are the programs' own: in lib/kelvo, out of the linker's
# search path, without development links.
for lib in PAXTools ZoMLang_ Kelvo32_ KelvoMain3; do
    ls "$prefix"/lib/kelvo/lib$lib.so.* > /dev/null 2>&1 || fail "missing lib/kelvo/lib$lib.so.*"
    [ -e "$prefix/lib/kelvo/lib$lib.so" ] && fail "a development link lib/kelvo/lib$lib.so"
done
[ -z "$(find "$prefix/lib" -maxdepth 1 -type f)" ] || fail "files directly in lib: $(find "$prefix/lib" -maxdepth 1 -type f)"

for size in 16 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/kelvo.png
    [ -s "$png" ] || fail "missing icon $size"
    # A PNG of that size: width and height stand big-endian at bytes 16-23.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
    [ "$dims" = "${size}x$size" ] || fail "icon $size is $dims"
done

# The programs find their libraries through the RPATH, never through the
# build folder.
for p in kelvo-cli Kelvo3 KelvoSrv3; do
    rp=$(readelf -d "$prefix/bin/$p" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    case $rp in *'$ORIGIN/../lib/kelvo'*) ;; *) fail "$p RPATH is '$rp'" ;; esac
    case $rp in *"$build"*) fail "$p RPATH names the build folder: $rp" ;; esac
    env -i LD_LIBRARY_PATH= ldd "$prefix/bin/$p" | grep -q "libKelvoMain3.so.* => $prefix/\(bin/\.\./\)\{0,1\}lib/kelvo/" ||
        fail "$p does not load the installed libraries"
done

listing() { (cd "$prefix" && find . -print | LC_ALL=C sort); }
before=$(listing)
run() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen "$@"; }

# kelvo-cli runs, reads its English dictionary from share/kelvo/Lang and
# looks for the user's connection file in the XDG data folder.
out=$(run "$prefix/bin/kelvo-cli" --help) || fail "kelvo-cli --help"
echo "$out" | grep -q "usage: kelvo-cli" || fail "kelvo-cli --help printed: $out"
err=$(run "$prefix/bin/kelvo-cli" --lang 1033 --url "" --driver "[PHP]MySQL" -e "select 1" 2>&1) && fail "an empty URL ran"
echo "$err" | grep -q "The connection URL must not be empty" || fail "no English dictionary text: $err"
err=$(run "$prefix/bin/kelvo-cli" --list 2>&1) && fail "--list without a connection file succeeded"
echo "$err" | grep -q "$home/.local/share/kelvo/" || fail "--list did not look in the XDG data folder: $err"
err=$(run env XDG_DATA_HOME="$tmp/xdgdata" "$prefix/bin/kelvo-cli" --list 2>&1) && fail "--list succeeded"
echo "$err" | grep -q "$tmp/xdgdata/kelvo/" || fail "--list did not follow XDG_DATA_HOME: $err"

# Kelvo3 --ml-package: the window's dictionary sections in their built-in
# texts, from the installed program with the installed dictionaries.
out=$(run "$prefix/bin/Kelvo3" --ml-package 2> "$tmp/kelvo3.err") || { cat "$tmp/kelvo3.err" >&2; fail "Kelvo3 --ml-package"; }
echo "$out" | grep -q "^{frmMain}" || fail "Kelvo3 --ml-package printed no window section"
echo "$out" | grep -q "^\[Me_Caption\]=" || fail "Kelvo3 --ml-package printed no caption"

# Nothing was written into the installed tree.
after=$(listing)
[ "$before" = "$after" ] || fail "files appeared in the prefix: $(printf '%s\n' "$after" | grep -vxF "$before")"

# The desktop entry and the AppStream data are valid where the checkers exist.
if command -v appstreamcli > /dev/null 2>&1; then
    appstreamcli validate --no-net "$prefix/share/metainfo/com.tarvik.Kelvo.metainfo.xml" > "$tmp/as.log" 2>&1 ||
        { cat "$tmp/as.log" >&2; fail "appstreamcli validate"; }
fi
if command -v desktop-file-validate > /dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/com.tarvik.Kelvo.desktop" || fail "desktop-file-validate"
fi
echo ok
