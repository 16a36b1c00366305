// What the signed-in token lets the page change on a converter, decided as the node
// decides it: the write patterns of its control claims ("x-nmos-control", or
// "x-nmos-ncp" after the API's own name) taken together, a pattern taking in an object
// when it names it, a block above it, or everything below it ("root.*" takes in the root
// block too). '*' matches any run of characters, '.' included. The claims are read, not
// checked: the node checks the token, the page only shows what it will refuse.
const kControlClaims = ["x-nmos-control", "x-nmos-ncp"];

function patternMatches(pattern: string, text: string): boolean {
  // Greedy with one point to come back to: the last '*' seen, and where its run ends.
  let p = 0, t = 0, star = -1, resume = 0;
  while (t < text.length) {
    if (p < pattern.length && pattern[p] === "*") {
      star = p++;
      resume = t;
    } else if (p < pattern.length && pattern[p] === text[t]) {
      p++;
      t++;
    } else if (star >= 0) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.length && pattern[p] === "*") p++;
  return p === pattern.length;
}

function includes(pattern: string, rolePath: string): boolean {
  if (patternMatches(pattern, rolePath) || patternMatches(pattern, `${rolePath}.`)) return true;
  for (let dot = rolePath.lastIndexOf("."); dot > 0; dot = rolePath.lastIndexOf(".", dot - 1))
    if (patternMatches(pattern, rolePath.slice(0, dot))) return true;
  return false;
}

// The claims of a compact token, unchecked; null for one that is no such token.
export function claimsOf(token: string): Record<string, unknown> | null {
  const payload = token.split(".")[1];
  if (payload === undefined) return null;
  try {
    const base64 = payload.replace(/-/g, "+").replace(/_/g, "/");
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder().decode(bytes));
    return typeof claims === "object" && claims !== null ? claims : null;
  } catch {
    return null;
  }
}

// The write patterns of the claims, from text entries only, as the node reads them.
export function writePatterns(claims: Record<string, unknown> | null): string[] {
  return kControlClaims.flatMap((name) => {
    const write = (claims?.[name] as { write?: unknown } | undefined)?.write;
    return Array.isArray(write) ? write.filter((p): p is string => typeof p === "string") : [];
  });
}

export const mayWrite = (patterns: string[], rolePath: string) => patterns.some((p) => includes(p, rolePath));
