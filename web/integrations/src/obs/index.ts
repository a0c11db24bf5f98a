export * from "./client";
export * from "./instances";
export * from "./lookups";
export * from "./package";
export * from "./types";
