#!/usr/bin/env bash
# One command for everything a developer or CI needs:
#   ./kelvo.sh test [--sanitize] [ctest args...]   set up, build, run every test
#   ./kelvo.sh build [--sanitize]                  set up and build only
#   ./kelvo.sh run                                 set up, build, start the demo gateway stack
#   ./kelvo.sh package                             set up, make the Debian package (build/package/)
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$top"

usage() {
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

# Installs the Debian packages of scripts/packages.txt that are missing.
ensure_packages() {
    local want=() missing=() p
    while read -r p; do
        p=${p%%#*}; p=${p//[[:space:]]/}
        [ -n "$p" ] && want+=("$p")
    done < scripts/packages.txt
    for p in "${want[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Run this once as root, then run ./kelvo.sh again:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "== installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

sanitize=0
configure_and_build() {
    local dir=build args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ "$sanitize" -eq 1 ]; then
        dir=build-sanitize
        args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON)
    fi
    BUILD_DIR="$top/$dir"
    cmake -S "$top" -B "$BUILD_DIR" "${args[@]}" >/dev/null
    cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
extra=()
for a in "$@"; do
    if [ "$a" = "--sanitize" ]; then sanitize=1; else extra+=("$a"); fi
done

case "$cmd" in
    test)
        ensure_packages
        configure_and_build
        cd "$BUILD_DIR"
        ctest --output-on-failure --timeout 600 -j "$(nproc)" "${extra[@]}"
        ;;
    build)
        ensure_packages
        configure_and_build
        ;;
    package)
        # dpkg-buildpackage from debian/, in a copy of the tree under
        # build/package, checked by lintian. The user guide's screenshots
        # go in when a test run took them.
        ensure_packages
        pictures="$top/build/bin/Lang/Help/pictures"
        if [ -d "$pictures" ]; then
            export KELVO_GUIDE_PICTURES=$pictures
        else
            echo "note: no screenshots for the user guide yet (./kelvo.sh test takes them); the package's guide shows none" >&2
        fi
        "$top/scripts/package/make_deb.sh" "$top" "$top/build/package"
        ;;
    run)
        ensure_packages
        configure_and_build
        exec "$top/scripts/stack/kelvo_run.sh" "$BUILD_DIR"
        ;;
    *)
        usage
        ;;
esac
