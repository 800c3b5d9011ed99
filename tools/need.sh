#!/bin/sh
# need.sh COMMAND PACKAGE...: installs the Debian packages when COMMAND is
# missing and we may (root, apt-get). Never fails: the caller checks for
# COMMAND again and says what it skips without it.
command -v "$1" >/dev/null 2>&1 && exit 0
[ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1 || exit 0
shift
# a fresh machine may have no package lists yet
{ apt-get install -y -q "$@" || { apt-get update -q && apt-get install -y -q "$@"; }; } >/dev/null 2>&1 || true
