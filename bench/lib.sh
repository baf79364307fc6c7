# Shared by the benchmark scripts (sourced): timing of a command.
# timeit reads $runs, which the sourcing script sets.

now() { date +%s.%N; }
best=""
timeit() {   # runs "$@" $runs times, sets best to the fastest wall time
    local i t0 t1 t
    best=""
    for i in $(seq 1 "$runs"); do
        t0=$(now)
        "$@" >/dev/null
        t1=$(now)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
}
