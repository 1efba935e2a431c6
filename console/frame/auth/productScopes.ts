export const APP_NOT_AUTHORISED = "当前账号未获授权使用此应用，请联系管理员单独授权。";

/** Throws unless the scopes admit the product (platform administrators pass everywhere). */
export function assertProductScopes(scopes: readonly string[] | null | undefined, productId: string | null | undefined): void {
  if (!productId || productId === "launcher") return;
  const granted = scopes ?? [];
  if (granted.includes("platform:admin") || granted.includes(`launcher:${productId}:read`)) return;
  throw new Error(APP_NOT_AUTHORISED);
}
