import path from "node:path";
import type { Plugin } from "vite";

const THEME_MODULES = /[\\/]@heroui[\\/]theme[\\/]dist[\\/][^\\/]+\.mjs$/;
const PART_PREFIX = "\0tarvel-toolkit-style:";
// Only the shared module that holds many components' styles is worth splitting.
const MIN_DECLARATIONS = 10;

interface Node {
  type: string;
  start: number;
  end: number;
  [key: string]: unknown;
}

function identifiersIn(node: unknown, into: Set<string>): Set<string> {
  if (Array.isArray(node)) {
    for (const child of node) identifiersIn(child, into);
  } else if (node && typeof node === "object") {
    const record = node as Node;
    if (record.type === "Identifier" && typeof record["name"] === "string") into.add(record["name"]);
    // Names of object keys and of properties read with a dot are not references.
    const plainName = (key: string) =>
      !record["computed"] && ((key === "key" && record.type === "Property") || (key === "property" && record.type === "MemberExpression"));
    for (const [key, value] of Object.entries(record)) if (typeof value === "object" && !plainName(key)) identifiersIn(value, into);
  }
  return into;
}

/**
 * The toolkit keeps the styles of all its components in one module. A module is the smallest
 * unit a chunk can hold, so the entry, which needs the button's and the field's styles, would
 * carry the styles of every component any page uses. This turns that module into one small
 * module per top-level declaration (each importing the declarations it refers to), so each
 * chunk holds only the styles of its own components. A module of any other shape is left as it
 * is.
 */
export function splitToolkitStyles(): Plugin {
  const parts = new Map<string, string>();
  return {
    name: "tarvel:split-toolkit-styles",
    transform(code, id) {
      if (!THEME_MODULES.test(id)) return null;
      const body = (this.parse(code) as unknown as { body: Node[] }).body;
      const imports = body.filter((statement) => statement.type === "ImportDeclaration");
      const declarations = body.filter((statement) => statement.type === "VariableDeclaration");
      const exportLists = body.filter((statement) => statement.type === "ExportNamedDeclaration" && !statement["source"] && !statement["declaration"]);
      if (declarations.length < MIN_DECLARATIONS || exportLists.length !== 1 || imports.length + declarations.length + 1 !== body.length) return null;

      // The imports, with their files named absolutely so that every part can carry them.
      const header = imports
        .map((statement) => {
          const source = (statement["source"] as { value: string }).value;
          const absolute = source.startsWith(".") ? path.resolve(path.dirname(id), source) : source;
          return code.slice(statement.start, statement.end).replace(JSON.stringify(source), JSON.stringify(absolute));
        })
        .join("\n");

      const owner = new Map<string, number>();
      declarations.forEach((statement, index) => {
        for (const declarator of statement["declarations"] as Node[]) owner.set((declarator["id"] as { name: string }).name, index);
      });
      const partId = (index: number) => `${PART_PREFIX}${id}#${index}`;
      const pending = new Map<string, string>();
      for (const [index, statement] of declarations.entries()) {
        const names = [...owner].filter(([, at]) => at === index).map(([name]) => name);
        const uses = [...identifiersIn(statement["declarations"], new Set())].filter((name) => owner.has(name) && owner.get(name) !== index);
        // A reference to a later declaration would change the order things are evaluated in.
        if (uses.some((name) => owner.get(name)! > index)) return null;
        const imported = uses.map((name) => `import { ${name} } from ${JSON.stringify(partId(owner.get(name)!))};`);
        pending.set(partId(index), [header, ...imported, code.slice(statement.start, statement.end), `export { ${names.join(", ")} };`].join("\n"));
      }
      for (const [part, partCode] of pending) parts.set(part, partCode);

      const specifiers = exportLists[0]!["specifiers"] as Node[];
      const facade = specifiers.map((specifier) => {
        const local = (specifier["local"] as { name: string }).name;
        const exported = (specifier["exported"] as { name: string }).name;
        const at = owner.get(local);
        if (at === undefined) throw new Error(`${id}: export ${local} has no declaration`);
        return `export { ${local === exported ? local : `${local} as ${exported}`} } from ${JSON.stringify(partId(at))};`;
      });
      return { code: facade.join("\n"), map: null };
    },
    resolveId(source) {
      return source.startsWith(PART_PREFIX) ? { id: source, moduleSideEffects: false } : null;
    },
    load(id) {
      return parts.get(id) ?? null;
    },
  };
}
