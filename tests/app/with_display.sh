#!/bin/sh
# Runs a windowed test on the current display, or on a private virtual display (Xvfb) when
# there is none, as on a build server. With --window-manager first, the test always gets a
# private display managed by openbox, a light window manager that frames windows as desktops do.
if [ "$1" = "--window-manager" ]; then
  shift
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --in-openbox "$@"
fi
if [ "$1" = "--in-openbox" ]; then
  shift
  ready=$(mktemp -u)
  openbox --startup "touch $ready" >/dev/null 2>&1 &
  manager=$!
  # openbox runs the startup command once it manages the screen.
  tries=0
  while [ ! -e "$ready" ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done
  if [ ! -e "$ready" ]; then
    echo "openbox did not start" >&2
    kill $manager
    exit 1
  fi
  rm -f "$ready"
  "$@"
  status=$?
  kill $manager
  wait $manager 2>/dev/null
  exit $status
fi
if [ -n "$DISPLAY" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
