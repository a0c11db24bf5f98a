// An error reply of the bridge. Deliberately not an Error: callers match on code and
// message, and the value carries no stack.
export class RpcError {
  constructor(
    readonly code: number,
    readonly message: string,
  ) {}
}
