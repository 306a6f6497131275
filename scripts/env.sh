# Sourced by the build scripts: settings that let ccache serve a build from any clone.
REPO_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$REPO_ROOT"
# Debug info would otherwise tie each cache entry to the build folder it was made in.
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="time_macros,include_file_mtime,include_file_ctime"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
JOBS="${JOBS:-$(nproc)}"

# A program built by juce_add_gui_app in a build folder (<target>_artefacts/<config>/<name>);
# prints nothing when it is not there.
find_program_binary() {
  find "$1" -type f -perm -u+x -path "*_artefacts/*/$2" 2>/dev/null | head -n 1
}
