#!/usr/bin/env bash
# Fails when a lower layer includes an upper one.
src=${1:?usage: check_layering.sh SRC_DIR}
status=0
forbid() { # layer, forbidden layers...
  local layer=$1; shift
  [ -d "$src/$layer" ] || return 0
  for f in "$@"; do
    hits=$(grep -rnE "#include \"$f/" "$src/$layer" 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "layer '$layer' must not include '$f':"; echo "$hits"; status=1
    fi
  done
}
forbid support host persistence document richtext search io canvas cards app cli
forbid document host persistence richtext search io canvas cards app cli
forbid richtext host persistence document search io canvas cards app cli
forbid search host persistence richtext io canvas cards app cli
forbid persistence search io canvas cards app cli
forbid io search canvas cards app cli
forbid canvas search cards app cli host
forbid cards search app cli host
forbid host persistence document richtext search io canvas cards app cli
exit $status
