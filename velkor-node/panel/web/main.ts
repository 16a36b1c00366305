// The browser panel: this node's converters from its Node API, kept current, and the
// pages of the one chosen, read and changed over IS-12 from its control endpoint, in the
// window's words and order (exported at build time from the project's own tables). One
// renderer draws every setting page from those tables; Auto Apply sends each change at
// once, Manual Apply holds the changes until "Apply" on the function page. Every control
// carries the window's name for it, exported with the words, for screen readers. The
// facility view lists the converters of every node; another node's panel opens on the
// converter its address names (#device=ID). With authorization the page signs in first
// (signIn.ts), and shows read-only what its token may not change.
import words from "panel-words.json";
import { converterOf } from "./devices";
import { kDeviceHash } from "./facility";
import { facilityView } from "./facilityView";
import { ControlConnection, ElementId, MethodResult } from "./is12";
import { bearer, refused, showRights, signIn, signInRefusal, withToken } from "./signIn";
import { FileWords, SettingsPage, settingsFileButtons } from "./settingsFiles";

const kDevicesPath = "/x-nmos/node/v1.3/devices/";
const kListIntervalMs = 2000;
const kRootOid = 1;
const kMembers: ElementId = { level: 2, index: 2 };
const kProduct: ElementId = { level: 3, index: 3 };
const kDeviceName: ElementId = { level: 3, index: 6 };
const kOverallStatusMessage: ElementId = { level: 3, index: 2 };
const kInputFormat: ElementId = { level: 4, index: 2 };
const kDeviceManagerRole = "DeviceManager";
const kStatusRole = "status";
const kOk = 200;
const kAutoApply = 0;

interface SettingRef { role: string; level: number; index: number; }
interface FieldSource {
  kind: "firmware" | "input" | "settings";
  settings?: SettingRef[];
  texts?: Record<string, string>;
  otherwise?: string;
}
interface NameWords {
  label: string; name: string; save: string; productName: string; modelWord: string; maxCharacters: number; refused: string;
}
interface StatusPageWords { title: string; icon: string; customName: NameWords; fields: { label: string; name: string; source: FieldSource }[]; }
interface PageRow {
  label: string;
  name: string;
  setting: SettingRef;
  kind: "list" | "buttons" | "margin";
  group?: string;
  words?: string[];
  names?: string[];  // each radio button's
  maximum?: number;
  following?: { setting: SettingRef; words: Record<string, string[]> };
}
interface SettingPageWords { title: string; icon: string; iconLetters?: string; rows: PageRow[]; }
interface FunctionWords extends FileWords {
  title: string; icon: string; modeGroup: string; modeLabel: string; modeName: string; modes: string[]; apply: string;
  slotsGroup: string; slots: { label: string; slot: number }[];
  storeCustom: { role: string; method: ElementId };
}
interface ModelWords { statusPage: StatusPageWords; pages: SettingPageWords[]; functions: FunctionWords; }
const models = (words as { models: Record<string, ModelWords> }).models;

interface Converter { id: string; model: string; name: string; identity: string; href: string; present: boolean; }
// A setting's control on its page: how it shows a code, and where its answer goes.
interface Shown { row: PageRow; show: (code: number | undefined) => void; answer: HTMLElement; }

const converters = new Map<string, Converter>();
// This node's id, as its devices name it.
let thisNode = "";
let chosen: string | null = null;
let connection: ControlConnection | null = null;
let roles = new Map<string, number>();
let values = new Map<string, unknown>();
// As in the window, the apply mode is the model's, and stays while the page is open.
const applyModes = new Map<string, number>();
// What Manual Apply holds, by setting, until it is applied.
let held = new Map<string, number>();
let shown: Shown[] = [];
let nameEdited = false;

const element = (id: string) => document.getElementById(id) as HTMLElement;
const keyOf = (oid: number, property: ElementId) => `${oid}:${property.level}p${property.index}`;

// The node's devices that are Velkor converters of a model the panel knows.
async function refreshList(): Promise<void> {
  let devices: any[];
  try {
    const answer = await fetch(kDevicesPath, { headers: { Accept: "application/json", ...bearer() } });
    if (!answer.ok) {
      refused(answer.status);
      throw new Error(`${answer.status}`);
    }
    devices = await answer.json();
  } catch {
    setTimeout(refreshList, kListIntervalMs);
    return;
  }
  const seen = new Set<string>();
  for (const device of devices) {
    const facts = converterOf(device, models);
    if (!facts) continue;
    thisNode = String(device.node_id);
    converters.set(device.id, { id: device.id, ...facts, present: true });
    seen.add(device.id);
  }
  for (const converter of converters.values()) if (!seen.has(converter.id)) converter.present = false;
  showList();
  openAsked();
  setTimeout(refreshList, kListIntervalMs);
}

// The converter this page was opened on from another node's facility view, once listed:
// read once signed in, since a sign-in's round brings the address back only then.
let asked: string | null = null;
function openAsked(): void {
  if (asked === null || !converters.has(asked)) return;
  choose(asked);
  asked = null;
}

// Drawn afresh every round; the button a keyboard is on keeps the focus.
function showList(): void {
  const list = element("converters");
  const focused = list.contains(document.activeElement) ? (document.activeElement as HTMLElement).dataset.device : undefined;
  list.replaceChildren();
  for (const converter of converters.values()) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.device = converter.id;
    // As the window names its converter's button: the model, then the name or the identity.
    button.setAttribute("aria-label", `${converter.model} ${converter.name || converter.identity}`);
    button.setAttribute("aria-current", String(converter.id === chosen));
    if (!converter.present) button.classList.add("unplugged");
    const parts: [string, string][] = [["model", converter.model], ["name", converter.name], ["identity", converter.identity]];
    if (!converter.present) parts.push(["gone", "unplugged"]);
    // Its identity, and that it is unplugged, are said after its name, as the window
    // describes its button.
    const described: string[] = [];
    for (const [kind, text] of parts) {
      const span = document.createElement("span");
      span.className = kind;
      span.textContent = text;
      if (kind === "identity" || kind === "gone") {
        span.id = `${kind}-${converter.id}`;
        described.push(span.id);
      }
      button.append(span);
    }
    button.setAttribute("aria-describedby", described.join(" "));
    button.addEventListener("click", () => choose(converter.id));
    item.append(button);
    list.append(item);
    if (converter.id === focused) button.focus();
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
  held = new Map();
  nameEdited = false;
  showList();
  element("page").hidden = false;
  element("page").setAttribute("aria-label", models[converter.model].statusPage.title);
  withIcon(element("page-title"), models[converter.model].statusPage.icon).textContent =
    `${converter.model} ${converter.name}`.trim();
  buildStatus(converter);
  buildPages(converter);
  const opened = new ControlConnection(() => withToken(controlUrl(converter.href)),
    (oid, property, value) => {
      if (connection !== opened) return;  // a converter no longer chosen
      values.set(keyOf(oid, property), value);
      showAll();
    },
    (state, retryMs) => {
      element("connection").textContent = state === "open" ? "Connected"
        : `Connection lost; trying again in ${Math.round(retryMs / 1000)} s`;
    },
    () => { if (connection === opened) readAll(opened); });
  connection = opened;
}

function chosenModel(): ModelWords | undefined {
  const converter = chosen ? converters.get(chosen) : undefined;
  return converter ? models[converter.model] : undefined;
}

// Every value the pages show, and the objects they belong to subscribed to.
async function readAll(control: ControlConnection): Promise<void> {
  const members = await control.get(kRootOid, kMembers);
  if (connection !== control || members.status !== kOk || !Array.isArray(members.value)) return;
  roles = new Map(members.value.map((m: any) => [String(m.role), Number(m.oid)]));
  control.subscribe([...roles.values()]);
  const wanted: [number | undefined, ElementId][] = [
    [roles.get(kDeviceManagerRole), kDeviceName], [roles.get(kDeviceManagerRole), kProduct],
    [roles.get(kStatusRole), kInputFormat], [roles.get(kStatusRole), kOverallStatusMessage],
  ];
  const model = chosenModel();
  const settings = [...(model?.statusPage.fields ?? []).flatMap((field) => field.source.settings ?? []),
                    ...(model?.pages ?? []).flatMap((page) => page.rows.map((row) => row.setting)),
                    ...(model?.functions.fileSettings ?? [])];
  for (const setting of settings) wanted.push([roles.get(setting.role), idOf(setting)]);
  await Promise.all(wanted.map(async ([oid, property]) => {
    if (oid === undefined) return;
    const result = await control.get(oid, property);
    if (connection === control && result.status === kOk) values.set(keyOf(oid, property), result.value);
  }));
  showAll();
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

const settingKey = (setting: SettingRef) => `${setting.role}:${setting.level}p${setting.index}`;

function manual(): boolean {
  const converter = chosen ? converters.get(chosen) : undefined;
  return converter !== undefined && (applyModes.get(converter.model) ?? kAutoApply) !== kAutoApply;
}

function liveCode(setting: SettingRef): number | undefined {
  const code = valueOf(setting.role, idOf(setting));
  return typeof code === "number" ? code : undefined;
}

// What a setting's control shows: in Manual Apply the change held for it, if any.
function shownCode(setting: SettingRef): number | undefined {
  const kept = manual() ? held.get(settingKey(setting)) : undefined;
  return kept ?? liveCode(setting);
}

function make<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> = {}) {
  return Object.assign(document.createElement(tag), props);
}

// The node's answer to a change, in words beside the control; empty when taken.
function answerBeside(id: string): HTMLElement {
  const answer = make("span", { id, className: "answer" });
  answer.setAttribute("role", "status");
  return answer;
}

const named = <E extends HTMLElement>(control: E, name: string): E => {
  control.setAttribute("aria-label", name);
  return control;
};

const said = (result: MethodResult) => result.status === kOk ? ""
  : signInRefusal(result.status, result.errorMessage) ?? result.errorMessage ?? `refused (${result.status})`;

function caption(form: HTMLElement, text: string, forId?: string): HTMLElement {
  const label = make("label", { textContent: text });
  if (forId) label.htmlFor = forId;
  form.append(label);
  return label;
}

// A control's place beside its label: the control, and what goes with it.
function cellOf(...children: HTMLElement[]): HTMLElement {
  const cell = make("div", { className: "cell" });
  cell.append(...children);
  return cell;
}

function groupCaption(form: HTMLElement, text: string): void {
  form.append(make("h3", { className: "group", textContent: text }));
}

// The status page: the custom name, kept as typed until saved, and the fields in words.
function buildStatus(converter: Converter): void {
  const page = models[converter.model].statusPage;
  const form = element("status-fields");
  form.replaceChildren();
  const name = page.customName;
  caption(form, name.label, "field-name");
  const field = named(make("input", { id: "field-name", maxLength: name.maxCharacters, autocomplete: "off" }), name.name);
  const save = make("button", { type: "button", id: "save-name", textContent: name.save });
  const answer = answerBeside("answer-name");
  field.setAttribute("aria-describedby", answer.id);
  field.addEventListener("input", () => {
    // The converters end a name at this character: it is never taken.
    const kept = [...field.value].filter((c) => !name.refused.includes(c)).join("");
    if (kept !== field.value) field.value = kept;
    nameEdited = true;
  });
  save.addEventListener("click", () => saveName(field.value, answer));
  const nameCell = cellOf(field, save, answer);
  nameCell.dataset.role = kDeviceManagerRole;
  form.append(nameCell);
  page.fields.forEach((f, i) => {
    caption(form, f.label, `field-${i}`);
    form.append(named(make("input", { id: `field-${i}`, readOnly: true }), f.name));
  });
}

async function saveName(name: string, answer: HTMLElement): Promise<void> {
  const oid = roles.get(kDeviceManagerRole);
  if (!connection || oid === undefined) return;
  answer.textContent = "";
  const result = await connection.set(oid, kDeviceName, name);
  if (result.status === kOk) {
    values.set(keyOf(oid, kDeviceName), name);
    nameEdited = false;
  }
  answer.textContent = said(result);
  showAll();
}

// The window's rule: no name, or the model's word for one, shows the product's name.
function nameShown(words: NameWords): string {
  const name = valueOf(kDeviceManagerRole, kDeviceName);
  return typeof name !== "string" || name === "" || name === words.modelWord ? words.productName : name;
}

function showStatus(model: ModelWords): void {
  const field = document.getElementById("field-name") as HTMLInputElement | null;
  if (field && !nameEdited && document.activeElement !== field) field.value = nameShown(model.statusPage.customName);
  model.statusPage.fields.forEach((f, i) => {
    const input = document.getElementById(`field-${i}`) as HTMLInputElement | null;
    if (input) input.value = fieldText(f.source);
  });
  const health = valueOf(kStatusRole, kOverallStatusMessage);
  element("health").textContent = typeof health === "string" ? health : "";
}

function wordsOf(row: PageRow): string[] {
  if (!row.following) return row.words ?? [];
  const followed = shownCode(row.following.setting);
  return row.following.words[String(followed)] ?? row.words ?? [];
}

// One control of a setting page, from its row: a list, radio buttons or a margin.
function settingControl(form: HTMLElement, row: PageRow, id: string): Shown {
  const answer = answerBeside(`answer-${id}`);
  const cell = cellOf();
  const changed = (code: number) => change(row, code, answer);
  let show: (code: number | undefined) => void;
  if (row.group) groupCaption(form, row.group);
  if (row.kind === "buttons") {
    const label = caption(form, row.label);
    label.id = `label-${id}`;
    cell.setAttribute("role", "radiogroup");
    cell.setAttribute("aria-labelledby", label.id);
    const buttons = (row.words ?? []).map((word, code) => {
      const button = named(make("input", { type: "radio", name: id, id: `${id}-${code}`, value: String(code) }),
                           row.names?.[code] ?? word);
      button.addEventListener("change", () => changed(code));
      const choice = make("label", { htmlFor: button.id, textContent: word, className: "choice" });
      choice.prepend(button);
      cell.append(choice);
      return button;
    });
    show = (code) => buttons.forEach((b, i) => { b.checked = i === code; b.disabled = code === undefined; });
  } else if (row.kind === "margin") {
    caption(form, row.label, id);
    const slider = named(make("input", { type: "range", id, min: "0", max: String(row.maximum ?? 100) }), row.name);
    const percent = make("output", { id: `percent-${id}` });
    percent.htmlFor.add(id);
    // While the operator drags it, the slider is not moved under the pointer.
    let dragging = false;
    slider.addEventListener("pointerdown", () => { dragging = true; });
    slider.addEventListener("input", () => { percent.value = `${slider.value}%`; });
    // Sent where the slider is let go, as the window sends it.
    slider.addEventListener("change", () => {
      dragging = false;
      changed(Number(slider.value));
    });
    cell.append(slider, percent);
    show = (code) => {
      slider.disabled = code === undefined;
      if (code === undefined || dragging) return;
      slider.value = String(code);
      percent.value = `${code}%`;
    };
  } else {
    caption(form, row.label, id);
    const list = named(make("select", { id }), row.name);
    list.addEventListener("change", () => changed(Number(list.value)));
    cell.append(list);
    show = (code) => {
      const words = wordsOf(row);
      if ([...list.options].map((o) => o.text).join("\n") !== words.join("\n"))
        list.replaceChildren(...words.map((word, c) => new Option(word, String(c))));
      list.disabled = code === undefined;
      if (code !== undefined) list.value = String(code);
    };
  }
  const described = row.kind === "buttons" ? cell : cell.querySelector("select, input");
  described?.setAttribute("aria-describedby", answer.id);
  cell.append(answer);
  cell.dataset.role = row.setting.role;
  form.append(cell);
  return { row, show, answer };
}

// The setting pages and the function page, in the window's order.
function buildPages(converter: Converter): void {
  const model = models[converter.model];
  const host = element("pages");
  host.replaceChildren();
  shown = [];
  model.pages.forEach((page, p) => {
    const form = make("form");
    page.rows.forEach((row, r) => shown.push(settingControl(form, row, `setting-${p}-${r}`)));
    host.append(pageSection(page.title, page.icon, `page-${p}`, form, page.iconLetters));
  });
  host.append(pageSection(model.functions.title, model.functions.icon, "functions",
                          functionPage(converter.model, model.functions)));
  showAll();
}

// A page's heading carries the drawing of its tab in the window (a file the node serves
// beside the page), which panel.css tints,
// with the letters the window writes inside it.
function withIcon(heading: HTMLElement, icon: string, letters?: string): HTMLElement {
  heading.classList.add("page-heading");
  heading.style.setProperty("--icon", `url("${icon}")`);
  if (letters) heading.dataset.letters = letters;
  return heading;
}

function pageSection(title: string, icon: string, id: string, form: HTMLElement, letters?: string): HTMLElement {
  const section = make("section", { id, className: "settings" });
  const heading = withIcon(make("h2", { id: `${id}-title`, textContent: title }), icon, letters);
  section.setAttribute("aria-labelledby", heading.id);
  section.append(heading, form);
  return section;
}

// The apply mode, with "Apply" shown in Manual Apply only, and the custom slots, which
// are stored at once whatever the mode.
function functionPage(modelWord: string, words: FunctionWords): HTMLElement {
  const form = make("form");
  groupCaption(form, words.modeGroup);
  caption(form, words.modeLabel, "apply-mode");
  const modes = named(make("select", { id: "apply-mode" }), words.modeName);
  modes.append(...words.modes.map((mode, code) => new Option(mode, String(code))));
  modes.value = String(applyModes.get(modelWord) ?? kAutoApply);
  const apply = make("button", { type: "button", id: "apply", textContent: words.apply });
  apply.hidden = modes.value === String(kAutoApply);
  // The mode changes what later changes do: nothing is sent, what is held stays held.
  modes.addEventListener("change", () => showMode(modelWord, Number(modes.value)));
  apply.addEventListener("click", applyHeld);
  form.append(cellOf(modes, apply));
  groupCaption(form, words.slotsGroup);
  const files = settingsFileButtons(words, settingsPage);
  const fileCells = [cellOf(files.save), cellOf(files.load, files.picker), cellOf(files.defaults, files.answer)];
  const slotCells = words.slots.map((slot) => {
    const answer = answerBeside(`answer-slot-${slot.slot}`);
    const button = make("button", { type: "button", id: `slot-${slot.slot}`, textContent: slot.label });
    button.setAttribute("aria-describedby", answer.id);
    button.addEventListener("click", async () => {
      // One store at a time, and the operator sees it is under way.
      button.disabled = true;
      await storeCustom(words, slot.slot, answer);
      button.disabled = false;
    });
    const cell = cellOf(button, answer);
    cell.dataset.role = words.storeCustom.role;
    return cell;
  });
  // The window's order, row by row: a file's button, then a slot's. A button says what it
  // does: nothing stands in the labels' column.
  fileCells.forEach((cell, i) => {
    form.append(make("span"), cell);
    if (slotCells[i]) form.append(make("span"), slotCells[i]);
  });
  return form;
}

// A mode chosen, or brought by a settings file; a mode the list does not have shows no
// choice, and counts as Manual Apply, as in the window.
function showMode(modelWord: string, mode: number): void {
  applyModes.set(modelWord, mode);
  const modes = document.getElementById("apply-mode") as HTMLSelectElement | null;
  if (modes) modes.value = String(mode);
  element("apply").hidden = mode === kAutoApply;
  showAll();
}

// What the settings file buttons work on: the converter shown and its pages' settings.
function settingsPage(): SettingsPage | undefined {
  const converter = chosen ? converters.get(chosen) : undefined;
  if (!converter) return undefined;
  const settings = new Map(models[converter.model].functions.fileSettings.map((s) => [settingKey(s), s]));
  // A file read while the operator opens another converter goes to none.
  const opened = connection;
  const still = (act: () => Promise<void>) => async () => { if (connection === opened) await act(); };
  const heldHere = held;
  return {
    model: converter.model,
    keys: () => [...settings.keys()],
    live: (key) => { const s = settings.get(key); return s && liveCode(s); },
    held: () => heldHere,
    mode: () => applyModes.get(converter.model) ?? kAutoApply,
    showMode: (mode) => { if (connection === opened) showMode(converter.model, mode); },
    sendBlock: (block) => still(() => sendBlock(block))(),
    applyHeld: still(applyHeld),
  };
}

async function storeCustom(words: FunctionWords, slot: number, answer: HTMLElement): Promise<void> {
  const oid = roles.get(words.storeCustom.role);
  if (!connection || oid === undefined) return;
  answer.textContent = "";
  answer.textContent = said(await connection.command(oid, words.storeCustom.method, { slot }));
}

function change(row: PageRow, code: number, answer: HTMLElement): void {
  answer.textContent = "";
  if (manual()) {
    held.set(settingKey(row.setting), code);
    showAll();
    return;
  }
  send(row.setting, code, answer);
}

// A Set, its answer beside the control; refused, the control goes back to the value.
async function send(setting: SettingRef, code: number, answer: HTMLElement): Promise<boolean> {
  const oid = roles.get(setting.role);
  if (!connection || oid === undefined) return false;
  answer.textContent = "";
  const result = await connection.set(oid, idOf(setting), code);
  if (result.status === kOk) values.set(keyOf(oid, idOf(setting)), code);
  answer.textContent = said(result);
  showAll();
  return result.status === kOk;
}

// Every setting a settings file holds, and where its answer is said: beside its control,
// or beside the settings file's buttons for one no page has a control for.
function sendTargets(): { setting: SettingRef; answer: HTMLElement }[] {
  const targets = new Map(shown.map((s) => [settingKey(s.row.setting), { setting: s.row.setting, answer: s.answer }]));
  for (const setting of chosenModel()?.functions.fileSettings ?? [])
    if (!targets.has(settingKey(setting))) targets.set(settingKey(setting), { setting, answer: element("answer-file") });
  return [...targets.values()];
}

// One Set per setting the block gives another value than the live one.
async function sendBlock(block: Map<string, number>): Promise<void> {
  const sends = sendTargets().map(async ({ setting, answer }) => {
    const code = block.get(settingKey(setting));
    if (code !== undefined && code !== liveCode(setting)) await send(setting, code, answer);
  });
  await Promise.all(sends);
  showAll();
}

// One Set per held change; one the converter holds already needs none, and a refused one
// stays held, its refusal beside its control.
async function applyHeld(): Promise<void> {
  const sends = sendTargets().filter(({ setting }) => held.has(settingKey(setting))).map(async ({ setting, answer }) => {
    const key = settingKey(setting);
    const code = held.get(key)!;
    if ((code === liveCode(setting) || await send(setting, code, answer)) && held.get(key) === code) held.delete(key);
  });
  await Promise.all(sends);
  showAll();
}

function showAll(): void {
  const model = chosenModel();
  if (!model) return;
  showStatus(model);
  for (const s of shown) s.show(shownCode(s.row.setting));
  showRights(document);
}

facilityView(models, (nodeId, id) => {
  if (nodeId !== thisNode || !converters.has(id)) return false;
  choose(id);
  return true;
});
signIn(() => connection?.renew()).then(() => {
  asked = location.hash.startsWith(kDeviceHash) ? decodeURIComponent(location.hash.slice(kDeviceHash.length)) : null;
  refreshList();
});
