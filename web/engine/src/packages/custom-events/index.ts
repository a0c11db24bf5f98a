export { customEventsPackage, customEventName, fieldPinId } from "./customEventsPackage";
