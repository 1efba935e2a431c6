import { Ripple as ToolkitRipple, useRipple } from "@heroui/ripple";
import { lazy, Suspense, type ComponentProps } from "react";
import { ChunkBoundary } from "../app/ChunkBoundary";

// The toolkit's press ripple, whose animation library is fetched with the first press instead
// of before the first screen (see console/bundling/deferredRipple.ts). Until it has arrived a
// press shows no ripple; nothing else about the button changes.

const LoadedRipple = lazy(() => import("./toolkitRipple"));

function Ripple(props: ComponentProps<typeof ToolkitRipple>) {
  if (!props.ripples?.length) return null;
  return (
    <ChunkBoundary fallback={() => null}>
      <Suspense fallback={null}>
        <LoadedRipple {...props} />
      </Suspense>
    </ChunkBoundary>
  );
}

export { Ripple, useRipple };
