import type { Plugin } from "vite";

const TOAST_MODULES = /[\\/]@heroui[\\/]toast[\\/]dist[\\/].*\.mjs$/;
const WHOLE_LIBRARY_IMPORT = 'import("framer-motion")';

/**
 * The toolkit's toast region fetches its animation features with `import("framer-motion")`.
 * The toolkit's other parts import that package statically from the entry, and a dynamic
 * import of a module that is already in the entry needs its complete namespace there: the
 * whole animation library would load before the first screen. This points that one import at
 * a module that exports only those features, so they arrive with the first toast.
 */
export function toastAnimationFeatures(featuresModule: string): Plugin {
  let rewritten = false;
  return {
    name: "tarvel:toast-animation-features",
    transform(code, id) {
      if (!TOAST_MODULES.test(id) || !code.includes(WHOLE_LIBRARY_IMPORT)) return null;
      rewritten = true;
      return { code: code.replaceAll(WHOLE_LIBRARY_IMPORT, `import(${JSON.stringify(featuresModule)})`), map: null };
    },
    buildEnd(error) {
      // A toolkit update that loads its features differently should be looked at, not missed.
      if (!error && !rewritten && [...this.getModuleIds()].some((id) => TOAST_MODULES.test(id))) {
        this.warn("the toast region no longer imports its animation features as expected; check the entry's size");
      }
    },
  };
}
