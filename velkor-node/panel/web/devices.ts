// What an NMOS Device says of itself, as the Node API and a registry's Query API list it:
// whether it is a Velkor converter of a model the panel knows (its asset tags), its name
// and identity, and its control endpoint. A registry lists any maker's devices: anything
// else is not a converter of ours.
const kTagManufacturer = "urn:x-nmos:tag:asset:manufacturer/v1.0";
const kTagProduct = "urn:x-nmos:tag:asset:product/v1.0";
const kTagInstance = "urn:x-nmos:tag:asset:instance-id/v1.0";
const kManufacturer = "Velkor";
const kControlType = "urn:x-nmos:control:ncp/v1.0";

export interface ConverterFacts { model: string; name: string; identity: string; href: string; }

function tag(device: any, name: string): string {
  const found = device?.tags?.[name];
  return Array.isArray(found) && typeof found[0] === "string" ? found[0] : "";
}

export function converterOf(device: any, models: object): ConverterFacts | null {
  const model = tag(device, kTagProduct);
  // Own names only: a model called "constructor" is no model of ours.
  if (tag(device, kTagManufacturer) !== kManufacturer || !Object.prototype.hasOwnProperty.call(models, model)) return null;
  const controls = Array.isArray(device.controls) ? device.controls : [];
  const href = controls.find((c: any) => c?.type === kControlType)?.href;
  if (typeof href !== "string") return null;
  const label = String(device.label ?? "");
  const name = label.startsWith(model) ? label.slice(model.length).trim() : label;
  return { model, name, identity: tag(device, kTagInstance), href };
}
