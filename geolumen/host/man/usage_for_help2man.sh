#!/bin/sh
# usage_for_help2man.sh PROGRAM ARGS...: runs PROGRAM and passes its output on, with a first line
# "usage: NAME [...]" and the lines that continue it ("   [...]") joined into one "Usage:" line, the form
# help2man takes for the synopsis. Everything else is passed on as the program wrote it.
"$@" | awk '
  NR == 1 && sub(/^usage:/, "Usage:") { usage = $0; joining = 1; next }
  joining && /^ +\[/ { sub(/^ +/, " "); usage = usage $0; next }
  joining { print usage; joining = 0 }
  { print }
  END { if (joining) print usage }'
