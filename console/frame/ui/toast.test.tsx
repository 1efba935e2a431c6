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
