// The kit shared by the editor, the desktop application and the packages' settings panels.
export { classNames, type ClassValue } from "./classNames";
export { UiButton, buttonClass, buttonVariants, buttonSizes, type UiButtonProps, type ButtonVariant, type ButtonSize } from "./UiButton";
export { AsyncButton, type AsyncButtonProps } from "./AsyncButton";
export { FormInput, type FormInputProps } from "./FormInput";
export { Dialog, DialogTrigger, DialogContent, DialogClose, DialogTitle, DialogDescription } from "./Dialog";
export {
  DropdownMenu,
  DropdownMenuTrigger,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
} from "./DropdownMenu";
