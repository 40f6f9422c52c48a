#!/bin/sh
# Runs a windowed test on the current display, or on a private virtual display (Xvfb) when
# there is none, as on a build server.
if [ -n "$DISPLAY" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
