// The function page's settings file buttons, as the window has them: "Save Settings"
// downloads the file the window would write, "Load Settings" reads one the operator
// picks and applies it, "Load Defaults" clears every setting and sends it. The node writes
// and reads the files with the window's own code; the page only holds the values.
//
// The window keeps two blocks per model: the status block (here the converter's live
// values, which the page changes only by sending them) and the pending block of Manual
// Apply (here the held changes over the live values). A save writes the block the mode
// chooses; a load takes the file's mode, reads the file into the block that mode
// chooses and applies it; Load Defaults clears the block the mode chooses and applies
// it, whatever the mode.

export interface FileWords {
  saveSettings: string; loadSettings: string; loadDefaults: string; settingsFile: string; fileLimit: number;
  fileSettings: { role: string; level: number; index: number }[];  // every setting a file holds
}

// What the page lends the buttons of the converter shown.
export interface SettingsPage {
  model: string;
  keys(): string[];  // every setting a file holds, as the node's files name them
  live(key: string): number | undefined;
  held(): Map<string, number>;
  mode(): number;
  showMode(mode: number): void;
  // One Set per setting whose value differs from the live one, its answer beside its control.
  sendBlock(block: Map<string, number>): Promise<void>;
  // The same for what Manual Apply holds; a refused one stays held.
  applyHeld(): Promise<void>;
}

interface FileValues { mode: number; settings: Record<string, number>; kept: Record<string, number>; }

const kAutoApply = 0;
const kFilesPath = "settings/";

// The file's items no setting of the page stands for (the TQ4410's overlay item flags),
// per model: kept from the last file loaded, written into the next file saved.
const keptItems = new Map<string, Record<string, number>>();

async function refusalOf(answer: Response): Promise<string> {
  try {
    const error = (await answer.json()).error;
    if (typeof error === "string") return error;
  } catch { /* said below */ }
  return `refused (${answer.status})`;
}

function blockOf(page: SettingsPage): Map<string, number | undefined> {
  const manual = page.mode() !== kAutoApply;
  return new Map(page.keys().map((key) => [key, (manual ? page.held().get(key) : undefined) ?? page.live(key)]));
}

async function save(page: SettingsPage, words: FileWords): Promise<string> {
  const settings: Record<string, number | undefined> = Object.fromEntries(blockOf(page));
  if (Object.values(settings).includes(undefined)) return "the converter's settings are not read yet: nothing was saved";
  const values = { mode: page.mode(), settings, kept: keptItems.get(page.model) ?? {} };
  const answer = await fetch(`${kFilesPath}${page.model}/write`, {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(values),
  });
  if (!answer.ok) return refusalOf(answer);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(await answer.blob());
  link.download = words.settingsFile;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
  return "";
}

async function load(page: SettingsPage, words: FileWords, file: File): Promise<string> {
  // Never more than the window reads, and one byte past it for the window's refusal.
  const bytes = await file.slice(0, words.fileLimit + 1).arrayBuffer();
  const answer = await fetch(`${kFilesPath}${page.model}/read?name=${encodeURIComponent(file.name)}`, {
    method: "POST", headers: { "Content-Type": "application/octet-stream" }, body: bytes,
  });
  if (!answer.ok) return refusalOf(answer);
  const read = await answer.json() as FileValues;
  const values = new Map(Object.entries(read.settings));
  keptItems.set(page.model, read.kept);
  // Into the pending block, or into the status block, the live values, which only
  // sending them changes.
  page.showMode(read.mode);
  if (read.mode === kAutoApply) {
    await page.sendBlock(values);
  } else {
    for (const [key, code] of values) page.held().set(key, code);
    await page.applyHeld();
  }
  return "";
}

async function loadDefaults(page: SettingsPage): Promise<string> {
  const kept = keptItems.get(page.model) ?? {};
  for (const offset of Object.keys(kept)) kept[offset] = 0;
  const zeros = new Map(page.keys().map((key) => [key, 0]));
  if (page.mode() === kAutoApply) {
    await page.sendBlock(zeros);
  } else {
    for (const [key, code] of zeros) page.held().set(key, code);
    await page.applyHeld();
  }
  return "";
}

// The three buttons, each in its own cell for the page's order, and the one answer
// beside them: the node's refusal in the window's words, or nothing.
export function settingsFileButtons(words: FileWords, page: () => SettingsPage | undefined):
    { save: HTMLElement; load: HTMLElement; picker: HTMLElement; defaults: HTMLElement; answer: HTMLElement } {
  const answer = Object.assign(document.createElement("span"), { id: "answer-file", className: "answer" });
  answer.setAttribute("role", "status");
  const picker = Object.assign(document.createElement("input"), { type: "file", id: "settings-file", hidden: true });
  picker.accept = ".ini,text/plain";
  const button = (id: string, label: string, act: (shown: SettingsPage) => Promise<string>) => {
    const made = Object.assign(document.createElement("button"), { type: "button", id, textContent: label });
    made.setAttribute("aria-describedby", answer.id);
    made.addEventListener("click", () => run(made, act));
    return made;
  };
  const run = async (from: HTMLButtonElement, act: (shown: SettingsPage) => Promise<string>) => {
    const shown = page();
    if (!shown) return;
    from.disabled = true;
    answer.textContent = "";
    try {
      // Nothing to say keeps what a Set said here, for a setting no page shows.
      const refusal = await act(shown);
      if (refusal) answer.textContent = refusal;
    } catch (failure) {
      answer.textContent = `not done: ${failure instanceof Error ? failure.message : String(failure)}`;
    }
    from.disabled = false;
  };
  const loadButton = button("load-settings", words.loadSettings, async () => { picker.click(); return ""; });
  picker.addEventListener("change", () => {
    const file = picker.files?.[0];
    picker.value = "";
    if (file) run(loadButton, (shown) => load(shown, words, file));
  });
  return {
    save: button("save-settings", words.saveSettings, (shown) => save(shown, words)),
    load: loadButton,
    picker,
    defaults: button("load-defaults", words.loadDefaults, loadDefaults),
    answer,
  };
}
