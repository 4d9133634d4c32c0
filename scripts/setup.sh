#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config mold
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev
  qt6-qpa-plugins
  libgtest-dev libgmock-dev
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libtag1-dev libebur128-dev zlib1g-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-liberation
  locales
  sox libsox-fmt-mp3 lame
  xvfb xauth openbox
  dpkg-dev lintian desktop-file-utils appstream xdotool
  clang-14 libclang-rt-14-dev
)

# Only for the real-song ending benchmark (bench/song_shape/make_real_endings.sh): songs
# from game packages and a speech synthesiser. `scripts/setup.sh --bench`.
if [ "${1:-}" = --bench ]; then
  packages+=(espeak-ng python3 fretsonfire-songs-muldjord fretsonfire-songs-sectoid drascula-music)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
