#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless under CTest,
# the data and window tests on both backends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
# The data and window tests run once more on a PostgreSQL server: a throwaway
# cluster on loopback that pg_virtualenv makes, hands to libpq through PGHOST,
# PGPORT, PGUSER and PGPASSWORD, and drops afterwards. Its data need not
# survive a crash, so it skips the disk flushes. Its folders are temporary
# even when run as root (-t), so a cluster left by a killed run never blocks
# the next one.
QT_QPA_PLATFORM=offscreen pg_virtualenv -t -o fsync=off -o full_page_writes=off -o synchronous_commit=off \
  ctest --output-on-failure --parallel 2 --timeout 600
