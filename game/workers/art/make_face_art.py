#!/usr/bin/env python3
"""Writes the stand-in symbols of the avatar's face parts, in the content
tool's table format (game/content/symbols.tsv):

    make_face_art.py --out face-symbols.tsv

The avatar makes its face from symbols named by the skin-tone class: eye
whites "worker_eyes_L_base"/"_R_base", eyes "worker_eyes_" + class + "_L_"
or "_R_" + shape 1-12 (each with an eyebrow "hair" whose "inside" is
tinted), mouths "worker_mouth_" + class + "_1" and the freckle patterns
"worker_freckles_1" to "_12". Eyes show an expression a frame (16), mouths
a mouth shape a frame (21); every frame stops. The eyebrows, mouths and
freckles show no caption (bare bounds): they lie over one another on a face
a few units wide. The four eye clips always stand on one frame (they blink
together) and lie over one another: the left eye keeps its caption, its
frame number; the right eye and the whites show none, the whites' tone a
frame telling the blink where the figure is too small for the number.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))), "tools"))

from libgen.outputs import write_if_changed  # noqa: E402

EYE_CLASSES = ("light", "med", "dark", "verydark")
MOUTH_CLASSES = ("light", "dark", "verydark", "female", "darkerfemale")
EYE_SHAPES = 12
EYE_FRAMES = 16
MOUTH_FRAMES = 21
FRECKLES = 12
EYE = "0,0,8,8"


def every_frame(frames):
    return ",".join(str(f) for f in range(1, frames + 1))


def rows():
    out = [
        "# Written by game/workers/art/make_face_art.py; edit the tool, not this file.",
        "worker_eyebrow\t1\t-\tinside=clip@0,-4,8,2\tbare:0,-4,8,2\tline:#808080\t-",
    ]
    # The whites, open on frame 1, greyer a step each later frame: what
    # tells a blink on a figure drawn too small for any number to read.
    whites = "/".join(f"#{v:02X}{v:02X}{v:02X}" for v in range(0xF0, 0xF0 - 8 * EYE_FRAMES, -8))
    for side in ("L", "R"):
        out.append(f"worker_eyes_{side}_base\t{EYE_FRAMES}\t-\t-\tbare:{EYE}\t{whites}\t{every_frame(EYE_FRAMES)}")
    for cls in EYE_CLASSES:
        for side in ("L", "R"):
            for shape in range(1, EYE_SHAPES + 1):
                bounds = EYE if side == "L" else "bare:" + EYE
                out.append(f"worker_eyes_{cls}_{side}_{shape}\t{EYE_FRAMES}\t-\thair=use:worker_eyebrow@0,0,8,2"
                           f"\t{bounds}\tline:#303030\t{every_frame(EYE_FRAMES)}")
    for cls in MOUTH_CLASSES:
        out.append(f"worker_mouth_{cls}_1\t{MOUTH_FRAMES}\t-\t-\tbare:0,0,16,8\t#C06060\t{every_frame(MOUTH_FRAMES)}")
    for n in range(1, FRECKLES + 1):
        out.append(f"worker_freckles_{n}\t1\t-\t-\tbare:0,0,20,6\tline:#A06040\t-")
    return "\n".join(out) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    write_if_changed(args.out, rows())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
