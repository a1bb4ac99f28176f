#!/usr/bin/env bash
# Fails when a folder under src/ includes a header of a layer it does not link. The rule comes
# from the link graph (written by the build as GRAPH_FILE): a layer sees its own folder, the
# layers it links directly or through them, and the single interface headers it declares it uses.
src=${1:?usage: check_layering.sh SRC_DIR GRAPH_FILE}
graph=${2:?usage: check_layering.sh SRC_DIR GRAPH_FILE}
status=0
checked=0
while IFS=$'\t' read -r folder allowed uses; do
  [ -d "$src/$folder" ] || continue
  checked=$((checked + 1))
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    header=${hit#*#include \"}
    header=${header%%\"*}
    other=${header%%/*}
    [ "$other" = "$header" ] && continue # a path without a folder is the file's own neighbour
    case " $allowed " in *" $other "*) continue ;; esac
    case " $uses " in *" $header "*) continue ;; esac
    echo "'$folder' does not link '$other': $hit"
    status=1
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$src/$folder")
done < "$graph"
if [ "$checked" -eq 0 ]; then
  echo "no layer folders found in $graph"; exit 1
fi
exit $status
