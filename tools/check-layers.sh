#!/usr/bin/env bash
# Checks the layer rules on the sources and fails with the offending lines:
# - operating-system and SDL headers are included only in host/ (OpenGL also in
#   engine/gfx and engine/3d);
# - an include never points up a layer: host < runtime < engine < app/frame <
#   app/<program>, and one program does not include another.
# tools/, tests/ and bench/ may include whatever they test.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(find host runtime engine app -type f \
  \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) 2>/dev/null | sort)
((${#files[@]})) || { echo "check-layers: no sources found" >&2; exit 1; }

awk '
BEGIN {
  # Headers of the operating system, its C library extensions and SDL.
  os = "^((unistd|fcntl|dirent|spawn|termios|strings|pthread|dlfcn|poll|pwd|grp|sched|semaphore|glob|fnmatch|libgen|syslog|netdb|ifaddrs|execinfo|malloc|alloca|time|errno|signal)[.]h$|(sys|arpa|netinet|net|linux|asm|bits|X11|wayland|alsa|pulse|SDL2?|xcb|EGL|GLFW|mpv)/|SDL)"
  gl = "^(GL|GLES[23]?|KHR)/"
  failures = 0
}
function rank(path) {
  if (path ~ /^host\//) return 0
  if (path ~ /^runtime\//) return 1
  if (path ~ /^engine\//) return 2
  if (path ~ /^app\/frame\//) return 3
  if (path ~ /^app\//) return 4
  return -1
}
function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
function fail(text) { print "check-layers: " FILENAME ":" FNR " " text > "/dev/stderr"; failures++ }
/^[ \t]*#[ \t]*include/ {
  header = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", header)
  sub(/[>"].*$/, "", header)
  if (header ~ gl) {
    if (FILENAME !~ /^(host|engine\/gfx|engine\/3d)\//)
      fail("includes <" header ">: OpenGL belongs in host/, engine/gfx or engine/3d")
    next
  }
  if (header ~ os) {
    if (FILENAME !~ /^host\//)
      fail("includes <" header ">: operating-system and SDL headers belong in host/ (add a Host... call there)")
    next
  }
  own = rank(FILENAME); target = rank(header)
  if (target < 0) next
  if (target > own)
    fail("includes \"" header "\", a higher layer: calls go down (programs -> frame -> engine -> runtime -> host); let the higher layer register a handler")
  else if (own == 4 && target == 4 && folder(FILENAME) != folder(header))
    fail("includes \"" header "\", another program")
}
END {
  if (failures) { print "check-layers: " failures " problem(s)" > "/dev/stderr"; exit 1 }
  print "check-layers: ok"
}
' "${files[@]}"
