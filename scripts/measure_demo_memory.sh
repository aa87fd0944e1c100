#!/usr/bin/env bash
# Plays the demo to its end in a real window on an X server of its own (Xvfb), with the clicks
# of its golden run (tests/games/demo/events.txt, on the real clock) given through xdotool, and
# prints the peak resident memory of the windowed run (over the whole game, and before the
# closing video: while FFmpeg's libraries are not mapped yet) and of the headless run of the same
# events.
# Usage: scripts/measure_demo_memory.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
events=$(realpath tests/games/demo/events.txt)
Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=:97 SDL_AUDIODRIVER=dummy
out=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$out"' EXIT
# Each run plays a copy of its own: the game writes its settings and read marks beside it, and
# a run must neither leave them in the sources nor find those of the run before.
cp -r examples/demo "$out/window"
"$build/tesmark" --audio-log "$out/window-audio.log" "$out/window" >/dev/null 2>&1 &
pid=$!
start=$(date +%s%N)
peak=0
before_video_peak=0
ffmpeg_mapped=no
window=""
note_peak() {
  local kb
  kb=$(awk '/^VmHWM/{print $2}' /proc/$pid/status 2>/dev/null || true)
  if [ -n "$kb" ] && [ "$kb" -gt "$peak" ]; then peak=$kb; fi
  if [ $ffmpeg_mapped = no ] && grep -q '/libav' /proc/$pid/maps 2>/dev/null; then ffmpeg_mapped=yes; fi
  if [ $ffmpeg_mapped = no ] && [ -n "$kb" ]; then before_video_peak=$kb; fi
}
while read -r at event x y; do
  while (( ($(date +%s%N) - start) / 1000000 < at )); do note_peak; sleep 0.05; done
  [ -d /proc/$pid ] || break
  if [ -z "$window" ]; then
    window=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -1 || true)
    # The demo's 640 x 480 picture sits below the menu bar.
    height=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | sed -n 's/^HEIGHT=//p')
    bar=$(( ${height:-480} > 480 ? ${height:-480} - 480 : 0 ))
  fi
  case "$event" in
    click) xdotool mousemove --window "$window" "$x" $((y + bar)) click 1 ;;
    move) xdotool mousemove --window "$window" "$x" $((y + bar)) ;;
  esac
done < <(grep -v '^#' "$events" | sort -n)
for _ in $(seq 100); do [ -d /proc/$pid ] || break; note_peak; sleep 0.05; done
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
video=no
grep -q '"stream": *"video"' "$out/window-audio.log" 2>/dev/null && video=yes
echo "window peak: $((peak / 1024)) MB ($peak kB); the closing video played: $video"
echo "window peak before the video: $((before_video_peak / 1024)) MB ($before_video_peak kB)"
cp -r examples/demo "$out/demo"
(cd "$out" && /usr/bin/time -o peak -f %M "$build/tesmark" --headless --events "$events" --until-ms 200000 demo \
  >/dev/null 2>&1) || true
headless=$(tail -1 "$out/peak")
echo "headless peak: $((headless / 1024)) MB ($headless kB)"
