export * from "./fetch";
export * from "./rpc";
export * from "./shell";
export * from "./endpoints";
