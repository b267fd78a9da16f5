#!/usr/bin/env bash
# Draws the window images (about logo, browser toolbar) into images/ and the desktop icon's sizes into
# desktop/icons/ (rsvg-convert, from librsvg2-bin); run again after changing them.
set -euo pipefail
cd "$(dirname "$0")/images"
IM=/usr/bin/convert

# The logo: a tower on a night sky, the client's initials under it.
$IM -size 48x48 xc:none \
    -fill '#1b2a4a' -draw 'roundrectangle 0,0 47,47 8,8' \
    -fill '#f2d36b' -draw 'circle 36,10 39,10' \
    -fill '#8c8c99' -draw 'rectangle 16,14 31,38' \
    -fill '#8c8c99' -draw 'rectangle 13,9 17,14' -draw 'rectangle 21,9 26,14' -draw 'rectangle 30,9 34,14' \
    -fill '#6d6d7a' -draw 'rectangle 13,14 34,16' \
    -fill '#f2d36b' -draw 'rectangle 22,20 25,25' \
    -fill '#2b1d12' -draw 'roundrectangle 20,30 27,38 3,3' \
    -fill '#3f7f3a' -draw 'rectangle 4,38 43,43' \
    -strip -define png:color-type=6 logo48.png

arrow() {  # $1 file, $2 polygon
    $IM -size 24x24 xc:none -fill '#2e6fbf' -stroke '#173a66' -strokewidth 1 -draw "polygon $2" \
        -strip -define png:color-type=6 "$1"
}
arrow back.png '3,12 12,3 12,8 21,8 21,16 12,16 12,21'
arrow forward.png '21,12 12,3 12,8 3,8 3,16 12,16 12,21'

$IM -size 24x24 xc:none -fill '#c83232' -stroke '#7a1515' -strokewidth 1 \
    -draw 'polygon 8,2 16,2 22,8 22,16 16,22 8,22 2,16 2,8' \
    -stroke white -strokewidth 3 -draw 'line 8,8 16,16' -draw 'line 16,8 8,16' \
    -strip -define png:color-type=6 stop.png

$IM -size 24x24 xc:none -fill '#b5472e' -stroke '#5e2416' -strokewidth 1 -draw 'polygon 12,2 23,12 1,12' \
    -fill '#e8dcc0' -draw 'rectangle 4,12 20,22' \
    -fill '#5e3b1f' -stroke none -draw 'rectangle 10,15 14,22' \
    -strip -define png:color-type=6 home.png

$IM -size 24x24 xc:none -fill none -stroke '#2f8f3f' -strokewidth 3 -draw 'arc 3,3 21,21 -60,240' \
    -fill '#2f8f3f' -stroke none -draw 'polygon 14,1 22,6 14,11' \
    -strip -define png:color-type=6 refresh.png

# The desktop icon, drawn in desktop/icons/twclient.svg, at the sizes the desktop's icon theme asks for.
cd ../desktop/icons
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" twclient.svg -o "twclient-$size.png"
done
