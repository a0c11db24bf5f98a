import type { TransportEvents } from "../../src/rpc/transport";

export type Emitted = { window: string; event: string; payload: { id: string; method: string; params: Record<string, unknown> } };

// The shell's window events, stubbed: records what the page emits and lets a test reply.
export class StubEvents implements TransportEvents {
  readonly emitted: Emitted[] = [];
  private handlers = new Map<string, (payload: unknown) => void>();
  private registered!: () => void;
  readonly registration = new Promise<void>((resolve) => (this.registered = resolve));
  label: string | undefined = "main";
  onEmit?: (emitted: Emitted) => void;

  constructor(private readonly autoRegister = true) {}

  listen(event: string, handler: (payload: unknown) => void): Promise<unknown> {
    this.handlers.set(event, handler);
    if (this.autoRegister) this.registered();
    return this.registration;
  }
  finishRegistration(): void {
    this.registered();
  }
  async emitTo(window: string, event: string, payload: unknown): Promise<void> {
    // The shell sends JSON text: what survives that is what the host sees.
    const emitted = { window, event, payload: JSON.parse(JSON.stringify(payload)) } as Emitted;
    this.emitted.push(emitted);
    this.onEmit?.(emitted);
  }
  currentWindowLabel(): string | undefined {
    return this.label;
  }
  reply(payload: unknown): void {
    this.handlers.get("plugin:vexa:transport:resp")?.(payload);
  }
  respond(id: unknown, type: string, data: unknown): void {
    this.reply({ jsonrpc: "2.0", id, result: { type, data } });
  }
}

export const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
