import type { RunningSimulator } from "../harness";
import { DEMO_PASSWORD } from "../harness";

/** Reads the simulator's cluster endpoints as demo/admin, to compare the views against. */
export async function clusterReader(sim: RunningSimulator) {
  const login = await fetch(`${sim.apiBase}/auth/headless-login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ companyName: "demo", username: "admin", password: DEMO_PASSWORD, productId: "buyer-cluster" }),
  });
  if (!login.ok) throw new Error(`demo/admin sign-in failed: ${login.status}`);
  const tokens = (await login.json()) as { access_token: string; org_id: string };
  return async function get<T>(path: string): Promise<T> {
    const response = await fetch(`${sim.apiBase}${path}`, {
      headers: { Authorization: `Bearer ${tokens.access_token}`, "X-Enterprise-Id": tokens.org_id },
    });
    if (!response.ok) throw new Error(`GET ${path}: HTTP ${response.status}`);
    return (await response.json()) as T;
  };
}
