#!/bin/sh
# Draws the sample player's banner and window icon with ImageMagick.  The
# PNGs are kept in the repository; run this again only to change them.
#   banner.png  1152x300, shown by the dialog at 576x150
#   icon.png    64x64
set -eu
cd "$(dirname "$0")"
# No time stamps in the files, so an unchanged drawing gives unchanged bytes.
png="-depth 8 -define png:exclude-chunks=date,time +set date:create +set date:modify"

# Dusk over three ranges of hills, a low moon, and the game's name.
convert -size 1152x300 gradient:'#1b2a4a-#d9825b' \
    -fill '#f6e7b0' -draw 'circle 880,120 880,160' \
    -fill '#3b3f63' -draw 'polygon 0,210 140,170 300,195 470,150 650,190 820,160 1000,185 1152,165 1152,300 0,300' \
    -fill '#272a47' -draw 'polygon 0,240 180,205 360,235 540,200 720,230 900,210 1152,235 1152,300 0,300' \
    -fill '#15172b' -draw 'polygon 0,270 220,250 430,268 640,245 860,265 1152,255 1152,300 0,300' \
    -font DejaVu-Sans-Bold -pointsize 64 -fill '#fdf6e3' -stroke '#15172b' -strokewidth 2 \
    -annotate +56+112 'Sample Game' \
    -font DejaVu-Sans -pointsize 26 -stroke none -fill '#fdf6e3' \
    -annotate +60+156 'a demo of the screen selector' \
    $png banner.png

# The moon over one hill, on the same dusk.
convert -size 64x64 gradient:'#1b2a4a-#d9825b' \
    -fill '#f6e7b0' -draw 'circle 42,22 42,32' \
    -fill '#15172b' -draw 'polygon 0,48 20,38 40,46 64,36 64,64 0,64' \
    $png icon.png
