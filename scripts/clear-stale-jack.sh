#!/usr/bin/env bash
# JACK keeps port metadata in a database under /dev/shm. A JACK client or server killed while
# it held that database's lock (a test run cut short, a session ended) leaves the lock held for
# good, and every later client then hangs while opening. When no process has the database
# mapped it holds nothing anyone needs: remove it and JACK creates it afresh.
set -u
dir="/dev/shm/jack_db-$(id -u)"
[ -d "$dir" ] || exit 0
for maps in /proc/[0-9]*/maps; do
  if grep -qs "$dir/" "$maps"; then exit 0; fi
done
rm -rf "$dir"
