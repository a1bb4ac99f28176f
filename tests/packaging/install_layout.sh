#!/usr/bin/env bash
# Installs the build into a temporary root the way the .deb lays it out (prefix /usr) and checks
# the result: the programs, the desktop entry, the icon, the AppStream metadata and the manual.
set -euo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
for f in bin/pinora bin/pinora-cli; do
  [ -x "$usr/$f" ] || fail "$f is not installed as a program"
done
desktop="$usr/share/applications/com.pinora.app.desktop"
icon="$usr/share/icons/hicolor/scalable/apps/com.pinora.app.svg"
metainfo="$usr/share/metainfo/com.pinora.app.metainfo.xml"
man="$usr/share/man/man1/pinora-cli.1"
for f in "$desktop" "$icon" "$metainfo" "$man"; do
  [ -s "$f" ] || fail "${f#$root} is missing"
done

grep -qx 'Exec=pinora' "$desktop" || fail "the desktop entry does not start pinora"
grep -qx 'Icon=com.pinora.app' "$desktop" || fail "the desktop entry names another icon"
! grep -q '^MimeType=' "$desktop" || fail "the desktop entry claims file types Pinora does not open"
grep -q '<svg' "$icon" || fail "the icon is not an SVG"
grep -q '<release version="[0-9]' "$metainfo" || fail "the metadata names no release"
"$usr/bin/pinora-cli" --help | grep -q '^usage: pinora-cli' || fail "the installed pinora-cli does not run"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
else
  echo "desktop-file-validate is not installed: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic --explain "$metainfo" || \
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the metadata"
else
  echo "appstreamcli is not installed: metadata not validated"
fi
if command -v man >/dev/null; then
  out="$(MANWIDTH=80 man -l "$man" 2>&1)" || fail "the manual page does not render: $out"
  grep -q 'backup restore' <<<"$out" || fail "the manual page lacks the commands"
fi
echo "install layout ok"
