export { serviceUrl, setTestEndpoints, type EndpointMap } from "./serviceUrl";
