import { useCallback, useEffect, useMemo, useState } from "react";
import { useBuyerApi } from "../../frame/api";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { editBody, editFormOf, editProblem, emptyPublishForm, publishBody, publishProblem } from "./binaryForms";
import { binaryRequests } from "./binaryRequests";
import { kindLabel, platformLabel } from "./binaryTables";
import type { BinaryEntry, BinaryHistoryEntry, EditForm, PublishForm } from "./types";

type Target = { kind: string; platform: string };

/** The manifest screen's state; nothing refreshes by itself. */
export function useBrowserBinaries() {
  const api = useBuyerApi();
  const requests = useMemo(() => binaryRequests(api), [api]);

  const [entries, setEntries] = useState<BinaryEntry[]>([]);
  const [loading, setLoading] = useState(false);

  const [editing, setEditing] = useState<BinaryEntry | null>(null);
  const [editForm, setEditForm] = useState<EditForm>({ downloadUrl: "", sha256: "", sizeBytes: "", notes: "" });
  const [saving, setSaving] = useState(false);

  const [publishOpen, setPublishOpen] = useState(false);
  const [publishForm, setPublishForm] = useState<PublishForm>(emptyPublishForm);
  const [publishing, setPublishing] = useState(false);

  const [historyTarget, setHistoryTarget] = useState<Target | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [historyLoading, setHistoryLoading] = useState(false);
  const [history, setHistory] = useState<BinaryHistoryEntry[]>([]);

  const reload = useCallback(async () => {
    setLoading(true);
    const list = await requests.list();
    setLoading(false);
    // A failed load keeps what was shown.
    if (list) setEntries(list);
  }, [requests]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const saveEdit = async () => {
    if (!editing) return;
    const problem = editProblem(editForm);
    if (problem) return toastError(problem);
    setSaving(true);
    const done = await requests.correct(editing.kind, editing.platform, editBody(editForm));
    setSaving(false);
    if (!done) return;
    toastSuccess(`${kindLabel(editing.kind)} / ${platformLabel(editing.platform)} 已更新`);
    setEditing(null);
    void reload();
  };

  const publish = async () => {
    const problem = publishProblem(publishForm);
    if (problem) return toastError(problem);
    setPublishing(true);
    const done = await requests.publish(publishBody(publishForm));
    setPublishing(false);
    if (!done) return;
    toastSuccess("新版本已上线为 current(旧版自动转历史)");
    setPublishOpen(false);
    setPublishForm((f) => ({ ...f, version: "", downloadUrl: "", sha256: "", sizeBytes: "", notes: "" }));
    void reload();
  };

  const openHistory = async (kind: string, platform: string) => {
    setHistoryTarget({ kind, platform });
    setHistoryOpen(true);
    setHistoryLoading(true);
    const list = await requests.history(kind, platform);
    setHistoryLoading(false);
    if (list) setHistory(list);
  };

  const rollback = async (entry: BinaryHistoryEntry) => {
    if (!historyTarget || !entry.id) return;
    if (!window.confirm("确认回滚到此版本?当前 current 会自动转为历史。")) return;
    const done = await requests.rollback(historyTarget.kind, historyTarget.platform, entry.id);
    if (!done) return;
    toastSuccess("已回滚");
    setHistoryOpen(false);
    void reload();
  };

  return {
    entries,
    loading,
    reload,
    edit: {
      entry: editing,
      form: editForm,
      saving,
      open: (entry: BinaryEntry) => {
        setEditForm(editFormOf(entry));
        setEditing(entry);
      },
      change: setEditForm,
      save: () => void saveEdit(),
      close: () => setEditing(null),
    },
    publish: {
      isOpen: publishOpen,
      form: publishForm,
      publishing,
      open: () => setPublishOpen(true),
      openFor: (kind: string, platform: string) => {
        setPublishForm((f) => ({ ...f, kind, platform }));
        setPublishOpen(true);
      },
      change: setPublishForm,
      submit: () => void publish(),
      close: () => setPublishOpen(false),
    },
    history: {
      target: historyTarget,
      isOpen: historyOpen,
      loading: historyLoading,
      entries: history,
      open: (kind: string, platform: string) => void openHistory(kind, platform),
      rollback: (entry: BinaryHistoryEntry) => void rollback(entry),
      close: () => setHistoryOpen(false),
    },
  };
}
