#!/usr/bin/env bash
# Installs the .deb into this machine (as root, or through sudo) with its dependencies, then
# checks the installed reader: it lists the demo packet, and the system's MIME database and
# desktop entries know the packet type and its program.
# InstalledPackageTest.sh PACKAGE.deb DEMO_PACKET
set -euo pipefail
package="$(realpath "$1")"
demo="$2"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --reinstall "$package" >/dev/null
dpkg-query -W -f='${Status}\n' zormail | grep -q 'install ok installed'

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ZORHOME="$work/home" HOME="$work/user" XDG_CONFIG_HOME="$work/user/.config"
export XDG_DATA_HOME="$work/user/.local/share"
mkdir -p "$HOME"
unset XDG_DATA_DIRS
[ "$(command -v zormail)" = /usr/bin/zormail ]
zormail --version
zormail --list "$demo" | grep -q '^BBS	ZOR Demo BBS'

cp "$demo" "$work/DEMO.QWK"
type="$(xdg-mime query filetype "$work/DEMO.QWK")"
[ "$type" = application/x-qwk ] || { echo "FAIL: DEMO.QWK is '$type'"; exit 1; }
default="$(xdg-mime query default application/x-qwk)"
[ "$default" = org.zormail.ZORMail.desktop ] || { echo "FAIL: the default is '$default'"; exit 1; }
echo "installed package: all passed"
