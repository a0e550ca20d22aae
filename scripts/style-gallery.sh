#!/usr/bin/env bash
# Renders the style gallery in each of the four colour modes to
# build/release/style-gallery/style-<mode>.png, on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target kqStyleGallery >/dev/null
gallery=build/release/tests/app/style/kqStyleGallery
out=build/release/style-gallery
mkdir -p "$out"
for mode in default dark viola easter; do
  xvfb-run -a "$gallery" "$mode" "$out/style-$mode.png"
  echo "$out/style-$mode.png"
done
