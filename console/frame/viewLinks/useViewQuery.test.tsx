import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, useLocation, useNavigate } from "react-router";
import { describe, expect, it } from "vitest";
import { useViewQuery } from "./useViewQuery";

const QUERY = ["region", "node"] as const;

function Filters() {
  const [{ region, node }, setQuery] = useViewQuery(QUERY);
  const navigate = useNavigate();
  const location = useLocation();
  return (
    <>
      <input aria-label="region" value={region} onChange={(event) => setQuery({ region: event.target.value })} />
      <output aria-label="node">{node}</output>
      <output aria-label="address">{location.search}</output>
      <button type="button" onClick={() => navigate("/nodes?node=n-7&region=eu")}>
        open link
      </button>
    </>
  );
}

const renderAt = (entry: string) =>
  render(
    <MemoryRouter initialEntries={[entry]}>
      <Filters />
    </MemoryRouter>,
  );

describe("useViewQuery", () => {
  it("starts from the address and keeps every character typed, the address following", async () => {
    renderAt("/nodes?region=us&sort=name");
    const input = screen.getByLabelText<HTMLInputElement>("region");
    expect(input.value).toBe("us");
    await userEvent.type(input, "-east-1", { delay: null });
    expect(input.value).toBe("us-east-1");
    await act(() => Promise.resolve());
    expect(screen.getByLabelText("address").textContent).toBe("?region=us-east-1&sort=name");
  });

  it("takes over a change of the address it did not make", async () => {
    renderAt("/nodes?region=us");
    await userEvent.click(screen.getByRole("button", { name: "open link" }));
    expect(screen.getByLabelText<HTMLInputElement>("region").value).toBe("eu");
    expect(screen.getByLabelText("node").textContent).toBe("n-7");
  });

  it("removes a parameter set to nothing", async () => {
    renderAt("/nodes?region=us&node=n-1");
    await userEvent.clear(screen.getByLabelText("region"));
    await act(() => Promise.resolve());
    expect(screen.getByLabelText("address").textContent).toBe("?node=n-1");
  });
});
