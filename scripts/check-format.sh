#!/bin/sh
# Every C++ source follows the repository's .clang-format. Lists the files that don't and
# exits 1; `scripts/check-format.sh --fix` formats them in place.
set -eu
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "check-format: $format is not installed (apt-get install clang-format)" >&2
    exit 2
fi
# The formatting differs between clang-format versions: the tree is kept with 14.
version=$("$format" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != 14 ] && [ "${1:-}" != "--fix" ]; then
    echo "check-format: needs clang-format 14 (found ${version:-an unknown version}); skipped" >&2
    exit 77
fi
files=$(git ls-files -- '*.cpp' '*.h' ':!tests/data' 2>/dev/null || find . -path ./build -prune -o -path ./tests/data -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs -r "$format" -i
    exit 0
fi
# One run over every file: clang-format names each place that differs.
bad=$(echo "$files" | xargs -r "$format" --dry-run 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "$bad" | sed 's/^/check-format: differs from .clang-format: /' >&2
    echo "check-format: $(echo "$bad" | wc -l) file(s) to format (scripts/check-format.sh --fix)" >&2
    exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files follow .clang-format"
