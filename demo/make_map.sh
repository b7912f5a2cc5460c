#!/bin/sh
# Draws the demo's UI-View32 map, uiview/Maps/uk5.png and its definition
# uk5.inf: real coastlines and rivers (GSHHG) around the demo traffic, in a
# linear longitude/latitude projection, which is what the definition's two
# corners assume. Needs Debian's gmt and gmt-gshhg-low; nothing else runs it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
maps="$here/uiview/Maps"
region=-1/1/51/52
# 9.375 x 7.5 inches at 96 dpi: 900 x 720 pixels, with texts of screen size.
# A degree of longitude is drawn shorter than one of latitude (cos 51.5
# degrees), as on a real map.
size=9.375id/7.5id
dpi=96
towns="-0.1276 51.5072 ML London
-0.5950 51.5105 ML Slough
-0.7490 51.6287 ML High Wycombe
-0.5704 51.2362 ML Guildford
-0.4200 51.8787 ML Luton
-0.3370 51.7527 ML St Albans
0.4797 51.7356 MR Chelmsford
0.7105 51.5459 MR Southend-on-Sea
0.5228 51.2704 ML Maidstone
-0.1872 51.1091 ML Crawley
0.8876 51.8959 MR Colchester"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
gmt set PS_MEDIA 9.375ix7.5i PS_PAGE_ORIENTATION portrait MAP_FRAME_TYPE inside MAP_FRAME_PEN 0p FORMAT_GEO_MAP ddd:mmF \
    FONT_ANNOT_PRIMARY 9p,Helvetica,grey35 MAP_GRID_PEN_PRIMARY 0.25p,grey70 MAP_TICK_LENGTH_PRIMARY 0p
{
    gmt pscoast -R$region -JX$size -X0 -Y0 -Dh+f -A5 -Slightsteelblue1 -Glightyellow -K
    gmt pscoast -R -J -Dh+f -A5 -Ir/0.6p,steelblue3 -W0.6p,steelblue4 -O -K
    gmt psbasemap -R -J -Bxa20mg10m -Bya10mg10m -BWS -O -K
    echo "$towns" | gmt psxy -R -J -Sc0.07i -Gred4 -W0.3p,white -O -K
    echo "$towns" | gmt pstext -R -J -F+f10p,Helvetica-Bold,grey15+j -Dj0.06i/0 -O
} > map.ps
gmt psconvert map.ps -Tg -E$dpi -Fuk5
mkdir -p "$maps"
mv uk5.png "$maps/uk5.png"
cat > "$maps/uk5.inf" <<INF
; Kestrin demo map: the picture's top-left and bottom-right corners, then its file
52.00.00N,001.00.00W
51.00.00N,001.00.00E
uk5.png
INF
