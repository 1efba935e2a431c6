// The toolkit's own press ripple, loaded on first use by deferredRipple.tsx.
export { Ripple as default } from "@heroui/ripple";
