import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { platformKeys } from "../platformKeys";
import { renderPlatformPage, sentJson, stubServer } from "../testing/renderPlatformPage";
import PersonalSettingsPage from "./PersonalSettingsPage";
import { mergePreferences } from "./preferenceCatalogue";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("../../frame/ui/toast", () => ({ toastSuccess: toasts.success, toastError: toasts.error, toastInfo: vi.fn() }));

const CATALOGUE_ON = {
  vm_created: true,
  provision_failed: true,
  session_anomaly: true,
  credential_expiry: true,
  resource_expiring: true,
  budget_alert: true,
};

describe("mergePreferences", () => {
  it.each([
    ["nothing saved", {}, CATALOGUE_ON],
    ["a saved switch wins", { vm_created: false }, { ...CATALOGUE_ON, vm_created: false }],
    ["unknown keys are kept", { proxy_expiring: false }, { ...CATALOGUE_ON, proxy_expiring: false }],
    ["non-boolean values are not taken", { budget_alert: "no" }, CATALOGUE_ON],
    ["an answer that is not an object", [false], CATALOGUE_ON],
    ["no answer", undefined, CATALOGUE_ON],
  ])("%s", (_case, server, expected) => {
    expect(mergePreferences(server)).toEqual(expected);
  });
});

// Whole pages on a shared two-core machine can take longer than the default 5 s.
describe("PersonalSettingsPage", { timeout: 20_000 }, () => {
  let saved: unknown[];
  let serverPrefs: Record<string, boolean>;
  let saveAnswer: () => Response | undefined;

  beforeEach(() => {
    toasts.success.mockClear();
    toasts.error.mockClear();
    saved = [];
    serverPrefs = { vm_created: false, proxy_expiring: false };
    saveAnswer = () => undefined;
    stubServer((_url, init) => {
      if (init?.method === "PATCH") {
        saved.push(sentJson(init));
        return saveAnswer() ?? sentJson(init);
      }
      return serverPrefs;
    });
  });

  const toggle = (label: string) => screen.getByRole("switch", { name: label });
  const saveButton = () => screen.getByRole("button", { name: "保存" });

  it("lays the server's switches over the catalogue and sends unknown keys back", async () => {
    renderPlatformPage(<PersonalSettingsPage />);
    await waitFor(() => expect(toggle("VM 创建成功")).not.toBeChecked());
    expect(toggle("预算告警")).toBeChecked();
    expect(saveButton()).toBeDisabled();

    await userEvent.click(toggle("预算告警"));
    await userEvent.click(toggle("预算告警"));
    // Flipping back does not make the screen forget that something was touched.
    expect(saveButton()).toBeEnabled();
    await userEvent.click(saveButton());
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("通知偏好已保存"));
    expect(saved).toEqual([{ ...CATALOGUE_ON, vm_created: false, proxy_expiring: false }]);
    expect(saveButton()).toBeDisabled();
  });

  it("keeps the edits after a failed save and toasts the server's message", async () => {
    saveAnswer = () => new Response(JSON.stringify({ message: "偏好格式错误" }), { status: 400 });
    renderPlatformPage(<PersonalSettingsPage />);
    await waitFor(() => expect(toggle("VM 创建成功")).not.toBeChecked());
    await userEvent.click(toggle("VM 创建成功"));
    await userEvent.click(saveButton());
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("偏好格式错误"));
    expect(toggle("VM 创建成功")).toBeChecked();
    expect(saveButton()).toBeEnabled();
  });

  it("keeps switches flipped while a save is under way, still to be saved", async () => {
    let answerSave: () => void = () => undefined;
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_input: string, init?: RequestInit) => {
        if (init?.method !== "PATCH") return Response.json(serverPrefs);
        saved.push(sentJson(init));
        await new Promise<void>((resolve) => (answerSave = resolve));
        return Response.json(sentJson(init));
      }),
    );
    renderPlatformPage(<PersonalSettingsPage />);
    await waitFor(() => expect(toggle("VM 创建成功")).not.toBeChecked());
    await userEvent.click(toggle("VM 创建成功"));
    await userEvent.click(saveButton());
    await waitFor(() => expect(saved).toHaveLength(1));
    await userEvent.click(toggle("预算告警"));
    act(() => answerSave());
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("通知偏好已保存"));
    expect(toggle("预算告警")).not.toBeChecked();
    expect(toggle("VM 创建成功")).toBeChecked();
    expect(saveButton()).toBeEnabled();

    await userEvent.click(saveButton());
    await waitFor(() => expect(saved).toHaveLength(2));
    expect(saved[1]).toMatchObject({ vm_created: true, budget_alert: false, proxy_expiring: false });
    act(() => answerSave());
    await waitFor(() => expect(saveButton()).toBeDisabled());
  });

  it("drops unsaved edits when the server's preferences arrive again", async () => {
    const { client } = renderPlatformPage(<PersonalSettingsPage />);
    await waitFor(() => expect(toggle("VM 创建成功")).not.toBeChecked());
    await userEvent.click(toggle("会话异常"));
    expect(toggle("会话异常")).not.toBeChecked();
    serverPrefs = { session_anomaly: true, vm_created: true };
    await act(() => client.invalidateQueries({ queryKey: platformKeys.notificationPrefs() }));
    await waitFor(() => expect(toggle("VM 创建成功")).toBeChecked());
    expect(toggle("会话异常")).toBeChecked();
    expect(saveButton()).toBeDisabled();
  });

  it("shows every switch on after a failed load and then sends only what was flipped", async () => {
    stubServer((_url, init) => {
      if (init?.method === "PATCH") {
        saved.push(sentJson(init));
        return {};
      }
      return new Response("", { status: 500, statusText: "Internal Server Error" });
    });
    renderPlatformPage(<PersonalSettingsPage />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Internal Server Error");
    expect(toggle("VM 创建成功")).toBeChecked();
    await userEvent.click(toggle("凭证到期"));
    await userEvent.click(saveButton());
    await waitFor(() => expect(saved).toEqual([{ credential_expiry: false }]));
  });
});
