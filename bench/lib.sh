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

# CPU time, for a machine too busy for wall times to mean much: cputimeit
# runs "$@" $runs times like timeit and sets cpu to the smallest sum of the
# CPU seconds of the command (with its children) and of every process in
# the process groups listed in $cpu_groups (the servers it talks to).
cpu_groups=""
group_ticks() {   # the user and system ticks of every process in $cpu_groups
    local g total=0 t
    # A worker that ended counts in its leader's children's time (a pool
    # reaps the workers it replaces).
    # cat, not awk, opens the files: a process may end between the listing
    # and the read, which only cat passes over.
    for g in $cpu_groups; do
        t=$(cat /proc/[0-9]*/stat 2>/dev/null |
            awk -v g="$g" '{ pid = $1; sub(/^.*\) /, ""); if ($3 == g) s += $12 + $13 + (pid == g ? $14 + $15 : 0) }
                           END { printf "%d\n", s }')
        total=$((total + t))
    done
    echo "$total"
}
own_child_ticks() {   # ticks of the children this shell has waited for
    local st
    read -r -a st <"/proc/$$/stat"
    echo $((st[15] + st[16]))
}
# The servers of a private stack in folder $1 (their process groups).
stack_cpu_groups() {
    local f
    cpu_groups=""
    for f in "$1"/run/*.pid; do
        [ "$(basename "$f")" = mariadb.pid ] && continue
        cpu_groups+=" $(cat "$f")"
    done
}
cpu=""
cputimeit() {
    local i g0 g1 c0 c1 t hz
    hz=$(getconf CLK_TCK)
    cpu=""
    for i in $(seq 1 "$runs"); do
        g0=$(group_ticks)
        c0=$(own_child_ticks)
        "$@" >/dev/null
        c1=$(own_child_ticks)
        g1=$(group_ticks)
        t=$(awk -v a=$((g1 - g0 + c1 - c0)) -v hz="$hz" 'BEGIN { printf "%.2f", a / hz }')
        if [ -z "$cpu" ] || awk -v t="$t" -v b="$cpu" 'BEGIN { exit !(t < b) }'; then cpu=$t; fi
    done
}
