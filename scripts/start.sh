#!/usr/bin/env bash
# Sets up the machine, builds Vellmor and starts the standalone program.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

app="$root/build/plugin/Vellmor_artefacts/Release/Standalone/Vellmor"
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: starting Vellmor on a virtual one (xvfb-run)."
    exec xvfb-run -a "$app"
fi
exec "$app"
