-- wrk script: every request carries the bearer token and organisation of a signed-in user.
-- TOKEN and ORG come from the environment (set by bench/sim/run).
wrk.headers["Authorization"] = "Bearer " .. os.getenv("TOKEN")
wrk.headers["X-Enterprise-Id"] = os.getenv("ORG")

local statuses = {}
response = function(status)
  statuses[status] = (statuses[status] or 0) + 1
end

done = function()
  for status, count in pairs(statuses) do
    io.write(string.format("status %d: %d\n", status, count))
  end
end
