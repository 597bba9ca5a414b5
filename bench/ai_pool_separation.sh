#!/usr/bin/env bash
# AI page generations held open by a slow model must not slow down what students do meanwhile.
# Starts a built classroom-server (test hooks on: the sign-in captcha reveals its code) with its
# text model pointed at bench/slow_model.cpp, which holds every request for
# BENCH_AI_MODEL_DELAY seconds (default 20). Measures, with wrk, students' submissions
# (POST /api/submit) and a published page (GET /templates/teach/lesson/index.html) first without
# and then while BENCH_AI_GENERATIONS (default 20) generations wait on the model, and prints
# PASS or FAIL per target.
#
# Usage: bench/ai_pool_separation.sh [SERVER_BINARY]
#   SERVER_BINARY   default $BENCH_SERVER, else /work/main/build-test/classroom-server
# Settings: BENCH_DURATION (wrk run length, default 8s; keep it below the model delay),
# BENCH_WRK_THREADS (2), BENCH_AI_CONNECTIONS (wrk connections, 10), BENCH_KEEP=1.
# Exit status: 0 when every target passes, 1 when one fails, 2 when the bench could not run.
set -euo pipefail

BENCH_DIR="$(cd "$(dirname "$0")" && pwd)"
REPO_ROOT="$(cd "$BENCH_DIR/.." && pwd)"
SERVER_BINARY="${1:-${BENCH_SERVER:-/work/main/build-test/classroom-server}}"
GENERATIONS="${BENCH_AI_GENERATIONS:-20}"
MODEL_DELAY="${BENCH_AI_MODEL_DELAY:-20}"
CONNECTIONS="${BENCH_AI_CONNECTIONS:-10}"
PASSWORD="bench-pass-135790"
export BENCH_DIR
export BENCH_DURATION="${BENCH_DURATION:-8s}"
export BENCH_WRK_THREADS="${BENCH_WRK_THREADS:-2}"

# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

fail_setup() {
  echo "bench: $*" >&2
  exit 2
}

for tool in wrk g++ curl; do
  command -v "$tool" >/dev/null || fail_setup "$tool is missing; run scripts/setup"
done
[ -x "$SERVER_BINARY" ] || fail_setup "no server binary at $SERVER_BINARY (build it with -DCLASSROOM_TEST_HOOKS=ON)"

BENCH_TEMP="$(mktemp -d "${TMPDIR:-/tmp}/classroom-ai-bench.XXXXXX")"
export BENCH_TEMP
export BENCH_RESULTS="$BENCH_TEMP/results.tsv"
: >"$BENCH_RESULTS"
SERVER_PID=""
MODEL_PID=""
GENERATION_PIDS=()

stop_process() {
  local pid="$1"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

clean_up() {
  local pid
  for pid in "${GENERATION_PIDS[@]+"${GENERATION_PIDS[@]}"}"; do stop_process "$pid"; done
  stop_process "$SERVER_PID"
  stop_process "$MODEL_PID"
  if [ "${BENCH_KEEP:-0}" = 1 ]; then
    echo "bench: temporary folder kept at $BENCH_TEMP"
  else
    rm -rf "$BENCH_TEMP"
  fi
}
trap clean_up EXIT

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  fail_setup "no free port found"
}

start_model() {
  g++ -std=c++20 -O2 -Wall -Wextra -pthread -o "$BENCH_TEMP/slow_model" "$BENCH_DIR/slow_model.cpp" ||
    fail_setup "cannot compile bench/slow_model.cpp"
  "$BENCH_TEMP/slow_model" --port-file "$BENCH_TEMP/model.port" --delay-seconds "$MODEL_DELAY" &
  MODEL_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$BENCH_TEMP/model.port" ] && break
    sleep 0.1
  done
  [ -s "$BENCH_TEMP/model.port" ] || fail_setup "the slow model did not start"
  MODEL_PORT="$(cat "$BENCH_TEMP/model.port")"
}

start_server() {
  local resources="$BENCH_TEMP/resources"
  mkdir -p "$resources" "$BENCH_TEMP/home"
  cp -r "$REPO_ROOT/statics" "$REPO_ROOT/defaults" "$resources/"
  [ -d "$REPO_ROOT/resources" ] && cp -r "$REPO_ROOT/resources" "$resources/"
  SERVER_PORT="$(free_port)"
  env CLASSROOM_HOME="$BENCH_TEMP/home" CLASSROOM_RESOURCES="$resources" CLASSROOM_NO_GUI=1 \
    CLASSROOM_PORT="$SERVER_PORT" DISCOVERY_ADDRESS=127.0.0.1 PASSWORD_HASH_ITERATIONS=1000 \
    DEFAULT_TEACHER_PASSWORD="$PASSWORD" AI_TEXT_API_KEY=bench-key \
    AI_TEXT_BASE_URL="http://127.0.0.1:$MODEL_PORT/v1" \
    "$SERVER_BINARY" >"$BENCH_TEMP/server.log" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 1 300); do
    if [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$SERVER_PORT/login.html")" = 200 ]; then
      return 0
    fi
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  tail -n 20 "$BENCH_TEMP/server.log" >&2
  fail_setup "the server did not start"
}

# Signs the teacher "teach" in; the cookie jar then serves every generation.
sign_in() {
  local captcha token code
  captcha="$(curl -s -c "$BENCH_TEMP/cookies" "http://127.0.0.1:$SERVER_PORT/api/captcha")"
  token="$(sed -n 's/.*"token":"\([^"]*\)".*/\1/p' <<<"$captcha")"
  code="$(sed -n 's/.*"test_code":"\([^"]*\)".*/\1/p' <<<"$captcha")"
  [ -n "$code" ] || fail_setup "no test_code in the captcha answer: build with -DCLASSROOM_TEST_HOOKS=ON"
  curl -s -b "$BENCH_TEMP/cookies" -c "$BENCH_TEMP/cookies" -H 'Content-Type: application/json' \
    -d "{\"username\":\"teach\",\"password\":\"$PASSWORD\",\"captcha_token\":\"$token\",\"captcha_code\":\"$code\"}" \
    "http://127.0.0.1:$SERVER_PORT/api/login/teacher" | grep -q '"success":true' ||
    fail_setup "sign-in failed"
}

write_submit_script() {
  {
    echo 'wrk.method = "POST"'
    echo 'wrk.headers["Content-Type"] = "application/json"'
    echo 'wrk.body = [[{"teacher":"teach","activity_id":"lesson","student_id":"s1","answer1":"A"}]]'
    cat "$BENCH_DIR/wrk/report.lua"
  } >"$BENCH_TEMP/submit.lua"
}

held_generations() {
  cat "$BENCH_TEMP/model.port.held" 2>/dev/null || echo 0
}

measure() {
  local label="$1"
  BENCH_WRK_EXTRA=()
  bench_wrk "published page, $label" "$SERVER_PORT" "/templates/teach/lesson/index.html" "$CONNECTIONS"
  PAGE_P99=$WRK_P99_MS
  BENCH_WRK_EXTRA=(--script "$BENCH_TEMP/submit.lua")
  bench_wrk "submissions, $label" "$SERVER_PORT" "/api/submit" "$CONNECTIONS"
  SUBMIT_P99=$WRK_P99_MS
}

start_model
start_server
sign_in
write_submit_script
mkdir -p "$BENCH_TEMP/home/templates/teach/lesson"
printf '<!DOCTYPE html><html><body>lesson</body></html>\n' >"$BENCH_TEMP/home/templates/teach/lesson/index.html"

bench_title "AI generations held by a slow model ($MODEL_DELAY s) while students work"
echo "machine: $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); wrk runs of $BENCH_DURATION with $CONNECTIONS connections"
bench_table_header
measure "no generation"
BASE_PAGE_P99=$PAGE_P99
BASE_SUBMIT_P99=$SUBMIT_P99

for index in $(seq 1 "$GENERATIONS"); do
  curl -s -o /dev/null -w '%{http_code}\n' -b "$BENCH_TEMP/cookies" -H 'Content-Type: application/json' \
    -d "{\"prompt\":\"bench\",\"targetFolder\":\"bench\",\"fileName\":\"page$index\"}" \
    --max-time $((MODEL_DELAY * 4 + 60)) \
    "http://127.0.0.1:$SERVER_PORT/api/ai/generate-page" >"$BENCH_TEMP/generation.$index" &
  GENERATION_PIDS+=($!)
done
for _ in $(seq 1 100); do
  [ "$(held_generations)" -ge 8 ] && break
  sleep 0.1
done
HELD_BEFORE="$(held_generations)"
measure "$HELD_BEFORE generations held"
HELD_AFTER="$(held_generations)"

for pid in "${GENERATION_PIDS[@]}"; do wait "$pid" || true; done
GENERATION_PIDS=()
answered=$(cat "$BENCH_TEMP"/generation.* | grep -c '^200$' || true)
echo "generations answered 200: $answered of $GENERATIONS; model requests held during the runs: $HELD_BEFORE at the start, $HELD_AFTER at the end"

bench_expect "slow pool busy during the measurement" "$HELD_AFTER >= 1 && $HELD_BEFORE >= 8" \
  "$HELD_BEFORE held at the start, $HELD_AFTER at the end"
bench_expect "published page p99 <= 50 ms while generations wait" "$PAGE_P99 <= 50" \
  "p99 $PAGE_P99 ms, without generations $BASE_PAGE_P99 ms"
bench_expect "submissions p99 <= 50 ms while generations wait" "$SUBMIT_P99 <= 50" \
  "p99 $SUBMIT_P99 ms, without generations $BASE_SUBMIT_P99 ms"
bench_expect "every generation answered 200" "$answered == $GENERATIONS" "$answered of $GENERATIONS"

bench_title "Targets"
awk -F'\t' '{ printf "%-4s  %s (%s)\n", $1, $2, $3 }' "$BENCH_RESULTS"
if grep -q '^FAIL' "$BENCH_RESULTS"; then
  exit 1
fi
echo "every target passed"
