import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchChromium } from "./support/chromium";
import { servePageEntry } from "./support/pageServer";

const output = fileURLToPath(new URL("../output/", import.meta.url));

let page: Page;
let stop: () => Promise<void>;
let url: string;
const errors: string[] = [];

beforeAll(async () => {
  mkdirSync(output, { recursive: true });
  const server = await servePageEntry("editor-harness.html");
  url = server.url;
  const browser = await launchChromium();
  stop = async () => {
    await browser.close();
    await server.close();
  };
  page = await browser.context.newPage();
  page.setDefaultTimeout(10_000);
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(`${url}?fresh`);
  await page.evaluate(() => localStorage.clear());
  await page.goto(`${url}?fresh`);
  await page.waitForSelector('[data-panel="Project"]');
});

afterAll(async () => {
  await stop?.();
});

describe("side panels", () => {
  it("shows the project panel and the shown graph's panel", async () => {
    await page.screenshot({ path: `${output}panels-initial.png` });
    expect(errors).toEqual([]);
  });
});
