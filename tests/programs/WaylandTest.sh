#!/usr/bin/env bash
# The reader under Wayland: a headless weston of its own, the program on Qt's wayland
# platform with no X display, the demo packet loaded, and a second start handed over to it.
# Exits 77 (skipped) where no compositor can run here. WaylandTest.sh ZORMAIL DEMO_PACKET
set -uo pipefail
zormail="$1"
demo="$2"
work="$(mktemp -d)"
weston_pid=""
reader_pid=""
finish() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
skip() { echo "SKIP: $1"; exit 77; }
fail() { echo "FAIL: $1"; sed 's/^/  reader: /' "$work/reader.log" 2>/dev/null; exit 1; }

command -v weston >/dev/null || skip "weston is not installed"
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  skip "Qt's wayland platform (qt6-wayland) is not installed"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket="zormail-test-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
# The waits end as soon as what they wait for is there; their caps only stop a hang.
for _ in $(seq 1200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || skip "weston's headless back end did not start: $(tail -1 "$work/weston.log")"

export ZORHOME="$work/home" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
unset DISPLAY
cp "$demo" "$work/DEMO.QWK"
"$zormail" "$work/DEMO.QWK" >"$work/reader.log" 2>&1 &
reader_pid=$!
control="$ZORHOME/ZORMAIL.\$\$\$/CONTROL.DAT"
for _ in $(seq 1200); do
  grep -q 'ZOR Demo BBS' "$control" 2>/dev/null && break
  kill -0 "$reader_pid" 2>/dev/null || fail "the reader ended"
  sleep 0.1
done
grep -q 'ZOR Demo BBS' "$control" 2>/dev/null || fail "the demo packet was not opened"
grep -qi 'could not connect\|failed to create' "$work/reader.log" && fail "no Wayland connection"

# The window's loop runs there: a second start is taken in and ends at once.
timeout 120 "$zormail" >>"$work/reader.log" 2>&1 || fail "the second start was not handed over"
kill -0 "$reader_pid" 2>/dev/null || fail "the reader ended after the hand-over"
echo "wayland: all passed"
