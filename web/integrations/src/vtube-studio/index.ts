export { createVTubeStudioPackage } from "./package";
export type { VTubeStudioContext, OpenVtsSocket } from "./context";
export type { VTubeStudioInstance } from "./records";
