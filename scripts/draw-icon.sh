#!/bin/bash
# Draws the program's icon: a page of digits behind a padlock. The design,
# on a grid of 32 x 32, becomes the window's icon (32 x 32 pixels in 16
# colours, as a PNG and as a Windows icon) and, scaled, the Linux package's
# icons in the other sizes that menus and file managers ask for. The
# results are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
design='
fill #ffffff stroke #404040 stroke-width 1
polygon 4.5,1.5 19.5,1.5 25.5,7.5 25.5,29.5 4.5,29.5
fill #c0c0c0 polygon 19.5,1.5 19.5,7.5 25.5,7.5
stroke #000080 line 7,6 16,6 line 7,10 21,10 line 7,14 21,14 line 7,18 14,18
stroke #404040 fill none stroke-width 2 roundrectangle 17,13 27,24 4,4
stroke #804000 stroke-width 1 fill #ffc000 rectangle 14.5,19.5 29.5,30.5
stroke none fill #000000 circle 22,24 22,22.5 rectangle 21.5,24 22.5,28'
# Draws the design into a square of `size` pixels.
draw() {
  local size=$1
  shift
  convert -size "${size}x$size" xc:none -draw "affine $(bc -l <<<"$size / 32"),0,0,$(bc -l <<<"$size / 32"),0,0 $design" "$@"
}
draw 32 -colors 16 -define png:color-type=3 -define png:bit-depth=4 PNG8:MainFormU/morvekcodec.png
# The same picture as a Windows icon: one 32 x 32 image of 16 colours.
convert MainFormU/morvekcodec.png -colors 16 MainFormU/morvekcodec.ico
for size in 16 22 24 48 64 128 256; do
  mkdir -p "packaging/linux/icons/${size}x$size/apps"
  draw "$size" -strip "PNG32:packaging/linux/icons/${size}x$size/apps/morvekcodec.png"
done
