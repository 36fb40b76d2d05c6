// The narrow stream's "检索" asks the narrow shell to open the search palette.
export const SEARCH_EVENT = "m:search";
