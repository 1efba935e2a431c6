// Signs a benchmark's page in as demo / admin through the console's own form, as an operator
// would, and waits for the signed-in frame.
export async function signInAsDemoAdmin(page, baseUrl) {
  await page.goto(`${baseUrl}/login`);
  await page.getByLabel("公司", { exact: true }).fill("demo");
  await page.getByLabel("账号", { exact: true }).fill("admin");
  await page.getByLabel("密码", { exact: true }).fill("tarvel-demo");
  await page.getByRole("button", { name: "登录", exact: true }).click();
  await page.getByRole("button", { name: "回到主页" }).waitFor();
}
