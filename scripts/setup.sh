# Sourced by ./run, ./test and fuzz/run: installs the Debian packages the build needs, if any are
# missing. Recommended packages are left out: none of them is needed to build, test or play. The save
# window's file dialog uses zenity or kdialog where the desktop has one; the game says so where it has
# neither, so neither is installed here. ./test and fuzz/run add clang with its sanitizer runtimes
# (./test has clang check the sources of the fuzz build).
TYR5_PACKAGES="ccache cmake ninja-build g++ pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
  libboost-dev libvorbis-dev libogg-dev gettext fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core
  xvfb xauth libgtest-dev libbenchmark-dev lld"

# Arguments name packages wanted on top of the common ones.
tyr5_install_packages() {
    local missing=()
    for p in $TYR5_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        # Without root and without sudo nothing can be installed here: say what is missing and how
        # root installs it.
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Missing Debian packages: ${missing[*]}" >&2
            echo "Install them as root (there is no sudo here), then run this again:" >&2
            echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Parallel jobs for builds, tests and fuzzing: TYR5_JOBS when set, otherwise one per CPU.
tyr5_jobs() {
    if [ -n "${TYR5_JOBS:-}" ]; then
        echo "$TYR5_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}

# Let ccache share objects between clones of the tree (CI builds a fresh clone on the same machine).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
