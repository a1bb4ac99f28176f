#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer under AddressSanitizer and UBSan.
#
#   scripts/fuzz.sh [TARGET|all] [MINUTES]   build, then run one target (or all at once) for
#                                            MINUTES (default 10), then turn what it found into
#                                            fixtures under tests/data/fuzz/TARGET/
#   scripts/fuzz.sh build                    only build the targets
#   scripts/fuzz.sh list                     list the targets
#   scripts/fuzz.sh run TARGET FILE...       run the target once on each file (a reproduction)
#
# Needs clang 16 or later with libFuzzer (scripts/install-deps.sh --fuzz; PINORA_FUZZ_CXX picks
# another clang++). The build lives in build-fuzz/ (PINORA_FUZZ_BUILD), apart from the normal
# build; the corpora, logs and raw findings live in ${XDG_CACHE_HOME:-~/.cache}/pinora-fuzz/TARGET/
# (PINORA_FUZZ_CACHE), outside the repository.
# Every input runs with a memory limit of 2 GB and a time limit of 1 s: breaking either is a
# fault like a crash. Fuzzers run under nice (PINORA_FUZZ_NICE, default 19); PINORA_FUZZ_FLAGS adds
# libFuzzer options (e.g. "-fork=1 -ignore_crashes=1 -ignore_timeouts=1" to go on past findings).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PINORA_FUZZ_BUILD:-$root/build-fuzz}
cache=${PINORA_FUZZ_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinora-fuzz}
niceness=${PINORA_FUZZ_NICE:-19}
cxx=${PINORA_FUZZ_CXX:-clang++-16}
# Qt and fontconfig keep caches for the life of the process, which LeakSanitizer reports at
# every exit; growth that matters is caught by the memory limit instead.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

targets() { find "$root/fuzz" -name '*_fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort; }
source_of() { find "$root/fuzz" -name "$1.cpp" | head -n1; }

# Dictionaries and the test fixtures each target starts from, besides its own seeds.
dictionaries() {
  case $1 in
    board_document_fuzz | settings_document_fuzz | board_dump_fuzz) echo json ;;
    zip_reader_fuzz) echo zip ;;
    backup_reader_fuzz) echo zip json ;;
    markdown_import_fuzz) echo markdown html ;;
    page_metadata_fuzz | richtext_reader_fuzz) echo html ;;
    web_address_fuzz) echo url ;;
    picture_size_fuzz) echo picture ;;
  esac
}
fixtures() {
  case $1 in
    board_document_fuzz) find "$root/tests/data" -name 'board*.json' ;;
    settings_document_fuzz) find "$root/tests/data" -name 'settings*.json' ;;
    markdown_import_fuzz) find "$root/tests/data/import" -name '*.md' ;;
    board_dump_fuzz) find "$root/tests/data/import" -name '*.json' ;;
  esac
  [ -d "$root/tests/data/fuzz/$1" ] && find "$root/tests/data/fuzz/$1" -type f
  return 0
}

build_targets() {
  command -v "$cxx" >/dev/null || { echo "$cxx is needed: scripts/install-deps.sh --fuzz" >&2; exit 1; }
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
      -DPINORA_FUZZ=ON
  fi
  cmake --build "$build" -j "${PINORA_FUZZ_JOBS:-$(nproc)}" --target fuzz
}

# Shrinks each new finding and keeps it as a fixture for a regression test.
keep_findings() {
  local target=$1 exe=$build/fuzz/$1 found=$cache/$1/findings kept=0
  mkdir -p "$found/kept" "$root/tests/data/fuzz/$target"
  for artifact in "$found"/crash-* "$found"/timeout-* "$found"/oom-* "$found"/leak-* "$found"/slow-unit-*; do
    [ -f "$artifact" ] || continue
    local name
    name=$(basename "$artifact")
    # A machine busy with other work can make any input miss its second: one that runs in time
    # on its own is not kept.
    if [[ $name == timeout-* || $name == slow-unit-* ]] && "$exe" -timeout=1 -rss_limit_mb=2048 "$artifact" \
      >"$found/kept/$name.rerun.log" 2>&1; then
      mv "$artifact" "$found/kept/"
      echo "$target: $name ran in time on its own; not kept"
      continue
    fi
    local fixture=$root/tests/data/fuzz/$target/${name%%-*}-$(sha1sum "$artifact" | cut -c1-12)
    if ! "$exe" -minimize_crash=1 -max_total_time=60 -timeout=1 -rss_limit_mb=2048 \
      -exact_artifact_path="$fixture" "$artifact" >"$found/kept/$name.minimize.log" 2>&1 || [ ! -s "$fixture" ]; then
      cp "$artifact" "$fixture"
    fi
    mv "$artifact" "$found/kept/"
    echo "$target: $name kept as ${fixture#"$root"/} ($(stat -c %s "$fixture") bytes);" \
      "add a regression test that reads it and fix the fault"
    kept=$((kept + 1))
  done
  [ "$kept" -eq 0 ] || return 1
}

fuzz_one() {
  local target=$1 minutes=$2 src dict
  src=$(source_of "$target")
  [ -n "$src" ] || { echo "no such target: $target (scripts/fuzz.sh list)" >&2; return 2; }
  local work=$cache/$target
  mkdir -p "$work/corpus" "$work/findings"
  # Seeds: the target's own, the test fixtures, earlier findings.
  local seeds=$(dirname "$src")/corpus/${target%_fuzz}
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
  while read -r f; do
    [ -n "$f" ] && cp -n "$f" "$work/corpus/$(basename "$(dirname "$f")")-$(basename "$f")"
  done < <(fixtures "$target")
  dict=$work/$target.dict
  : >"$dict"
  for d in $(dictionaries "$target"); do cat "$root/fuzz/dictionaries/$d.dict" >>"$dict"; done
  echo "$target: fuzzing for $minutes min; log in $work/fuzz.log"
  nice -n "$niceness" "$build/fuzz/$target" "$work/corpus" -dict="$dict" -rss_limit_mb=2048 -timeout=1 \
    -max_len="${PINORA_FUZZ_MAX_LEN:-65536}" -max_total_time=$((minutes * 60)) -print_final_stats=1 \
    -artifact_prefix="$work/findings/" ${PINORA_FUZZ_FLAGS:-} >"$work/fuzz.log" 2>&1 || true
  grep -E '^#[0-9]+ +(DONE|pulse|NEW|REDUCE)' "$work/fuzz.log" | tail -n1 | sed "s/^/$target: /"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/fuzz.log" | sed "s/^/$target: /"
  keep_findings "$target"
}

case ${1:-all} in
  build) build_targets ;;
  list) targets ;;
  run)
    shift
    target=${1:?which target?}
    shift
    "$build/fuzz/$target" -rss_limit_mb=2048 -timeout=1 "$@"
    ;;
  *)
    which=${1:-all}
    minutes=${2:-10}
    build_targets
    if [ "$which" = all ]; then
      status=0
      for t in $(targets); do fuzz_one "$t" "$minutes" & done
      for job in $(jobs -p); do wait "$job" || status=1; done
      exit $status
    fi
    fuzz_one "$which" "$minutes"
    ;;
esac
