import { useRipple, type RippleProps } from "@heroui/ripple";
import { lazy, Suspense } from "react";
import { ChunkBoundary } from "../app/ChunkBoundary";

// The toolkit's press ripple, whose animation library is fetched with the first press instead
// of before the first screen (see console/bundling/deferredRipple.ts). The first press shows its
// ripple once that code has arrived; nothing else about the button changes.

const LoadedRipple = lazy(() => import("./toolkitRipple"));

function Ripple(props: RippleProps) {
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
