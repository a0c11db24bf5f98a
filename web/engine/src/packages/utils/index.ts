export { utilsPackage, startedDelayMs } from "./utilsPackage";
