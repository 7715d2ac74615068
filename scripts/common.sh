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

# The release tree: what scripts/run builds and starts. Usage: set_release_tree <build dir>; the
# test tree has the same layout, so its tests start their own tree the same way.
set_release_tree() {
  release_dir="$1"
  release_program="$release_dir/bin/vantrel"
  release_args=(--basepath "$release_dir/bin")
}
set_release_tree "$root/build/release"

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

# The embedded community service: <tree>/bin/vantrel-community on 127.0.0.1, serving the tree's
# test data (<tree>/mirror), with its data folder kept in the user's data home.
embedded_service_pid=""
embedded_service_data() {
  echo "${XDG_DATA_HOME:-$HOME/.local/share}/Morvane Ltd/Vantrel/community"
}

# Starts the embedded service of the release tree and exports LINKMOOR_SERVICE_URL with its
# address; on port 47110, or on a free one when that is taken. Does nothing when
# LINKMOOR_SERVICE_URL is already set. Returns 1 with one line on standard error when the service
# does not start, or does not listen within five minutes (its first start packs the test data).
start_embedded_service() {
  if [ -n "${LINKMOOR_SERVICE_URL:-}" ]; then
    return 0
  fi
  local data log port line
  data="$(embedded_service_data)"
  log="$data.log"
  if ! mkdir -p "$(dirname "$data")" 2>/dev/null; then
    echo "run: the community service cannot start: cannot create $(dirname "$data")" >&2
    return 1
  fi
  for port in 47110 0; do
    "$release_dir/bin/vantrel-community" --data "$data" --mirror "$release_dir/mirror" --port "$port" \
      >"$log" 2>&1 </dev/null &
    embedded_service_pid=$!
    line=""
    local waited=0
    while [ -z "$line" ] && kill -0 "$embedded_service_pid" 2>/dev/null && [ "$waited" -lt 3000 ]; do
      sleep 0.1
      waited=$((waited + 1))
      line="$(grep -m1 -o 'listening on http://127\.0\.0\.1:[0-9]*' "$log" || true)"
    done
    if [ -n "$line" ]; then
      export LINKMOOR_SERVICE_URL="${line#listening on }"
      echo "run: community service at $LINKMOOR_SERVICE_URL, its data in $data"
      return 0
    fi
    stop_embedded_service
    if [ "$port" -ne 0 ] && grep -qi 'address already in use' "$log"; then
      continue
    fi
    break
  done
  local reason
  reason="$(grep -m1 'vantrel-community: ' "$log" | sed 's/^.*vantrel-community: //' || true)"
  echo "run: the community service did not start: ${reason:-no answer within five minutes} (log: $log)" >&2
  return 1
}

# Stops the embedded service with SIGTERM, and with SIGKILL when it has not ended after 10 s.
stop_embedded_service() {
  [ -n "$embedded_service_pid" ] || return 0
  kill -TERM "$embedded_service_pid" 2>/dev/null || true
  local waited=0
  while kill -0 "$embedded_service_pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -KILL "$embedded_service_pid" 2>/dev/null || true
  wait "$embedded_service_pid" 2>/dev/null || true
  embedded_service_pid=""
}

# Starts the release tree's program as scripts/run does: the embedded service first (unless
# LINKMOOR_SERVICE_URL names one), the program under a display with the arguments given, the
# service stopped afterwards. Answers the program's exit status, or 1 when the service did not start.
run_release_program() {
  start_embedded_service || return 1
  local status=0
  with_display "$release_program" "${release_args[@]}" "$@" || status=$?
  stop_embedded_service
  return "$status"
}

# Runs the command under a private X server when no display is set. The server never resets:
# by default an X server resets when its last client leaves, and a client that connects during
# the reset is refused, which ends a program that starts at that moment.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
  fi
}
