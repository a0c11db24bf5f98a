export * from "./json";
export * from "./logic";
export * from "./list";
export * from "./map";
