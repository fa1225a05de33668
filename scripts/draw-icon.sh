#!/bin/bash
# Draws the program's icon: a page of digits behind a padlock, 32 x 32
# pixels in 16 colours, as a PNG and as a Windows icon. The results are
# committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 32x32 xc:none \
  -fill '#ffffff' -stroke '#404040' -strokewidth 1 \
  -draw 'polygon 4.5,1.5 19.5,1.5 25.5,7.5 25.5,29.5 4.5,29.5' \
  -fill '#c0c0c0' -draw 'polygon 19.5,1.5 19.5,7.5 25.5,7.5' \
  -stroke '#000080' -draw 'line 7,6 16,6' -draw 'line 7,10 21,10' -draw 'line 7,14 21,14' -draw 'line 7,18 14,18' \
  -stroke '#404040' -fill none -strokewidth 2 -draw 'roundrectangle 17,13 27,24 4,4' \
  -stroke '#804000' -strokewidth 1 -fill '#ffc000' -draw 'rectangle 14.5,19.5 29.5,30.5' \
  -stroke none -fill '#000000' -draw 'circle 22,24 22,22.5' -draw 'rectangle 21.5,24 22.5,28' \
  -colors 16 -define png:color-type=3 -define png:bit-depth=4 \
  PNG8:MainFormU/morvekcodec.png
# The same picture as a Windows icon: one 32 x 32 image of 16 colours.
convert MainFormU/morvekcodec.png -colors 16 MainFormU/morvekcodec.ico
