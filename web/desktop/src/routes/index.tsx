import { App } from "../App";

export default function IndexPage() {
  return <App />;
}
