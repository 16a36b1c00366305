// The browser panel: this node's converters from its Node API, kept current, and the
// status page of the one chosen, read over IS-12 from its control endpoint, in the
// window's words (exported at build time from the project's own tables).
import words from "panel-words.json";
import { ControlConnection, ElementId } from "./is12";

const kDevicesPath = "/x-nmos/node/v1.3/devices/";
const kListIntervalMs = 2000;
const kTagManufacturer = "urn:x-nmos:tag:asset:manufacturer/v1.0";
const kTagProduct = "urn:x-nmos:tag:asset:product/v1.0";
const kTagInstance = "urn:x-nmos:tag:asset:instance-id/v1.0";
const kManufacturer = "Velkor";
const kRootOid = 1;
const kMembers: ElementId = { level: 2, index: 2 };
const kProduct: ElementId = { level: 3, index: 3 };
const kDeviceName: ElementId = { level: 3, index: 6 };
const kOverallStatusMessage: ElementId = { level: 3, index: 2 };
const kInputFormat: ElementId = { level: 4, index: 2 };
const kDeviceManagerRole = "DeviceManager";
const kStatusRole = "status";
const kOk = 200;

interface SettingRef { role: string; level: number; index: number; }
interface FieldSource {
  kind: "firmware" | "input" | "settings";
  settings?: SettingRef[];
  texts?: Record<string, string>;
  otherwise?: string;
}
interface StatusPageWords { customName: string; save: string; fields: { label: string; source: FieldSource }[]; }
interface OutputRow {
  label: string;
  setting: SettingRef;
  words: string[];
  following?: { setting: SettingRef; words: Record<string, string[]> };
}
interface ModelWords { statusPage: StatusPageWords; outputPage: OutputRow[]; }
const models = (words as { models: Record<string, ModelWords> }).models;

interface Converter { id: string; model: string; name: string; identity: string; href: string; present: boolean; }

const converters = new Map<string, Converter>();
let chosen: string | null = null;
let connection: ControlConnection | null = null;
let roles = new Map<string, number>();
let values = new Map<string, unknown>();

const element = (id: string) => document.getElementById(id) as HTMLElement;
const keyOf = (oid: number, property: ElementId) => `${oid}:${property.level}p${property.index}`;

function tag(device: any, name: string): string {
  const found = device.tags?.[name];
  return Array.isArray(found) && typeof found[0] === "string" ? found[0] : "";
}

// The node's devices that are Velkor converters of a model the panel knows.
async function refreshList(): Promise<void> {
  let devices: any[];
  try {
    const answer = await fetch(kDevicesPath, { headers: { Accept: "application/json" } });
    if (!answer.ok) throw new Error(`${answer.status}`);
    devices = await answer.json();
  } catch {
    setTimeout(refreshList, kListIntervalMs);
    return;
  }
  const seen = new Set<string>();
  for (const device of devices) {
    const model = tag(device, kTagProduct);
    if (tag(device, kTagManufacturer) !== kManufacturer || !(model in models)) continue;
    const href = device.controls?.[0]?.href;
    if (typeof href !== "string") continue;
    const label = String(device.label ?? "");
    const name = label.startsWith(model) ? label.slice(model.length).trim() : label;
    converters.set(device.id, { id: device.id, model, name, identity: tag(device, kTagInstance), href, present: true });
    seen.add(device.id);
  }
  for (const converter of converters.values()) if (!seen.has(converter.id)) converter.present = false;
  showList();
  setTimeout(refreshList, kListIntervalMs);
}

function showList(): void {
  const list = element("converters");
  list.replaceChildren();
  for (const converter of converters.values()) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.device = converter.id;
    button.setAttribute("aria-current", String(converter.id === chosen));
    if (!converter.present) button.classList.add("unplugged");
    const parts: [string, string][] = [["model", converter.model], ["name", converter.name], ["identity", converter.identity]];
    if (!converter.present) parts.push(["gone", "unplugged"]);
    for (const [kind, text] of parts) {
      const span = document.createElement("span");
      span.className = kind;
      span.textContent = text;
      button.append(span);
    }
    button.addEventListener("click", () => choose(converter.id));
    item.append(button);
    list.append(item);
  }
  element("no-converters").hidden = converters.size > 0;
}

// The control endpoint is the node's own, reached as the page reached the node: the
// href names one of the node's addresses, which need not be the one this browser uses.
function controlUrl(href: string): string {
  const url = new URL(href);
  url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
  url.host = location.host;
  return url.toString();
}

function choose(id: string): void {
  const converter = converters.get(id);
  if (!converter) return;
  connection?.close();
  chosen = id;
  roles = new Map();
  values = new Map();
  showList();
  element("page").hidden = false;
  element("page-title").textContent = `${converter.model} ${converter.name}`.trim();
  showStatus();
  buildOutputPage(converter);
  const opened = new ControlConnection(controlUrl(converter.href),
    (oid, property, value) => {
      if (connection !== opened) return;  // a converter no longer chosen
      values.set(keyOf(oid, property), value);
      showStatus();
      showOutputPage();
    },
    (state, retryMs) => {
      element("connection").textContent = state === "open" ? "Connected"
        : `Connection lost; trying again in ${Math.round(retryMs / 1000)} s`;
    },
    () => { if (connection === opened) readAll(opened); });
  connection = opened;
}

// Every value the status page shows, and the objects they belong to subscribed to.
async function readAll(control: ControlConnection): Promise<void> {
  const members = await control.get(kRootOid, kMembers);
  if (connection !== control || members.status !== kOk || !Array.isArray(members.value)) return;
  roles = new Map(members.value.map((m: any) => [String(m.role), Number(m.oid)]));
  control.subscribe([...roles.values()]);
  const wanted: [number | undefined, ElementId][] = [
    [roles.get(kDeviceManagerRole), kDeviceName], [roles.get(kDeviceManagerRole), kProduct],
    [roles.get(kStatusRole), kInputFormat], [roles.get(kStatusRole), kOverallStatusMessage],
  ];
  const converter = chosen ? converters.get(chosen) : undefined;
  const model = converter ? models[converter.model] : undefined;
  const settings = [...(model?.statusPage.fields ?? []).flatMap((field) => field.source.settings ?? []),
                    ...(model?.outputPage ?? []).map((row) => row.setting)];
  for (const setting of settings) wanted.push([roles.get(setting.role), idOf(setting)]);
  await Promise.all(wanted.map(async ([oid, property]) => {
    if (oid === undefined) return;
    const result = await control.get(oid, property);
    if (connection === control && result.status === kOk) values.set(keyOf(oid, property), result.value);
  }));
  showStatus();
  showOutputPage();
}

const idOf = (setting: SettingRef): ElementId => ({ level: setting.level, index: setting.index });

function valueOf(role: string, property: ElementId): unknown {
  const oid = roles.get(role);
  return oid === undefined ? undefined : values.get(keyOf(oid, property));
}

function fieldText(source: FieldSource): string {
  if (source.kind === "firmware") {
    const product = valueOf(kDeviceManagerRole, kProduct) as { revisionLevel?: string } | undefined;
    return product?.revisionLevel ?? "";
  }
  if (source.kind === "input") return String(valueOf(kStatusRole, kInputFormat) ?? "");
  const codes = (source.settings ?? []).map((s) => valueOf(s.role, idOf(s)));
  if (codes.some((code) => code === undefined)) return "";
  return source.texts?.[codes.join(",")] ?? source.otherwise ?? "";
}

function row(form: HTMLElement, id: string, label: string, value: string): void {
  const caption = document.createElement("label");
  caption.htmlFor = id;
  caption.textContent = label;
  const field = document.createElement("input");
  field.id = id;
  field.readOnly = true;
  field.value = value;
  form.append(caption, field);
}

function showStatus(): void {
  const converter = chosen ? converters.get(chosen) : undefined;
  if (!converter) return;
  const page = models[converter.model].statusPage;
  const form = element("status-fields");
  form.replaceChildren();
  const name = valueOf(kDeviceManagerRole, kDeviceName);
  row(form, "field-name", page.customName, typeof name === "string" ? name : "");
  page.fields.forEach((field, i) => row(form, `field-${i}`, field.label, fieldText(field.source)));
  const health = valueOf(kStatusRole, kOverallStatusMessage);
  element("health").textContent = typeof health === "string" ? health : "";
}

// The output page as the window has it with Auto Apply: each change is sent at once, and
// the node's answer, in words, stands beside the control until the next change.
function buildOutputPage(converter: Converter): void {
  const form = element("output-settings");
  form.replaceChildren();
  models[converter.model].outputPage.forEach((row, i) => {
    const caption = document.createElement("label");
    caption.htmlFor = `output-${i}`;
    caption.textContent = row.label;
    const list = document.createElement("select");
    list.id = `output-${i}`;
    const answer = document.createElement("span");
    answer.id = `answer-${i}`;
    answer.className = "answer";
    answer.setAttribute("role", "status");
    list.setAttribute("aria-describedby", answer.id);
    list.addEventListener("change", () => apply(row, Number(list.value), answer));
    const cell = document.createElement("div");
    cell.append(list, answer);
    form.append(caption, cell);
  });
  element("output").hidden = false;
  showOutputPage();
}

function wordsOf(row: OutputRow): string[] {
  if (!row.following) return row.words;
  const followed = valueOf(row.following.setting.role, idOf(row.following.setting));
  return row.following.words[String(followed)] ?? row.words;
}

function showOutputPage(): void {
  const converter = chosen ? converters.get(chosen) : undefined;
  if (!converter) return;
  models[converter.model].outputPage.forEach((row, i) => {
    const list = document.getElementById(`output-${i}`) as HTMLSelectElement | null;
    if (!list) return;
    const words = wordsOf(row);
    if ([...list.options].map((o) => o.text).join("\n") !== words.join("\n"))
      list.replaceChildren(...words.map((word, code) => new Option(word, String(code))));
    const code = valueOf(row.setting.role, idOf(row.setting));
    list.disabled = code === undefined;
    if (code !== undefined) list.value = String(code);
  });
}

async function apply(row: OutputRow, code: number, answer: HTMLElement): Promise<void> {
  const oid = roles.get(row.setting.role);
  if (!connection || oid === undefined) return;
  answer.textContent = "";
  const result = await connection.set(oid, idOf(row.setting), code);
  if (result.status === kOk) values.set(keyOf(oid, idOf(row.setting)), code);
  answer.textContent = result.status === kOk ? "" : result.errorMessage ?? `refused (${result.status})`;
  showStatus();
  showOutputPage();
}

refreshList();
