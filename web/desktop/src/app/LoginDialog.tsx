import { createSignal, Show } from "solid-js";
import { useQueryClient } from "@tanstack/solid-query";
import toast from "solid-toast";
import { createSubscription, Shell } from "@kestrolune/bridge";
import { authToken, webServiceUrl, type WebServiceUnreachable } from "@kestrolune/engine";
import { unreachableWebService } from "@kestrolune/integrations";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
  DialogTrigger,
  UiButton,
  WebServiceUnreachableNotice,
} from "@kestrolune/ui";
import { appCore } from "../appCore";
import { confirmSignIn } from "./account";
import { apiQueries } from "./apiQueries";

type Status = "waiting" | "failed" | "received";
const statusText: Record<Status, string> = {
  waiting: "Waiting for authentication from Kestrolune Web",
  failed: "Failed to listen for authentication",
  received: "Authentication received...",
};

/** Signs in by listening for the token the web service hands over once the user logs in there. */
export function LoginDialog() {
  const [open, setOpen] = createSignal(false);
  const queryClient = useQueryClient();

  return (
    <Dialog open={open()} onOpenChange={setOpen}>
      <DialogTrigger as={UiButton}>Log In</DialogTrigger>
      <Show when={open()}>
        <LoginListener
          onToken={(token) => {
            authToken.set(token);
            setOpen(false);
            const confirmed = apiQueries
              ? confirmSignIn(
                  { invalidateQueries: () => queryClient.invalidateQueries(), fetchQuery: (options) => queryClient.fetchQuery(options) },
                  apiQueries.getUser(),
                )
              : Promise.reject(new Error("No web service"));
            void toast.promise(confirmed, { loading: "Logging in...", success: "You are now logged in!", error: "Failed to log in." });
          }}
        />
      </Show>
    </Dialog>
  );
}

// Mounted only while the dialog is open, so closing it stops the listener and reopening starts anew.
function LoginListener(props: { onToken: (token: string) => void }) {
  const [status, setStatus] = createSignal<Status>("waiting");
  let handled = false;
  createSubscription(() => ["loginListen", null], {
    onData: (token) => {
      setStatus("received");
      if (handled) return;
      handled = true;
      props.onToken(token);
    },
    onError: () => setStatus("failed"),
  });
  // Signing in happens on the web service's own page; ask it once whether it answers at all, so
  // that a build made without a reachable service says so here instead of waiting forever.
  const [unreachable, setUnreachable] = createSignal<WebServiceUnreachable>();
  void unreachableWebService(appCore.api).then((error) => setUnreachable(error));
  // A service that cannot be reached signs no one in: the dialog says only that, rather than
  // waiting for it and offering to open it.
  return (
    <DialogContent>
      <DialogTitle>Browser Log In</DialogTitle>
      <Show
        when={unreachable()}
        fallback={
          <>
            <DialogDescription>
              Go to Kestrolune Web and login to share login details with Kestrolune Desktop.
              <br />
              <br />
              If Kestrolune Desktop isn't detected, make sure to use a browser other than Safari and disable its security hardening.
            </DialogDescription>
            <p data-testid="login-status">{statusText[status()]}</p>
            <UiButton onClick={() => void Shell.open(`${webServiceUrl}?promptLogin=true`)}>Open Kestrolune Web</UiButton>
          </>
        }
      >
        {(error) => <WebServiceUnreachableNotice error={error()} />}
      </Show>
    </DialogContent>
  );
}
