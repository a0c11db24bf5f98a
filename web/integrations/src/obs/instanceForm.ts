// The settings panel's form check: the URL must be one the page's URL parser accepts as an
// absolute URL; the password is optional, and absent when the field was never typed in.
import { z } from "zod";

export const defaultUrl = "ws://localhost:4455";

const instanceFormSchema = z.object({
  url: z.string().refine((url) => URL.canParse(url)),
  password: z.string().optional(),
});

export type InstanceForm = z.infer<typeof instanceFormSchema>;

/** The values to add, or nothing when the check fails. */
export function checkInstanceForm(values: { url: unknown; password: unknown }): InstanceForm | undefined {
  const checked = instanceFormSchema.safeParse(values);
  return checked.success ? checked.data : undefined;
}
