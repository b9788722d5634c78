#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds the game and its assets, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
exec build/bin/velderwick
