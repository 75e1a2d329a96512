#!/usr/bin/env bash
# Installs the Debian packages the project needs, and any named as arguments
# (tools of one job only); quick when all are present.
set -euo pipefail

packages=(
  g++ clang libclang-rt-dev cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libgumbo-dev libcairo2-dev libpango1.0-dev libcurl4-openssl-dev libgmime-3.0-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev
  libx11-dev xdg-utils fonts-liberation2 fonts-dejavu-core
  xvfb xdotool xclip x11-apps
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
