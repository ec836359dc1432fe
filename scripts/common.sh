# Shared by the scripts: the project root and the tools they need.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Installs the Debian packages a script needs when their commands are missing.
need_packages() {
    local missing=()
    local pair
    for pair in "$@"; do
        local cmd="${pair%%:*}" pkg="${pair#*:}"
        command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        if [ "$(id -u)" -eq 0 ]; then
            apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
        else
            sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
        fi
    fi
}

need_build_tools() {
    need_packages cmake:cmake g++:g++ ninja:ninja-build
    if [ ! -d /usr/include/gtest ] || [ ! -d /usr/include/gmock ]; then
        need_packages __gtest__:libgtest-dev __gmock__:libgmock-dev
    fi
    if [ ! -d /usr/include/benchmark ]; then
        need_packages __benchmark__:libbenchmark-dev
    fi
    if [ ! -f /usr/include/utf8proc.h ]; then
        need_packages __utf8proc__:libutf8proc-dev
    fi
    if [ ! -f /usr/include/pcre2.h ]; then
        need_packages __pcre2__:libpcre2-dev pkg-config:pkg-config
    fi
}

# configure_build DIR TYPE [cmake args...]
# Configures DIR when it has no build files yet, or when it was configured
# with other options (say scripts/run's tree without tests or benchmarks, then
# used by scripts/bench). Every option of the project is passed with its
# default unless the caller sets it, so that an option dropped from the call
# goes back to its default instead of keeping a cached value.
configure_build() {
    local dir="$1" type="$2"
    shift 2
    local args=(-G Ninja -DCMAKE_BUILD_TYPE="$type"
        -DK_SANITIZE=OFF -DK_TESTS=ON -DK_BENCH=ON -DK_WERROR=OFF "$@")
    local stamp="$ROOT/$dir/.configured-with"
    if [ ! -f "$ROOT/$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${args[*]}" ]; then
        cmake -S "$ROOT" -B "$ROOT/$dir" "${args[@]}" >/dev/null
        printf '%s' "${args[*]}" >"$stamp"
    fi
}
