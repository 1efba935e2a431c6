import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppAccessGate } from "./app/AppAccessGate";
import { ConsoleApp } from "./app/ConsoleApp";
import { IdentityRemount, noteIdentityChange } from "./app/IdentityRemount";
import { setProductId } from "./app/productId";
import { onUserChanged } from "./auth/sessionStore";
import { initLocalisation } from "./i18n/i18n";
import { applyProductTheme } from "./theme/productTheme";
import "./styles/global.css";

const PRODUCT_ID = "buyer-cluster";

onUserChanged(() => noteIdentityChange());
void initLocalisation();
setProductId(PRODUCT_ID);
applyProductTheme(PRODUCT_ID);

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <AppAccessGate productId={PRODUCT_ID}>
        <IdentityRemount>
          <ConsoleApp />
        </IdentityRemount>
      </AppAccessGate>
    </StrictMode>,
  );
}
