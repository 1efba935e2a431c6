import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/global.css";

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <div>Tarvel</div>
    </StrictMode>,
  );
}
