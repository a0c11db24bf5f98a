export { createVTubeStudioPackage } from "./package";
export type { VTubeStudioContext } from "./context";
export type { VTubeStudioInstance } from "./records";
