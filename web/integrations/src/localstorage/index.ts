export { createLocalstoragePackage } from "./package";
