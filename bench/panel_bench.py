#!/usr/bin/python3
"""The browser panel's figures, each beside its floor from the same run, in headless
Chromium over the DevTools protocol against `velkor-node --virtual` on loopback:

- from navigation to the first converter's status shown (the page opens the first
  converter listed as soon as it is listed), beside a page of the same origin loaded
  alone (the node's /x-nmos/); the browser's cache off, so that every run loads afresh;
- the page's size, each file compressed (gzip -9), and apart from it the window's font
  the page draws with, Liberation Sans Regular and Bold, as the node serves them;
- a change confirmed on the page (a list changed until the status field that follows it
  shows the node's answer), beside the same Set's round trip by an IS-12 client of the
  benchmark's own; and, to tell the page's own work from the browser's, the same Set
  sent from the page over a bare WebSocket of the browser's.

Medians of interleaved runs.

    panel_bench.py NODE-URL DEVTOOLS-PORT
"""
import gzip
import json
import os
import statistics
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "panel"))
from panel_clients import Browser, Is12, poll  # noqa: E402

NODE, DEVTOOLS_PORT = sys.argv[1], int(sys.argv[2])
LOADS = 9
CHANGES = 31
PATIENCE_S = 15
# What a page of Studio A loads: the page, its script, style and drawings; the font apart.
FILES = ("", "panel.js", "palette.css", "panel.css", "128-application-icon.svg", "icon-status.svg", "icon-output.svg",
         "icon-audio.svg", "icon-osd-frame.svg", "icon-function.svg", "icon-check.svg", "icon-gear.svg",
         "icon-chevrons.svg", "tab-separator.svg")
FONT_FILES = ("LiberationSans-Regular.woff2", "LiberationSans-Bold.woff2")
OUTPUT_FORMAT = {"level": 3, "index": 1}
# Two output formats of the TQ4410, each its own words in HDMI Output Status.
CODES = (2, 4)

# Run in every page the browser opens, before its own script: on the panel, opens the
# first converter as soon as it is listed and notes when its status fields all show.
OPEN_FIRST = """if (location.pathname === '/panel/') {
  const watch = setInterval(() => {
    const first = document.querySelector('#converters button');
    if (first && !window.benchOpened) { window.benchOpened = true; first.click(); }
    const fields = [...document.querySelectorAll('#status-fields input[readonly]')];
    if (fields.length && fields.every(f => f.value !== '')) { window.benchShown = performance.now(); clearInterval(watch); }
  }, 1);
}"""

# Changes Studio A's output format on the page; resolves with the milliseconds until
# the page writes the node's answer into the status field that follows it (caught as it
# is written, not polled), null when it never does.
CHANGE = """(code) => new Promise(resolve => {
  const list = document.getElementById('setting-0-0'), field = document.getElementById('field-2');
  const own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value'), before = field.value;
  let start = 0;
  const done = (ms) => { delete field.value; resolve(ms); };
  Object.defineProperty(field, 'value', { configurable: true, get() { return own.get.call(this); },
    set(text) { own.set.call(this, text); if (text !== before) done(performance.now() - start); } });
  setTimeout(() => done(null), %d);
  start = performance.now();
  list.value = String(code);
  list.dispatchEvent(new Event('change'));
})""" % (PATIENCE_S * 1000)


# The same Set from the page over a WebSocket of its own, with no panel code on the way.
BARE_SET = """(url, oid, code) => new Promise(resolve => {
  const socket = new WebSocket(url);
  socket.onopen = () => {
    const start = performance.now();
    socket.onmessage = (event) => {
      if (JSON.parse(event.data).messageType !== 1) return;
      resolve(performance.now() - start);
      socket.close();
    };
    socket.send(JSON.stringify({messageType: 0, commands: [{handle: 1, oid, methodId: {level: 1, index: 2},
      arguments: {id: {level: 3, index: 1}, value: code}}]}));
  };
  setTimeout(() => resolve(null), %d);
})""" % (PATIENCE_S * 1000)


def until(probe, what):
    return poll(probe, PATIENCE_S, 0.01) or sys.exit("panel-bench: %s did not happen within %d s" % (what, PATIENCE_S))


def load(browser, url, done):
    browser.call("Page.navigate", url=url)
    return until(lambda: browser.evaluate(done), "%s loaded" % url)


def first_status(browser):
    floors, figures = [], []
    browser.call("Network.enable")
    browser.call("Network.setCacheDisabled", cacheDisabled=True)
    script = browser.call("Page.addScriptToEvaluateOnNewDocument", source=OPEN_FIRST)["identifier"]
    for _ in range(LOADS):
        floors.append(load(browser, NODE + "/x-nmos/", "document.readyState === 'complete' && "
                           "performance.getEntriesByType('navigation')[0].loadEventEnd"))
        figures.append(load(browser, NODE + "/panel/", "window.benchShown"))
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    browser.call("Network.setCacheDisabled", cacheDisabled=False)
    return statistics.median(figures), statistics.median(floors), figures


def size_of(files):
    bodies = [urllib.request.urlopen(NODE + "/panel/" + name, timeout=5).read() for name in files]
    return sum(map(len, bodies)), sum(len(gzip.compress(body, 9)) for body in bodies)


def change_round_trips(browser):
    browser.call("Page.navigate", url=NODE + "/panel/")
    until(lambda: browser.evaluate(
        "(() => { const b = [...document.querySelectorAll('#converters button')]"
        ".find(b => b.querySelector('.name').textContent === 'Studio A'); if (b) b.click(); return !!b; })()"),
        "Studio A listed")
    until(lambda: browser.evaluate("!document.getElementById('setting-0-0').disabled && "
                                   "document.getElementById('field-2').value !== ''"), "Studio A's pages shown")
    devices = json.load(urllib.request.urlopen(NODE + "/x-nmos/node/v1.3/devices/", timeout=5))
    href = next(d for d in devices if d["label"] == "TQ4410 Studio A")["controls"][0]["href"]
    client = Is12(href)
    output = client.oid_of("output")
    pages, clients, bares = [], [], []

    def client_set():
        start = time.perf_counter()
        answer = client.set(output, OUTPUT_FORMAT, CODES[1])
        clients.append((time.perf_counter() - start) * 1000)
        if answer.get("status") != 200:
            sys.exit("panel-bench: the client's Set was refused: %s" % answer)
        time.sleep(0.2)

    for _ in range(CHANGES):
        # Each a change: the page sets one format, the client the other, and the page has
        # shown the client's change before it makes its own.
        result = browser.call("Runtime.evaluate", expression="(%s)(%d)" % (CHANGE, CODES[0]),
                              awaitPromise=True, returnByValue=True)
        if result["result"].get("value") is None:
            sys.exit("panel-bench: the page never showed its change to %d" % CODES[0])
        pages.append(result["result"]["value"])
        time.sleep(0.05)
        client_set()
        result = browser.call("Runtime.evaluate", expression="(%s)(%s, %d, %d)" % (BARE_SET, json.dumps(href), output,
                              CODES[0]), awaitPromise=True, returnByValue=True)
        if result["result"].get("value") is None:
            sys.exit("panel-bench: the bare WebSocket's Set had no answer")
        bares.append(result["result"]["value"])
        time.sleep(0.05)
        client_set()
    return statistics.median(pages), statistics.median(clients), statistics.median(bares)


def main():
    browser = Browser(DEVTOOLS_PORT)
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    shown, floor, runs = first_status(browser)
    print("navigation to the first converter's status shown: %.1f ms (median of %d; %s)"
          % (shown, LOADS, ", ".join("%.0f" % r for r in runs)))
    print("  floor, a page of the same origin loaded alone:   %.1f ms  -> %.1f x, aim 300 ms: %s"
          % (floor, shown / floor, "held" if shown <= 300 else "MISSED"))
    raw, compressed = size_of(FILES)
    print("the page's size: %d bytes, %d compressed (gzip -9 each of %d files) -> aim 100 KB: %s"
          % (raw, compressed, len(FILES), "held" if compressed <= 100 * 1024 else "MISSED"))
    raw, compressed = size_of(FONT_FILES)
    print("  and the window's font, its two faces: %d bytes, %d compressed" % (raw, compressed))
    # The floor page has no icon: the browser's own ask for /favicon.ico is refused there.
    browser.problems.clear()
    page, client, bare = change_round_trips(browser)
    print("a change confirmed on the page: %.2f ms (median of %d)" % (page, CHANGES))
    print("  floor, the same Set's IS-12 round trip by the benchmark's own client: %.2f ms -> %.2f x, aim 1.2 x: %s"
          % (client, page / client, "held" if page <= 1.2 * client else "MISSED"))
    print("  the same Set from the page over a bare WebSocket of the browser's: %.2f ms (the panel's own work: %.2f ms)"
          % (bare, page - bare))
    # Three processes take part in the browser's figures: they say little on a busy machine.
    print("load average during the run: %.1f %.1f %.1f on %d cores" % (*os.getloadavg(), os.cpu_count()))
    if browser.problems:
        sys.exit("panel-bench: the page went wrong: %s" % browser.problems)
    return 0


if __name__ == "__main__":
    sys.exit(main())
