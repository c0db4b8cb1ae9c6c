#!/bin/sh
# Runs a program on a private X server; skips (77) when the tools for it are missing.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed (scripts/setup installs it)"
  exit 77
fi
if ! command -v import >/dev/null 2>&1; then
  echo "skipped: ImageMagick's import is not installed (scripts/setup installs it)"
  exit 77
fi
# The X libraries (dbus, GL drivers) keep allocations to the end; our own code is leak-checked headless.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1024x768x24" "$@"
