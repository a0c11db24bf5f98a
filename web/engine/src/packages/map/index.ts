export { mapPackage } from "./mapPackage";
