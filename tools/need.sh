#!/bin/sh
# need.sh COMMAND PACKAGE...: installs the Debian packages when COMMAND is
# missing and we may (root, apt-get). Never fails: the caller checks for
# COMMAND again and says what it skips without it. Jobs that run at once
# take turns (flock): apt-get stops at once if another holds its lock.
command -v "$1" >/dev/null 2>&1 && exit 0
[ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 || exit 0
shift
turn=
command -v flock >/dev/null 2>&1 && turn="flock /tmp/quorvane-need.lock"
# a fresh machine may have no package lists yet
{ $turn apt-get install -y -q "$@" || { $turn apt-get update -q && $turn apt-get install -y -q "$@"; }; } >/dev/null 2>&1 || true
