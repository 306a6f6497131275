# Sourced by the build scripts: settings that let ccache serve a build from any clone.
REPO_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$REPO_ROOT"
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
JOBS="${JOBS:-$(nproc)}"
