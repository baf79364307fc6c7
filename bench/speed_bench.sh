#!/usr/bin/env bash
# Every speed figure in one run, each beside the mariadb client where it has
# an equal:
#   1. one answer of 100,000 rows x 8 columns, slices of 1,000 and of 100 and
#      the cost of one continuation, through nginx + php-fpm and through the
#      JSP gateway on Tomcat (bench/gateway_php_bench.sh --fpm --jsp);
#   2. the requests from the login to the first page of a table and from a
#      click on a second table to its first page (the window test that counts
#      them prints them);
#   3. the large catalogue, the window's connect and the grid of 1,000,000
#      rows (bench/window_bench.sh; with --link also through a 40 ms link).
#
#   bench/speed_bench.sh [BUILD_DIR] [--runs N] [--link]
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build"
runs=3
link=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift ;;
        --link) link=(--link) ;;
        -*) sed -n '2,14p' "$0"; exit 2 ;;
        *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done

echo "# load before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "## 1. one answer and slices"
"$top/bench/gateway_php_bench.sh" "$build" --fpm --jsp --runs "$runs"
echo "## 2. requests to open a table"
(cd "$build" && ctest -R 'TreeOnStack.RequestsFromLoginToTheFirstPageAndFromCtrlE$' --output-on-failure -V |
    grep -E '^[0-9]+: requests:' | sed 's/^[0-9]*: //')
echo "## 3. catalogue, connect, grid"
"$top/bench/window_bench.sh" "$build" --runs "$runs" "${link[@]}"
echo "# load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
