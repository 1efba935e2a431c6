import { render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { DeferredToasts } from "./DeferredToasts";
import { toastError, toastSuccess } from "./toast";

test("toasts asked for before their code has arrived all show once it has", async () => {
  render(<DeferredToasts />);
  // Nothing of the toolkit's toast code is loaded yet when these are asked for.
  toastSuccess("设置已保存");
  toastError("刷新失败", "服务器繁忙");
  expect(await screen.findByText("设置已保存", {}, { timeout: 10_000 })).toBeInTheDocument();
  expect(await screen.findByText("刷新失败")).toBeInTheDocument();
  expect(screen.getByText("服务器繁忙")).toBeInTheDocument();
});

test("a toast's transitions stay inside the toast area", async () => {
  render(<DeferredToasts />);
  const outside = document.body.appendChild(document.createElement("div"));
  const seen: EventTarget[] = [];
  const listen = (event: Event) => seen.push(event.target!);
  document.body.addEventListener("transitionrun", listen);
  try {
    toastSuccess("已复制");
    const toast = await screen.findByText("已复制", {}, { timeout: 10_000 });
    // A page-wide listener that kept a toast's element until its transition ended would hold
    // it for good once the toast is taken out mid-slide; only what runs elsewhere reaches it.
    for (const target of [toast, outside]) target.dispatchEvent(Object.assign(new Event("transitionrun", { bubbles: true }), { propertyName: "translate" }));
    expect(seen).toEqual([outside]);
  } finally {
    document.body.removeEventListener("transitionrun", listen);
    outside.remove();
  }
});
