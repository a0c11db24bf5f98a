export { variablesPackage } from "./variablesPackage";
