export { createKeyboardInputsPackage } from "./package";
