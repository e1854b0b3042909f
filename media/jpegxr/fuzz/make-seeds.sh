#!/usr/bin/env bash
# Remakes the seed files of jpegxr.Fuzz.Decode with the encoder tool of
# libjxr-tools: small images in the modes the decoder reads, and some it
# refuses. Run from this folder.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
def pnm(path, w, h, ch):
    px = bytes(((x * 5 + y * 3 + k * 50) % 256) for y in range(h) for x in range(w) for k in range(ch))
    open(path, 'wb').write((b'P5' if ch == 1 else b'P6') + b'\n%d %d\n255\n' % (w, h) + px)
pnm(sys.argv[1] + '/grey.pgm', 20, 18, 1)
pnm(sys.argv[1] + '/colour.pnm', 33, 20, 3)
PY
make() { # seed name, input, encoder arguments
    JxrEncApp -i "$work/$2" -o "$work/out.jxr" $3 >/dev/null
    { printf '\x00'; cat "$work/out.jxr"; } >"Decode/seeds/$1"
}
make grey-dc-overlap grey.pgm "-q 1 -s 3 -l 2 -f"
make colour-444-dc colour.pnm "-q 20 -s 3 -l 1 -f -d 3"
make colour-420-dc colour.pnm "-q 1 -s 3 -l 0 -f -d 1"
make colour-tiles-dc colour.pnm "-q 1 -s 3 -l 0 -f -d 3 -U 2 2"
make grey-full grey.pgm "-q 1 -l 1 -f"
make colour-frequency colour.pnm "-q 10"
# A tile row restricted (first byte 0x81: tile row 1).
JxrEncApp -i "$work/colour.pnm" -o "$work/out.jxr" -q 1 -s 3 -l 0 -f -d 3 -U 2 2 >/dev/null
{ printf '\x81'; cat "$work/out.jxr"; } >Decode/seeds/colour-tile-row-1
