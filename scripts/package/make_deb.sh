#!/usr/bin/env bash
# Builds the Debian package from debian/ with dpkg-buildpackage and checks
# it with lintian (no error, no warning). The source is copied into WORK
# first (tracked and new files, no build folders), so the tree itself gets
# no debian/ build output and dpkg-buildpackage writes nothing beside it.
#
#   make_deb.sh SRC WORK [--incremental] [--no-lintian]
#
# The package lands in WORK as kelvo_VERSION_ARCH.deb (with its debug
# symbols, .buildinfo and .changes). --incremental keeps the build folder of
# the last run in WORK (dpkg-buildpackage --no-pre-clean), for the tests;
# without it the build starts clean. KELVO_GUIDE_PICTURES, when set, names
# the folder of the user guide's screenshots to ship.
set -euo pipefail
src=$(cd "${1:?usage: make_deb.sh SRC WORK [--incremental] [--no-lintian]}" && pwd)
work=${2:?usage: make_deb.sh SRC WORK [--incremental] [--no-lintian]}
shift 2
incremental=0 lintian=1
for a in "$@"; do
    case $a in
        --incremental) incremental=1 ;;
        --no-lintian) lintian=0 ;;
        *) echo "make_deb: unknown option $a" >&2; exit 2 ;;
    esac
done
for tool in dpkg-buildpackage dh; do
    command -v "$tool" >/dev/null || { echo "make_deb: $tool not found (packages dpkg-dev, debhelper)" >&2; exit 1; }
done

mkdir -p "$work"
work=$(cd "$work" && pwd)
copy=$work/kelvo
mkdir -p "$copy"
# Everything but the package's build folder goes; the copy keeps each
# file's time, so an incremental build recompiles only what changed.
find "$copy" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -C "$copy" -xf -
else
    tar -C "$src" --exclude='./build' --exclude='./build-*' --exclude='./obj-*' -cf - . | tar -C "$copy" -xf -
fi

rm -f "$work"/kelvo_*.deb "$work"/kelvo-dbgsym_*.deb "$work"/kelvo_*.changes "$work"/kelvo_*.buildinfo
args=(-us -uc -b)
[ $incremental -eq 1 ] && args+=(--no-pre-clean)
# All cores unless the caller chose: in a test run the package build starts
# first and outlasts the other tests, so it would leave cores idle.
case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc 2>/dev/null || echo 1)" ;;
esac
echo "== dpkg-buildpackage ${args[*]} in $copy"
(cd "$copy" && dpkg-buildpackage "${args[@]}") >"$work/build.log" 2>&1 ||
    { tail -n 60 "$work/build.log" >&2; echo "make_deb: dpkg-buildpackage failed (log: $work/build.log)" >&2; exit 1; }

changes=$(ls "$work"/kelvo_*.changes)
deb=$(ls "$work"/kelvo_*_*.deb)
echo "$deb"
if [ $lintian -eq 1 ]; then
    command -v lintian >/dev/null || { echo "make_deb: lintian not found (package lintian)" >&2; exit 1; }
    echo "== lintian"
    lintian --fail-on error,warning --info "$changes"
fi
