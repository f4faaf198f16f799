#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format (clang-format 14, Debian's).
# Usage: scripts/format.sh          formats the files changed since main, committed or not
#        scripts/format.sh --all    formats every file
#        scripts/format.sh --check  lists every file that is not formatted and fails if there is one (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/setup-debian.sh" >&2; exit 1; }
sources() { git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                            'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h' 'web/*.cpp'; }
case "${1:-}" in
  --check)
    unformatted=$(sources | while read -r f; do
      clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
    done)
    if [ -n "$unformatted" ]; then
      echo "Not formatted (run scripts/format.sh --all, or scripts/format.sh for your changes):" >&2
      echo "$unformatted" >&2
      exit 1
    fi
    echo "clang-format: every file formatted" ;;
  --all) sources | xargs -r clang-format -i ;;
  "")
    base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
    { git diff --name-only "$base"; git ls-files --others --exclude-standard; } | sort -u |
      grep -E '^(src|tests|bench|fuzz|tools|web)/.*\.(cpp|h)$' | while read -r f; do
        [ -f "$f" ] && clang-format -i "$f"
      done ;;
  *) echo "usage: scripts/format.sh [--all|--check]" >&2; exit 2 ;;
esac
