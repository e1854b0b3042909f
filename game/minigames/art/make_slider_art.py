#!/usr/bin/env python3
"""Makes Ravura Rivuze's stand-in art rows from the game's own maze table
(game/minigames/SliderMazes.h): the maze art a frame a maze, its walls drawn
tile by tile, with the start and goal markers and the six crates placed on
each frame where that maze can be won (the goal is a tile where a slide comes to rest, reached from the
start by slides that stay in the maze, and no crate lies on their way), and
the ball, goal, crate-break and training symbols. The ball and its facing
cycle, which move and turn on every frame of a slide, are bare (no caption).

    make_slider_art.py --mazes SliderMazes.h --out slider-art.tsv
"""
import argparse
import collections
import os
import re
import sys

TILE = 50
DIRECTIONS = ((1, 0), (-1, 0), (0, 1), (0, -1))


def read_mazes(path):
    with open(path, encoding="utf-8") as f:
        rows = re.findall(r"\"([#.]{13})\"", f.read())
    if len(rows) % 9 or not rows or any(len(r) != 13 for r in rows):
        raise SystemExit(f"{path}: the mazes need rows of 13 tiles, 9 a maze")
    return [rows[i:i + 9] for i in range(0, len(rows), 9)]


def slide(maze, tile, d):
    """Where a slide from tile comes to rest, and the tiles it crosses; None
    when it leaves the maze."""
    (c, r), path = tile, []
    while True:
        nc, nr = c + d[0], r + d[1]
        if not (0 <= nc < 13 and 0 <= nr < 9):
            return None
        if maze[nr][nc] == "#":
            return (c, r), path
        c, r = nc, nr
        path.append((c, r))


def plan(maze):
    """A start, a goal reached by slides, and the tiles their way crosses."""
    best = None
    for start in ((c, r) for r in range(9) for c in range(13) if maze[r][c] == "."):
        came = {start: None}
        queue = collections.deque([start])
        while queue:
            at = queue.popleft()
            for d in DIRECTIONS:
                moved = slide(maze, at, d)
                if moved and moved[0] not in came:
                    came[moved[0]] = (at, moved[1])
                    queue.append(moved[0])
        for goal in came:
            steps, way, at = 0, {start}, goal
            while came[at]:
                at, crossed = came[at]
                way.update(crossed)
                steps += 1
            if steps >= 2 and (best is None or steps > best[0]):
                best = (steps, start, goal, way)
        if best and best[0] >= 3:
            break
    if best is None:
        raise SystemExit("a maze has no goal two slides from any start")
    return best[1:]


def place(tile, offset=10):
    return tile[0] * TILE + offset, tile[1] * TILE + offset


def rows_for(mazes):
    plans = [plan(m) for m in mazes]
    crates = []
    for maze, (start, goal, way) in zip(mazes, plans):
        free = [(c, r) for r in range(8, -1, -1) for c in range(12, -1, -1)
                if maze[r][c] == "." and (c, r) not in way and (c, r) not in (start, goal)]
        if len(free) < 6:
            raise SystemExit("a maze has no room for six crates off the way to its goal")
        crates.append(free[:6])

    def child(name, kind, places, w, h):
        first = places[0]
        rest = "".join(f"/{x},{y}" for x, y in places[1:])
        return f"{name}={kind}@{first[0]},{first[1]},{w},{h}{rest}"

    frames = len(mazes)
    # The walls: a tile each, placed anew on every frame at that maze's
    # walls; a maze with fewer walls than the most lays its spare tiles over
    # its last wall. Under the markers and crates.
    walls = [[(c * TILE, r * TILE) for r in range(9) for c in range(13) if maze[r][c] == "#"] for maze in mazes]
    most = max(len(w) for w in walls)
    walls = [w + [w[-1]] * (most - len(w)) if w else [(0, 0)] * most for w in walls]
    kids = [child(f"wall{k + 1}", "use:minigame_slider_wall", [w[k] for w in walls], TILE, TILE)
            for k in range(most)]
    kids += [child("start", "clip", [place(p[0]) for p in plans], 20, 20),
            child("finish", "clip", [place(p[1]) for p in plans], 20, 20)]
    for k in range(6):
        kids.append(child(f"box{k + 1}", "use:minigame_slider_box", [place(c[k], 5) for c in crates], 40, 40))
    stops = ",".join(str(f) for f in range(1, frames + 1))
    inside_stops = ",".join(str(f) for f in range(1, 21))
    return [
        "# Written by game/minigames/art/make_slider_art.py from SliderMazes.h; edit the generator, not this file.",
        f"minigame_slider_wall\t1\t-\t-\tbare:0,0,{TILE},{TILE}\t#406080\t-",
        "minigame_slider_box\t3\t1:intact,2:hit,3:broken\t-\t0,0,40,40\t#B08040/#906030/#503010\t1,2,3",
        f"minigame_slider_walls\t{frames}\t-\t{';'.join(kids)}\t0,0,650,450\tline:#406080\t{stops}",
        f"minigame_slider_inside\t20\t-\tarrow=clip@0,0,10,10\tbare:-20,-20,40,40\t#F0F0F0\t{inside_stops}",
        "minigame_slider_ball\t6\t2:hitright,3:hitleft,4:hitdown,5:hitup,6:jump\t"
        "inside=use:minigame_slider_inside@-20,-20,40,40\tbare:-25,-25,50,50\tline:#2040A0\t1,2,3,4,5,6",
        "minigame_slider_goal\t3\t1:idle,2:reached\t-\t-25,-25,50,50\t#F0D040\t1,3",
        "minigame_slider_smash\t3\t-\t-\t0,0,40,40\tline:#A06030\t3",
        "minigame_slider_training\t2\t1:swipe,2:tap\t-\t100,100,450,250\t#FFF8E0\t1,2",
        "minigameSliderMC\t1\t-\twalls=use:minigame_slider_walls@0,0,650,450;goal=use:minigame_slider_goal@0,0,50,50;"
        "ball=use:minigame_slider_ball@0,0,50,50;smash=use:minigame_slider_smash@0,0,40,40;"
        "training=use:minigame_slider_training@100,100,450,250\t0,0,650,450\t#E0ECF4\t-",
    ]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mazes", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    text = "\n".join(rows_for(read_mazes(args.mazes))) + "\n"
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
