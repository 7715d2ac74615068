# Shared by scripts/run, scripts/test and .ci/run: configure and build the trees, start the program.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

# Configures and builds one build tree. Usage: build_tree <build dir> <cmake args...>
build_tree() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# The release tree: what scripts/run builds and starts.
release_dir="$root/build/release"
release_program="$release_dir/bin/vantrel"
release_args=(--basepath "$release_dir/bin")

build_release() {
  build_tree "$release_dir" -DCMAKE_BUILD_TYPE=Release -DVANTREL_SANITIZE=OFF -DVANTREL_TESTS=OFF
}

# True once the release tree holds the program.
release_has_program() {
  [ -x "$release_program" ]
}

list_release() {
  echo "Built into $release_dir/bin:"
  ls -1 "$release_dir/bin" 2>/dev/null || true
}

# Runs the command under a private X server when no display is set.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}

# Starts the command, waits up to 60 s for its first visible window, asks it to quit with
# SIGTERM and requires exit code 0 within 30 s. Needs a display.
run_until_first_window() {
  "$@" &
  local pid=$! rc=0 finished=""
  if ! timeout 60 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null; then
    echo "run: $1 showed no window within 60 s" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    return 1
  fi
  kill -TERM "$pid"
  sleep 30 &
  local sleeper=$!
  wait -n -p finished "$pid" "$sleeper" || rc=$?
  if [ "$finished" != "$pid" ]; then
    echo "run: $1 did not quit within 30 s of SIGTERM" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    return 1
  fi
  kill "$sleeper" 2>/dev/null || true
  wait "$sleeper" 2>/dev/null || true
  if [ "$rc" -ne 0 ]; then
    echo "run: $1 exited with code $rc after SIGTERM" >&2
    return 1
  fi
  echo "run: $1 showed its window and quit with code 0"
}
