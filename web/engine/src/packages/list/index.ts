export { listPackage } from "./listPackage";
export { listPosition, readPosition } from "./listIndex";
