export { createHttpRequestsPackage } from "./package";
