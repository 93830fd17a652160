#!/usr/bin/env bash
# The installed program's command line as a user meets it: texts, streams and exit codes.
# CommandLineTest.sh ZORMAIL DEMO_PACKET
set -uo pipefail
zormail="$1"
demo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ZORHOME="$work/home"
failures=0

# A stream matches its pattern; the pattern "-" wants it empty.
matches() {
  if [ "$2" = "-" ]; then [ ! -s "$1" ]; else grep -Eq "$2" "$1"; fi
}

# expect NAME WANTED_RC STDOUT_PATTERN STDERR_PATTERN -- ARGS...: runs without a display.
expect() {
  local name="$1" rc="$2" out="$3" err="$4"
  shift 5
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$zormail" "$@" \
    >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$rc" ] || ! matches "$work/out" "$out" || ! matches "$work/err" "$err"; then
    echo "FAIL $name: exit $got (wanted $rc)"
    sed 's/^/  out: /' "$work/out"
    sed 's/^/  err: /' "$work/err"
    failures=$((failures + 1))
  fi
}

expect help 0 '^usage: zormail' - -- --help
expect help-anywhere 0 '^usage: zormail' - -- -x PACKET.QWK --help
expect version 0 '^zormail [0-9]+\.[0-9]+' - -- --version
expect no-display 1 - 'DISPLAY.*WAYLAND_DISPLAY.*--list' -- "$demo"
expect unknown-option 2 - '^zormail: bad option --frobnicate$' -- --frobnicate
expect unknown-letter 2 - '^usage: zormail' -- -q "$demo"
expect qt-option-without-value 2 - '^zormail: bad option -style$' -- -style
expect list-bad-order 2 - '^usage: zormail --list' -- --list "$demo" --order 9
expect list 0 '^BBS	ZOR Demo BBS' - -- --list "$demo"
expect search-without-archive 1 - 'no message archive yet' -- --search word
expect search-without-query 2 - '^usage: zormail --search' -- --search

# No display is said in one line, and only that.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$zormail" 2>"$work/err" >/dev/null
if [ "$(wc -l <"$work/err")" -ne 1 ]; then
  echo "FAIL no-display: $(wc -l <"$work/err") lines"
  failures=$((failures + 1))
fi

# The order of the options does not matter: both listings read the same settings file,
# whose sort order differs from the default one.
printf '[ZORMail]\nSort Order=414\n' >"$work/order.ini"
"$zormail" "-i$work/order.ini" --list "$demo" --bodies >"$work/first" 2>&1
"$zormail" --bodies --list "$demo" "-i$work/order.ini" >"$work/second" 2>&1
"$zormail" --list "$demo" --bodies >"$work/default" 2>&1
if ! cmp -s "$work/first" "$work/second" || cmp -s "$work/first" "$work/default"; then
  echo "FAIL option order: the listings differ, or the settings file was not read"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "command line: all passed"
exit "$((failures != 0))"
