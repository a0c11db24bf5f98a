/** Shown in place of the whole page when a view throws. */
export function ErrorPage() {
  return (
    <div class="fixed inset-x-0 text-center text-[1.5rem]" style={{ bottom: "55%" }} data-testid="error-page">
      Error | Uncaught Client Exception
    </div>
  );
}
