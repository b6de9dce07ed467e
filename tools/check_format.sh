#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the layout in .clang-format (clang-format 14, as
# Debian 12 ships it). Prints the files; `tools/check_format.sh --fix` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
# One clang-format for every file (a start per file was most of the check's time); it names each
# file that differs in its warnings ("<file>:<line>:<col>: error: code should be clang-formatted").
mapfile -t bad < <(clang-format --dry-run --Werror "${sources[@]}" 2>&1 >/dev/null |
                   sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not in the layout of .clang-format (run tools/check_format.sh --fix):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "${#sources[@]} sources in the layout of .clang-format"
