#!/usr/bin/env bash
# Inside the sandbox: stress_selfcheck_loop.sh BINARY RUNS REPORTS-FOLDER
set -uo pipefail
binary=$1 runs=$2 reports=$3
passes=0 failures=0 crashes=0
for ((run = 1; run <= runs; run++)); do
  report="$ZENVARO_SANDBOX/stress-report.json"
  rm -f "$report"
  before=$(find "$reports" -type f | wc -l)
  status=0
  ZENVARO_SMOKE=$report timeout 400 "$binary" >"$ZENVARO_SANDBOX/stress-stderr.txt" 2>&1 || status=$?
  after=$(find "$reports" -type f | wc -l)
  if ((after > before || status > 128)); then
    crashes=$((crashes + 1)); outcome="crash (status $status)"
    cp "$ZENVARO_SANDBOX/stress-stderr.txt" "$reports/run-$run-stderr.txt"
  elif ((status == 0)) && [[ -f $report ]] && grep -q '"ok": true' "$report"; then
    passes=$((passes + 1)); outcome=pass
  else
    failures=$((failures + 1)); outcome="failure (status $status)"
    cp "$ZENVARO_SANDBOX/stress-stderr.txt" "$reports/run-$run-stderr.txt"
    [[ -f $report ]] && cp "$report" "$reports/run-$run-report.json"
  fi
  printf 'run %d/%d: %s\n' "$run" "$runs" "$outcome"
done
printf 'runs %d, passes %d, failures %d, crashes %d\n' "$runs" "$passes" "$failures" "$crashes"
printf 'sanitizer reports and failed runs: %s\n' "$reports"
((passes == runs))
