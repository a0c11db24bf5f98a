// Runs one check command (a type check, a linter) and records it as a JUnit test case, so the
// closing line of the test command counts it like any test. Usage: check-as-junit.mjs OUT NAME CMD...
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";

const [out, name, command, ...args] = process.argv.slice(2);
const started = Date.now();
const result = spawnSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
const output = `${result.stdout ?? ""}${result.stderr ?? ""}${result.error ? String(result.error) : ""}`;
process.stdout.write(output);
const escape = (text) => text.replace(/[<>&"]/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;" })[c]);
const failed = result.status !== 0;
const seconds = ((Date.now() - started) / 1000).toFixed(1);
const body = failed ? `<failure message="${escape(`${name} failed`)}">${escape(output)}</failure>` : "";
writeFileSync(
  out,
  `<?xml version="1.0" encoding="UTF-8"?>\n<testsuites><testsuite name="checks" tests="1" failures="${failed ? 1 : 0}">` +
    `<testcase classname="checks" name="${escape(name)}" time="${seconds}">${body}</testcase></testsuite></testsuites>\n`,
);
process.exit(failed ? 1 : 0);
