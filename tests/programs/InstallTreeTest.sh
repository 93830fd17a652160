#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop finds there: every file,
# its validator, the installed program running on its own, and the packet type and its
# program as xdg-mime sees them once the prefix is on XDG_DATA_DIRS.
# InstallTreeTest.sh BUILD_DIR DEMO_PACKET
set -euo pipefail
build="$1"
demo="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/zormail bin/zorunzip share/zormail/ZORMAIL.html \
  share/applications/org.zormail.ZORMail.desktop \
  share/icons/hicolor/scalable/apps/zormail.svg share/mime/packages/zormail.xml \
  share/metainfo/org.zormail.ZORMail.metainfo.xml share/man/man1/zormail.1; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $file is not installed"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/org.zormail.ZORMail.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.zormail.ZORMail.metainfo.xml" \
  >"$work/appstream" || { cat "$work/appstream"; exit 1; }
# man prints its warnings and still succeeds: any output is a fault.
warnings="$(LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/man1/zormail.1" 2>&1 >/dev/null)"
[ -z "$warnings" ] || { echo "FAIL: man --warnings: $warnings"; exit 1; }
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/zormail.svg"
grep -q '^Exec=zormail %f$' "$prefix/share/applications/org.zormail.ZORMail.desktop"

# The installed program on its own: zorunzip from beside it, nothing from the build.
export ZORHOME="$work/home"
PATH=/usr/bin:/bin "$prefix/bin/zormail" --list "$demo" >"$work/listing"
grep -q '^BBS	ZOR Demo BBS' "$work/listing"

# The packet types and the reader, as a desktop session looks them up.
export HOME="$work/user" XDG_CONFIG_HOME="$work/user/.config" XDG_DATA_HOME="$work/user/.local/share"
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_CURRENT_DESKTOP=X-Generic
mkdir -p "$HOME"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
for name in PACKET.qwk PACKET.QWK BOARD.QW1 board.qw2; do
  cp "$demo" "$work/$name"
  type="$(xdg-mime query filetype "$work/$name")"
  [ "$type" = application/x-qwk ] || { echo "FAIL: $name is '$type'"; exit 1; }
done
for name in WAVE.SU0 wave.mo1 WAVE.SA9; do
  cp "$demo" "$work/$name"
  type="$(xdg-mime query filetype "$work/$name")"
  [ "$type" = application/x-bluewave ] || { echo "FAIL: $name is '$type'"; exit 1; }
done
default="$(xdg-mime query default application/x-bluewave)"
[ "$default" = org.zormail.ZORMail.desktop ] || { echo "FAIL: Blue Wave's default is '$default'"; exit 1; }
cp "$demo" "$work/BOARD.REP"
type="$(xdg-mime query filetype "$work/BOARD.REP")"
[ "$type" = application/x-qwk-reply ] || { echo "FAIL: BOARD.REP is '$type'"; exit 1; }
default="$(xdg-mime query default application/x-qwk)"
[ "$default" = org.zormail.ZORMail.desktop ] || { echo "FAIL: the default is '$default'"; exit 1; }
echo "install tree: all passed"
