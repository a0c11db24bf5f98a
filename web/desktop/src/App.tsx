export function App() {
  return (
    <main class="flex h-screen items-center justify-center bg-neutral-900 text-neutral-100" data-testid="app-root">
      <h1 class="text-2xl font-semibold">Kestrolune</h1>
    </main>
  );
}
