# shellcheck shell=bash
# Helpers for the benchmark scenarios; sourced by bench/run and by every bench/scenarios/*.sh.
# The environment the runner exports is described in bench/README.md.

# Prints a section title.
bench_title() {
  printf '\n== %s ==\n' "$1"
}

# Prints the header of a figures table.
bench_table_header() {
  printf '%-44s %10s %9s %9s %9s %8s\n' "run" "req/s" "p50 ms" "p90 ms" "p99 ms" "errors"
}

# Milliseconds with two decimals from microseconds.
bench_ms() {
  awk -v value="$1" 'BEGIN { printf "%.2f", value / 1000 }'
}

# Runs wrk against http://127.0.0.1:PORT/PATH for BENCH_DURATION with CONNECTIONS connections,
# prints one table row labelled LABEL and sets WRK_RPS, WRK_P50_MS, WRK_P90_MS, WRK_P99_MS,
# WRK_ERRORS and WRK_REQUESTS. A run with failed requests, or with none at all, is recorded as a
# failed target. Extra wrk options (a header, another --script ending with report.lua's done())
# come from the array BENCH_WRK_EXTRA.
# Usage: bench_wrk LABEL PORT PATH CONNECTIONS [THREADS] [DURATION]
bench_wrk() {
  local label="$1" port="$2" path="$3" connections="$4"
  local threads="${5:-$((connections < BENCH_WRK_THREADS ? connections : BENCH_WRK_THREADS))}"
  local duration="${6:-$BENCH_DURATION}"
  local output line
  output=$(wrk --threads "$threads" --connections "$connections" --duration "$duration" \
    --timeout 10s --script "$BENCH_DIR/wrk/report.lua" ${BENCH_WRK_EXTRA[@]+"${BENCH_WRK_EXTRA[@]}"} \
    "http://127.0.0.1:${port}${path}" 2>&1) || {
    printf '%s\n' "$output" >&2
    bench_record FAIL "$label: wrk ran" "wrk failed"
    return 1
  }
  line=$(grep '^BENCH ' <<<"$output" | tail -n 1)
  WRK_RPS=$(bench_field "$line" rps)
  WRK_P50_MS=$(bench_ms "$(bench_field "$line" p50_us)")
  WRK_P90_MS=$(bench_ms "$(bench_field "$line" p90_us)")
  WRK_P99_MS=$(bench_ms "$(bench_field "$line" p99_us)")
  WRK_ERRORS=$(bench_field "$line" errors)
  WRK_REQUESTS=$(bench_field "$line" requests)
  if [ "$WRK_REQUESTS" = "0" ]; then
    # No latency was measured: the figures must fail every latency target.
    printf '%-44s %10.0f %9s %9s %9s %8s\n' "$label" 0 - - - "$WRK_ERRORS"
    WRK_P50_MS=999999 WRK_P90_MS=999999 WRK_P99_MS=999999
    bench_record FAIL "$label: requests answered" "no request completed in $duration"
    return 0
  fi
  printf '%-44s %10.0f %9s %9s %9s %8s\n' "$label" "$WRK_RPS" "$WRK_P50_MS" "$WRK_P90_MS" \
    "$WRK_P99_MS" "$WRK_ERRORS"
  if [ "$WRK_ERRORS" != "0" ]; then
    bench_record FAIL "$label: every request answered 200" "${line#BENCH }"
  fi
}

# The value of NAME=value in a line of NAME=value words.
bench_field() {
  tr ' ' '\n' <<<"$1" | awk -F= -v name="$2" '$1 == name { print $2 }'
}

# Records a target's verdict (PASS or FAIL) with its name and the figures behind it.
bench_record() {
  local verdict="$1" name="$2" detail="$3"
  printf '%-4s  %s (%s)\n' "$verdict" "$name" "$detail"
  printf '%s\t%s\t%s\n' "$verdict" "$name" "$detail" >>"$BENCH_RESULTS"
}

# Records PASS when the awk condition holds, else FAIL.
# Usage: bench_expect NAME 'AWK CONDITION' DETAIL    e.g. bench_expect "p99" "12.5 <= 50" "..."
bench_expect() {
  local name="$1" condition="$2" detail="$3"
  if awk "BEGIN { exit !($condition) }"; then
    bench_record PASS "$name" "$detail"
  else
    bench_record FAIL "$name" "$detail"
  fi
}

# A / B with two decimals.
bench_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "inf"; else printf "%.2f", a / b }'
}

# The resident memory of a process in KiB.
bench_rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

# The peak resident memory of a process in KiB.
bench_peak_rss_kib() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

# MiB with one decimal from KiB.
bench_mib() {
  awk -v value="$1" 'BEGIN { printf "%.1f", value / 1024 }'
}

# Starts the connection holder in the background and waits until it is ready; sets HOLD_PID and
# HOLD_LOG. Returns 1 when it is not ready within 60 seconds.
# Usage: bench_hold_start NAME PORT COUNT PATH [--repeat]
bench_hold_start() {
  local name="$1" port="$2" count="$3" path="$4"
  shift 4
  local ready="$BENCH_TEMP/$name.ready"
  HOLD_LOG="$BENCH_TEMP/$name.log"
  rm -f "$ready"
  "$BENCH_HOLD" --port "$port" --count "$count" --path "$path" --ready-file "$ready" "$@" \
    >"$HOLD_LOG" 2>&1 &
  HOLD_PID=$!
  local waited=0
  while [ ! -e "$ready" ]; do
    if ! kill -0 "$HOLD_PID" 2>/dev/null || [ "$waited" -ge 600 ]; then
      bench_hold_stop
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Stops the connection holder started last, prints its summary line and keeps it in HOLD_SUMMARY.
# Call it in the shell that started the holder (not inside $(...)): only that shell can wait.
bench_hold_stop() {
  [ -n "${HOLD_PID:-}" ] || return 0
  kill -TERM "$HOLD_PID" 2>/dev/null || true
  wait "$HOLD_PID" 2>/dev/null || true
  HOLD_PID=""
  HOLD_SUMMARY=$(cat "$HOLD_LOG")
  printf '%s\n' "$HOLD_SUMMARY"
}

# --- Signed-in scenarios and bursts of simultaneous requests ---

# The full address of PATH on the classroom server.
bench_url() {
  printf 'http://127.0.0.1:%s%s' "$BENCH_SERVER_PORT" "$1"
}

# The value of the JSON text member NAME in a one-line JSON answer (no escapes expected).
bench_json_text() {
  sed -n "s/.*\"$2\": *\"\\([^\"]*\\)\".*/\\1/p" <<<"$1"
}

# The password of the default teacher `teach`: $BENCH_TEACH_PASSWORD when set, else the one the
# server wrote into initial_password.txt of its base folder at its first start.
bench_teach_password() {
  if [ -n "${BENCH_TEACH_PASSWORD:-}" ]; then
    printf '%s' "$BENCH_TEACH_PASSWORD"
    return 0
  fi
  sed -n 's/^初始密码: *//p' "$BENCH_TEMP/home/initial_password.txt"
}

# Fetches a captcha (the test hooks put its code in the answer as `test_code`) and prints
# "TOKEN CODE"; returns 1 when the answer has no code.
bench_captcha() {
  local answer token code
  answer=$(curl -s "$(bench_url /api/captcha)")
  token=$(bench_json_text "$answer" token)
  code=$(bench_json_text "$answer" test_code)
  [ -n "$token" ] && [ -n "$code" ] || return 1
  printf '%s %s\n' "$token" "$code"
}

# Signs a teacher in and keeps the session in the cookie jar JAR. A refusal is printed and the
# sign-in tried again, up to three times; returns 1 when all three fail.
# Usage: bench_sign_in_teacher USERNAME PASSWORD JAR
bench_sign_in_teacher() {
  local username="$1" password="$2" jar="$3" captcha answer attempt
  for attempt in 1 2 3; do
    if ! captcha=$(bench_captcha); then
      echo "bench: no captcha with test_code from GET /api/captcha (attempt $attempt)" >&2
    else
      answer=$(curl -s -c "$jar" -H 'Content-Type: application/json' \
        -d "{\"username\":\"$username\",\"password\":\"$password\",\"captcha_token\":\"${captcha% *}\",\"captcha_code\":\"${captcha#* }\"}" \
        "$(bench_url /api/login/teacher)")
      grep -q '"success": *true' <<<"$answer" && return 0
      echo "bench: sign-in of $username refused (attempt $attempt): $answer" >&2
    fi
    sleep 1
  done
  return 1
}

# Creates a teacher account through the administrator route with the session in JAR (an
# administrator's); returns 1 when refused.
# Usage: bench_create_teacher JAR USERNAME PASSWORD
bench_create_teacher() {
  local jar="$1" username="$2" password="$3"
  curl -s -b "$jar" -H 'Content-Type: application/json' \
    -d "{\"username\":\"$username\",\"password\":\"$password\",\"name\":\"$username\"}" \
    "$(bench_url /api/admin/teachers)" | grep -q '"success": *true'
}

# The Cookie header value ("name=value; ...") of the cookies in a curl cookie jar.
bench_cookie_header() {
  awk -F'\t' 'NF >= 7 && ($1 !~ /^#/ || $1 ~ /^#HttpOnly_/) { printf "%s%s=%s", separator, $6, $7; separator = "; " }' "$1"
}

# The time of one request in milliseconds (curl's total time); extra curl options first.
# Usage: bench_request_ms [CURL OPTIONS...] PATH
bench_request_ms() {
  local path="${*: -1}"
  curl -s -o /dev/null -w '%{time_total}' "${@:1:$#-1}" "$(bench_url "$path")" |
    awk '{ printf "%.2f", $1 * 1000 }'
}

# Sends the JSON bodies FOLDER/body.1 ... body.N to POST PATH all at once, one connection each
# (a single curl running every transfer in parallel), and waits for every answer. Answers go to
# FOLDER/answer.I. Sets BURST_WALL_MS (start of the burst to the last answer, curl's start-up
# included), BURST_P50_MS and BURST_MAX_MS (per-request times), BURST_SUCCEEDED (answers whose
# JSON says "success": true) and BURST_COUNT.
# Usage: bench_burst FOLDER COUNT PATH
bench_burst() {
  local folder="$1" count="$2" path="$3" config="$1/curl.config" index started finished
  : >"$config"
  for index in $(seq 1 "$count"); do
    {
      [ "$index" = 1 ] || echo 'next'
      printf 'url = "%s"\n' "$(bench_url "$path")"
      echo 'header = "Content-Type: application/json"'
      printf 'data-binary = "@%s/body.%s"\n' "$folder" "$index"
      printf 'output = "%s/answer.%s"\n' "$folder" "$index"
      echo 'write-out = "%{http_code} %{time_total}\n"'
      echo 'max-time = 60'
    } >>"$config"
  done
  started=$(date +%s%N)
  curl -s --no-progress-meter --parallel --parallel-immediate --parallel-max "$count" \
    -K "$config" >"$folder/times" 2>"$folder/curl.errors" || true
  finished=$(date +%s%N)
  BURST_WALL_MS=$(awk -v a="$started" -v b="$finished" 'BEGIN { printf "%.0f", (b - a) / 1e6 }')
  BURST_COUNT=$count
  BURST_MAX_MS=$(sort -k2 -g "$folder/times" | awk 'END { printf "%.0f", $2 * 1000 }')
  BURST_P50_MS=$(sort -k2 -g "$folder/times" |
    awk '{ value[NR] = $2 } END { printf "%.0f", value[int((NR + 1) / 2)] * 1000 }')
  BURST_SUCCEEDED=0
  for index in $(seq 1 "$count"); do
    if grep -q '"success": *true' "$folder/answer.$index" 2>/dev/null; then
      BURST_SUCCEEDED=$((BURST_SUCCEEDED + 1))
    fi
  done
}

# Prints what bench_burst measured for sign-ins: the wall time against COUNT times SINGLE_MS (one
# sign-in alone), the server CPU_MS used meanwhile, and the first refused answer of FOLDER if any.
bench_burst_report() {
  local folder="$1" count="$2" single_ms="$3" cpu_ms="$4" failed
  echo "sign-ins: $BURST_SUCCEEDED of $count succeeded; all answered after $BURST_WALL_MS ms" \
    "(per request: median $BURST_P50_MS ms, slowest $BURST_MAX_MS ms; $count x one alone:" \
    "$(awk -v c="$count" -v t="$single_ms" 'BEGIN { printf "%.0f", c * t }') ms)"
  echo "server CPU time during the burst: $cpu_ms ms in $BURST_WALL_MS ms" \
    "($(awk -v c="$cpu_ms" -v w="$BURST_WALL_MS" 'BEGIN { printf "%.2f", c / w }') of $(nproc) cores busy)"
  failed=$(grep -L '"success": *true' "$folder"/answer.* | head -n 1 || true)
  [ -z "$failed" ] || echo "a refused sign-in answered: $(head -c 300 "$failed")"
}

# The CPU time a process has used so far (user and system), in milliseconds.
bench_cpu_ms() {
  awk -v ticks="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.0f", ($12 + $13) * 1000 / ticks }' \
    "/proc/$1/stat"
}
