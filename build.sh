#!/usr/bin/env bash
# Set-up, build and run in one place, so that a fresh Debian 12 machine needs nothing else.
#   ./build.sh run     install what is missing, build, start the client (and the demo game twdemo
#                      when nothing listens on 127.0.0.1:1234; it is stopped when the client exits)
#   ./build.sh demo    install what is missing, build, start the demo game alone (options: twdemo --help)
#   ./build.sh test    install what is missing, build with sanitizers, run every test
#   ./build.sh bench   install what is missing, build optimised, run the benchmarks
#   ./build.sh fuzz [seconds]  build the fuzz targets with clang and run each (60 s by default), two
#                      at a time; "test" runs them for 20 s each after the tests
#   ./build.sh package install what is missing, build optimised with Debian's hardening flags, make
#                      build-package/package/twclient_<version>_<arch>.deb and check it with lintian
# JOBS limits the build's parallel jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-webengine-dev libsdl2-mixer-dev
          timgm6mb-soundfont libbenchmark-dev xvfb xauth xdotool imagemagick sox fonts-dejavu-core
          clang libclang-rt-14-dev zlib1g-dev libssl-dev openssl qt6-speech-dev
          at-spi2-core python3-pyatspi dbus qt6-speech-speechd-plugin speech-dispatcher-espeak-ng python3-twisted
          lintian appstream desktop-file-utils librsvg2-bin dpkg-dev file libpcre2-dev libvectorscan-dev)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {   # $1 build dir, rest: cmake options
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "${JOBS:-$(nproc)}"
}

# Makes the Debian package of a built tree and checks it: lintian with no errors, the desktop entry
# and the AppStream data as installed.
package_and_check() {   # $1 build dir
    local dir=$1
    rm -rf "$dir/package"
    (cd "$dir" && cpack -G DEB)
    local deb
    deb=$(ls "$dir"/package/twclient_*.deb)
    lintian --fail-on error --tag-display-limit 0 "$deb"
    local root
    root=$(mktemp -d)
    dpkg-deb -x "$deb" "$root"
    desktop-file-validate "$root"/usr/share/applications/*.desktop
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
    rm -rf "$root"
    echo "package checked: $deb"
}

listening() {   # $1 port on 127.0.0.1
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

runtime_dir() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
        export XDG_RUNTIME_DIR
        XDG_RUNTIME_DIR=$(mktemp -d /tmp/twclient-runtime.XXXXXX)
        chmod 700 "$XDG_RUNTIME_DIR"
    fi
}

# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs each for
# $1 seconds from the seed corpus in fuzz/corpus, two at a time (FUZZ_RUNS); what they find is kept in
# build-fuzz/corpus, and a failing input in build-fuzz/artifacts. FUZZ_JOBS limits the build's jobs
# (all cores by default).
fuzz_one() {   # $1 target, $2 seconds; the log goes to build-fuzz/<name>.log
    local f=$1 name=${1##*/fuzz_}
    mkdir -p "build-fuzz/corpus/$name" build-fuzz/artifacts
    "$f" -max_total_time="$2" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "build-fuzz/corpus/$name" "fuzz/corpus/$name" \
        > "build-fuzz/$name.log" 2>&1
}

run_fuzz() {
    local seconds=$1
    if ! command -v clang++ >/dev/null; then
        echo "clang++ not found: fuzz targets skipped" >&2
        return 0
    fi
    CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-fuzz --parallel "${FUZZ_JOBS:-$(nproc)}"
    local failed=() targets=() pids=()
    for f in build-fuzz/fuzz_*; do
        [ -x "$f" ] && [ -f "$f" ] && targets+=("$f")
    done
    local runs=${FUZZ_RUNS:-2} next=0
    while [ "$next" -lt ${#targets[@]} ]; do
        pids=()
        for ((k = 0; k < runs && next < ${#targets[@]}; k++, next++)); do
            echo "== ${targets[$next]##*/}: $seconds s"
            fuzz_one "${targets[$next]}" "$seconds" &
            pids+=("$!:${targets[$next]##*/fuzz_}")
        done
        for p in "${pids[@]}"; do
            local name=${p#*:}
            if ! wait "${p%%:*}"; then
                tail -n 40 "build-fuzz/$name.log"
                failed+=("$name")
            else
                echo "fuzz_$name: $(grep -E '^Done|stat::number_of_executed_units' "build-fuzz/$name.log" | tail -n 1)"
            fi
        done
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "fuzz targets failed: ${failed[*]}" >&2
        return 1
    fi
}

case "${1:-run}" in
    install)
        install_missing ;;
    run)
        install_missing
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        runtime_dir
        demo_pid=""
        if ! listening 1234; then
            build/demo/twdemo &
            demo_pid=$!
            trap 'kill "$demo_pid" 2>/dev/null || true' EXIT
            for _ in $(seq 50); do listening 1235 && break; sleep 0.1; done
        fi
        build/twclient ;;
    demo)
        install_missing
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        exec build/demo/twdemo "${@:2}" ;;
    test)
        install_missing
        configure_and_build build-test -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF
        runtime_dir
        export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
        (cd build-test && ctest --output-on-failure --parallel "$(nproc)")
        # The packaging checked on the tree just built: its sanitizer build is not one to install
        # (./build.sh package makes that), but the rules, the files and lintian's verdict are the same.
        package_and_check build-test
        run_fuzz 20 ;;
    package)
        install_missing
        export DEB_BUILD_MAINT_OPTIONS=hardening=+all
        CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
            configure_and_build build-package -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF
        package_and_check build-package ;;
    fuzz)
        install_missing
        run_fuzz "${2:-60}" ;;
    bench)
        install_missing
        configure_and_build build-bench -DCMAKE_BUILD_TYPE=Release
        runtime_dir
        export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
        for b in build-bench/bench/bench_*; do [ -x "$b" ] && "$b"; done ;;
    *)
        echo "usage: $0 [run|demo|test|bench|fuzz [seconds]|package|install]" >&2; exit 2 ;;
esac
