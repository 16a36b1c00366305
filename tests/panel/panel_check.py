#!/usr/bin/python3
"""Drives the browser panel in headless Chromium over the DevTools protocol as an operator
would, against a running `velkor-node --virtual`: the headers the node sends, a browser
at / led to the panel, every converter listed, each model's status and output page in
words, a change made by an IS-12 client of this check's own shown live, a change made on
the page's output page confirmed by that client, a change refused by a read-only node
said in its words beside the list, that node stopped and the lost connection said, no script error and nothing refused by
the page's Content-Security-Policy; screenshots at a desktop's and a phone's width.

    panel_check.py NODE-URL READ-ONLY-NODE-URL READ-ONLY-NODE-PID DEVTOOLS-PORT SCREENSHOT-DIR
"""
import base64
import gzip
import os
import signal
import http.client
import json
import sys
import time
import urllib.parse
import urllib.request

import websocket

NODE, READ_ONLY_NODE, READ_ONLY_PID, DEVTOOLS_PORT, SHOTS = (sys.argv[1], sys.argv[2], int(sys.argv[3]),
                                                           int(sys.argv[4]), sys.argv[5])
PATIENCE = 15  # seconds; far beyond what a page on loopback needs
CSP = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
       "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")

# The demo's converters as the window's status pages show them.
EXPECTED = {
    "Studio A": [("Custom Name", "Studio A"), ("Firmware Version", "Ver 0.1.0.3"), ("SDI Input Status", "1080p50"),
                 ("HDMI Output Status", "720p24"), ("AV Output Status", "PAL"),
                 ("Audio De-Embedding Status", "SDI Channel 1-2 "), ("HDMI Audio Embedding Status", "SDI Channel 1-8 "),
                 ("HDMI Color Space", "RGB 4:4:4 ")],
    "Stage Left": [("Custom Name", "Stage Left"), ("Firmware Version", "Ver 0.2.0.1"),
                   ("Input Source Format", "720p60"), ("Output Source Format", "1080i50"),
                   ("SDI Output Source from", "HDMI"), ("SDI Audio Source from", "Follow HDMI")],
}
FILES = ("", "panel.js", "panel.css", "icon.svg")
# Their output pages: each list's label and the word chosen.
EXPECTED_OUTPUT = {
    "Studio A": [["Output Format", "720p24"], ["HDMI Color Space", "RGB 4:4:4"], ["AV Output Type", "PAL"]],
    "Stage Left": [["Output Format", "1080i50"], ["SDI Output Source from", "HDMI"],
                   ["SDI Audio Source from", "Follow HDMI"]],
}
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def until(probe, what):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    check(False, what + " (waited %d s)" % PATIENCE)
    return None


def raw_get(path, accept):
    parts = urllib.parse.urlparse(NODE)
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=5)
    connection.request("GET", path, headers={"Accept": accept} if accept else {})
    answer = connection.getresponse()
    body = answer.read()
    connection.close()
    return answer.status, answer.headers, body


def check_headers():
    status, headers, body = raw_get("/", "application/json")
    check(status == 200 and json.loads(body) == ["x-nmos/"], "an API client still reads [\"x-nmos/\"] at /")
    status, headers, body = raw_get("/", None)
    check(status == 200 and json.loads(body) == ["x-nmos/"], "a client that names no type still reads the API at /")
    status, headers, _ = raw_get("/", "text/html,application/xhtml+xml,*/*;q=0.8")
    check(status == 303 and headers["Location"] == "/panel/", "a browser at / is sent to /panel/")
    for name in FILES:
        status, headers, body = raw_get("/panel/" + name, "*/*")
        check(status == 200 and headers["Content-Security-Policy"] == CSP
              and headers["X-Content-Type-Options"] == "nosniff",
              "/panel/%s is served with its Content-Security-Policy and nosniff" % name)
    bodies = [raw_get("/panel/" + name, "*/*")[2] for name in FILES]
    print("page size: %d bytes in %d files, %d compressed (gzip -9 each)" %
          (sum(map(len, bodies)), len(bodies), sum(len(gzip.compress(b, 9)) for b in bodies)))


class Is12:
    """The check's own IS-12 client, to make changes the page must show."""

    def __init__(self, href):
        self.socket = websocket.create_connection(href, timeout=5)
        self.handle = 0

    def command(self, oid, method, arguments):
        self.handle += 1
        self.socket.send(json.dumps({"messageType": 0, "commands": [
            {"handle": self.handle, "oid": oid, "methodId": method, "arguments": arguments}]}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("messageType") == 1:
                return message["responses"][0]["result"]

    def oid_of(self, role):
        members = self.command(1, {"level": 1, "index": 1}, {"id": {"level": 2, "index": 2}})["value"]
        return next(m["oid"] for m in members if m["role"] == role)

    def get(self, oid, prop):
        return self.command(oid, {"level": 1, "index": 1}, {"id": prop})

    def set(self, oid, prop, value):
        return self.command(oid, {"level": 1, "index": 2}, {"id": prop, "value": value})


class Browser:
    def __init__(self):
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % DEVTOOLS_PORT, timeout=5))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=10)
        self.next_id = 0
        self.problems = []
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.note(message)

    def note(self, event):
        method = event.get("method")
        if method == "Runtime.exceptionThrown":
            self.problems.append(event["params"]["exceptionDetails"].get("text", "exception"))
        elif method == "Log.entryAdded" and event["params"]["entry"]["level"] == "error":
            self.problems.append(event["params"]["entry"]["text"])
        elif method == "Runtime.consoleAPICalled" and event["params"]["type"] == "error":
            self.problems.append(str(event["params"]["args"]))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def screenshot(self, path, width, height, mobile):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=mobile)
        time.sleep(0.3)
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
        print("screenshot %s (%dx%d)" % (path, width, height))


OUTPUT = ("[...document.querySelectorAll('#output-settings select')]"
          ".map(s => [document.querySelector('label[for=\"' + s.id + '\"]').textContent,"
          " s.selectedOptions.length ? s.selectedOptions[0].text : ''])")
LIST = "[...document.querySelectorAll('#converters button')].map(b => b.innerText.replace(/\\n/g, ' | '))"
FIELDS = ("[...document.querySelectorAll('#status-fields input')]"
          ".map(i => [document.querySelector('label[for=\"' + i.id + '\"]').textContent, i.value])")


def open_converter(browser, name):
    clicked = browser.evaluate(
        "(() => { const b = [...document.querySelectorAll('#converters button')]"
        ".find(b => b.querySelector('.name').textContent === %s); if (b) b.click(); return !!b; })()" % json.dumps(name))
    check(clicked, "%s is listed and opens" % name)
    expected = [list(pair) for pair in EXPECTED[name]]
    shown = until(lambda: browser.evaluate(FIELDS) == expected and expected, "the status page of %s in words" % name)
    if shown:
        check(True, "the status page of %s in the window's words: %s" % (name, "; ".join(v for _, v in EXPECTED[name])))
    else:
        print("     shown: %s" % browser.evaluate(FIELDS))
    output = until(lambda: browser.evaluate(OUTPUT) == EXPECTED_OUTPUT[name], "the output page of %s in words" % name)
    if output:
        check(True, "the output page of %s in the window's words: %s" % (name, EXPECTED_OUTPUT[name]))
    else:
        print("     shown: %s" % browser.evaluate(OUTPUT))


def main():
    check_headers()
    browser = Browser()
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    started = time.monotonic()
    browser.call("Page.navigate", url=NODE + "/")
    listed = until(lambda: len(browser.evaluate(LIST) or []) == 3 and browser.evaluate(LIST), "three converters listed")
    check(browser.evaluate("location.pathname") == "/panel/", "the browser was led from / to /panel/")
    if listed:
        print("listed in %.0f ms: %s" % ((time.monotonic() - started) * 1000, listed))
        check(any(l.startswith("TQ4410 | Studio A | A4410137") for l in listed), "Studio A listed with model and identity")
        check(any(l.startswith("TQ6630 | Stage Left | B6630021") for l in listed), "Stage Left listed with model and identity")

    open_converter(browser, "Stage Left")
    open_converter(browser, "Studio A")

    # A change made elsewhere shows without a reload.
    devices = json.load(urllib.request.urlopen(NODE + "/x-nmos/node/v1.3/devices/", timeout=5))
    studio = next(d for d in devices if d["label"] == "TQ4410 Studio A")
    control = Is12(studio["controls"][0]["href"])
    result = control.set(control.oid_of("output"), {"level": 3, "index": 1}, 2)
    check(result["status"] == 200, "the check's own client set Studio A's output format")
    until(lambda: ["HDMI Output Status", "1080p50"] in (browser.evaluate(FIELDS) or []),
          "the change made elsewhere shown live")
    if ["HDMI Output Status", "1080p50"] in (browser.evaluate(FIELDS) or []):
        check(True, "the change made elsewhere shown live (HDMI Output Status 1080p50)")

    # A change on the page, sent at once (Auto Apply), taken by the converter.
    chose = browser.evaluate(
        "(() => { const s = document.getElementById('output-0'); const o = [...s.options].find(o => o.text === '1080p25');"
        " s.value = o.value; s.dispatchEvent(new Event('change')); return o.value; })()")
    check(chose == "4", "1080p25 chosen on the page's output page")
    output_oid = control.oid_of("output")
    until(lambda: control.get(output_oid, {"level": 3, "index": 1}).get("value") == 4,
          "the page's change taken by the converter, as another client reads it")
    check(control.get(output_oid, {"level": 3, "index": 1}).get("value") == 4,
          "the page's change taken by the converter, as another client reads it")
    until(lambda: ["HDMI Output Status", "1080p25"] in (browser.evaluate(FIELDS) or []),
          "the page's change shown on its status page")
    check(browser.evaluate("document.getElementById('answer-0').textContent") == "",
          "no refusal beside the control after a change the converter took")

    browser.screenshot(SHOTS + "/panel-desktop.png", 1280, 720, False)
    browser.screenshot(SHOTS + "/panel-phone.png", 390, 844, True)

    # A node that changes nothing: the refusal said beside the list, the list back at
    # the converter's value.
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    browser.call("Page.navigate", url=READ_ONLY_NODE + "/panel/")
    until(lambda: len(browser.evaluate(LIST) or []) == 3, "the read-only node's converters listed")
    open_converter(browser, "Studio A")
    browser.evaluate("(() => { const s = document.getElementById('output-0'); s.value = '4';"
                     " s.dispatchEvent(new Event('change')); })()")
    refusal = "this node is read-only: it changes nothing"
    said = until(lambda: browser.evaluate("document.getElementById('answer-0').textContent") == refusal,
                 "the read-only node's refusal said beside the list")
    if said:
        check(True, "the refusal said beside the list: %s" % refusal)
    check(until(lambda: browser.evaluate(OUTPUT) == EXPECTED_OUTPUT["Studio A"], "the list back at the converter's value")
          is not None, "the list back at the converter's value after the refusal")

    # Up to here nothing may have gone wrong in the page; from here on its requests fail.
    check(not browser.problems, "no script error or refusal by the page's policy: %s" % browser.problems)

    # The node goes: the page says so and keeps trying.
    os.kill(READ_ONLY_PID, signal.SIGTERM)
    lost = until(lambda: (browser.evaluate("document.getElementById('connection').textContent") or "")
                 .startswith("Connection lost; trying again in"), "the lost connection said")
    if lost:
        check(True, "the lost connection said: %s" % browser.evaluate("document.getElementById('connection').textContent"))
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
