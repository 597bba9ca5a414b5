#!/usr/bin/env bash
# A teacher's private students: a whole class signing in at the same moment (each check costs
# the password hashing work on purpose, and one teacher's students share one file), then the
# students' view of the task folders their teacher opened.
#
# Settings: BENCH_STUDENT_COUNT (default 40), BENCH_STUDENT_TASKS (task folders open to the
# students, default 200), BENCH_STUDENT_CONNECTIONS (wrk connections, default 1).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_DIR/lib.sh"

home="$BENCH_TEMP/home"
port="$BENCH_SERVER_PORT"
work="$BENCH_TEMP/students"
count="${BENCH_STUDENT_COUNT:-40}"
tasks="${BENCH_STUDENT_TASKS:-200}"
connections="${BENCH_STUDENT_CONNECTIONS:-1}"
teacher="bench_class"
teacher_password="bench-class-135792"
student_password="bench-student-97531"
mkdir -p "$work"

# How often PATTERN occurs in TEXT.
count_matches() {
  { grep -o "$1" <<<"$2" || true; } | wc -l
}

# Seeds TASKS task folders into the teacher's site, each opened to the teacher's students (half
# through allowPrivateStudents, half through allowGlobalStudents) and holding one page.
seed_task_folders() {
  awk -v site="$home/templates/$teacher" -v tasks="$tasks" -v teacher="$teacher" 'BEGIN {
    for (task = 1; task <= tasks; task++) {
      folder = sprintf("%s/task_%03d", site, task);
      system("mkdir -p " folder);
      file = folder "/.task.json";
      printf "{\n  \"name\": \"task_%03d\",\n  \"createdAt\": \"2026-03-02T08:15:00.123456\",\n", task > file;
      printf "  \"public\": false,\n  \"allowOtherTeachers\": false,\n" > file;
      printf "  \"allowPrivateStudents\": %s,\n", (task % 2 ? "true" : "false") > file;
      printf "  \"allowGlobalStudents\": %s,\n", (task % 2 ? "false" : "true") > file;
      printf "  \"creator\": \"%s\",\n  \"template\": \"\",\n  \"description\": \"练习%d\",\n  \"goal\": \"\"\n}", teacher, task > file;
      close(file);
      page = folder "/index.html";
      printf "<!DOCTYPE html><html><body>task %d</body></html>\n", task > page;
      close(page);
    }
  }'
}

bench_title "Private students: $count signing in at once, their folder view of $tasks task folders"

if ! bench_sign_in_teacher teach "$(bench_teach_password)" "$work/admin.jar"; then
  bench_record FAIL "students: teach signed in" "no test_code in the captcha or the password was refused"
  exit 0
fi
if ! bench_create_teacher "$work/admin.jar" "$teacher" "$teacher_password" ||
  ! bench_sign_in_teacher "$teacher" "$teacher_password" "$work/teacher.jar"; then
  bench_record FAIL "students: teacher $teacher created and signed in" "see the server log"
  exit 0
fi

# The class, added in one batch by its teacher.
{
  printf '['
  for index in $(seq 1 "$count"); do
    [ "$index" = 1 ] || printf ','
    printf '{"id":"S%04d","name":"学生%d","password":"%s","class":"七年级1班"}' \
      "$index" "$index" "$student_password"
  done
  printf ']'
} >"$work/batch.json"
added_ms=$(bench_request_ms -b "$work/teacher.jar" -H 'Content-Type: application/json' \
  --data-binary "@$work/batch.json" /api/teacher/private-students/batch)
listed=$(count_matches '"id"' "$(curl -s -b "$work/teacher.jar" "$(bench_url /api/teacher/private-students)")")
echo "$listed private students in the teacher's list (batch of $count added in $added_ms ms)"
if [ "$listed" != "$count" ]; then
  bench_record FAIL "students: $count private students added" "$listed in the list"
  exit 0
fi

for index in $(seq 1 "$count"); do
  printf '{"teacherPhone":"%s","studentId":"S%04d","password":"%s"}' \
    "$teacher" "$index" "$student_password" >"$work/body.$index"
done
single_ms=$(bench_request_ms -H 'Content-Type: application/json' --data-binary "@$work/body.1" \
  /api/login/private-student)
echo "one sign-in alone: $single_ms ms"
cpu_before=$(bench_cpu_ms "$BENCH_SERVER_PID")
bench_burst "$work" "$count" /api/login/private-student
cpu_used=$(($(bench_cpu_ms "$BENCH_SERVER_PID") - cpu_before))
bench_burst_report "$work" "$count" "$single_ms" "$cpu_used"
bench_expect "student sign-in burst: all $count succeeded" "$BURST_SUCCEEDED == $count" \
  "$BURST_SUCCEEDED of $count"
bench_expect "student sign-in burst: all $count answered within 3 s" "$BURST_WALL_MS < 3000" \
  "$BURST_WALL_MS ms; median $BURST_P50_MS ms"

seed_task_folders
curl -s -c "$work/student.jar" -H 'Content-Type: application/json' --data-binary "@$work/body.1" \
  "$(bench_url /api/login/private-student)" >/dev/null
cookie="$(bench_cookie_header "$work/student.jar")"
folders_path="/api/student/accessible-folders"
listed=$(count_matches '"folderName"' "$(curl -s -H "Cookie: $cookie" "$(bench_url "$folders_path")")")
first_ms=$(bench_request_ms -H "Cookie: $cookie" "$folders_path")
echo "student folder view: $listed of $tasks task folders listed; one request $first_ms ms"
bench_table_header
BENCH_WRK_EXTRA=(-H "Cookie: $cookie")
bench_wrk "GET $folders_path, $tasks folders" "$port" "$folders_path" "$connections"
bench_expect "student folder view, $tasks task folders: p99 < 50 ms" "$WRK_P99_MS < 50" \
  "p99 $WRK_P99_MS ms, p50 $WRK_P50_MS ms"
bench_expect "student folder view lists every open task folder" "$listed == $tasks" \
  "$listed of $tasks"
