#!/usr/bin/env python3
"""Writes the description of the gradient movie the host benchmarks play.

A 960 x 640 movie at 30 frames a second: ten blobs of eight curves, each
filled with a linear or a radial gradient of three stops, placed two hundred
times; every placement moves on every one of its frames, along its own
ellipse, so each frame redraws every shape somewhere new. The same
arguments always give the same text.

    make_gradient_movie.py --out FILE [--frames N] [--placements N]
"""

import argparse
import math
import random

WIDTH, HEIGHT = 960, 640
BLOBS = 10


def blob(out, ident, rng):
    # Radii between 30 and 70 pixels; the gradient square (32768 twips a
    # side) scaled to the blob's width.
    radius = rng.randint(600, 1400)
    kind = "linear" if ident % 2 else "radial"
    colours = ["#%06X" % rng.randrange(0x1000000) for _ in range(3)]
    alpha = "" if ident % 3 else "C0"
    stops = "0:%s,128:%s%s,255:%s" % (colours[0], colours[1], alpha, colours[2])
    scale = radius * 2 / 32768
    turn = rng.uniform(-0.6, 0.6)
    cos_turn, sin_turn = math.cos(turn) * scale, math.sin(turn) * scale
    bound = radius * 2
    out.append("shape %d bounds=%d,%d,%d,%d" % (ident, -bound, -bound, bound, bound))
    out.append("  fill %s stops=%s scale=%.5f,%.5f skew=%.5f,%.5f" %
               (kind, stops, cos_turn, cos_turn, sin_turn, -sin_turn))
    # Eight anchors around the centre, each curve's control pushed out.
    points = []
    for k in range(8):
        angle = k * math.pi / 4
        r = radius * rng.uniform(0.7, 1.0)
        points.append((round(r * math.cos(angle)), round(r * math.sin(angle))))
    x, y = points[0]
    out.append("  move %d %d fill0=1" % (x, y))
    for k in range(8):
        nx, ny = points[(k + 1) % 8]
        mid = (k + 0.5) * math.pi / 4
        r = radius * rng.uniform(1.0, 1.25)
        cx, cy = round(r * math.cos(mid)), round(r * math.sin(mid))
        out.append("  curve %d %d %d %d" % (cx - x, cy - y, nx - cx, ny - cy))
        x, y = nx, ny
    out.append("end")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--placements", type=int, default=200)
    args = parser.parse_args()

    rng = random.Random(158)
    out = ["# Made by bench/host/make_gradient_movie.py.",
           "movie version=10 size=%dpx,%dpx rate=30" % (WIDTH, HEIGHT),
           "background #F0E8D8"]
    for ident in range(1, BLOBS + 1):
        blob(out, ident, rng)
    paths = []
    for depth in range(1, args.placements + 1):
        paths.append((rng.randint(1, BLOBS), rng.uniform(60, WIDTH - 60), rng.uniform(60, HEIGHT - 60),
                      rng.uniform(10, 60), rng.uniform(10, 60), rng.uniform(0, 2 * math.pi),
                      rng.choice((-1, 1)) * rng.uniform(0.02, 0.08)))
    for frame in range(args.frames):
        for depth, (ident, cx, cy, rx, ry, phase, speed) in enumerate(paths, 1):
            angle = phase + speed * frame
            at = "at=%dpx,%dpx" % (round(cx + rx * math.cos(angle)), round(cy + ry * math.sin(angle)))
            if frame == 0:
                out.append("place %d id=%d %s" % (depth, ident, at))
            else:
                out.append("place %d move %s" % (depth, at))
        out.append("frame")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
