import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { BrowserContext, Page } from "playwright-core";
import { launchChromium } from "./chromium";
import { servePageEntry } from "./pageServer";

/** Where the browser tests keep their screenshots. */
export const output = fileURLToPath(new URL("../../output/", import.meta.url));

export interface OpenedEntry {
  page: Page;
  context: BrowserContext;
  /** The served entry's address. */
  url: string;
  /** Uncaught errors of the page, in order. */
  errors: string[];
  stop: () => Promise<void>;
}

/** Serves a page entry, opens a new Chromium page (not yet navigated) and records its uncaught errors. */
export async function openPageEntry(entry: string, errors: string[] = []): Promise<OpenedEntry> {
  mkdirSync(output, { recursive: true });
  const server = await servePageEntry(entry);
  const browser = await launchChromium();
  const page = await browser.context.newPage();
  page.setDefaultTimeout(10_000);
  page.on("pageerror", (e) => errors.push(String(e)));
  return {
    page,
    context: browser.context,
    url: server.url,
    errors,
    stop: async () => {
      await browser.close();
      await server.close();
    },
  };
}
