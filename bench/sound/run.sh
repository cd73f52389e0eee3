#!/usr/bin/env bash
# The sound's speed as whole processes: the headless show with its sound for ten minutes of
# music (the five tunes in turn), as a multiple of real time, then nightglow-oplplay on that
# run's register log (parse, play, write the WAV), in chip samples per second. Best of three.
#
# Usage: bench/sound/run.sh NIGHTGL_EXE NIGHTGLOW_RENDER NIGHTGLOW_OPLPLAY
set -euo pipefail

exe=$(realpath "${1:?path of nightgl.exe}")
render=$(realpath "${2:?path of nightglow-render}")
oplplay=$(realpath "${3:?path of nightglow-oplplay}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly FRAMES_PER_SECOND=70
readonly SECONDS_OF_MUSIC=600
readonly CHIP_RATE=49716
frames=$((FRAMES_PER_SECOND * SECONDS_OF_MUSIC))
# The sound menu's first choice, then a tune key every minute.
keys="0:1"
for minute in $(seq 0 9); do
    keys="$keys,$((700 + minute * 60 * FRAMES_PER_SECOND)):$((minute % 5 + 1))"
done

best_of_three() {
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" \
            'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    echo "$best"
}

show=$(best_of_three "$render" --exe "$exe" --keys "$keys" --frames "$frames" \
    --regs "$work/show.log" --wav "$work/show.wav")
samples=$(awk '/^# samples / { print $3; exit }' "$work/show.log")
[[ -n $samples ]] || { echo "bench/sound: the register log says no sample count" >&2; exit 1; }
play=$(best_of_three "$oplplay" "$work/show.log" "$work/replay.wav")
cmp -s "$work/show.wav" "$work/replay.wav" || { echo "bench/sound: replay differs" >&2; exit 1; }

awk -v s="$samples" -v r="$CHIP_RATE" -v show="$show" -v play="$play" 'BEGIN {
    printf "headless show with sound: %.1f s of music in %.3f s: %.0f times real time\n",
        s / r, show, s / r / show
    printf "nightglow-oplplay on its log: %d samples in %.3f s: %.1f M samples/s\n",
        s, play, s / play / 1e6
}'
