#!/usr/bin/env bash
# Two builds' sound speed side by side: the chip model's benchmark and the whole-process sound
# benchmark (bench/sound/run.sh), run for each build in turn, round after round, so that both
# see the same machine. Prints the median of each figure per build and their ratio.
#
# Usage: bench/compare.sh BEFORE_BUILD AFTER_BUILD [ROUNDS]
# A build folder holds nightgl.exe, tools/render/nightglow-render, tools/oplplay/nightglow-oplplay
# and bench/nightglow-bench-opl3.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
builds=("$(realpath "${1:?the build before}")" "$(realpath "${2:?the build after}")")
rounds=${3:-3}
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# One line per figure: build index, name, value.
measure() {
    local index=$1 build=${builds[$1]}
    "$build/bench/nightglow-bench-opl3" --benchmark_format=csv 2>/dev/null |
        awk -F, -v b="$index" '$1 ~ /^"BM_/ {
            gsub(/"/, "", $1); gsub(/"/, "", $8); sub(/^output /, "", $8)
            print b, $1, $7 / 1e6, ($8 == "" ? "-" : $8) }'
    "$here/sound/run.sh" "$build/nightgl.exe" "$build/tools/render/nightglow-render" \
        "$build/tools/oplplay/nightglow-oplplay" |
        awk -v b="$index" '
            /^headless show/ { print b, "headless_show_x_real_time", $(NF - 3), "-" }
            /^nightglow-oplplay/ { print b, "oplplay_M_samples_per_s", $(NF - 2), "-" }'
}

for round in $(seq "$rounds"); do
    echo "round $round of $rounds" >&2
    measure 0 >> "$results"
    measure 1 >> "$results"
done

# Figures in a fixed order; each build's values arrive sorted, so the median is the middle one.
# The chip benchmark labels each load with a digest of its output: "same" when every round of both
# builds gave the same; nothing when a build does not label it (one from before the labels).
sort -k2,2 -k1,1n -k3,3g "$results" | awk -v rounds="$rounds" '
    {
        values[$2, $1, ++count[$2, $1]] = $3
        if ($4 == "-") unlabelled[$2] = 1
        else if (!($2 in output)) output[$2] = $4
        else if (output[$2] != $4) output[$2] = "differs"
    }
    function median(name, b,    n) {
        n = count[name, b]
        return n % 2 ? values[name, b, (n + 1) / 2] : (values[name, b, n / 2] + values[name, b, n / 2 + 1]) / 2
    }
    END {
        printf "%-28s %10s %10s %7s  %s  (medians of %d rounds)\n", "figure", "before", "after", "ratio", "output", rounds
        split("BM_ShowLoadSingleChip BM_ShowLoadTwoBanks BM_AllEighteenChannels BM_TrackerStream " \
              "oplplay_M_samples_per_s headless_show_x_real_time", names, " ")
        for (k = 1; k in names; ++k) {
            name = names[k]
            if (!((name, 0, 1) in values) || !((name, 1, 1) in values)) continue
            before = median(name, 0)
            after = median(name, 1)
            same = name in unlabelled ? "" : output[name] == "differs" ? "differs" : "same"
            printf "%-28s %10.2f %10.2f %7.2f  %s\n", name, before, after, after / before, same
        }
    }'
