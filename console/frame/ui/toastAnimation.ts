// The animation features of the toast region, on their own so that they load with the first
// toast (see console/bundling/toastAnimationFeatures.ts).
export { domMax } from "framer-motion";
