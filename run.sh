#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Pinora.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec build/pinora "$@"
