# Starting and stopping the chat servers that the load program measures.
# Sourced by run.sh and smoke.sh. Each start picks a random free port on
# 127.0.0.1 (retrying when it is taken) and returns once the server listens;
# it sets server_pid and server_port.

server_log=$(mktemp)
server_pid=
trap 'stop_server; rm -f "$server_log"' EXIT

# wait_for_text PID TEXT: true once TEXT is in the server's log, false when
# the process ended first or 10 seconds passed.
wait_for_text() {
  local pid=$1 text=$2
  for _ in $(seq 100); do
    grep -q -- "$text" "$server_log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

random_port() { echo $((20000 + RANDOM % 40000)); }

# start_yoriba_host BINARY [OPTION...]
start_yoriba_host() {
  local binary=$1
  shift
  for _ in $(seq 20); do
    server_port=$(random_port)
    "$binary" --port "$server_port" --address 127.0.0.1 "$@" >"$server_log" 2>&1 &
    server_pid=$!
    # The token is the last debug line of a successful start.
    wait_for_text "$server_pid" "Address:YR" && return 0
    stop_server
  done
  echo "could not start $binary" >&2
  return 1
}

# start_ncat_chat MAX_CONNECTIONS
start_ncat_chat() {
  local max=$1
  for _ in $(seq 20); do
    server_port=$(random_port)
    # ncat does not raise its own limit on open files.
    (ulimit -n "$(ulimit -Hn)" && exec ncat -v -l 127.0.0.1 "$server_port" --chat --max-conns "$max") \
      >"$server_log" 2>&1 &
    server_pid=$!
    wait_for_text "$server_pid" "Listening on" && return 0
    stop_server
  done
  echo "could not start ncat --chat" >&2
  return 1
}

# Ends the server and waits for it, by force after 15 seconds.
stop_server() {
  [[ -n "$server_pid" ]] || return 0
  kill -TERM "$server_pid" 2>/dev/null || true
  for _ in $(seq 150); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}
