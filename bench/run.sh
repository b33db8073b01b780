#!/usr/bin/env bash
# Builds in Release, runs the codec benchmark, then the load program against
# yoriba-host and against ncat --chat (the same load, plain text lines) for
# 10, 100 and 1000 guests, and prints the figures as one table with the
# ratios, then one paced run with a guest that stops reading and one that
# reads 1 KB a second. yoriba-host runs without its input pacing and its
# limits per address, since the speakers send faster than any person, all
# from one address. Every run is bounded; the whole
# takes a few minutes.
#   bench/run.sh            (build directory: build-bench, or $BENCH_BUILD_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" ncat

build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYORIBA_BENCH=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target codec_bench yoriba-load yoriba-host -j2 >/dev/null

source "$root/bench/servers.sh"
out=$(mktemp -d)
trap 'stop_server; rm -rf "$out" "$server_log"' EXIT

echo "== codec benchmark"
"$build/bench/codec_bench" --benchmark_min_time=0.2 \
  --benchmark_out="$out/codec.csv" --benchmark_out_format=csv

# field NAME FILE: the value of NAME= in the RESULT line of FILE.
field() { grep -o "[ ]$1=[^ ]*" "$2" | head -1 | cut -d= -f2; }

# Every guest of the load program comes from 127.0.0.1, and the speakers
# send faster than any person: no limit per address, no input pacing.
no_address_limits=(--input-rate 0 --input-bytes 0 --max-per-address 0 --connect-rate 0)

# load TARGET GUESTS SPEAKERS LINES RATE [LOAD OPTION...]: one run; its
# output goes to a file named after its arguments.
load() {
  local target=$1 guests=$2 speakers=$3 lines=$4 rate=$5
  shift 5
  local file="$out/$target-$guests-$rate$tag${1:+-laggards}.txt" raw=()
  if [[ $target == yoriba ]]; then
    start_yoriba_host "$build/yoriba-host" "${no_address_limits[@]}"
  else
    start_ncat_chat $((guests + 16))
    raw=(--raw)
  fi
  echo "== $target: $guests guests, $speakers speakers x $lines lines, rate ${rate} (0: full speed)"
  "$build/yoriba-load" --port "$server_port" --host-pid "$server_pid" --guests "$guests" \
    --speakers "$speakers" --lines "$lines" --rate "$rate" --time-limit 120 "${raw[@]}" "$@" \
    >"$file" 2>&1 || true
  stop_server
  cat "$file"
}

# Lines per speaker at full speed, so that each run delivers about a million lines.
declare -A full_lines=([10]=5000 [100]=1000 [1000]=100)
tag=
for guests in 10 100 1000; do
  for target in yoriba ncat; do
    load "$target" "$guests" 10 "${full_lines[$guests]}" 0
    load "$target" "$guests" 10 300 100
  done
done

# Steady state at full speed: long enough runs (6 and 15 million lines) that
# logins and the first and last lines weigh little.
declare -A steady_lines=([100]=6000 [1000]=1500)
tag=-steady
for guests in 100 1000; do
  for target in yoriba ncat; do
    load "$target" "$guests" 10 "${steady_lines[$guests]}" 0
  done
done
tag=

# 100 paced guests, 400-byte padding so that about 0.6 MB a second goes to
# each guest, one that stops reading and one that reads 1 KB a second: the
# host ends both (5 s without progress, or past the 4 MiB queue) while the
# others' latency stays as in the plain paced run.
laggards=(--padding 400 --stopped-readers 1 --slow-readers 1)
load yoriba 100 10 1500 100 "${laggards[@]}"

# Table: yoriba-host against ncat --chat in the same run.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
ms() { awk -v us="$1" 'BEGIN { if (us == "") print "-"; else printf "%.1f", us / 1000 }'; }
mib() { awk -v kib="$1" 'BEGIN { if (kib == "") print "-"; else printf "%.1f", kib / 1024 }'; }
pair() { echo "${1:--} / ${2:--}"; }
# host CPU per delivered line, user + kernel, in ns
cpu() { awk -v u="$(field host_user_ns_per_line "$1")" -v s="$(field host_system_ns_per_line "$1")" \
  'BEGIN { if (u == "") print "-"; else printf "%d", u + s }'; }

echo
echo "Date: $(date -u '+%Y-%m-%d %H:%M UTC'); machine: $(nproc) cores," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), Linux $(uname -r)"
echo
echo "Codec at 16 MiB, bytes given per second of CPU time (same run):"
echo
echo "| operation | GB/s | × memcpy |"
echo "|---|---|---|"
rate_of() { grep "^\"$1/16777216\"" "$out/codec.csv" | cut -d, -f6; }
memcpy=$(rate_of BM_Memcpy)
for op in Memcpy EncodeString DecodeString; do
  r=$(rate_of "BM_$op")
  printf "| %s | %s | %s |\n" "$op" "$(awk -v r="$r" 'BEGIN { printf "%.2f", r / 1e9 }')" "$(ratio "$r" "$memcpy")"
done
echo
echo "Load: delivered lines/s = lines received by all guests / wall time; pairs are yoriba-host / ncat --chat."
echo
echo "| guests | load (10 speakers) | yoriba-host lines/s | ncat --chat lines/s | ratio | p50 ms | p99 ms | lost | reordered | login s | peak RSS MiB | host CPU ns/line |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
rows=()
for guests in 10 100 1000; do
  rows+=("$guests 0" "$guests 100")
  if [[ -n "${steady_lines[$guests]:-}" ]]; then rows+=("$guests 0-steady"); fi
done
for row in "${rows[@]}"; do
  read -r guests rate <<<"$row"
  y="$out/yoriba-$guests-$rate.txt"
  n="$out/ncat-$guests-$rate.txt"
  case $rate in
    0) what="full speed, ${full_lines[$guests]} lines each" ;;
    0-steady) what="full speed, steady state, ${steady_lines[$guests]} lines each" ;;
    *) what="100 lines/s each, 300 lines" ;;
  esac
  printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" "$guests" "$what" \
    "$(field lines_per_s "$y")" "$(field lines_per_s "$n")" \
    "$(ratio "$(field lines_per_s "$y")" "$(field lines_per_s "$n")")" \
    "$(pair "$(ms "$(field p50_us "$y")")" "$(ms "$(field p50_us "$n")")")" \
    "$(pair "$(ms "$(field p99_us "$y")")" "$(ms "$(field p99_us "$n")")")" \
    "$(pair "$(field lost "$y")" "$(field lost "$n")")" \
    "$(pair "$(field reordered "$y")" "$(field reordered "$n")")" \
    "$(pair "$(field login_s "$y")" "$(field login_s "$n")")" \
    "$(pair "$(mib "$(field host_peak_kib "$y")")" "$(mib "$(field host_peak_kib "$n")")")" \
    "$(pair "$(cpu "$y")" "$(cpu "$n")")"
done
echo
echo "Paced with laggards: 100 guests, 10 speakers x 100 lines/s, 1500 lines, 400-byte padding, one stopped and one 1 KB/s reader:"
echo
echo "| yoriba-host lines/s | p50 ms | p99 ms | max ms | lost | reordered | laggards ended | peak RSS MiB |"
echo "|---|---|---|---|---|---|---|---|"
l="$out/yoriba-100-100-laggards.txt"
printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n" "$(field lines_per_s "$l")" "$(ms "$(field p50_us "$l")")" \
  "$(ms "$(field p99_us "$l")")" "$(ms "$(field max_us "$l")")" "$(field lost "$l")" "$(field reordered "$l")" \
  "$(field laggards_ended "$l")" "$(mib "$(field host_peak_kib "$l")")"
