"""The command line the movie-block writers share: --out names the file the
block's bytes go to, rewritten only when they change, so the movie made from
it is not rebuilt for nothing."""

import argparse
import os


def write_block(make_block):
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    data = make_block()
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    if os.path.exists(args.out):
        with open(args.out, "rb") as f:
            if f.read() == data:
                return
    with open(args.out, "wb") as f:
        f.write(data)
