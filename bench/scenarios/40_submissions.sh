#!/usr/bin/env bash
# The data platform under load: JSON submissions at 50 and 200 clients, multipart submissions
# with a 200 KiB file, and the listing of an activity holding 1,000 and 10,000 records.
#
# A scenario for bench/run; alone: BENCH_ONLY=submissions bench/run build-bench/classroom-server
# Settings: BENCH_SUBMIT_CONNECTIONS (default "50 200"), BENCH_UPLOAD_CONNECTIONS (default 20),
# BENCH_LISTING_SIZES (default "1000 10000"), BENCH_LISTING_CONNECTIONS (default 1).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

home="$BENCH_TEMP/home"
port="$BENCH_SERVER_PORT"

# Writes COUNT records into templates/teach/data/ACTIVITY/ the way the server stores them, dated
# an hour back so that they count as settled.
seed_records() {
  local activity="$1" count="$2"
  local folder="$home/templates/teach/data/$activity"
  mkdir -p "$folder"
  awk -v folder="$folder" -v activity="$activity" -v count="$count" 'BEGIN {
    srand(7);
    for (i = 1; i <= count; i++) {
      second = i % 60; minute = int(i / 60) % 60; hour = 8 + int(i / 3600) % 10;
      stamp = sprintf("20260417_%02d%02d%02d", hour, minute, second);
      name = sprintf("%s/%s_%d_%08x.json", folder, stamp, 20250000 + i % 45, i);
      printf "{\n  \"teacher\": \"teach\",\n  \"activity_id\": \"%s\",\n  \"task_name\": \"%s\",\n", activity, activity > name;
      printf "  \"student_id\": \"%d\",\n", 20250000 + i % 45 > name;
      printf "  \"_server_timestamp\": \"2026-04-17T%02d:%02d:%02d.%06d\",\n", hour, minute, second, i > name;
      printf "  \"_files\": [],\n  \"answer1\": \"%s\",\n  \"answer2\": \"三分之一\",\n", substr("ABCD", i % 4 + 1, 1) > name;
      printf "  \"answer3\": [\n    1,\n    3\n  ],\n  \"score\": %d\n}", int(rand() * 100) > name;
      close(name);
    }
  }'
  touch -d '1 hour ago' "$folder"/*.json
}

# The time of one request in milliseconds (curl's total time).
request_ms() {
  curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:${port}$1" |
    awk '{ printf "%.2f", $1 * 1000 }'
}

bench_title "Submissions: JSON posts"
bench_table_header
for connections in ${BENCH_SUBMIT_CONNECTIONS:-50 200}; do
  BENCH_WRK_EXTRA=(--script "$BENCH_DIR/wrk/submissions_post.lua")
  BENCH_SUBMIT_ACTIVITY="bench_submit_$connections" \
    bench_wrk "POST /api/submit JSON, $connections clients" "$port" "/api/submit" "$connections"
  if [ "$connections" = 50 ]; then
    bench_expect "submit JSON, 50 clients: p99 < 25 ms" "$WRK_P99_MS < 25" \
      "p99 $WRK_P99_MS ms, $(printf '%.0f' "$WRK_RPS") req/s"
    bench_expect "submit JSON, 50 clients: no errors" "$WRK_ERRORS == 0" "$WRK_ERRORS errors"
  fi
done

bench_title "Submissions: multipart with a 200 KiB file"
bench_table_header
upload_connections="${BENCH_UPLOAD_CONNECTIONS:-20}"
BENCH_WRK_EXTRA=(--script "$BENCH_DIR/wrk/submissions_upload.lua")
bench_wrk "POST /api/submit 200 KiB file, $upload_connections clients" "$port" "/api/submit" \
  "$upload_connections"
uploaded=$(find "$home/templates/teach/uploads/bench_upload" -type f | wc -l)
stored_kib=$(du -sk "$home/templates/teach/uploads/bench_upload" | awk '{ print $1 }')
echo "stored: $uploaded files, $stored_kib KiB"
bench_expect "upload 200 KiB, $upload_connections clients: no errors" "$WRK_ERRORS == 0" \
  "$WRK_ERRORS errors, p99 $WRK_P99_MS ms"

bench_title "Submissions: listing one activity"
bench_table_header
BENCH_WRK_EXTRA=()
listing_connections="${BENCH_LISTING_CONNECTIONS:-1}"
for size in ${BENCH_LISTING_SIZES:-1000 10000}; do
  activity="bench_list_$size"
  seed_records "$activity" "$size"
  path="/api/submissions?teacher=teach&activity_id=$activity"
  first_ms=$(request_ms "$path")
  bench_wrk "GET /api/submissions, $size records" "$port" "$path" "$listing_connections"
  filtered_ms=$(request_ms "$path&student_id=20250007&limit=20")
  echo "first request (nothing kept yet): $first_ms ms; filtered page afterwards: $filtered_ms ms"
  target=$([ "$size" -ge 10000 ] && echo 400 || echo 40)
  bench_expect "listing $size records: p99 < $target ms" "$WRK_P99_MS < $target" \
    "p99 $WRK_P99_MS ms, p50 $WRK_P50_MS ms, first request $first_ms ms"
done
