import { ErrorBoundary, lazy, Suspense, type JSX } from "solid-js";
import { render } from "solid-js/web";
import { Route, Router } from "@solidjs/router";
import { QueryClient } from "@tanstack/solid-query";
import { Toaster } from "solid-toast";
import { Provider, rpcClient } from "@kestrolune/bridge";
import { ErrorPage } from "./app/ErrorPage";
import "./styles.css";

const queryClient = new QueryClient();

function RootLayout(props: { children?: JSX.Element }) {
  return (
    <Provider client={rpcClient} queryClient={queryClient}>
      <Suspense>{props.children}</Suspense>
      <Toaster position="bottom-right" />
    </Provider>
  );
}

const root = document.getElementById("app");
if (root) {
  render(
    () => (
      <ErrorBoundary
        fallback={(error: unknown) => {
          console.error(error);
          return <ErrorPage />;
        }}
      >
        <Router root={RootLayout}>
          <Route path="/*" component={lazy(() => import("./routes/index"))} />
        </Router>
      </ErrorBoundary>
    ),
    root,
  );
}
