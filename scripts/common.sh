# Shared by scripts/run and scripts/test: installs what the machine lacks, then configures and
# builds a tree. Source it; it defines functions only.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages that building and running the programs need (scripts/run).
PARLEY_RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core
    libicu-dev libcli11-dev rapidjson-dev
    libuchardet-dev libpcre2-dev libxxhash-dev
)
# What the tests, the fuzz run, the format check and the real-window run need besides
# (scripts/test).
PARLEY_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format git nlohmann-json3-dev
    libgettextpo-dev gettext gettext-doc
    xvfb xdotool x11-utils openbox desktop-file-utils imagemagick
    xdg-utils shared-mime-info libglib2.0-bin x11-xkb-utils
    dpkg-dev file lintian appstream
    libxtst-dev libxdamage-dev
)

# ensure_packages PACKAGE...: installs those of them that are missing.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: packages missing (${missing[*]}) and neither root nor sudo available" >&2
            return 1
        fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}

# Every tracked C++ source must be as the repository's .clang-format formats it.
check_format() {
    if ! git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "not a git checkout: format check skipped"
        return 0
    fi
    local files=()
    mapfile -t files < <(git -C "$ROOT" ls-files '*.cpp' '*.h')
    (cd "$ROOT" && clang-format --dry-run -Werror "${files[@]}")
}
