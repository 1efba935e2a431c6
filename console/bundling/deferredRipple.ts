import type { Plugin } from "vite";

/**
 * Every toolkit button imports its press ripple, and the ripple imports the animation library
 * statically: the sign-in screen's two buttons would bring that library along before the first
 * paint. This hands the toolkit's components the module `standIn` instead, which renders the
 * real ripple once a press has happened and fetches it then. The stand-in itself and the
 * modules in `realRippleLoaders` still get the toolkit's own module.
 */
export function deferredRipple(standIn: string, realRippleLoaders: string[]): Plugin {
  const ownImporters = new Set([standIn, ...realRippleLoaders]);
  return {
    name: "tarvel:deferred-ripple",
    enforce: "pre",
    resolveId(source, importer) {
      if (source !== "@heroui/ripple" || !importer || ownImporters.has(importer.split("?")[0]!)) return null;
      return standIn;
    },
  };
}
