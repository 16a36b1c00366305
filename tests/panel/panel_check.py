#!/usr/bin/python3
"""Drives the browser panel in headless Chromium over the DevTools protocol as an operator
would, against a running `velkor-node --virtual`: the headers the node sends, a browser
at / led to the panel, every converter listed, every page of each model in the window's
words and order, a change made by an IS-12 client of this check's own shown live, a
change of each kind (a list, radio buttons, overlays, a margin, the custom name, a custom
slot) made on the page in Auto Apply and in Manual Apply confirmed by that client,
settings files saved and loaded both ways with the window's code (panel_settings.py), the
custom name's limits and the product's name shown for none, every control named as the
window names it and reached by keyboard (panel_access.py), refusals by a read-only node
said beside the control (a held change staying held), the facility view listing both
nodes' converters from the registry's Query API and no other maker's, one of this node's
opened in place and one of the other node's opened on that node's panel, that node
stopped and the lost connection said, a change meanwhile said unsent, no script error
and nothing refused by the page's Content-Security-Policy; screenshots at a desktop's and
a phone's width, in the window's skin: its drawings and its font, each from the node, the
font not sent again to a browser that holds it.

    panel_check.py NODE-URL READ-ONLY-NODE-URL READ-ONLY-NODE-PID REGISTRY-URL DEVTOOLS-PORT SCREENSHOT-DIR
"""
import gzip
import os
import signal
import http.client
import json
import sys
import time
import urllib.parse
import urllib.request

import panel_access
import panel_settings
from panel_clients import Browser, Is12, Verdicts

NODE, READ_ONLY_NODE, READ_ONLY_PID, REGISTRY, DEVTOOLS_PORT, SHOTS = (
    sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5]), sys.argv[6])
PATIENCE = 15  # seconds; far beyond what a page on loopback needs
# The node registered: its panel may connect to itself and to that registry, nothing else.
CSP = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
       "connect-src 'self' %s; base-uri 'none'; form-action 'none'; frame-ancestors 'none'" % REGISTRY)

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
FILES = ("", "panel.js", "palette.css", "panel.css", "128-application-icon.svg", "icon-status.svg",
         "LiberationSans-Regular.woff2")
# Their output pages: each list's label and the word chosen.
EXPECTED_OUTPUT = {
    "Studio A": [["Output Format", "720p24"], ["HDMI Color Space", "RGB 4:4:4"], ["AV Output Type", "PAL"]],
    "Stage Left": [["Output Format", "1080i50"], ["SDI Output Source from", "HDMI"],
                   ["SDI Audio Source from", "Follow HDMI"]],
}
# Every page after the status page, as the demo's converters first show it.
EXPECTED_PAGES = {
    "Studio A": [
        ["Scaling / Output", [["Output Format", "720p24"], ["HDMI Color Space", "RGB 4:4:4"], ["AV Output Type", "PAL"]]],
        ["Audio Settings", [["[Audio De-Embedding]"], ["AES/EBU & Analog Audio from", "SDI Channel 1-2"],
                            ["HDMI Audio Embedding", "SDI Channel 1-8"]]],
        ["OSD Status Display", [["Overlays Enable", "OFF"], ["Vertical Margin", "10%"], ["Horizonal Margin", "10%"]]],
        ["Functions", [["[Auto or Manual Configuration]"], ["Setting", "Auto Apply"], ["[Save or Load Settings]"],
                       ["", "Save Settings"], ["", "Save to Custom1"], ["", "Load Settings"],
                       ["", "Save to Custom2"], ["", "Load Defaults"]]],
    ],
    "Stage Left": [
        ["Scaling / Output", [["Output Format", "1080i50"], ["SDI Output Source from", "HDMI"],
                              ["SDI Audio Source from", "Follow HDMI"]]],
        ["OSD Status Display", [["Overlays Enable", "OFF"], ["Vertical Margin", "15%"], ["Horizonal Margin", "15%"],
                                ["Image Flip", "Normal"]]],
        ["Functions", [["[Auto or Manual Configuration]"], ["Setting", "Auto Apply"], ["[Save or Load Settings]"],
                       ["", "Save Settings"], ["", "Save to Custom1"], ["", "Load Settings"],
                       ["", "Save to Custom2"], ["", "Load Defaults"]]],
    ],
}
verdicts = Verdicts(PATIENCE)
check, until, failures = verdicts.check, verdicts.until, verdicts.failures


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
    status, headers, body = raw_get("/panel/facility.json", "application/json")
    check(status == 200 and json.loads(body) == {"query": REGISTRY + "/x-nmos/query/v1.3/"}
          and headers["Content-Security-Policy"] == CSP,
          "/panel/facility.json names the registry the node registered with: %s" % body.decode())
    bodies = [raw_get("/panel/" + name, "*/*")[2] for name in FILES]
    print("page size: %d bytes in %d files, %d compressed (gzip -9 each)" %
          (sum(map(len, bodies)), len(bodies), sum(len(gzip.compress(b, 9)) for b in bodies)))


OUTPUT = ("[...document.querySelectorAll('#page-0 select')]"
          ".map(s => [document.querySelector('label[for=\"' + s.id + '\"]').textContent,"
          " s.selectedOptions.length ? s.selectedOptions[0].text : ''])")
LIST = "[...document.querySelectorAll('#converters button')].map(b => b.innerText.replace(/\\n/g, ' | '))"
FIELDS = ("[...document.querySelectorAll('#status-fields input')]"
          ".map(i => [document.querySelector('label[for=\"' + i.id + '\"]').textContent, i.value])")
# Every setting page and the function page: its title, and each control's label (a
# group's caption in brackets) with what it shows: a list's word, a margin's percent, the
# radio button checked, a button's caption.
PAGES = """[...document.querySelectorAll('#pages section')].map(section => [
  section.querySelector('h2').textContent,
  [...section.querySelectorAll('form > *')].flatMap(e => {
    if (e.matches('h3')) return [['[' + e.textContent + ']']];
    if (!e.matches('.cell')) return [];
    const label = e.previousElementSibling && e.previousElementSibling.matches('label')
      ? e.previousElementSibling.textContent : '';
    const list = e.querySelector('select'), slider = e.querySelector('input[type=range]');
    const checked = e.querySelector('input[type=radio]:checked'), button = e.querySelector('button');
    return [[label, list ? (list.selectedOptions.length ? list.selectedOptions[0].text : '')
      : slider ? e.querySelector('output').value
      : e.matches('[role=radiogroup]') ? (checked ? checked.parentElement.textContent : '')
      : button ? button.textContent : '']];
  })])"""

# An operator's change on a page: the control labelled so on the page titled so, given a
# word (a list, a radio button), a number (a margin), a text (the custom name) or nothing
# (a button). Gives the id of the answer beside it, null when there is no such control.
CHANGE = """(title, label, value) => {
  if (title === null) {
    const field = document.getElementById('field-name');
    field.value = value; field.dispatchEvent(new Event('input'));
    document.getElementById('save-name').click();
    return 'answer-name';
  }
  const section = [...document.querySelectorAll('#pages section')].find(s => s.querySelector('h2').textContent === title);
  if (!section) return null;
  const button = [...section.querySelectorAll('button')].find(b => b.textContent === label);
  if (button) { button.click(); return button.getAttribute('aria-describedby'); }
  const caption = [...section.querySelectorAll('label')].find(l => l.textContent === label);
  if (!caption) return null;
  let control = caption.htmlFor ? document.getElementById(caption.htmlFor)
    : section.querySelector('[aria-labelledby=\"' + caption.id + '\"]');
  if (control.matches('[role=radiogroup]')) {
    control = [...control.querySelectorAll('label')].find(l => l.textContent === value).querySelector('input');
    control.checked = true;
  } else if (control.matches('select')) {
    control.value = [...control.options].find(o => o.text === value).value;
  } else {
    control.value = String(value); control.dispatchEvent(new Event('input'));
  }
  control.dispatchEvent(new Event('change'));
  return control.getAttribute('aria-describedby') || control.closest('.cell').querySelector('.answer').id;
}"""

# A change of each kind on Studio A, what the check's own client then reads: (page,
# control, value, role, property id, the value read). A null page is the custom name.
LEVEL3 = lambda index: {"level": 3, "index": index}
AUTO_CHANGES = [
    ("Scaling / Output", "Output Format", "1080p25", "output", LEVEL3(1), 4),
    ("Audio Settings", "HDMI Audio Embedding", "AES/EBU Audio", "audio", LEVEL3(2), 2),
    ("OSD Status Display", "Overlays Enable", "Delay 5 seconds", "overlay", LEVEL3(1), 2),
    ("OSD Status Display", "Vertical Margin", 37, "overlay", LEVEL3(2), 37),
    (None, "Custom Name", "Rack 7", "DeviceManager", LEVEL3(6), "Rack 7"),
]
MANUAL_CHANGES = [
    ("Scaling / Output", "HDMI Color Space", "YUV 4:2:2", "output", LEVEL3(2), 1),
    ("Audio Settings", "AES/EBU & Analog Audio from", "SDI Channel 3-4", "audio", LEVEL3(1), 1),
    ("Audio Settings", "HDMI Audio Embedding", "Analog Audio", "audio", LEVEL3(2), 3),
    ("OSD Status Display", "Overlays Enable", "ON", "overlay", LEVEL3(1), 0),
    ("OSD Status Display", "Horizonal Margin", 12, "overlay", LEVEL3(3), 12),
]


def change(browser, page, label, value):
    return browser.evaluate("(%s)(%s, %s, %s)" % (CHANGE, json.dumps(page), json.dumps(label), json.dumps(value)))


def answer(browser, answer_id):
    return browser.evaluate("document.getElementById(%s).textContent" % json.dumps(answer_id))


def stored(browser, slot, answer_id):
    """A slot's button is disabled until the node answers; then nothing said beside it."""
    done = ("(() => { const b = [...document.querySelectorAll('#functions button')].find(b => b.textContent === %s);"
            " return !b.disabled; })()" % json.dumps(slot))
    return until(lambda: browser.evaluate(done), "the node's answer to %s" % slot) and answer(browser, answer_id) == ""


def check_changes(browser, control):
    """Each kind of change in Auto Apply, sent at once; in Manual Apply, held until
    "Apply" and then one Set each; the custom name and the custom slots stored at once
    in either mode."""
    oids = {}

    def read(role, prop):
        oids.setdefault(role, control.oid_of(role))
        return control.get(oids[role], prop).get("value")

    for page, label, value, role, prop, expected in AUTO_CHANGES:
        answer_id = change(browser, page, label, value)
        check(answer_id is not None, "Auto Apply: %s changed on the page" % label)
        until(lambda: read(role, prop) == expected, "Auto Apply: %s %s taken" % (label, value))
        if read(role, prop) == expected:
            check(answer(browser, answer_id) == "", "Auto Apply: %s %s taken, as the check's client reads" % (label, value))
    for slot in ("Save to Custom1", "Save to Custom2"):
        answer_id = change(browser, "Functions", slot, None)
        check(stored(browser, slot, answer_id), "Auto Apply: %s stored, no refusal beside it" % slot)

    change(browser, "Functions", "Setting", "Manual Apply")
    check(browser.evaluate("!document.getElementById('apply').hidden"), "Manual Apply shows \"Apply\"")
    before = [read(role, prop) for _, _, _, role, prop, _ in MANUAL_CHANGES]
    for page, label, value, _, _, _ in MANUAL_CHANGES:
        check(change(browser, page, label, value) is not None, "Manual Apply: %s changed on the page" % label)
    time.sleep(0.3)
    check([read(role, prop) for _, _, _, role, prop, _ in MANUAL_CHANGES] == before,
          "Manual Apply: the changes held, nothing sent: %s" % before)
    shown = browser.evaluate(PAGES)
    check(["HDMI Color Space", "YUV 4:2:2"] in shown[0][1] and ["Horizonal Margin", "12%"] in shown[2][1],
          "Manual Apply: the pages show what is held")
    browser.evaluate("document.getElementById('apply').click()")
    for _, label, value, role, prop, expected in MANUAL_CHANGES:
        until(lambda: read(role, prop) == expected, "Manual Apply: %s %s sent on Apply" % (label, value))
        if read(role, prop) == expected:
            check(True, "Manual Apply: %s %s sent on Apply, as the check's client reads" % (label, value))
    check(browser.evaluate("[...document.querySelectorAll('#pages .answer')].every(a => a.textContent === '')"),
          "Manual Apply: no refusal beside any control")
    answer_id = change(browser, None, "Custom Name", "Rack 8")
    until(lambda: read("DeviceManager", LEVEL3(6)) == "Rack 8", "Manual Apply: the custom name stored at once")
    answer_id = change(browser, "Functions", "Save to Custom2", None)
    check(stored(browser, "Save to Custom2", answer_id), "Manual Apply: Save to Custom2 stored at once, no refusal beside it")
    change(browser, "Functions", "Setting", "Auto Apply")
    check(browser.evaluate("document.getElementById('apply').hidden"), "Auto Apply hides \"Apply\"")

    # The name's field: what the converters keep, and the product's name for none.
    check(browser.evaluate("document.getElementById('field-name').maxLength") == 16,
          "the custom name takes at most 16 characters, as in the window")
    browser.evaluate("(() => { const f = document.getElementById('field-name'); f.value = 'A#B';"
                     " f.dispatchEvent(new Event('input')); })()")
    check(browser.evaluate("document.getElementById('field-name').value") == "AB", "'#' is never taken into a name")
    browser.evaluate("document.getElementById('save-name').click()")
    until(lambda: read("DeviceManager", LEVEL3(6)) == "AB", "the typed name stored")
    for reported in ("", "TQ4410"):
        check(control.set(oids["DeviceManager"], LEVEL3(6), reported)["status"] == 200,
              "the check's client names Studio A %r" % reported)
        check(until(lambda: browser.evaluate("document.getElementById('field-name').value") == "KLMTR-4",
                    "the product's name shown for the name %r" % reported) is not None,
              "the custom name %r shown as the product's name KLMTR-4" % reported)
    control.set(oids["DeviceManager"], LEVEL3(6), "Studio A")


def check_stage_left(browser, control):
    """The TQ6630's own page: its image flip; and in Manual Apply its SDI audio sources
    named after the output source held, before anything is sent."""
    overlay, output = control.oid_of("overlay"), control.oid_of("output")
    change(browser, "OSD Status Display", "Image Flip", "Vertical Only")
    check(until(lambda: control.get(overlay, LEVEL3(4)).get("value") == 2, "Image Flip taken") is not None,
          "Auto Apply: Image Flip Vertical Only taken, as the check's client reads")
    change(browser, "Functions", "Setting", "Manual Apply")
    change(browser, "Scaling / Output", "SDI Output Source from", "AV")
    check(browser.evaluate(OUTPUT)[2] == ["SDI Audio Source from", "Follow AV"]
          and control.get(output, LEVEL3(2)).get("value") == 0,
          "Manual Apply: the audio sources follow the output source held (Follow AV), nothing sent")
    browser.evaluate("document.getElementById('apply').click()")
    check(until(lambda: control.get(output, LEVEL3(2)).get("value") == 1, "AV sent on Apply") is not None,
          "Manual Apply: SDI Output Source from AV sent on Apply, as the check's client reads")
    change(browser, "Functions", "Setting", "Auto Apply")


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
    pages = until(lambda: browser.evaluate(PAGES) == EXPECTED_PAGES[name] and EXPECTED_PAGES[name],
                  "every page of %s in words" % name)
    if pages:
        check(True, "every page of %s in the window's words and order: %s" % (name, [t for t, _ in pages]))
    else:
        print("     shown: %s" % browser.evaluate(PAGES))


# The window's skin as Studio A's pages show it: the drawings (its pages' tabs', the
# device buttons' states and chevrons, the line under the tabs, the application's icon)
# and both faces of the font, each loaded from the node.
SKIN_FILES = {"128-application-icon.svg", "icon-status.svg", "icon-output.svg", "icon-audio.svg", "icon-osd-frame.svg",
              "icon-function.svg", "icon-check.svg", "icon-gear.svg", "icon-chevrons.svg", "tab-separator.svg",
              "LiberationSans-Regular.woff2", "LiberationSans-Bold.woff2"}
LOADED = ("performance.getEntriesByType('resource').filter(e => e.responseStatus === 200)"
          ".map(e => new URL(e.name).pathname)")
# Where a drawing is tinted, the colour it is drawn in, as the palette names it: the
# converter in use in accent, the others and a page not worked on in grey.
TINTS = [
    ("#converters button[aria-current=true]", "::before", "--accent"),
    ("#converters button[aria-current=true]", "::after", "--accent"),
    ("#converters button[aria-current=false]", "::before", "--muted-text"),
    ("#page-0-title", "::before", "--muted-text"),
]
TINT = """(selector, pseudo, colour) => {
  const probe = document.createElement('i');
  probe.style.color = getComputedStyle(document.documentElement).getPropertyValue(colour);
  document.body.append(probe);
  const expected = getComputedStyle(probe).color;
  probe.remove();
  return [getComputedStyle(document.querySelector(selector), pseudo).backgroundColor, expected];
}"""


def check_skin(browser):
    loaded = until(lambda: SKIN_FILES <= {p.removeprefix("/panel/") for p in browser.evaluate(LOADED)},
                   "the skin's drawings and font loaded from the node")
    if loaded:
        check(True, "the skin's drawings and both faces of the font loaded from the node: %s" % sorted(SKIN_FILES))
    for selector, pseudo, colour in TINTS:
        shown, expected = browser.evaluate("(%s)(%s, %s, %s)" % (TINT, json.dumps(selector), json.dumps(pseudo),
                                                                   json.dumps(colour)))
        check(shown == expected, "%s%s drawn in %s (%s): %s" % (selector, pseudo, colour, expected, shown))
    # The glyphs drawn are the node's font, not one this machine has of that name.
    browser.call("Runtime.evaluate", expression="document.fonts.ready.then(() => true)", awaitPromise=True)
    browser.call("DOM.enable")
    browser.call("CSS.enable")
    root = browser.call("DOM.getDocument")["root"]["nodeId"]
    for selector in ("h1", "#page-title", "label[for=field-0]", "#converters .model", "#health"):
        node = browser.call("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
        fonts = browser.call("CSS.getPlatformFontsForNode", nodeId=node)["fonts"]
        check(fonts and all(f["familyName"] == "Liberation Sans" and f["isCustomFont"] for f in fonts),
              "%s drawn in Liberation Sans from the node: %s" % (selector, fonts))
    browser.call("CSS.disable")
    browser.call("DOM.disable")


# The page loaded again: the font the browser holds is asked again but not sent again.
HELD = ("performance.getEntriesByType('resource').filter(e => e.name.endsWith('.woff2'))"
        ".map(e => [new URL(e.name).pathname, e.transferSize])")
# What a 304 carries: the headers alone.
HEADERS_ONLY = 1000


def check_held_files(browser):
    browser.call("Page.navigate", url=NODE + "/panel/")
    held = until(lambda: len(browser.evaluate(HELD) or []) == 2 and browser.evaluate(HELD), "the font loaded again")
    check(held and all(sent < HEADERS_ONLY for _, sent in held),
          "the font, loaded again, not sent again (path, bytes sent): %s" % held)


FACILITY = ("[...document.querySelectorAll('#facility-converters button')]"
            ".map(b => [...b.querySelectorAll('span')].map(s => s.textContent))")
# Both nodes' converters by model, name and node; another maker's device tagged as a
# model of ours is not among them.
EXPECTED_FACILITY = sorted([model, name, node] for node in ("Gallery", "Machine Room")
                           for model, name in (("TQ4410", "Studio A"), ("TQ6630", "Stage Left"),
                                               ("TQ4410", "OB Truck 2")))


def check_facility(browser):
    browser.call("Page.navigate", url=NODE + "/panel/")
    until(lambda: len(browser.evaluate(LIST) or []) == 3, "this node's converters listed")
    browser.evaluate("document.getElementById('view-facility').click()")
    listed = until(lambda: sorted(c[:3] for c in browser.evaluate(FACILITY) or []) == EXPECTED_FACILITY,
                   "both nodes' converters in the facility view")
    if listed:
        check(True, "the facility view lists both nodes' converters, no other maker's: %s" % EXPECTED_FACILITY)
    else:
        print("     shown: %s" % browser.evaluate(FACILITY))
    check(browser.evaluate("getComputedStyle(document.getElementById('converters')).display") == "none",
          "the facility view shown instead of this node's list")
    read_only = urllib.parse.urlparse(READ_ONLY_NODE).netloc
    hosts = {tuple(c[2:4]) for c in browser.evaluate(FACILITY) or []}
    check(("Gallery", read_only) in hosts, "the other node's converters shown with its host %s" % read_only)

    # One of this node's opens here.
    opened = ("(node, name) => { const b = [...document.querySelectorAll('#facility-converters button')]"
              ".find(b => b.querySelector('.node').textContent === node && b.querySelector('.name').textContent === name);"
              " if (b) b.click(); return !!b; }")
    browser.evaluate("(%s)('Machine Room', 'Studio A')" % opened)
    title = "document.getElementById('page-title').textContent"
    check(until(lambda: browser.evaluate(title) == "TQ4410 Studio A" and
                ["Custom Name", "Studio A"] in (browser.evaluate(FIELDS) or []), "Studio A opened here")
          is not None and browser.evaluate("location.origin") == NODE,
          "a converter of this node opened from the facility view on this page")
    check(browser.evaluate("getComputedStyle(document.getElementById('converters')).display") != "none",
          "this node's list shown again once one of its converters is opened")
    # One of the other node's opens on that node's panel, its status in words.
    browser.evaluate("document.getElementById('view-facility').click()")
    until(lambda: len(browser.evaluate(FACILITY) or []) == 6, "the facility view again")
    browser.evaluate("(%s)('Gallery', 'Stage Left')" % opened)
    expected = [list(p) for p in EXPECTED["Stage Left"]]

    def arrived():
        try:  # the page may still be on its way
            return browser.evaluate("location.origin") == READ_ONLY_NODE and browser.evaluate(FIELDS) == expected
        except RuntimeError:
            return False
    shown = until(arrived, "Stage Left opened on the other node's panel")
    if shown:
        check(True, "the other node's Stage Left opened on its own panel (%s), status in words" % READ_ONLY_NODE)
    else:
        print("     at %s shown: %s" % (browser.evaluate("location.href"), browser.evaluate(FIELDS)))


def main():
    check_headers()
    browser = Browser(DEVTOOLS_PORT)
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    started = time.monotonic()
    browser.call("Page.navigate", url=NODE + "/")
    listed = until(lambda: len(browser.evaluate(LIST) or []) == 3 and browser.evaluate(LIST), "three converters listed")
    check(browser.evaluate("location.pathname") == "/panel/", "the browser was led from / to /panel/")
    if listed:
        print("listed in %.0f ms: %s" % ((time.monotonic() - started) * 1000, listed))
        check(any(l.startswith("TQ4410 | Studio A | A4410137") for l in listed), "Studio A listed with model and identity")
        check(any(l.startswith("TQ6630 | Stage Left | B6630021") for l in listed), "Stage Left listed with model and identity")

    devices = json.load(urllib.request.urlopen(NODE + "/x-nmos/node/v1.3/devices/", timeout=5))
    open_converter(browser, "Stage Left")
    stage = Is12(next(d for d in devices if d["label"] == "TQ6630 Stage Left")["controls"][0]["href"])
    check_stage_left(browser, stage)
    panel_settings.check_unshown_setting(browser, check, until, stage)
    open_converter(browser, "Studio A")
    check_skin(browser)

    # A change made elsewhere shows without a reload.
    studio = next(d for d in devices if d["label"] == "TQ4410 Studio A")
    control = Is12(studio["controls"][0]["href"])
    result = control.set(control.oid_of("output"), {"level": 3, "index": 1}, 2)
    check(result["status"] == 200, "the check's own client set Studio A's output format")
    until(lambda: ["HDMI Output Status", "1080p50"] in (browser.evaluate(FIELDS) or []),
          "the change made elsewhere shown live")
    if ["HDMI Output Status", "1080p50"] in (browser.evaluate(FIELDS) or []):
        check(True, "the change made elsewhere shown live (HDMI Output Status 1080p50)")

    check_changes(browser, control)
    until(lambda: ["HDMI Output Status", "1080p25"] in (browser.evaluate(FIELDS) or []),
          "the page's change shown on its status page")
    panel_settings.check_settings_files(browser, check, until, NODE, control, os.environ["VELKORCTL"])

    browser.screenshot(SHOTS + "/panel-desktop.png", 1280, 720, False)
    browser.screenshot(SHOTS + "/panel-phone.png", 390, 844, True)

    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    check_held_files(browser)
    check_facility(browser)

    panel_access.check_access(browser, check, until, NODE)

    # A node that changes nothing: the refusal said beside the list, the list back at
    # the converter's value.
    browser.call("Page.navigate", url=READ_ONLY_NODE + "/panel/")
    until(lambda: len(browser.evaluate(LIST) or []) == 3, "the read-only node's converters listed")
    open_converter(browser, "Studio A")
    refusal = "this node is read-only: it changes nothing"
    answer_id = change(browser, "Scaling / Output", "Output Format", "1080p25")
    if until(lambda: answer(browser, answer_id) == refusal, "the read-only node's refusal said beside the list"):
        check(True, "the refusal said beside the list: %s" % refusal)
    check(until(lambda: browser.evaluate(OUTPUT) == EXPECTED_OUTPUT["Studio A"], "the list back at the converter's value")
          is not None, "the list back at the converter's value after the refusal")
    answer_id = change(browser, "Functions", "Save to Custom1", None)
    check(until(lambda: answer(browser, answer_id) == refusal, "the slot's refusal") is not None,
          "the refusal said beside Save to Custom1")
    # Refused on Apply, a held change stays held and shown, its refusal beside it.
    change(browser, "Functions", "Setting", "Manual Apply")
    answer_id = change(browser, "OSD Status Display", "Vertical Margin", 55)
    browser.evaluate("document.getElementById('apply').click()")
    check(until(lambda: answer(browser, answer_id) == refusal, "Apply's refusal") is not None,
          "Manual Apply: the refusal said beside the margin")
    check(["Vertical Margin", "55%"] in browser.evaluate(PAGES)[2][1], "Manual Apply: the refused change still held")
    panel_settings.check_refused_load(browser, check, until, os.environ["VELKORCTL"], refusal)

    # Up to here nothing may have gone wrong in the page; from here on its requests fail.
    check(not browser.problems, "no script error or refusal by the page's policy: %s" % browser.problems)

    # The node goes: the page says so and keeps trying.
    os.kill(READ_ONLY_PID, signal.SIGTERM)
    lost = until(lambda: (browser.evaluate("document.getElementById('connection').textContent") or "")
                 .startswith("Connection lost; trying again in"), "the lost connection said")
    if lost:
        check(True, "the lost connection said: %s" % browser.evaluate("document.getElementById('connection').textContent"))
        # A change while it is gone is not left waiting: said at once, the button free again.
        answer_id = change(browser, "Functions", "Save to Custom1", None)
        unsent = "not connected to the node: nothing was sent"
        check(until(lambda: answer(browser, answer_id) == unsent and
                    browser.evaluate("!document.getElementById('slot-1').disabled"), "the unsent store said")
              is not None, "a store while the node is gone said beside the button: %s" % unsent)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
