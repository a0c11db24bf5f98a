export { logicPackage } from "./logicPackage";
