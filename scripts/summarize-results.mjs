// Adds up the JUnit reports of every suite and prints the one closing line.
// Exits non-zero when a test failed or no report was written.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
const files = readdirSync(dir).filter((f) => f.endsWith(".xml"));
for (const file of files) {
  const xml = readFileSync(join(dir, file), "utf8");
  // Each <testcase> is either self-closing or holds <failure>/<error>/<skipped>.
  const cases = xml.match(/<testcase\b[^>]*?(\/>|>[\s\S]*?<\/testcase>)/g) ?? [];
  for (const c of cases) {
    if (/<(failure|error)\b/.test(c)) failed++;
    else if (/<skipped\b/.test(c) || /status="(skipped|notrun|disabled)"/.test(c)) skipped++;
    else passed++;
  }
}
if (files.length === 0) failed++;
console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ""}`);
process.exit(failed > 0 ? 1 : 0);
