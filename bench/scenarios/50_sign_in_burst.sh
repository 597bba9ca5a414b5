#!/usr/bin/env bash
# A staff meeting arriving at once: many teachers sign in at the same moment (each with the
# captcha it fetched beforehand) while clients keep fetching the static file at a steady pace
# (each of them waits BENCH_PACE_MS between an answer and its next request, so they load the
# server without taking every free cycle from the sign-ins). Every password check costs the
# hashing work on purpose, so the burst shows how those checks are queued.
#
# Settings: BENCH_SIGN_IN_COUNT (default 50), BENCH_SIGN_IN_STATIC_CONNECTIONS (default 10),
# BENCH_PACE_MS (default 10).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

count="${BENCH_SIGN_IN_COUNT:-50}"
connections="${BENCH_SIGN_IN_STATIC_CONNECTIONS:-10}"
work="$BENCH_TEMP/sign_in_burst"
password="bench-teacher-246810"
mkdir -p "$work"

export BENCH_PACE_MS="${BENCH_PACE_MS:-10}"
bench_title "Sign-in burst: $count teachers at once, $connections clients fetching the file every $BENCH_PACE_MS ms"

teach_password="$(bench_teach_password)"
if ! bench_sign_in_teacher teach "$teach_password" "$work/admin.jar"; then
  bench_record FAIL "sign-in burst: teach signed in" "no test_code in the captcha or the password was refused"
  exit 0
fi
created_started=$(date +%s%N)
for index in $(seq 1 "$count"); do
  bench_create_teacher "$work/admin.jar" "bench_teacher_$index" "$password" || {
    bench_record FAIL "sign-in burst: teachers created" "POST /api/admin/teachers refused bench_teacher_$index"
    exit 0
  }
done
created_ms=$(awk -v a="$created_started" -v b="$(date +%s%N)" 'BEGIN { printf "%.0f", (b - a) / 1e6 }')
echo "$count teachers created through POST /api/admin/teachers in $created_ms ms"

# Each client's captcha, fetched before the burst as the sign-in page does.
captcha_started=$(date +%s%N)
for index in $(seq 1 "$count"); do
  captcha=$(bench_captcha) || {
    bench_record FAIL "sign-in burst: captcha with test_code" "build with -DCLASSROOM_TEST_HOOKS=ON"
    exit 0
  }
  printf '{"username":"bench_teacher_%s","password":"%s","captcha_token":"%s","captcha_code":"%s"}' \
    "$index" "$password" "${captcha% *}" "${captcha#* }" >"$work/body.$index"
done
captcha_ms=$(awk -v a="$captcha_started" -v b="$(date +%s%N)" 'BEGIN { printf "%.0f", (b - a) / 1e6 }')
echo "$count captchas fetched one after the other in $captcha_ms ms"

# One sign-in alone, for the cost of a single check.
captcha=$(bench_captcha)
single_ms=$(bench_request_ms -H 'Content-Type: application/json' -d \
  "{\"username\":\"bench_teacher_1\",\"password\":\"$password\",\"captcha_token\":\"${captcha% *}\",\"captcha_code\":\"${captcha#* }\"}" \
  /api/login/teacher)
echo "one sign-in alone: $single_ms ms"

bench_table_header
BENCH_WRK_EXTRA=(--script "$BENCH_DIR/wrk/paced.lua")
bench_wrk "static file, $connections paced clients, no sign-in" "$BENCH_SERVER_PORT" \
  "$BENCH_STATIC_PATH" "$connections"
quiet_p99=$WRK_P99_MS

# wrk runs around the burst: it starts half a second before and is stopped (SIGINT makes it
# print its figures) as soon as the last sign-in is answered.
wrk_output="$work/wrk.out"
wrk --threads "$BENCH_WRK_THREADS" --connections "$connections" --duration 300s \
  --timeout 10s --script "$BENCH_DIR/wrk/paced.lua" \
  "http://127.0.0.1:${BENCH_SERVER_PORT}${BENCH_STATIC_PATH}" >"$wrk_output" 2>&1 &
wrk_pid=$!
sleep 0.5
cpu_before=$(bench_cpu_ms "$BENCH_SERVER_PID")
bench_burst "$work" "$count" /api/login/teacher
cpu_used=$(($(bench_cpu_ms "$BENCH_SERVER_PID") - cpu_before))
kill -INT "$wrk_pid" 2>/dev/null || true
wait "$wrk_pid" || true
line=$(grep '^BENCH ' "$wrk_output" | tail -n 1)
if [ -z "$line" ]; then
  cat "$wrk_output" >&2
  bench_record FAIL "sign-in burst: wrk ran" "wrk failed"
  exit 0
fi
busy_p99=$(bench_ms "$(bench_field "$line" p99_us)")
busy_errors=$(bench_field "$line" errors)
printf '%-44s %10.0f %9s %9s %9s %8s\n' "static file, $connections paced clients, burst" \
  "$(bench_field "$line" rps)" "$(bench_ms "$(bench_field "$line" p50_us)")" \
  "$(bench_ms "$(bench_field "$line" p90_us)")" "$busy_p99" "$busy_errors"

bench_burst_report "$work" "$count" "$single_ms" "$cpu_used"

bench_expect "sign-in burst: all $count sign-ins succeeded" "$BURST_SUCCEEDED == $count" \
  "$BURST_SUCCEEDED of $count"
bench_expect "sign-in burst: all $count answered within 3 s" "$BURST_WALL_MS <= 3000" \
  "$BURST_WALL_MS ms; median $BURST_P50_MS ms"
bench_expect "sign-in burst: static p99 < 100 ms meanwhile" "$busy_p99 < 100 && $busy_errors == 0" \
  "p99 $busy_p99 ms (without the burst $quiet_p99 ms), $busy_errors errors"
