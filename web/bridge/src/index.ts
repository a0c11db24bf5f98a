export * from "./rpc";
export * from "./shell";
