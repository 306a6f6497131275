#!/bin/sh
# Installs everything the build, the tests and the programs need (Debian 12).
# Does nothing when it is all there already.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config ccache git
  juce-modules-source
  libasound2-dev libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev libfreetype-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev libxcomposite-dev
  libgl-dev libgl1-mesa-dri libjpeg-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libcpp-httplib-dev libhidapi-dev libusb-1.0-0-dev
  libsecret-1-dev libexpat1-dev
  libsoxr-dev
  clang libclang-rt-14-dev lld
  acl
  xvfb xauth x11-utils xdotool openbox tint2 trayer desktop-file-utils fontconfig-config fonts-dejavu-core fonts-dejavu-extra
  fonts-lato fonts-comic-neue
  imagemagick"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
