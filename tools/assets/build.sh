#!/usr/bin/env bash
# Rebuilds assets/ from its sources. Run by hand when a source changes, never by the build: the results are
# committed. The npm packages go to a temporary folder; the Debian fonts and iso-codes must be installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  npm init -y >/dev/null
  npm install --no-audit --no-fund --ignore-scripts \
    lucide-static@0.545.0 @ibm/plex-sans@1.1.0 world-atlas@2.0.2 >/dev/null
)
python3 "$here/build.py" --modules "$work/node_modules" --out "$repo/assets"
