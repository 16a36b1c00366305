// Signing in, when the node requires tokens: the page is a public client of the facility's
// authorization server, the one the node trusts and names in authorization.json with the
// client id the facility registered for the panel. Authorization code with a code
// verifier (its SHA-256 as the challenge, by the browser's own) and a state checked on
// return; only those two
// wait in sessionStorage across the round, removed once used. The token is held in this
// module alone, never stored: it goes in a Bearer header to the node's HTTP API and in
// the access_token parameter of a control connection, the one place a browser cannot set
// a header. It is renewed before it expires with the refresh token the server gave, else
// the operator is asked to sign in again; a token the node refuses is said, with the way
// to sign in again. Without authorization none of this happens.
import { claimsOf, mayWrite, writePatterns } from "./rights";

const kSignInFile = "authorization.json";
const kPanelPath = "/panel/";
// The Node API for the converters' list, the registry's Query API for the facility view,
// the control endpoints for everything else.
const kScope = "node query ncp";
const kVerifierKey = "velkor-panel-verifier";
const kStateKey = "velkor-panel-state";
const kRandomBytes = 32;
const kRandomLength = Math.ceil(kRandomBytes * 4 / 3);  // its characters, unpadded
const kWaitMs = 2000;
// Renewed a quarter of its life before it ends, at least 15 s before, never before half of it.
const kRenewLeadMs = 15000;
const kLongestWaitMs = 2 ** 31 - 1;
const kRootRole = "root";
const kUnauthorized = 401;
const kForbidden = 403;

interface SignInFacts {
  required: boolean;
  client_id?: string | null;
  authorization_endpoint?: string | null;
  token_endpoint?: string | null;
}

let facts: SignInFacts = { required: false };
let accessToken: string | null = null;
let refreshToken: string | null = null;
let patterns: string[] = [];
let renewal: number | undefined;
let renewed: () => void = () => {};
const never = new Promise<void>(() => {});
let notes = 0;

const redirectUri = () => `${location.origin}${kPanelPath}`;

function base64Url(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

const randomText = () => base64Url(crypto.getRandomValues(new Uint8Array(kRandomBytes)));

// The sign-in's line in the header: what happened, and the way to sign in again.
function say(text: string, offer = false): void {
  let state = document.getElementById("sign-in-state");
  let button = document.getElementById("sign-in") as HTMLButtonElement | null;
  if (!state || !button) {
    state = Object.assign(document.createElement("p"), { id: "sign-in-state" });
    state.setAttribute("role", "status");
    button = Object.assign(document.createElement("button"), { type: "button", id: "sign-in", textContent: "Sign in" });
    button.addEventListener("click", () => void begin());
    document.querySelector("header")?.append(state, button);
  }
  state.textContent = text;
  state.hidden = text === "";
  button.hidden = !offer;
}

async function readFacts(): Promise<SignInFacts> {
  for (;;) {
    try {
      const answer = await fetch(kSignInFile, { cache: "no-store", headers: { Accept: "application/json" } });
      if (answer.ok) {
        const read = await answer.json();
        if (typeof read?.required === "boolean") return read;
      }
    } catch {
      // Asked again below.
    }
    await new Promise((resolve) => setTimeout(resolve, kWaitMs));
  }
}

async function challengeOf(verifier: string): Promise<string> {
  return base64Url(new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier))));
}

// To the server's sign-in; the page comes back to redirectUri with a code.
async function begin(): Promise<void> {
  const verifier = randomText();
  // The address's fragment (the converter asked for, #device=ID) rides in the state, to
  // be the page's again on return.
  const state = randomText() + location.hash;
  sessionStorage.setItem(kVerifierKey, verifier);
  sessionStorage.setItem(kStateKey, state);
  const url = new URL(facts.authorization_endpoint!);
  const asked: Record<string, string> = {
    response_type: "code", client_id: facts.client_id!, redirect_uri: redirectUri(), scope: kScope, state,
    code_challenge: await challengeOf(verifier), code_challenge_method: "S256",
  };
  for (const [name, value] of Object.entries(asked)) url.searchParams.set(name, value);
  location.assign(url.toString());
}

function take(answer: { access_token: string; refresh_token?: unknown; expires_in?: unknown }): void {
  accessToken = answer.access_token;
  // A server that sends no new refresh token leaves the one the page has in force.
  if (typeof answer.refresh_token === "string") refreshToken = answer.refresh_token;
  const claims = claimsOf(accessToken);
  patterns = writePatterns(claims);
  const lifeMs = typeof answer.expires_in === "number" ? answer.expires_in * 1000
    : typeof claims?.exp === "number" ? claims.exp * 1000 - Date.now() : 0;
  clearTimeout(renewal);
  // A browser's timer runs at once past its longest wait: a token of months is renewed
  // within that wait instead of over and over.
  const waitMs = Math.min(Math.max(lifeMs / 2, Math.min(lifeMs * 3 / 4, lifeMs - kRenewLeadMs)), kLongestWaitMs);
  renewal = lifeMs > 0 ? setTimeout(renew, waitMs) : undefined;
  say("");
}

// A grant traded for a token at the server's token endpoint; false, said, when refused.
async function trade(grant: Record<string, string>): Promise<boolean> {
  let answer: Response;
  let body: any = null;
  try {
    answer = await fetch(facts.token_endpoint!, {
      method: "POST", cache: "no-store", credentials: "omit", headers: { Accept: "application/json" },
      body: new URLSearchParams({ ...grant, client_id: facts.client_id! }),
    });
    body = await answer.json().catch(() => null);
  } catch {
    say("The authorization server does not answer", true);
    return false;
  }
  if (!answer.ok || typeof body?.access_token !== "string") {
    const why = typeof body?.error_description === "string" ? body.error_description
      : typeof body?.error === "string" ? body.error : `${answer.status}`;
    say(`The authorization server refused the sign-in: ${why}`, true);
    return false;
  }
  take(body);
  return true;
}

async function renew(): Promise<void> {
  if (refreshToken && await trade({ grant_type: "refresh_token", refresh_token: refreshToken, scope: kScope })) {
    renewed();
    return;
  }
  say("Your sign-in ends soon: sign in again to keep working", true);
}

// The server's answer on the page's return: the state it was sent, then the code traded
// with the verifier that made its challenge.
async function returned(answer: URLSearchParams): Promise<boolean> {
  const state = sessionStorage.getItem(kStateKey);
  const verifier = sessionStorage.getItem(kVerifierKey);
  sessionStorage.removeItem(kStateKey);
  sessionStorage.removeItem(kVerifierKey);
  const ours = state !== null && answer.get("state") === state;
  history.replaceState(null, "", location.pathname + (ours ? state.slice(kRandomLength) : ""));
  if (!ours || !verifier) {
    say("The sign-in's answer was not for this page's request", true);
    return false;
  }
  const error = answer.get("error");
  if (error !== null) {
    say(`The authorization server refused the sign-in: ${answer.get("error_description") ?? error}`, true);
    return false;
  }
  return trade({ grant_type: "authorization_code", code: answer.get("code") ?? "", redirect_uri: redirectUri(),
                 code_verifier: verifier });
}

// Settled once the page may read the node: at once without authorization, with a token
// with it. `onRenewed` is told of each token renewed, for connections made with the old.
export async function signIn(onRenewed: () => void): Promise<void> {
  renewed = onRenewed;
  facts = await readFacts();
  if (!facts.required) return;
  // A token read on a plain connection would be anyone's on the way, and a browser gives
  // the hash the challenge needs only to a page reached over TLS or on this computer.
  if (!window.isSecureContext) {
    say("Signing in needs this panel over HTTPS: a token sent without TLS could be read on the way");
    return never;
  }
  if (!facts.client_id) {
    say("This node requires signing in, and no client is configured for its panel (panel-client-id)");
    return never;
  }
  if (!facts.authorization_endpoint || !facts.token_endpoint) {
    // The page's policy names the server once the node knows it: the page is loaded again.
    say("This node has not reached its authorization server yet");
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, kWaitMs));
      const now = await readFacts();
      if (now.authorization_endpoint && now.token_endpoint) location.reload();
    }
  }
  const answer = new URLSearchParams(location.search);
  if (answer.has("code") || answer.has("error")) return (await returned(answer)) ? undefined : never;
  await begin();
  return never;
}

export const bearer = (): Record<string, string> => (accessToken ? { Authorization: `Bearer ${accessToken}` } : {});

export function withToken(url: string): string {
  if (!accessToken) return url;
  const withIt = new URL(url);
  withIt.searchParams.set("access_token", accessToken);
  return withIt.toString();
}

// The node refused the token on an HTTP request: said, with the way to sign in again.
export function refused(status: number): void {
  if (!facts.required) return;
  if (status === kUnauthorized) say("The node refused your sign-in: it has ended or is not valid here", true);
  else if (status === kForbidden) say("Your sign-in does not allow reading this node's converters", true);
}

// A Set or a method refused for the token, in words; null for any other answer.
export function signInRefusal(status: number, message: string | null | undefined): string | null {
  if (status !== kUnauthorized && status !== kForbidden) return null;
  return `Your sign-in may not change this${message ? ` (${message})` : ""}`;
}

// Each control of an object the token may not change (its cell names the object's role)
// is disabled, with a note beside it saying why; allowed again when a token allows it.
export function showRights(root: ParentNode): void {
  for (const cell of root.querySelectorAll<HTMLElement>("[data-role]")) {
    const writable = !facts.required || mayWrite(patterns, `${kRootRole}.${cell.dataset.role}`);
    let note = cell.querySelector<HTMLElement>(".rights");
    type Control = HTMLInputElement | HTMLSelectElement | HTMLButtonElement;
    const controls = cell.querySelectorAll<Control>("input, select, button");
    for (const control of controls) {
      // Only what this disabled is enabled again: a control without a value stays as it is.
      if (!writable && !control.disabled) {
        control.disabled = true;
        control.dataset.locked = "true";
      } else if (writable && control.dataset.locked) {
        control.disabled = false;
        delete control.dataset.locked;
      }
    }
    if (writable) {
      note?.remove();
    } else if (!note) {
      note = Object.assign(document.createElement("span"), { className: "rights", id: `rights-${++notes}` });
      note.textContent = "Read only: your sign-in may not change this";
      cell.append(note);
      for (const control of controls)
        control.setAttribute("aria-describedby", `${control.getAttribute("aria-describedby") ?? ""} ${note.id}`.trim());
    }
  }
}
