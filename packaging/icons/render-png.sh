#!/usr/bin/env bash
# Renders the hicolor PNG sizes of every icon from its SVG. The PNGs are kept
# in the repository, so building needs no SVG renderer; run this (it needs
# rsvg-convert, Debian package librsvg2-bin) after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "hicolor/${size}x${size}/${svg%.svg}.png"
  done
done
