#!/bin/sh
# Runs a command on a private virtual display (Xvfb) large enough for the console window. The
# first display number tried depends on the process id, so that parallel runs rarely meet.
exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1280x1100x24" "$@"
