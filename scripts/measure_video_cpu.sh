#!/usr/bin/env bash
# Measures the processor share of the real window (tesmark under Xvfb) while a 640 x 480 MPEG-1
# video with sound plays (decoded, scaled and presented every frame, its sound through the
# mixer), for 10 s after 2 s to settle. A measured run, not a test: the figures vary with the
# machine. The video is made by make_bench_video (built with the benchmarks).
# Usage: scripts/measure_video_cpu.sh [BUILD_DIR]   (SDL_AUDIODRIVER defaults to dummy)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/video"
"$build/make_bench_video" "$scratch/video/movie.mpg" 14
printf '*define\ncaption "video"\ngame\n*start\nmpegplay "movie.mpg",0\nend\n' > "$scratch/video/0.txt"

cat > "$scratch/measure.sh" <<'SH'
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
"$build/tesmark" "$scratch/video" 2>/dev/null &
pid=$!
sleep 2
a=$(ticks $pid)
sleep 10
b=$(ticks $pid)
kill $pid; wait $pid 2>/dev/null || true
awk -v t=$((b - a)) -v hz="$hz" 'BEGIN { printf "video 640x480 %5.2f%% of a core\n", 100 * t / hz / 10 }'
SH
export build scratch
xvfb-run -a bash "$scratch/measure.sh"
