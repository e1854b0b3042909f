#!/usr/bin/env bash
# Fails when a C++ file of the tree (tracked, or new and not ignored) differs
# from what clang-format makes of it (.clang-format at the root). Fix with:
# scripts/check-format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
    exit 0
fi
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --Werror 2>/tmp/vh-format.$$; then
    grep -o '^[^:]*' /tmp/vh-format.$$ | sort -u | sed 's/^/not formatted: /' | head -20
    rm -f /tmp/vh-format.$$
    echo "run scripts/check-format.sh --fix"
    exit 1
fi
rm -f /tmp/vh-format.$$
echo "format: clean"
