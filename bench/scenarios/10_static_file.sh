#!/usr/bin/env bash
# The 10 KiB static file at 50 and at 200 connections: the classroom server against nginx, run
# back to back so that the ratios come from the same moment of a noisy machine.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

bench_title "Static file (10 KiB): classroom-server against nginx"
# Both servers are warmed up first (page cache, allocator, lazy start-up); these runs are not kept.
bench_wrk "warm-up classroom-server" "$BENCH_SERVER_PORT" "$BENCH_STATIC_PATH" 50 "" 2s >/dev/null
bench_wrk "warm-up nginx" "$BENCH_NGINX_PORT" "$BENCH_STATIC_PATH" 50 "" 2s >/dev/null

bench_table_header
for connections in ${BENCH_STATIC_CONNECTIONS:-50 200}; do
  bench_wrk "classroom-server, $connections connections" "$BENCH_SERVER_PORT" \
    "$BENCH_STATIC_PATH" "$connections"
  ours_rps=$WRK_RPS ours_p99=$WRK_P99_MS
  bench_wrk "nginx, $connections connections" "$BENCH_NGINX_PORT" "$BENCH_STATIC_PATH" \
    "$connections"
  nginx_rps=$WRK_RPS nginx_p99=$WRK_P99_MS
  rps_ratio=$(bench_ratio "$ours_rps" "$nginx_rps")
  p99_ratio=$(bench_ratio "$ours_p99" "$nginx_p99")
  printf '%-44s %10s %9s %9s %9s\n' "ratio classroom-server / nginx" "$rps_ratio" "" "" \
    "$p99_ratio"
  results+=("$connections|$rps_ratio|$p99_ratio|$ours_rps|$nginx_rps|$ours_p99|$nginx_p99")
done

for result in "${results[@]}"; do
  IFS='|' read -r connections rps_ratio p99_ratio ours_rps nginx_rps ours_p99 nginx_p99 <<<"$result"
  bench_expect "static file, $connections connections: req/s >= 0.5 x nginx" \
    "$ours_rps >= 0.5 * $nginx_rps" \
    "$(printf '%.0f vs %.0f, ratio %s' "$ours_rps" "$nginx_rps" "$rps_ratio")"
  bench_expect "static file, $connections connections: p99 <= 2 x nginx" \
    "$ours_p99 <= 2 * $nginx_p99" "$ours_p99 ms vs $nginx_p99 ms, ratio $p99_ratio"
done
