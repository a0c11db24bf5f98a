import { z } from "zod";

/** A record check's first complaint, short enough for one line: where it is and what is wrong. */
export interface FirstIssue {
  /** The field's path such as "graphs[0].name"; empty for the record as a whole. */
  path: string;
  /** What is wrong, e.g. "expected string, received number". */
  problem: string;
}

export function firstIssue(error: z.ZodError): FirstIssue {
  const issue = error.issues[0];
  if (issue === undefined) return { path: "", problem: "not valid" };
  const problem = issue.message
    .replace(/^Invalid input: /, "")
    .replace(/\s+/g, " ")
    .trim();
  return { path: z.core.toDotPath(issue.path), problem: problem.charAt(0).toLowerCase() + problem.slice(1) };
}
