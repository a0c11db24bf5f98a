import { SocketUrlPanel } from "../shared/SocketUrlPanel";
import type { GoXLRContext } from "./context";

export default function GoXLRSettings(props: GoXLRContext) {
  return <SocketUrlPanel placeholder="GoXLR WS Url" state={props.state} setUrl={props.setUrl} />;
}
