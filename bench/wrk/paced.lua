-- wrk: GET of the run's path, each connection pausing BENCH_PACE_MS milliseconds (default 10)
-- between an answer and its next request, so that the clients keep a steady background load
-- instead of taking every free cycle. Ends with bench/wrk/report.lua's done() line.
dofile(os.getenv("BENCH_DIR") .. "/wrk/report.lua")

local pause = tonumber(os.getenv("BENCH_PACE_MS") or "10")

function delay()
  return pause
end
