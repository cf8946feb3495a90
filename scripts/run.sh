#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo configuration and demo
# stores on first start, and starts Kolvatur on the embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/stage/kolvatur-admin init-demo
exec build/stage/Kolvatur
