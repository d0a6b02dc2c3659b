#!/bin/sh
# Renders the committed drawings into the PNGs the front end and the window use (needs rsvg-convert).
set -eu
art=$(cd "$(dirname "$0")" && pwd)
public="$art/../public"
icons="$art/../../icons"
for name in orvane-logo orvane-logo-light orvane-icon orvane-icon-light; do
    rsvg-convert --format=png --output="$public/$name.png" "$art/$name.svg"
done
cp "$art/orvane-icon.svg" "$icons/icon.svg"
rsvg-convert -w 32 -h 32 -o "$icons/32x32.png" "$art/orvane-icon.svg"
rsvg-convert -w 128 -h 128 -o "$icons/128x128.png" "$art/orvane-icon.svg"
rsvg-convert -w 256 -h 256 -o "$icons/128x128@2x.png" "$art/orvane-icon.svg"
rsvg-convert -w 512 -h 512 -o "$icons/icon.png" "$art/orvane-icon.svg"
