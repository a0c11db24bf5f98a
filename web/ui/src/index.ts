// @kestrolune/ui: the UI kit, theme and value widgets shared by the editor, the desktop application
// and the integration packages' settings panels. It sits above the engine and the bridge and below
// the integrations and the desktop app; it imports neither of the latter two.
//
// For settings panels:
// - UiButton (variants default/destructive/outline/secondary/ghost/link, sizes md/sm/lg/icon),
//   AsyncButton (busy while its onClick's promise runs), FormInput, classNames (the caller's classes win).
// - SubmitForm: one text, password or number field with a submit button. Enter submits; the field
//   and button are disabled while onSubmit's promise runs (or while `submitting` is set); afterwards
//   `afterSubmit` "empty", "keep" (default) or "reset" (to initialValue).
// - ItemTable: heading row ("" for an unlabelled column), one row per item whose cells the child
//   function returns; shows nothing while the list is empty.
// - ConnectionState ("disconnected" | "connecting" | "connected") and ConnectionStateLabel, which
//   shows "Connected", "Connecting" or "Disconnected" followed by the reason when one is given.
//   SocketConnectionState<Socket, Member> is the record a package keeps for a socket:
//   {type: "disconnected", reason?}, {type: "connecting", [Member]?: socket} (none while it
//   waits its turn) or {type: "connected", [Member]: socket};
//   connectionReason(record) gives the reason while it is down.
// - WebServiceFailure: a failed web service request; when the service gave no reply, says in
//   plain words that it cannot be reached and that Twitch and Discord accounts come from it, with
//   the transport's text under "Details" (WebServiceUnreachableNotice).
// - UrlText: a web address in running text that wraps only after a slash.
// - Dialog*, DropdownMenu* and Tooltip/TooltipTrigger/TooltipContent: skins over Kobalte's parts.
// - createTitleHints: the page's own hints for every element with a title (the desktop host
//   shows no tooltips of its own); they stay inside the window and go with their element.
// - Icons: Icon (a 24×24 stroke icon frame), XIcon, PencilIcon, ChevronUpIcon, ChevronDownIcon.
// For the editor: the value widgets (Checkbox, IntegerField, DecimalField, Select, EnumSelect,
// SuggestionsTextField, SearchField, InlineEditableLabel), TypeEditor with its TypeCatalogProvider,
// and InputValueEditor for the default value of an unlinked data input.
// The theme's tokens live in ./theme/tokens.css, which the page's style sheet imports.
export { classNames, type ClassValue } from "./kit/classNames";
export {
  UiButton,
  buttonClass,
  buttonVariants,
  buttonSizes,
  type UiButtonProps,
  type ButtonVariant,
  type ButtonSize,
} from "./kit/UiButton";
export { AsyncButton, type AsyncButtonProps } from "./kit/AsyncButton";
export { FormInput, type FormInputProps } from "./kit/FormInput";
export { Dialog, DialogTrigger, DialogContent, DialogClose, DialogTitle, DialogDescription } from "./kit/Dialog";
export { DropdownMenu, DropdownMenuTrigger, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator } from "./kit/DropdownMenu";
export { Tooltip, TooltipTrigger, TooltipContent } from "./kit/Tooltip";
export { createTitleHints, type TitleHints } from "./hints/titleHints";
export { Icon, XIcon, PencilIcon, ChevronUpIcon, ChevronDownIcon, type IconProps } from "./kit/icons";

export { SubmitForm, type SubmitFormProps, type TextSubmitFormProps, type NumberSubmitFormProps } from "./panel/SubmitForm";
export type { AfterSubmit } from "./panel/submitForm";
export { ItemTable, type ItemTableProps } from "./panel/ItemTable";
export { ConnectionStateLabel, type ConnectionStateLabelProps } from "./panel/ConnectionStateLabel";
export { WebServiceFailure, WebServiceUnreachableNotice } from "./panel/WebServiceFailure";
export { UrlText } from "./panel/UrlText";
export { connectionStateText, connectionReason, type ConnectionState, type SocketConnectionState } from "./panel/connectionState";

export { Checkbox, type CheckboxProps } from "./widgets/Checkbox";
export { IntegerField, type IntegerFieldProps } from "./widgets/IntegerField";
export { DecimalField, type DecimalFieldProps } from "./widgets/DecimalField";
export { Select, type SelectProps } from "./widgets/Select";
export { EnumSelect, type EnumSelectProps } from "./widgets/EnumSelect";
export { SuggestionsTextField, type SuggestionsTextFieldProps } from "./widgets/SuggestionsTextField";
export { SearchField, type SearchFieldProps } from "./widgets/SearchField";
export { InlineEditableLabel, type InlineEditableLabelProps } from "./widgets/InlineEditableLabel";
export { TypeEditor, type TypeEditorProps } from "./widgets/type-editor/TypeEditor";
export { TypeCatalogProvider, type TypeCatalog, type CatalogPackage } from "./widgets/type-editor/typeCatalog";
export { InputValueEditor, type EditableInput } from "./widgets/value-editor/InputValueEditor";
