#!/usr/bin/env bash
# Resident memory of the server at idle: right after start-up (measured by bench/run before any
# load) and again once the other scenarios are over and their connections closed.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

limit_kib=$((30 * 1024))
bench_title "Resident memory at idle"
sleep 3
after_kib=$(bench_rss_kib "$BENCH_SERVER_PID")
peak_kib=$(bench_peak_rss_kib "$BENCH_SERVER_PID")
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$BENCH_SERVER_PID/status")
echo "after start-up: $(bench_mib "$BENCH_START_RSS_KIB") MiB; after the runs: $(bench_mib "$after_kib") MiB; peak: $(bench_mib "$peak_kib") MiB; threads: $threads"
bench_expect "idle resident memory after start-up < 30 MiB" "$BENCH_START_RSS_KIB < $limit_kib" \
  "$(bench_mib "$BENCH_START_RSS_KIB") MiB"
bench_expect "idle resident memory after the runs < 30 MiB" "$after_kib < $limit_kib" \
  "$(bench_mib "$after_kib") MiB"
