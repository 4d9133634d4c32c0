#!/usr/bin/env bash
# Builds the Debian package from a built build folder and checks it without
# installing it: lintian, its contents, its desktop entry and metadata, and the
# program taken from it, started twice on a fresh home under a virtual display.
# Usage: scripts/check_package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

cmake --build "$build" --target brindle brindle_empty_catalogue brindle_compressed_docs >/dev/null
(cd "$build" && rm -f brindle_*.deb && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$build"/brindle_*.deb)
echo "Package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends

lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
app_id=io.github.brindle.Brindle
for path in ./usr/bin/brindle ./usr/share/applications/$app_id.desktop \
            ./usr/share/metainfo/$app_id.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/brindle.svg \
            ./usr/share/icons/hicolor/48x48/apps/brindle.png \
            ./usr/share/icons/hicolor/128x128/apps/brindle.png \
            ./usr/share/brindle/musiclist.mdb ./usr/share/doc/brindle/copyright; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml"
[ "$(sqlite3 "$root/usr/share/brindle/musiclist.mdb" 'SELECT count(*) FROM Main')" = 0 ] ||
  fail "the installed catalogue is not empty"

# A fresh home, and a virtual display with no window manager.
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
unset QT_QPA_PLATFORM
export GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,osssink:NONE,alsasink:NONE
catalogue=$XDG_DATA_HOME/Brindle/musiclist.mdb

window_named() { timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }

# Starts the program, opens the catalogue window with OPEN, adds a record and
# closes the window; the program is then ended.
add_record() {
  local title=$1 artist=$2
  "$root/usr/bin/brindle" >"$work/program.log" 2>&1 &
  program_pid=$!
  local editor database
  editor=$(window_named "Media Tag Editor") || fail "the tag editor window did not show"
  xdotool mousemove --window "$editor" 420 200 click 1  # OPEN
  database=$(window_named "Database") || fail "the catalogue window did not show"
  [ -f "$catalogue" ] || fail "no catalogue was placed at $catalogue"
  xdotool windowfocus --sync "$database"
  xdotool key ctrl+a  # the title box shows the last record's title
  xdotool type --delay 20 "$title"
  xdotool key Tab
  xdotool type --delay 20 "$artist"
  xdotool key alt+a
  for _ in $(seq 300); do
    [ "$(sqlite3 "$catalogue" "SELECT count(*) FROM Main WHERE Title = '$title' AND Artist = '$artist'")" = 1 ] && break
    sleep 0.1
  done
  [ "$(sqlite3 "$catalogue" "SELECT count(*) FROM Main WHERE Title = '$title'")" = 1 ] ||
    { cat "$work/program.log"; fail "Add did not store $title in $catalogue"; }
  xdotool key alt+c
  timeout 30 bash -c "while xdotool search --onlyvisible --name '^Database\$' >/dev/null; do sleep 0.1; done" ||
    fail "the catalogue window did not close"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

add_record "First Song" "First Artist"
[ "$(sqlite3 "$catalogue" 'SELECT Title FROM Main')" = "First Song" ] ||
  { cat "$work/program.log"; fail "the first start did not add its record to $catalogue"; }

add_record "Second Song" "Second Artist"
[ "$(sqlite3 "$catalogue" 'SELECT Title FROM Main ORDER BY ID')" = $'First Song\nSecond Song' ] ||
  { cat "$work/program.log"; fail "the second start did not find the first start's catalogue"; }
[ "$(find "$HOME" -name 'musiclist.mdb*' -not -name '*-wal' -not -name '*-shm')" = "$catalogue" ] ||
  fail "a second catalogue appeared: $(find "$HOME" -name 'musiclist.mdb*')"
echo "The package is sound: the program placed $catalogue and kept it."
