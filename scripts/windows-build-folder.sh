# Sourced by the Windows scripts: sets root (the project) and build, the build folder named by the
# first argument or else build-windows/, made if missing and as an absolute path (Wine takes only
# absolute prefixes), and drops that argument.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
shift || true
