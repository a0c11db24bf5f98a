export { serviceUrl, setTestEndpoints, type EndpointMap } from "./service_url";
