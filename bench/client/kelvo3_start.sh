#!/usr/bin/env bash
# Cold start of the browser program: from starting the process to the
# first paint of its main window, measured N times (each a new process),
# in a settings home of its own. Kelvo3 --quit-after-paint prints the
# wall-clock time of its first paint and ends.
#
#   bench/client/kelvo3_start.sh BUILD_DIR [N] [--xvfb]
#
# Without --xvfb it runs offscreen; with it, on a private Xvfb display
# (xvfb-run), so that the paint reaches a real X server.
set -euo pipefail
build=$(cd "${1:?usage: kelvo3_start.sh BUILD_DIR [N] [--xvfb]}" && pwd)
n=${2:-20}
mode=${3:-}
program="$build/bin/Kelvo3"
[ -x "$program" ] || { echo "no $program" >&2; exit 1; }

if [ "$mode" = "--xvfb" ] && [ -z "${KELVO3_START_IN_XVFB:-}" ]; then
    exec env KELVO3_START_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$n" --xvfb
fi
[ "$mode" = "--xvfb" ] || export QT_QPA_PLATFORM=offscreen

home=$(mktemp -d /tmp/kelvo3_start_XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/share" XDG_STATE_HOME="$home/state" \
    XDG_CACHE_HOME="$home/cache" KELVO_USER_REGISTRY="$home/userreg" KELVO_MACHINE_REGISTRY="$home/machinereg"
machine="$home/machinereg/SOFTWARE/Tarvik/Tarvik Kelvo Browser/IniItems"
mkdir -p "$machine"
printf '#tarvik-registry 1\nsz\tDataPath\t%s\nsz\tTempPath\t%s\nsz\tLogFilePath\t%s\n' \
    "$home/data" "$home/temp" "$home/log/Kelvo.log" >"$machine/.values"

times=()
for i in $(seq 1 "$n"); do
    start=$(date +%s%N)
    out=$("$program" --quit-after-paint 2>/dev/null)
    painted=${out#painted_ns=}
    times+=($(( (painted - start) / 1000 )))
done
first=${times[0]}
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
echo "Kelvo3 start to first paint ($([ "$mode" = "--xvfb" ] && echo Xvfb || echo offscreen), $n runs):"
echo "  first run $(ms "$first") ms, min $(ms "${sorted[0]}") ms, median $(ms "${sorted[$((n / 2))]}") ms, max $(ms "${sorted[$((n - 1))]}") ms"
