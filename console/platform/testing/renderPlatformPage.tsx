import type { ReactElement } from "react";
import { BuyerAdminApiProvider } from "../../frame/api";
import { renderView } from "../../cluster/testing/renderView";

export { stubClusterServer as stubServer } from "../../cluster/testing/renderView";

/** Renders a platform page with the buyer API client of a signed-in organisation. */
export function renderPlatformPage(page: ReactElement, entry = "/") {
  return renderView(
    <BuyerAdminApiProvider baseUrl="http://localhost/api/v1" getJwt={() => "jwt"} enterpriseId="ent-demo">
      {page}
    </BuyerAdminApiProvider>,
    entry,
  );
}

/** The JSON body a recorded request carried. */
export function sentJson(init: RequestInit | undefined): unknown {
  return typeof init?.body === "string" ? JSON.parse(init.body) : undefined;
}
