#!/usr/bin/env bash
# Teacher sites at a school's size: the public folder list over many sites, the file manager's
# listing of one large folder, and a large folder downloaded as a ZIP archive while the server's
# peak memory is watched.
#
# Settings: BENCH_PUBLIC_SITES (default 50), BENCH_PUBLIC_TASKS (task folders per site, each with
# BENCH_PUBLIC_SUBFOLDERS subfolders; defaults 25 and 3, so 100 folders a site),
# BENCH_LISTING_ENTRIES (default 2000, of which BENCH_LISTING_FOLDERS, default 500, are folders
# with metadata), BENCH_ZIP_MIB (default 200, random bytes in 10 MiB files),
# BENCH_SITES_CONNECTIONS (wrk connections, default 1).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

home="$BENCH_TEMP/home"
port="$BENCH_SERVER_PORT"
work="$BENCH_TEMP/teacher_sites"
sites="${BENCH_PUBLIC_SITES:-50}"
tasks="${BENCH_PUBLIC_TASKS:-25}"
subfolders="${BENCH_PUBLIC_SUBFOLDERS:-3}"
entries="${BENCH_LISTING_ENTRIES:-2000}"
listing_folders="${BENCH_LISTING_FOLDERS:-500}"
zip_mib="${BENCH_ZIP_MIB:-200}"
connections="${BENCH_SITES_CONNECTIONS:-1}"
mkdir -p "$work"

# How often PATTERN occurs in TEXT.
count_matches() {
  { grep -o "$1" <<<"$2" || true; } | wc -l
}

# Seeds SITES sites bench_site_N straight into the templates folder: TASKS task folders each,
# every other one public (with its SUBFOLDERS subfolders inheriting that), the others closed.
# Prints the number of folders the public list must hold.
seed_public_sites() {
  awk -v root="$home/templates" -v sites="$sites" -v tasks="$tasks" -v subfolders="$subfolders" '
    function metadata(file, name, public_flag) {
      printf "{\n  \"name\": \"%s\",\n  \"createdAt\": \"2026-03-02T08:15:00.123456\",\n", name > file;
      printf "  \"public\": %s,\n  \"allowOtherTeachers\": false,\n", public_flag > file;
      printf "  \"allowPrivateStudents\": false,\n  \"allowGlobalStudents\": false,\n" > file;
      printf "  \"creator\": \"%s\",\n  \"template\": \"\",\n  \"description\": \"第%s课\",\n", teacher, name > file;
      printf "  \"goal\": \"\"\n}" > file;
      close(file);
    }
    BEGIN {
      expected = 0;
      for (site = 1; site <= sites; site++) {
        teacher = sprintf("bench_site_%02d", site);
        for (task = 1; task <= tasks; task++) {
          public_flag = (task % 2 == 1) ? "true" : "false";
          folder = sprintf("%s/%s/lesson_%02d", root, teacher, task);
          paths = folder;
          for (part = 1; part <= subfolders; part++) paths = paths " " folder "/part_" part;
          system("mkdir -p " paths);
          metadata(folder "/.task.json", sprintf("lesson_%02d", task), public_flag);
          printf "<!DOCTYPE html><html><body>lesson</body></html>\n" > (folder "/index.html");
          close(folder "/index.html");
          for (part = 1; part <= subfolders; part += 2) metadata(folder "/part_" part "/.task.json", "part_" part, "false");
          if (public_flag == "true") expected += 1 + subfolders;
        }
      }
      print expected;
    }'
}

# Seeds ENTRIES entries into templates/teach/bench_listing: FOLDERS folders with metadata, the
# rest small files.
seed_listing() {
  local folder="$home/templates/teach/bench_listing"
  mkdir -p "$folder"
  awk -v folder="$folder" -v entries="$entries" -v folders="$listing_folders" 'BEGIN {
    for (i = 1; i <= entries; i++) {
      if (i <= folders) {
        path = sprintf("%s/unit_%04d", folder, i);
        system("mkdir -p " path);
        file = path "/.task.json";
        printf "{\n  \"name\": \"unit_%04d\",\n  \"public\": false,\n  \"creator\": \"teach\"\n}", i > file;
      } else {
        file = sprintf("%s/page_%04d.html", folder, i);
        printf "<!DOCTYPE html><html><body>%d</body></html>\n", i > file;
      }
      close(file);
    }
  }'
}

# Seeds MIB MiB of random bytes (hardly compressible, so the archive is as large) into
# templates/teach/bench_zip, in 10 MiB files.
seed_zip_folder() {
  local folder="$home/templates/teach/bench_zip" index
  mkdir -p "$folder"
  for index in $(seq 1 $(((zip_mib + 9) / 10))); do
    head -c $((10 * 1024 * 1024)) /dev/urandom >"$folder/part_$index.bin"
  done
}

bench_title "Teacher sites: public folder list, large folder listing, ZIP download"
if ! bench_sign_in_teacher teach "$(bench_teach_password)" "$work/teach.jar"; then
  bench_record FAIL "teacher sites: teach signed in" "no test_code in the captcha or the password was refused"
  exit 0
fi
cookie="$(bench_cookie_header "$work/teach.jar")"

echo "server memory before: resident $(bench_mib "$(bench_rss_kib "$BENCH_SERVER_PID")") MiB," \
  "peak $(bench_mib "$(bench_peak_rss_kib "$BENCH_SERVER_PID")") MiB"
expected=$(seed_public_sites)
answer=$(curl -s "$(bench_url /api/public/folders)")
listed=$(count_matches '"folderName"' "$answer")
first_ms=$(bench_request_ms /api/public/folders)
echo "public folders: $sites sites of $((tasks * (1 + subfolders))) folders seeded, $listed of" \
  "$expected public folders listed; one request $first_ms ms"
bench_table_header
BENCH_WRK_EXTRA=()
bench_wrk "GET /api/public/folders, $sites sites" "$port" "/api/public/folders" "$connections"
bench_expect "public folder list, $sites sites of $((tasks * (1 + subfolders))) folders: p99 < 300 ms" \
  "$WRK_P99_MS < 300" "p99 $WRK_P99_MS ms, p50 $WRK_P50_MS ms"
echo "answer size $(curl -s "$(bench_url /api/public/folders)" | wc -c) bytes; server memory now:" \
  "resident $(bench_mib "$(bench_rss_kib "$BENCH_SERVER_PID")") MiB," \
  "peak $(bench_mib "$(bench_peak_rss_kib "$BENCH_SERVER_PID")") MiB"
bench_expect "public folder list holds every public folder" "$listed >= $expected" \
  "$listed listed, $expected seeded (other scenarios' public folders may add to it)"

seed_listing
listing_path="/api/teacher/files?teacher=teach&path=bench_listing"
answer=$(curl -s -H "Cookie: $cookie" "$(bench_url "$listing_path")")
listed=$(count_matches '"modified"' "$answer")
first_ms=$(bench_request_ms -H "Cookie: $cookie" "$listing_path")
echo "listing: $listed of $entries entries answered; one request $first_ms ms"
BENCH_WRK_EXTRA=(-H "Cookie: $cookie")
bench_wrk "GET /api/teacher/files, $entries entries" "$port" "$listing_path" "$connections"
bench_expect "folder listing, $entries entries: p99 < 50 ms" "$WRK_P99_MS < 50" \
  "p99 $WRK_P99_MS ms, p50 $WRK_P50_MS ms"
echo "server memory now: resident $(bench_mib "$(bench_rss_kib "$BENCH_SERVER_PID")") MiB," \
  "peak $(bench_mib "$(bench_peak_rss_kib "$BENCH_SERVER_PID")") MiB"
bench_expect "folder listing holds every entry" "$listed == $entries" "$listed of $entries"

seed_zip_folder
peak_before=$(bench_peak_rss_kib "$BENCH_SERVER_PID")
rss_before=$(bench_rss_kib "$BENCH_SERVER_PID")
zip_result=$(curl -s -o "$work/bench.zip" -w '%{http_code} %{size_download} %{time_total}' \
  -H "Cookie: $cookie" -H 'Content-Type: application/json' \
  -d '{"teacher":"teach","paths":["bench_zip"],"zipName":"bench.zip"}' "$(bench_url /api/teacher/download-zip)")
peak_after=$(bench_peak_rss_kib "$BENCH_SERVER_PID")
rss_after=$(bench_rss_kib "$BENCH_SERVER_PID")
read -r zip_status zip_bytes zip_seconds <<<"$zip_result"
zip_entries="?"
if command -v unzip >/dev/null; then
  zip_entries=$( (unzip -l "$work/bench.zip" 2>/dev/null || true) | grep -c 'part_.*\.bin' || true)
fi
rm -f "$work/bench.zip"
growth_kib=$((peak_after - peak_before))
echo "ZIP of $zip_mib MiB: status $zip_status, $(bench_mib $((zip_bytes / 1024))) MiB in" \
  "$(awk -v s="$zip_seconds" 'BEGIN { printf "%.1f", s }') s, $zip_entries files inside;" \
  "peak memory $(bench_mib "$peak_before") -> $(bench_mib "$peak_after") MiB," \
  "resident $(bench_mib "$rss_before") -> $(bench_mib "$rss_after") MiB"
bench_expect "ZIP download of $zip_mib MiB answered" \
  "$zip_status == 200 && $zip_bytes >= $zip_mib * 1048576" \
  "status $zip_status, $zip_bytes bytes"
bench_expect "ZIP download of $zip_mib MiB: peak memory grows < 64 MiB" "$growth_kib < 65536" \
  "VmHWM $(bench_mib "$peak_before") -> $(bench_mib "$peak_after") MiB (+$(bench_mib "$growth_kib") MiB)"
rm -rf "$home/templates/teach/bench_zip"
