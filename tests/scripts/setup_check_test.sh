#!/usr/bin/env bash
# Once setup has run, setup finds every package installed and calls neither apt-get nor sudo: the run
# command then starts offline and without root. apt-get and sudo are replaced by stand-ins that record
# any call and fail.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$fake" >"$fake/$tool"
  chmod +x "$fake/$tool"
done
# Every package of the list is known to dpkg by that very name (a name that only another package
# provides is never seen as installed).
missing=$(sed -n '/^packages=(/,/^)/p' "$repo/scripts/setup.sh" | sed 's/#.*//' | grep -v '[()]' | tr -s ' ' '\n' | sed '/^$/d' |
  while read -r p; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done)
if [ -n "$missing" ]; then
  echo "setup check: not installed here (run scripts/setup.sh once): $missing" >&2
  exit 1
fi
PATH="$fake:$PATH" bash "$repo/scripts/setup.sh"
if [ -e "$fake/calls" ]; then
  echo "setup check: setup called the package tools on a set-up machine:" >&2
  cat "$fake/calls" >&2
  exit 1
fi
echo "setup check: no apt-get or sudo call"
