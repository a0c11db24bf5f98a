// Web-MIDI-shaped objects over the "midi" plugin, so that code written for the browser's
// MIDI API runs unchanged: an access object whose port maps mirror the plugin's lists,
// ports that open, close and send, "midimessage" and "statechange" events.
import { MIDIMessage, StateChange, type MidiCommands, type MidiEvents } from "./host";

export type MIDIPortType = "input" | "output";
export type MIDIPortDeviceState = "connected" | "disconnected";
export type MIDIPortConnectionState = "open" | "closed" | "pending";
type Handler = ((event: Event) => void) | null;

export interface MidiHost {
  commands: MidiCommands;
  events: MidiEvents;
}

export class MIDIMessageEvent extends Event {
  constructor(readonly data: Uint8Array) {
    super("midimessage");
  }
}

export abstract class MIDIPort extends EventTarget {
  readonly id: string;
  readonly manufacturer = null;
  readonly version = null;
  state: MIDIPortDeviceState = "disconnected";
  connection: MIDIPortConnectionState = "closed";
  onstatechange: Handler = null;

  protected constructor(
    readonly name: string,
    readonly type: MIDIPortType,
    protected readonly access: MIDIAccess,
    protected readonly host: MidiHost,
  ) {
    super();
    this.id = name;
  }

  async open(): Promise<this> {
    if (this.connection === "open" || this.connection === "pending") return this;
    if (this.state === "disconnected") {
      // A port that has left the lists can never be opened: it waits for good.
      this.connection = "pending";
      this.changed();
      return this;
    }
    await this.openOnHost(this.id);
    this.connection = "open";
    this.changed();
    return this;
  }

  async close(): Promise<this> {
    if (this.connection === "closed") return this;
    await this.closeOnHost(this.id);
    this.connection = "closed";
    this.changed();
    return this;
  }

  protected abstract openOnHost(name: string): Promise<unknown>;
  protected abstract closeOnHost(name: string): Promise<unknown>;

  private changed() {
    this.access.notify();
    dispatch(this, new Event("statechange"), this.onstatechange);
  }
}

export class MIDIInput extends MIDIPort {
  private subscription?: Promise<() => void>;
  private messageHandler: Handler = null;

  constructor(name: string, access: MIDIAccess, host: MidiHost) {
    super(name, "input", access, host);
  }

  get onmidimessage(): Handler {
    return this.messageHandler;
  }
  set onmidimessage(handler: Handler) {
    this.messageHandler = handler;
    if (this.connection !== "open") void this.open().catch(() => undefined);
  }

  override open(): Promise<this> {
    if (!this.subscription) {
      const subscription = this.host.events.midiMessage.listen((event) => {
        const message = MIDIMessage.safeParse(event.payload);
        if (!message.success || message.data[0] !== this.name) return;
        dispatch(this, new MIDIMessageEvent(Uint8Array.from(message.data[1])), this.messageHandler);
      });
      subscription.catch(() => undefined);
      this.subscription = subscription;
    }
    return super.open();
  }

  override close(): Promise<this> {
    const subscription = this.subscription;
    this.subscription = undefined;
    subscription?.then((stop) => stop()).catch(() => undefined);
    return super.close();
  }

  protected openOnHost(name: string) {
    return this.host.commands.openInput(name);
  }
  protected closeOnHost(name: string) {
    return this.host.commands.closeInput(name);
  }
}

export class MIDIOutput extends MIDIPort {
  constructor(name: string, access: MIDIAccess, host: MidiHost) {
    super(name, "output", access, host);
  }

  /** Web MIDI's send: throws only for a port that has gone; later failures go unreported. */
  send(data: ArrayLike<number>): void {
    if (this.state === "disconnected") throw new Error("MIDIOutput is disconnected");
    this.deliver(data).catch(() => undefined);
  }

  /** Sends and waits for the host; fails when the port cannot be opened or the send is refused. */
  async deliver(data: ArrayLike<number>): Promise<void> {
    if (this.state === "disconnected") throw new Error("MIDIOutput is disconnected");
    if (this.connection === "closed") await this.open();
    await this.host.commands.outputSend(this.name, Array.from(data));
  }

  protected openOnHost(name: string) {
    return this.host.commands.openOutput(name);
  }
  protected closeOnHost(name: string) {
    return this.host.commands.closeOutput(name);
  }
}

export class MIDIAccess extends EventTarget {
  readonly sysexEnabled = true;
  readonly inputs = new Map<string, MIDIInput>();
  readonly outputs = new Map<string, MIDIOutput>();
  onstatechange: Handler = null;

  /** Mirrors the plugin's port lists from its next "state-change" event on, for good. */
  constructor(private readonly host: MidiHost) {
    super();
    host.events.stateChange
      .listen((event) => {
        const lists = StateChange.safeParse(event.payload);
        if (lists.success) this.update(lists.data);
      })
      .catch(() => undefined);
  }

  /** Brings both maps in line with the lists; one "statechange" when anything changed. */
  update(lists: StateChange): void {
    const inputsChanged = sync(this.inputs, lists.inputs, (name) => new MIDIInput(name, this, this.host));
    const outputsChanged = sync(this.outputs, lists.outputs, (name) => new MIDIOutput(name, this, this.host));
    if (inputsChanged || outputsChanged) this.notify();
  }

  /** @internal */
  notify(): void {
    dispatch(this, new Event("statechange"), this.onstatechange);
  }
}

function sync<P extends MIDIPort>(ports: Map<string, P>, names: string[], create: (name: string) => P): boolean {
  let changed = false;
  const listed = new Set(names);
  for (const [name, port] of ports) {
    if (listed.has(name)) continue;
    ports.delete(name);
    port.state = "disconnected";
    changed = true;
  }
  for (const name of listed) {
    if (ports.has(name)) continue;
    const port = create(name);
    port.state = "connected";
    ports.set(name, port);
    changed = true;
  }
  return changed;
}

function dispatch(target: EventTarget, event: Event, handler: Handler) {
  target.dispatchEvent(event);
  handler?.call(target, event);
}

/** The page's one access object; `requestMIDIAccess` answers it whatever the options. */
export function installMidiAccess(host: MidiHost, nav: { requestMIDIAccess?: unknown } = navigator): MIDIAccess {
  const access = new MIDIAccess(host);
  Object.defineProperty(nav, "requestMIDIAccess", {
    configurable: true,
    writable: true,
    value: (_options?: unknown) => Promise.resolve(access),
  });
  return access;
}
