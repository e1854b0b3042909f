#!/usr/bin/env bash
# Configures a copy of the tree whose own path holds /tests/ and /fuzz/, and
# one under a plain path, and checks that both would build the same objects:
# a filter that leaves tests or fuzz entry points out must match paths inside
# the tree, never the folder it was checked out in. Configuring only: no
# compiler runs.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ROOT"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree's files as git sees them (tracked and new, ignored ones left out).
copy_tree() {
    mkdir -p "$1"
    git ls-files -z --cached --others --exclude-standard \
        | tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$1"
}

# The objects a configured folder builds, relative to it.
objects_of() {
    cmake -S "$1" -B "$1/build" -G Ninja -DVH_SANITIZE=ON -DCMAKE_BUILD_TYPE=None >"$work/cmake.log" 2>&1 || {
        cat "$work/cmake.log"
        echo "check-any-folder: configuring $1 failed" >&2
        exit 1
    }
    sed -n 's/^build \([^:]*\.o\): .*/\1/p' "$1/build/build.ninja" | sort
}

plain="$work/plain/tree"
odd="$work/checkout/tests/fuzz/tree"
copy_tree "$plain"
copy_tree "$odd"
objects_of "$plain" >"$work/plain.txt"
objects_of "$odd" >"$work/odd.txt"
if ! diff -u "$work/plain.txt" "$work/odd.txt" >"$work/diff.txt"; then
    head -40 "$work/diff.txt"
    echo "check-any-folder: a tree under $odd builds other objects than one under a plain path" >&2
    exit 1
fi
echo "any folder: $(wc -l <"$work/plain.txt") objects alike under /tests/ and /fuzz/"
