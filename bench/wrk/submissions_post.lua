-- wrk: JSON submissions to POST /api/submit, each with its own student number, as a published
-- page sends them. Ends with bench/wrk/report.lua's done() line.
dofile(os.getenv("BENCH_DIR") .. "/wrk/report.lua")

local activity = os.getenv("BENCH_SUBMIT_ACTIVITY") or "bench_submit"
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("thread_number", counter)
end

function init()
  sequence = 0
end

function request()
  sequence = sequence + 1
  local body = string.format(
    '{"teacher": "teach", "activity_id": "%s", "student_id": "%d%06d", ' ..
    '"answer1": "B", "answer2": "三分之一", "answer3": [1, 3, 4], "score": %d, ' ..
    '"duration_seconds": 312}',
    activity, thread_number or 0, sequence, sequence % 101)
  return wrk.format("POST", "/api/submit", { ["Content-Type"] = "application/json" }, body)
end
