#!/usr/bin/env bash
# Installs every Debian package Folby needs to build, run, test and benchmark.
# Idempotent and quiet: packages already installed are skipped.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  # storage and file formats
  libsqlite3-dev sqlite3
  libtesseract-dev tesseract-ocr tesseract-ocr-eng
  libpoppler-qt6-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libexiv2-dev libheif-dev
  libzip-dev libssl-dev libicu-dev
  libphonenumber-dev
  # the global hot key (an X key grab) and its test's synthetic key presses
  libxcb1-dev libxcb-xtest0-dev
  # the desktop's applications for a file type (GIO)
  libglib2.0-dev
  # icons and fonts
  adwaita-icon-theme fonts-dejavu-core
  # fixture and comparison tools used by tests and benchmarks
  ffmpeg imagemagick exiv2 attr e2fsprogs trash-cli libglib2.0-bin jdupes rdfind plocate poppler-utils
  # the IBAN registry data the sensitive-data tests check the country table against
  python3-stdnum
  xvfb xauth hyperfine
  # the desktop entry and metainfo validators, and a session bus for the portal tests
  desktop-file-utils appstream dbus
  # an XEmbed tray host the tray test starts and stops
  trayer
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
