#!/usr/bin/env bash
# JACK keeps port metadata in a database under /dev/shm. A JACK client or server killed while
# it held that database's lock (a test run cut short, a session ended) leaves the lock held for
# good, and every later client then hangs while opening. When no process has the database
# mapped it holds nothing anyone needs: remove it and JACK creates it afresh. When processes
# still hold JACK's shared state, say which: the MIDI suites keep away from it where the system
# lets them, and otherwise stop with the same lines.
set -u
dir="/dev/shm/jack_db-$(id -u)"
holders="$(bash "$(dirname "$0")/describe-jack-state.sh")"
if [ -n "$holders" ]; then
  echo "JACK's shared state is in use by other processes of this user:"
  echo "$holders"
fi
[ -d "$dir" ] || exit 0
for maps in /proc/[0-9]*/maps; do
  if grep -qs "$dir/" "$maps"; then exit 0; fi
done
rm -rf "$dir"
