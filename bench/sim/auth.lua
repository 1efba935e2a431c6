-- wrk script: every request carries the bearer token and organisation of a signed-in user.
-- TOKEN and ORG come from the environment (set by bench/sim/run).
wrk.headers["Authorization"] = "Bearer " .. os.getenv("TOKEN")
wrk.headers["X-Enterprise-Id"] = os.getenv("ORG")
