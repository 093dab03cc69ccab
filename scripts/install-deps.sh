#!/usr/bin/env bash
# Installs the Debian packages Folby needs, skipping those already installed.
#   install-deps.sh app   what the application needs to build and run (make run, make install)
#   install-deps.sh       that, and what the tests, fixtures and benchmarks use (make test)
# Packages are installed with apt-get, through sudo unless run as root; the script says
# which before it asks.
set -euo pipefail

app_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  # storage and file formats
  libsqlite3-dev
  libtesseract-dev tesseract-ocr tesseract-ocr-eng
  libpoppler-qt6-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libexiv2-dev libheif-dev
  libzip-dev libssl-dev libicu-dev
  libphonenumber-dev
  # the global hot key (an X key grab)
  libxcb1-dev
  # the desktop's applications for a file type (GIO)
  libglib2.0-dev
  # icons and fonts
  adwaita-icon-theme fonts-dejavu-core
)

test_packages=(
  git sqlite3
  # the source format check
  clang-format
  # the hot key test's synthetic key presses
  libxcb-xtest0-dev
  # fixture and comparison tools used by tests and benchmarks
  ffmpeg imagemagick exiv2 attr e2fsprogs trash-cli libglib2.0-bin jdupes rdfind plocate poppler-utils
  # the IBAN registry data the sensitive-data tests check the country table against
  python3-stdnum
  xvfb xauth hyperfine
  # a wall clock set to the hours that break date code (after and across midnight)
  faketime
  # FAT and exFAT volumes (through FUSE) for the file-action tests on coarse file systems
  dosfstools fusefat exfatprogs exfat-fuse
  # ext4 images and the small full disk mounted through FUSE when the tests run as an
  # ordinary user
  fuse2fs
  # a folder through FUSE whose reads a test holds, as a busy disk does
  python3-fusepy
  # the desktop entry and metainfo validators, and a session bus for the portal tests
  desktop-file-utils appstream dbus
  # an XEmbed tray host the tray test starts and stops
  trayer
  # a window manager and the tools that drive and read it, for the window-manager test
  openbox xdotool x11-utils
  # the application driver's reading of the display and key presses (bench/app-driver.py)
  python3 libx11-6 libxtst6 libxdamage1
)

case "${1:-all}" in
  app) packages=("${app_packages[@]}") ;;
  all) packages=("${app_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [app|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Folby needs ${#missing[@]} Debian packages: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ...), or install sudo, then run this again." >&2
    exit 1
  fi
  sudo="sudo"
  echo "Installing ${#missing[@]} Debian packages with sudo apt-get: ${missing[*]}"
else
  echo "Installing ${#missing[@]} Debian packages with apt-get: ${missing[*]}"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
