#!/usr/bin/env bash
# The layering check itself, on a fixture: an include of a layer that is not linked is reported,
# a declared interface header is not, and the check fails.
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/data/layering
out=$(cd "$fixture" && "$here/check_layering.sh" src graph.tsv)
status=$?
if [ $status -ne 1 ]; then
  echo "expected the check to fail (1), it returned $status"; echo "$out"; exit 1
fi
if ! diff <(echo "$out") "$fixture/expected.txt"; then
  echo "the check reported other lines than expected"; exit 1
fi
