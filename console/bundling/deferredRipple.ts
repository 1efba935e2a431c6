import type { Plugin } from "vite";

/**
 * Every toolkit button imports its press ripple, and the ripple imports the animation library
 * statically: the sign-in screen's two buttons would bring that library along before the first
 * paint. This hands the toolkit's components a stand-in (`stand-in`) that renders the real
 * ripple once a press has happened, fetched then. The stand-in and the module that loads the
 * real ripple still get the toolkit's own module.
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
