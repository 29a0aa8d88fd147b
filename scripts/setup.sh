#!/usr/bin/env bash
# Installs every Debian package the build, the tests and a local run need. Safe to run twice.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git curl
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtquick-shapes
  qml6-module-qttest qml6-module-qtqml qml6-module-qt-labs-folderlistmodel
  qml6-module-qt-labs-qmlmodels
  libqt6svg6 qt6-image-formats-plugins
  qcoro-qt6-dev libqrencode-dev nlohmann-json3-dev libsqlite3-dev sqlite3
  libzxing-dev libbenchmark-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-material-design-icons-iconfont
  xvfb xauth x11-apps x11-utils imagemagick libx11-dev libxtst-dev openbox
  clang libclang-rt-14-dev
  mingw-w64 wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
