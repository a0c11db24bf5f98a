export { createFsPackage, type FsHost } from "./package";
