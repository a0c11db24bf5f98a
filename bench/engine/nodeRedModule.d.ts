// The part of Node-RED's embedding interface the engine benchmark uses; the package ships no types.
declare module "node-red" {
  interface NodeRedNode {
    receive(msg: { payload: unknown }): void;
  }
  const RED: {
    init(settings: Record<string, unknown>): void;
    start(): Promise<void>;
    stop(): Promise<void>;
    nodes: { getNode(id: string): NodeRedNode | null };
  };
  export default RED;
}
