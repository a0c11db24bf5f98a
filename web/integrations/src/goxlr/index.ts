export { createGoXLRPackage } from "./package";
export type { GoXLRContext } from "./context";
