// The "Facility" view beside "This node": every converter of the facility, listed with
// its model, name and node's host, kept current while shown. Opening one of this node's
// opens it here; one of another node's goes to that node's panel.
import { FacilityConverter, facilityConverters, panelOf } from "./facility";

const kRefreshMs = 5000;

const element = (id: string) => document.getElementById(id) as HTMLElement;

let shown = false;
let timer: number | undefined;
// Each showing refreshes on its own: an answer for an earlier one is dropped.
let showing = 0;

// Opens a converter on this page when it is this node's (its node's id, its id).
type OpenHere = (nodeId: string, id: string) => boolean;

function showConverters(list: FacilityConverter[], openHere: OpenHere): void {
  const items = list.map((converter) => {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.device = converter.id;
    const parts = [["model", converter.model], ["name", converter.name], ["node", converter.node],
                   ["host", converter.host], ["identity", converter.identity]];
    for (const [kind, text] of parts) {
      const span = document.createElement("span");
      span.className = kind;
      span.textContent = text;
      button.append(span);
    }
    button.addEventListener("click", () => {
      if (openHere(converter.nodeId, converter.id)) return show(false);
      const panel = panelOf(converter);
      if (panel) location.assign(panel);
    });
    item.append(button);
    return item;
  });
  element("facility-converters").replaceChildren(...items);
  element("facility-state").textContent = list.length === 0 ? "No converter" : "";
}

async function refresh(models: object, openHere: OpenHere): Promise<void> {
  const asked = showing;
  const answer = await facilityConverters(models);
  if (!shown || asked !== showing) return;
  if (answer.kind === "said") {
    element("facility-converters").replaceChildren();
    element("facility-state").textContent = answer.text;
  } else {
    showConverters(answer.converters, openHere);
  }
  timer = window.setTimeout(() => refresh(models, openHere), kRefreshMs);
}

let refreshNow: () => void = () => {};

function show(facility: boolean): void {
  shown = facility;
  showing += 1;
  element("view-node").setAttribute("aria-pressed", String(!facility));
  element("view-facility").setAttribute("aria-pressed", String(facility));
  document.querySelector("nav")?.classList.toggle("facility", facility);
  window.clearTimeout(timer);
  if (facility) refreshNow();
}

export function facilityView(models: object, openHere: OpenHere): void {
  refreshNow = () => refresh(models, openHere);
  element("view-node").addEventListener("click", () => show(false));
  element("view-facility").addEventListener("click", () => show(true));
}
