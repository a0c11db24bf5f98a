import { SocketUrlPanel } from "../shared/SocketUrlPanel";
import type { SpeakerBotContext } from "./context";

export default function SpeakerBotSettings(props: SpeakerBotContext) {
  return <SocketUrlPanel placeholder="Speakerbot WS URL" state={props.state} setUrl={props.setUrl} />;
}
