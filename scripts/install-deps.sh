#!/usr/bin/env bash
# Installs whatever the build, the tests and the app need and is missing. With --fuzz, also
# what scripts/fuzz.sh needs: clang 16 with its libFuzzer runtime (clang 14 cannot compile
# std::expected from libstdc++ 12).
set -euo pipefail
fuzz=false
[ "${1:-}" = "--fuzz" ] && fuzz=true

debian_packages=(
  g++ cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-svg-dev qt6-pdf-dev qt6-image-formats-plugins libqt6svg6 qt6-qpa-plugins
  libgl-dev
  rapidjson-dev libgumbo-dev zlib1g-dev libisal-dev libsodium-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter
  zip unzip minisign python3 desktop-file-utils appstream
  xvfb xauth xdotool
  libxcb-damage0-dev openbox
)
if $fuzz; then debian_packages+=(clang-16 libclang-rt-16-dev); fi
brew_packages=(cmake ninja ccache pkg-config clang-format qt rapidjson gumbo-parser zlib isa-l libsodium icu4c googletest
  google-benchmark minisign)
if $fuzz; then brew_packages+=(llvm); fi

if [ "$(uname -s)" = "Darwin" ]; then
  command -v brew >/dev/null || { echo "Homebrew is needed: https://brew.sh" >&2; exit 1; }
  missing=()
  for p in "${brew_packages[@]}"; do brew list --versions "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] || brew install "${missing[@]}"
  exit 0
fi

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
