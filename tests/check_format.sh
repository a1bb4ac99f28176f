#!/usr/bin/env bash
# Fails when a C++ source under the given folders differs from what .clang-format makes of it.
# The style file was written for clang-format 14 (Debian 12's); other major versions format some
# constructs differently, so with those the check is skipped rather than failed.
root=${1:?usage: check_format.sh REPO_ROOT}
tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null; then
  echo "clang-format is not installed; skipping"; exit 77
fi
major=$("$tool" --version | sed -nE 's/.*version ([0-9]+)\..*/\1/p')
if [ "$major" != 14 ]; then
  echo "clang-format $major is not the version the style was written for (14); skipping"; exit 77
fi
cd "$root" || exit 1
mapfile -d '' files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
bad=()
for f in "${files[@]}"; do
  "$tool" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted (run clang-format -i on them):"; printf '  %s\n' "${bad[@]}"; exit 1
fi
echo "${#files[@]} files formatted"
