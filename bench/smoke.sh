#!/usr/bin/env bash
# A short run of the load program against a real yoriba-host on 127.0.0.1:
# 5 guests, 2 of them sending 20 lines each. Fails unless every guest gets
# every line once and in order, so that the load program cannot rot.
#   bench/smoke.sh path/to/yoriba-host path/to/yoriba-load
set -euo pipefail
host=$1
load=$2
source "$(dirname "$0")/servers.sh"

# All guests come from 127.0.0.1: no limit per address, no input pacing.
start_yoriba_host "$host" --input-rate 0 --input-bytes 0 --max-per-address 0 --connect-rate 0
status=0
"$load" --port "$server_port" --host-pid "$server_pid" --guests 5 --speakers 2 --lines 20 \
  --time-limit 20 || status=$?
stop_server
exit "$status"
