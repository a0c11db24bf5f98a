import { splitProps, type JSX } from "solid-js";
import { classNames } from "./classNames";

export const buttonVariants = {
  default: "bg-primary text-primary-foreground hover:bg-primary/90",
  destructive: "bg-destructive text-destructive-foreground hover:bg-destructive/90",
  outline: "border border-input hover:bg-accent hover:text-accent-foreground",
  secondary: "bg-secondary text-secondary-foreground hover:bg-secondary/80",
  ghost: "hover:bg-accent hover:text-accent-foreground",
  link: "text-primary underline-offset-4 hover:underline",
} as const;

export const buttonSizes = {
  md: "h-10 px-4 py-2",
  sm: "h-8 px-3",
  lg: "h-11 px-4",
  icon: "p-1",
} as const;

export type ButtonVariant = keyof typeof buttonVariants;
export type ButtonSize = keyof typeof buttonSizes;

const buttonBase =
  "inline-flex items-center justify-center rounded-md text-sm font-medium transition-colors " +
  "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 " +
  "focus-visible:ring-offset-background disabled:pointer-events-none disabled:opacity-50";

export function buttonClass(variant: ButtonVariant = "default", size: ButtonSize = "sm", extra?: string): string {
  return classNames(buttonBase, buttonVariants[variant], buttonSizes[size], extra);
}

export type UiButtonProps = JSX.ButtonHTMLAttributes<HTMLButtonElement> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
};

export function UiButton(props: UiButtonProps) {
  const [local, rest] = splitProps(props, ["variant", "size", "class"]);
  return <button class={buttonClass(local.variant, local.size, local.class)} {...rest} />;
}
