export * from "./json";
export * from "./logic";
export * from "./list";
export * from "./map";
export * from "./variables";
export * from "./custom-events";
export * from "./utils";
