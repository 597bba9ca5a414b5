#!/usr/bin/env bash
# Many idle keep-alive connections held open (each has fetched the file once) while one client
# measures the static file's latency. The server takes at most 1000 connections and the
# measuring client is one of them, so by default 999 are held idle.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"
trap bench_hold_stop EXIT

idle=${BENCH_IDLE_CONNECTIONS:-999}
bench_title "$idle idle keep-alive connections, one client measuring"
bench_table_header
bench_wrk "classroom-server, 1 client, no idle" "$BENCH_SERVER_PORT" "$BENCH_STATIC_PATH" 1
bench_wrk "nginx, 1 client, no idle" "$BENCH_NGINX_PORT" "$BENCH_STATIC_PATH" 1

if ! bench_hold_start idle-server "$BENCH_SERVER_PORT" "$idle" "$BENCH_STATIC_PATH"; then
  bench_record FAIL "$idle idle connections opened and answered" "see $HOLD_LOG"
  exit 0
fi
bench_wrk "classroom-server, 1 client, $idle idle" "$BENCH_SERVER_PORT" "$BENCH_STATIC_PATH" 1
ours_p99=$WRK_P99_MS
held_rss=$(bench_rss_kib "$BENCH_SERVER_PID")
bench_hold_stop >/dev/null

if bench_hold_start idle-nginx "$BENCH_NGINX_PORT" "$idle" "$BENCH_STATIC_PATH"; then
  bench_wrk "nginx, 1 client, $idle idle" "$BENCH_NGINX_PORT" "$BENCH_STATIC_PATH" 1
  bench_hold_stop >/dev/null
fi

echo "classroom-server resident memory with $idle idle connections: $(bench_mib "$held_rss") MiB"
bench_expect "$idle idle connections: one client's p99 <= 50 ms" "$ours_p99 <= 50" \
  "p99 $ours_p99 ms"
