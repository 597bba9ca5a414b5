#!/usr/bin/env bash
# The slow route occupied many times over (each answer is followed at once by the next request,
# more requests than the slow pool has workers) while clients fetch the static file.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"
trap bench_hold_stop EXIT

slow=${BENCH_SLOW_REQUESTS:-20}
connections=${BENCH_SLOW_SCENARIO_CONNECTIONS:-10}
bench_title "Slow route occupied $slow times over, $connections clients fetching the file"

probe=$(curl -s -o /dev/null -w '%{http_code}' \
  "http://127.0.0.1:${BENCH_SERVER_PORT}/api/test-hooks/slow?ms=0")
if [ "$probe" != 200 ]; then
  bench_record FAIL "slow route available" "GET /api/test-hooks/slow answered $probe: build with -DCLASSROOM_TEST_HOOKS=ON"
  exit 0
fi

bench_table_header
bench_wrk "classroom-server, $connections clients, slow idle" "$BENCH_SERVER_PORT" \
  "$BENCH_STATIC_PATH" "$connections"
if ! bench_hold_start slow-server "$BENCH_SERVER_PORT" "$slow" "$BENCH_SLOW_PATH" --repeat; then
  bench_record FAIL "$slow slow requests sent" "see $HOLD_LOG"
  exit 0
fi
sleep 1
bench_wrk "classroom-server, $connections clients, $slow slow" "$BENCH_SERVER_PORT" \
  "$BENCH_STATIC_PATH" "$connections"
ours_p99=$WRK_P99_MS
bench_hold_stop >/dev/null
summary=$HOLD_SUMMARY
echo "slow requests: $summary"

failed=$(bench_field "$summary" failed_answers)
answers=$(bench_field "$summary" answers)
[ "${failed:-1}" = 0 ] ||
  bench_record FAIL "slow route answered 200 under load" "$summary"
bench_expect "$slow busy slow routes: static p99 <= 50 ms" "$ours_p99 <= 50" \
  "p99 $ours_p99 ms; $answers slow answers meanwhile"
