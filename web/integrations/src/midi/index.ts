export * from "./access";
export * from "./host";
export * from "./messages";
export * from "./package";
