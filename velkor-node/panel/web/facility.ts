// Every converter of the facility: the Velkor converters of every node the registry this
// node uses knows, read from that registry's Query API (the node says which in
// facility.json; the page's policy allows that origin and no other). A converter of this
// node opens here; one of another node opens on that node's own panel, which speaks to
// its own control endpoint.
import { ConverterFacts, converterOf } from "./devices";
import { bearer } from "./signIn";

const kFacilityFile = "facility.json";
// Enough for a facility's devices in one page of the registry's answer; a registry that
// pages further and says so (its Link header) is followed up to kMostPages pages.
const kPageLimit = 1000;
const kMostPages = 20;
const kPanelPath = "/panel/";
export const kDeviceHash = "#device=";

// `node`: the node's label (else its host name); `host`: where its control endpoint is.
export interface FacilityConverter extends ConverterFacts { id: string; nodeId: string; node: string; host: string; }


export type FacilityAnswer =
  | { kind: "converters"; converters: FacilityConverter[] }
  | { kind: "said"; text: string };

const kUnauthorized = 401;
const kForbidden = 403;

// A registry of a secured facility answers its Query API to a token alone: the page's,
// sent to no origin but the one the node registered with.
class Refused extends Error {}

async function json(url: string, signedIn = false): Promise<{ body: unknown; link: string | null }> {
  const answer = await fetch(url, { headers: { Accept: "application/json", ...(signedIn ? bearer() : {}) } });
  if (answer.status === kUnauthorized || answer.status === kForbidden) throw new Refused(`${answer.status}`);
  if (!answer.ok) throw new Error(`${answer.status}`);
  return { body: await answer.json(), link: answer.headers.get("Link") };
}

// The older page a registry names, on the registry's own Query API only.
function olderPage(link: string | null, base: string): string | null {
  const found = link?.split(",").find((part) => /;\s*rel="?prev"?/.test(part))?.match(/<([^>]*)>/)?.[1];
  if (!found) return null;
  const url = new URL(found, base);
  return url.toString().startsWith(base) ? url.toString() : null;
}

// Every resource of one kind, by its key, however the registry pages them.
async function every(base: string, kind: string, keyOf: (item: any) => string): Promise<Map<string, any>> {
  const found = new Map<string, any>();
  let next: string | null = `${base}${kind}?paging.limit=${kPageLimit}`;
  for (let page = 0; next !== null && page < kMostPages; page++) {
    const { body, link } = await json(next, true);
    if (!Array.isArray(body)) throw new Error("not a list");
    for (const item of body) if (typeof item?.id === "string") found.set(keyOf(item), item);
    next = body.length > 0 ? olderPage(link, `${base}${kind}`) : null;
  }
  return found;
}

// The Query API the node names now, null for none, undefined when it does not answer.
async function registryNamed(): Promise<string | null | undefined> {
  try {
    const named = ((await json(kFacilityFile)).body as { query?: unknown })?.query;
    return typeof named === "string" ? named : null;
  } catch {
    return undefined;
  }
}

// The registry as the page was loaded with it: its policy allows that one only, so a
// registry changed since needs a reload.
const loadedWith = registryNamed();

export async function facilityConverters(models: object): Promise<FacilityAnswer> {
  const query = await registryNamed();
  if (query === undefined) return { kind: "said", text: "This node does not answer" };
  if (query !== await loadedWith) return { kind: "said", text: "This node now uses another registry: reload the page" };
  if (query === null) return { kind: "said", text: "This node uses no registry" };
  let nodes: Map<string, any>;
  let devices: Map<string, any>;
  try {
    // Devices by node too: two nodes serving one converter list it under one id.
    [nodes, devices] = await Promise.all([every(query, "nodes", (node) => node.id),
                                          every(query, "devices", (device) => `${device.node_id}/${device.id}`)]);
  } catch (failure) {
    const host = new URL(query).host;
    return { kind: "said", text: failure instanceof Refused
      ? `The registry at ${host} refused your sign-in (${failure.message}): its converters cannot be listed`
      : `The registry at ${host} does not answer` };
  }
  const converters: FacilityConverter[] = [];
  for (const device of devices.values()) {
    const facts = converterOf(device, models);
    if (!facts) continue;
    const node = nodes.get(String(device.node_id));
    const nodeName = String(node?.label || node?.hostname || "");
    converters.push({ ...facts, id: device.id, nodeId: String(device.node_id), node: nodeName, host: hostOf(facts.href) });
  }
  converters.sort((a, b) => a.node.localeCompare(b.node) || a.host.localeCompare(b.host) ||
                            a.model.localeCompare(b.model) || a.name.localeCompare(b.name));
  return { kind: "converters", converters };
}

function hostOf(href: string): string {
  try {
    return new URL(href).host;
  } catch {
    return "";
  }
}

// Another node's panel, opened on the converter: the node the control endpoint names,
// over HTTP or HTTPS as that endpoint is over WS or WSS. Nothing but those two.
export function panelOf(converter: FacilityConverter): string | null {
  let url: URL;
  try {
    url = new URL(converter.href);
  } catch {
    return null;
  }
  const scheme = url.protocol === "wss:" ? "https:" : url.protocol === "ws:" ? "http:" : null;
  return scheme ? `${scheme}//${url.host}${kPanelPath}${kDeviceHash}${encodeURIComponent(converter.id)}` : null;
}
