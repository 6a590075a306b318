#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build tree, installs it into a scratch root with a package
# database of its own, and checks what it installed: the files in their places, valid desktop
# entry (in German too) and metadata, a manual page that covers the program's options and exit statuses, the
# dependencies, a window that docks match to the desktop entry, windows in German under a German
# locale, and a program that starts and ends cleanly on SIGTERM. lintian --pedantic must find no error and no warning in the package.
#   package_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$(ls "$scratch"/out/oxtarel-quorvath_*.deb)

# lintian says on standard error that it runs as root; only its tags count.
lintian --pedantic --fail-on error,warning "$deb" >"$scratch/lintian" 2>/dev/null \
  || { cat "$scratch/lintian"; fail "lintian failed on the package, or found the errors and warnings above"; }

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The scratch database knows no other package: its complaints about dependencies are expected.
dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null -i "$deb" >/dev/null 2>&1
dpkg --root="$root" -s oxtarel-quorvath | grep -q '^Status: install ok installed' || fail "not installed"

for file in usr/bin/oxtarel-quorvath \
            usr/share/applications/org.oxtarel.Quorvath.desktop \
            usr/share/metainfo/org.oxtarel.Quorvath.metainfo.xml \
            usr/share/doc/oxtarel-quorvath/copyright \
            usr/share/doc/oxtarel-quorvath/changelog.gz \
            usr/share/man/man1/oxtarel-quorvath.1.gz \
            usr/share/icons/hicolor/16x16/apps/oxtarel-quorvath.png \
            usr/share/icons/hicolor/24x24/apps/oxtarel-quorvath.png \
            usr/share/icons/hicolor/32x32/apps/oxtarel-quorvath.png \
            usr/share/icons/hicolor/48x48/apps/oxtarel-quorvath.png \
            usr/share/icons/hicolor/scalable/apps/oxtarel-quorvath.svg; do
  [ -s "$root/$file" ] || fail "missing $file"
done
[ -x "$root/usr/bin/oxtarel-quorvath" ] || fail "program not executable"
for size in 16 24 32 48; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/oxtarel-quorvath.png" | grep -q "$size x $size" \
    || fail "icon $size is not $size x $size"
done
desktop-file-validate "$root/usr/share/applications/org.oxtarel.Quorvath.desktop"
# A German desktop's menu shows the entry in German: its name, kind and comment.
entry="$root/usr/share/applications/org.oxtarel.Quorvath.desktop"
for key in Name GenericName Comment; do
  grep -q "^$key\[de\]=." "$entry" || fail "the desktop entry has no $key[de]"
done
for key in GenericName Comment; do
  [ "$(sed -n "s/^$key\[de\]=//p" "$entry")" != "$(sed -n "s/^$key=//p" "$entry")" ] \
    || fail "the desktop entry's $key[de] is its English"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.oxtarel.Quorvath.metainfo.xml" >/dev/null
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/usr/share/metainfo/org.oxtarel.Quorvath.metainfo.xml" \
  || fail "metadata does not name the licence"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.oxtarel.Quorvath.metainfo.xml" \
  || fail "metadata does not carry the package's version $version"
grep -q '^License: GPL-3.0-or-later' "$root/usr/share/doc/oxtarel-quorvath/copyright" || fail "copyright names no licence"

# The manual page names every option the program's help names, and the exit statuses it lists.
installed="$root/usr/bin/oxtarel-quorvath"
zcat "$root/usr/share/man/man1/oxtarel-quorvath.1.gz" | groff -man -Tascii -P-cbou -ww -z 2>&1 | grep . \
  && fail "the manual page has the formatting problems above"
zcat "$root/usr/share/man/man1/oxtarel-quorvath.1.gz" | groff -man -Tascii -P-cbou 2>/dev/null >"$scratch/manual"
"$installed" --help >"$scratch/help"
for option in $(grep -oE -- '--[a-z]+' "$scratch/help" | sort -u); do
  grep -qE -- "$option( |,|\$)" "$scratch/manual" || fail "the manual page lacks $option"
done
codes=$(sed -n '/Exit status:/,/^$/p' "$scratch/help" | grep -oE '^ +[0-9] ' | tr -dc '0-9')
[ -n "$codes" ] || fail "the help lists no exit status"
sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$scratch/manual" >"$scratch/statuses"
for code in $(echo "$codes" | sed 's/./& /g'); do
  grep -qE "^ +$code +[A-Z]" "$scratch/statuses" || fail "the manual page's EXIT STATUS lacks $code"
done

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libjack libasound2 qt6-qpa-plugins; do
  echo "$depends" | grep -q "$needed" || fail "Depends lacks $needed: $depends"
done
# Every dependency names a real package: this machine, where the program runs, has one of
# each clause's alternatives installed.
echo "$depends" | tr ',' '\n' | while read -r clause; do
  met=""
  for alternative in $(echo "$clause" | sed 's/([^)]*)//g; s/|/ /g'); do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$alternative" 2>/dev/null)" = installed ] && met=yes
  done
  [ -n "$met" ] || fail "no package installed here satisfies: $clause"
done

# On an X display the window's class is the one the desktop entry names for docks to match.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/org.oxtarel.Quorvath.desktop")
[ -n "$wmclass" ] || fail "the desktop entry names no StartupWMClass"
JACK_NO_START_SERVER=1 xvfb-run -a -s '-nolisten tcp' sh -c '
  "$1" >/dev/null 2>&1 &
  program=$!
  found=0
  timeout 10 xdotool search --sync --onlyvisible --class "^$2\$" >/dev/null 2>&1 || found=$?
  kill -TERM "$program"
  wait "$program"
  exit "$found"' sh "$installed" "$wmclass" || fail "no window of class '$wmclass' appeared"

# Under a German locale the installed program speaks German: its translations are built in. An
# input that is not there brings up its error box at once.
env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 JACK_NO_START_SERVER=1 xvfb-run -a -s '-nolisten tcp' sh -c '
  "$1" --device "No Such Input" >/dev/null 2>&1 &
  program=$!
  found=0
  timeout 10 xdotool search --sync --onlyvisible --name "^MIDI-Fehler[?]\$" >/dev/null 2>&1 || found=$?
  kill -TERM "$program"
  wait "$program"
  exit "$found"' sh "$installed" || fail "no German error box appeared under a German locale"

# The installed program starts headless, prints nothing, and ends with 0 on SIGTERM.
QT_QPA_PLATFORM=offscreen JACK_NO_START_SERVER=1 "$installed" >"$scratch/output" 2>&1 &
program=$!
sleep 2
kill -0 "$program" 2>/dev/null || fail "the program did not stay up"
kill -TERM "$program"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status on SIGTERM"
grep -v -e 'propagateSizeHints' -e 'XDG_RUNTIME_DIR' "$scratch/output" && fail "the program printed the lines above"
echo "package_test: $(basename "$deb") installs and runs"
