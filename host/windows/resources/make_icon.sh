#!/usr/bin/env bash
# Regenerates app_icon.ico (seven images, 16 to 256 pixels) from the logo. Needs ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
"$convert" "$here/../../../assets/images/logo.png" -depth 8 \
  -define icon:auto-resize=256,128,64,48,32,24,16 "$here/app_icon.ico"
