// The waits of the console, shared so that each one looks the same wherever it shows.

/** A page of the content area whose code is still arriving. */
export function PageLoading() {
  return <div className="flex h-64 items-center justify-center text-sm text-default-500">加载页面中…</div>;
}

/** The whole window waiting (session restore, the signed-in frame's code). */
export function WindowSpinner() {
  return (
    <div className="flex h-screen items-center justify-center" aria-busy="true">
      <span className="h-6 w-6 animate-spin rounded-full border-2 border-default-300 border-t-primary" />
    </div>
  );
}
