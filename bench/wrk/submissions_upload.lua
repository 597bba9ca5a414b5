-- wrk: multipart submissions to POST /api/submit carrying one 200 KiB file and a data field,
-- as a page that uploads a student's work sends them. Ends with report.lua's done() line.
dofile(os.getenv("BENCH_DIR") .. "/wrk/report.lua")

local boundary = "----classroom-bench-boundary"
local activity = os.getenv("BENCH_UPLOAD_ACTIVITY") or "bench_upload"
local payload = string.rep("0123456789abcdef", 200 * 1024 / 16)

local function field(name, value)
  return "--" .. boundary .. "\r\nContent-Disposition: form-data; name=\"" .. name ..
      "\"\r\n\r\n" .. value .. "\r\n"
end

wrk.method = "POST"
wrk.path = "/api/submit"
wrk.headers["Content-Type"] = "multipart/form-data; boundary=" .. boundary
wrk.body = field("teacher", "teach") .. field("activity_id", activity) ..
    field("student_id", "20250101") .. field("data", '{"memo": "我的作品"}') ..
    "--" .. boundary .. "\r\nContent-Disposition: form-data; name=\"files\"; " ..
    "filename=\"work.png\"\r\nContent-Type: image/png\r\n\r\n" .. payload .. "\r\n" ..
    "--" .. boundary .. "--\r\n"
