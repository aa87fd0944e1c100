#!/usr/bin/env bash
# Measures the processor share of the real window (tesmark under Xvfb) in four states, each for
# 10 s after 2 s to settle: idle in a `wait`, a looping wave on one channel, the demo's MIDI
# piece (FluidSynth), and a 640 x 480 MPEG-1 video with sound (made by make_bench_video, built
# with the benchmarks). A measured run, not a test: the figures vary with the machine.
# Usage: scripts/measure_sound_cpu.sh [BUILD_DIR]   (SDL_AUDIODRIVER defaults to dummy)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                           (int(8000 * math.sin(i * 2 * math.pi * 440 / 44100)) for i in range(44100))))
PY
cp examples/demo/hill.mid "$scratch/"
"$build/make_bench_video" "$scratch/movie.mpg" 14

game() {  # game NAME BODY
  mkdir -p "$scratch/$1"
  cp "$scratch/tone.wav" "$scratch/hill.mid" "$scratch/movie.mpg" "$scratch/$1/"
  printf '*define\ncaption "%s"\ngame\n*start\n%s\nwait 20000\nend\n' "$1" "$2" > "$scratch/$1/0.txt"
}
game idle ""
game wave 'dwaveloop 1,"tone.wav"'
game midi 'play "hill.mid"'
game video 'mpegplay "movie.mpg",0'

cat > "$scratch/measure.sh" <<'SH'
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
for name in idle wave midi video; do
  "$build/tesmark" "$scratch/$name" 2>/dev/null &
  pid=$!
  sleep 2
  a=$(ticks $pid)
  sleep 10
  b=$(ticks $pid)
  kill $pid; wait $pid 2>/dev/null || true
  awk -v n="$name" -v t=$((b - a)) -v hz="$hz" 'BEGIN { printf "%-5s %5.2f%% of a core\n", n, 100 * t / hz / 10 }'
done
SH
export build scratch
xvfb-run -a bash "$scratch/measure.sh"
