// An IS-12 control connection to one converter: commands answered by handle, the
// notifications of the objects subscribed to, and a lost connection said and made again
// with back-off. Its URL is asked at each connection (it carries the token in force), and
// a renewed token makes a new connection that takes over once open, the old one closed a
// moment later, after the answers it owes.

export interface ElementId { level: number; index: number; }
export interface MethodResult { status: number; value?: unknown; errorMessage?: string | null; }

const kCommand = 0;
const kCommandResponse = 1;
const kNotification = 2;
const kSubscription = 3;
const kError = 5;
const kGetMethod: ElementId = { level: 1, index: 1 };
const kSetMethod: ElementId = { level: 1, index: 2 };
const kPropertyChanged: ElementId = { level: 1, index: 1 };
const kHandleLimit = 65535;
const kFirstRetryMs = 1000;
const kLastRetryMs = 16000;
const kNotConnected = "not connected to the node: nothing was sent";
const kHandOverMs = 2000;

export type PropertyListener = (oid: number, property: ElementId, value: unknown) => void;
export type StateListener = (state: "open" | "lost", retryMs: number) => void;

export class ControlConnection {
  private socket: WebSocket | null = null;
  private nextHandle = 1;
  private waiting = new Map<number, (result: MethodResult) => void>();
  private retryMs = kFirstRetryMs;
  private closed = false;

  constructor(private readonly url: () => string, private readonly onProperty: PropertyListener,
              private readonly onState: StateListener, private readonly onOpen: () => void) {
    this.connect();
  }

  close(): void {
    this.closed = true;
    this.socket?.close();
  }

  // A connection with the token now in force; this one keeps serving until it is open.
  renew(): void {
    if (!this.closed) this.connect(this.socket);
  }

  get(oid: number, property: ElementId): Promise<MethodResult> {
    return this.command(oid, kGetMethod, { id: property });
  }

  set(oid: number, property: ElementId, value: unknown): Promise<MethodResult> {
    return this.command(oid, kSetMethod, { id: property, value });
  }

  subscribe(oids: number[]): void {
    this.send({ messageType: kSubscription, subscriptions: oids });
  }

  command(oid: number, methodId: ElementId, args: object): Promise<MethodResult> {
    // Sent into a connection not yet made again, a command would wait for an answer
    // that never comes.
    if (this.socket?.readyState !== WebSocket.OPEN)
      return Promise.resolve({ status: 0, errorMessage: kNotConnected });
    const handle = this.nextHandle;
    this.nextHandle = this.nextHandle === kHandleLimit ? 1 : this.nextHandle + 1;
    return new Promise((resolve) => {
      this.waiting.set(handle, resolve);
      this.send({ messageType: kCommand, commands: [{ handle, oid, methodId, arguments: args }] });
    });
  }

  private send(message: object): void {
    if (this.socket?.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify(message));
  }

  private connect(replacing: WebSocket | null = null): void {
    const socket = new WebSocket(this.url());
    if (!replacing) this.socket = socket;
    socket.onopen = () => {
      if (replacing) {
        // Refused or lost meanwhile, the old one has already been made again.
        if (this.closed || this.socket !== replacing) return socket.close();
        this.socket = socket;
        setTimeout(() => replacing.close(), kHandOverMs);
      }
      this.retryMs = kFirstRetryMs;
      this.onState("open", 0);
      this.onOpen();
    };
    socket.onmessage = (event) => this.receive(String(event.data));
    socket.onclose = () => {
      // One taken over, or one that never took over: the connection in use goes on.
      if (socket !== this.socket) return;
      for (const resolve of this.waiting.values()) resolve({ status: 0, errorMessage: "connection lost" });
      this.waiting.clear();
      if (this.closed) return;
      this.onState("lost", this.retryMs);
      // Unless a renewed connection took over meanwhile.
      setTimeout(() => { if (!this.closed && this.socket === socket) this.connect(); }, this.retryMs);
      this.retryMs = Math.min(this.retryMs * 2, kLastRetryMs);
    };
  }

  private receive(text: string): void {
    let message: any;
    try { message = JSON.parse(text); } catch { return; }
    if (message.messageType === kCommandResponse) {
      for (const response of message.responses ?? []) {
        const resolve = this.waiting.get(response.handle);
        this.waiting.delete(response.handle);
        resolve?.(response.result);
      }
    } else if (message.messageType === kNotification) {
      for (const n of message.notifications ?? []) {
        if (n.eventId?.level === kPropertyChanged.level && n.eventId?.index === kPropertyChanged.index)
          this.onProperty(n.oid, n.eventData.propertyId, n.eventData.value);
      }
    } else if (message.messageType === kError) {
      console.warn("IS-12 error", message.status, message.errorMessage);
    }
  }
}
