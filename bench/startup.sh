#!/usr/bin/env bash
# Compares the program with a bare WebKitGTK window opening the service's page
# directly: start-up time, memory of the process tree, and CPU ticks when idle.
# Runs inside scripts/sandbox (it needs the service, the test CA and a display):
#   scripts/sandbox --devservice BUILD/devservice/zenvaro-devservice -- \
#     bench/startup.sh BUILD/src/shell/gtk/zenvaro BUILD/bench/bare_window [runs]
set -euo pipefail

(($# >= 2 && $# <= 3)) || { echo "usage: $0 ZENVARO BARE_WINDOW [runs]" >&2; exit 2; }
program=$1
bare=$2
runs=${3:-5}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "runs must be a positive number" >&2; exit 2; }
: "${ZENVARO_CONTROL_URL:?run inside scripts/sandbox with the development service}"
url="https://${ZENVARO_SERVICE_HOST:-zenvaro.test}/"
settle_s=3
idle_s=5
ticks_per_s=$(getconf CLK_TCK)

# Both windows show the page's title, so the load is seen the same way in both.
home_title=$(curl -sf "$url" | sed -n 's:.*<title>\(.*\)</title>.*:\1:p' | head -n 1 |
  sed 's/&amp;/\&/g; s/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&#39;/'"'"'/g')
[[ -n $home_title ]] || { echo "could not read the home page's title from $url" >&2; exit 1; }

now_us() { echo "${EPOCHREALTIME/./}"; }

tree() {
  local pid=$1 child kids=()
  [[ -d /proc/$pid ]] || return 0
  echo "$pid"
  read -r -a kids < <(cat /proc/"$pid"/task/*/children 2>/dev/null | tr '\n' ' ') || true
  for child in "${kids[@]}"; do
    tree "$child"
  done
}

pss_kb() {
  local sum=0 pid value
  for pid in $(tree "$1"); do
    value=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    sum=$((sum + ${value:-0}))
  done
  echo "$sum"
}

cpu_ticks() {
  local sum=0 pid stat fields
  for pid in $(tree "$1"); do
    stat=$(cat /proc/"$pid"/stat 2>/dev/null) || continue
    # Fields after the command name, which may hold spaces: utime and stime are fields 14 and 15.
    read -r -a fields <<<"${stat##*) }"
    sum=$((sum + fields[11] + fields[12]))
  done
  echo "$sum"
}

# Waits for a window of the process whose name is the home page's title,
# polling every 20 ms; prints the microseconds since the spawn.
wait_for_title() {
  local pid=$1 started=$2 deadline=$(($2 + 60 * 1000000)) window name
  while (($(now_us) < deadline)); do
    for window in $(xdotool search --pid "$pid" 2>/dev/null || true); do
      name=$(xdotool getwindowname "$window" 2>/dev/null || true)
      if [[ $name == "$home_title" ]]; then
        echo $(($(now_us) - started))
        return 0
      fi
    done
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}

# Microseconds from the spawn to the service's log entry of GET /.
request_after() {
  local started=$1 stamp
  stamp=$(curl -sf "$ZENVARO_CONTROL_URL/log?path=/" | jq -r '.[0].time // empty')
  [[ -n $stamp ]] || { echo "-"; return; }
  echo $(($(date -d "$stamp" +%s%6N) - started))
}

stop() {
  local pid=$1 victim
  for victim in $(tree "$pid"); do kill -KILL "$victim" 2>/dev/null || true; done
  wait "$pid" 2>/dev/null || true
}

declare -A results
run_one() {
  local name=$1 out pid started title_us request_us own_ms pss cpu0 cpu1
  shift
  out=$(mktemp)
  curl -sf -X DELETE "$ZENVARO_CONTROL_URL/log" >/dev/null
  started=$(now_us)
  "$@" >"$out" 2>/dev/null &
  pid=$!
  if ! title_us=$(wait_for_title "$pid" "$started"); then
    stop "$pid"
    echo "$name: the home page did not load" >&2
    exit 1
  fi
  request_us=$(request_after "$started")
  sleep "$settle_s"
  pss=$(pss_kb "$pid")
  cpu0=$(cpu_ticks "$pid")
  sleep "$idle_s"
  cpu1=$(cpu_ticks "$pid")
  own_ms=$(awk '/^loaded / {print $2}' "$out")
  stop "$pid"
  rm -f "$out"
  results[$name.title]+="$((title_us / 1000)) "
  [[ $request_us == - ]] || results[$name.request]+="$((request_us / 1000)) "
  [[ -z $own_ms ]] || results[$name.own]+="$own_ms "
  results[$name.pss]+="$((pss / 1024)) "
  results[$name.cpu]+="$((cpu1 - cpu0)) "
}

for ((i = 1; i <= runs; i++)); do
  run_one program "$program"
  run_one bare "$bare" "$url"
done

stat_of() { # median or min of a list of numbers
  tr ' ' '\n' <<<"$2" | grep . | sort -n | awk -v which="$1" '
    { v[NR] = $1 }
    END { if (NR == 0) { print "-"; exit }
          if (which == "min") print v[1]
          else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

echo "$runs runs each, alternating; $url; idle CPU over ${idle_s} s starting ${settle_s} s after load"
echo "start-up: spawn to the window title becoming the home page's title (\"$home_title\"),"
echo "  polled with xdotool every 20 ms, the same way for both programs"
printf '%-34s %12s %12s %12s %12s %8s\n' "figure" "program med" "program min" "bare med" "bare min" "ratio"
row() {
  local label=$1 key=$2 pm bm
  pm=$(stat_of median "${results[program.$key]:-}")
  bm=$(stat_of median "${results[bare.$key]:-}")
  printf '%-34s %12s %12s %12s %12s %8s\n' "$label" "$pm" "$(stat_of min "${results[program.$key]:-}")" \
    "$bm" "$(stat_of min "${results[bare.$key]:-}")" "$(ratio "$pm" "$bm")"
}
row "start-up to home title (ms)" title
row "spawn to GET / logged (ms)" request
row "memory, tree PSS (MiB)" pss
row "idle CPU, tree (ticks/${idle_s}s)" cpu
echo "bare window's own load-finished line (ms from process start): median $(stat_of median "${results[bare.own]:-}"), min $(stat_of min "${results[bare.own]:-}")"
echo "(${ticks_per_s} ticks per second)"
