#!/usr/bin/env bash
# Names what holds JACK's shared state of this user, one line each: the processes that have
# JACK's files in /dev/shm mapped (a stopped one, state T, hangs every JACK client of the
# user; so does one killed while it held the metadata database's lock, which leaves the lock
# held in /dev/shm/jack_db-UID) and the registry semaphore when a process waits on it.
# Prints nothing when nothing holds it.
set -u
uid="$(id -u)"
for proc in /proc/[0-9]*; do
  [ "$(stat -c %u "$proc" 2>/dev/null)" = "$uid" ] || continue
  files="$(grep -o '/dev/shm/jack[^ ]*' "$proc/maps" 2>/dev/null | sort -u | tr '\n' ' ')"
  [ -n "$files" ] || continue
  # The state follows the command name in parentheses, which may itself hold blanks.
  state="$(sed 's/.*) //' "$proc/stat" 2>/dev/null | cut -d' ' -f1)"
  command="$(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)"
  case "$state" in
    T | t) what="stopped" ;;
    D) what="waiting in the kernel" ;;
    *) what="running" ;;
  esac
  echo "process ${proc#/proc/} (${command% }) is ${what} and maps ${files% }"
done
# The registry's lock is a System V semaphore of key 0x282929 shared by every JACK process of
# the machine: a value of 0 with waiters means a process holds it and others hang.
semid="$(ipcs -s 2>/dev/null | awk '$1 == "0x00282929" { print $2 }')"
if [ -n "$semid" ]; then
  read -r waiting holder < <(ipcs -s -i "$semid" 2>/dev/null | awk '$1 == "0" && $2 == "0" && $3 > 0 { print $3, $5 }')
  if [ -n "${holder:-}" ]; then
    command="$(tr '\0' ' ' <"/proc/$holder/cmdline" 2>/dev/null)"
    echo "the JACK registry semaphore is held, last taken by process $holder (${command% }); $waiting process(es) wait on it"
  fi
fi
