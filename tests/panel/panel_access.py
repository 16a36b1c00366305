"""What a screen reader and a keyboard get of the browser panel, read as they read it: the
page's accessibility tree through the DevTools protocol (Accessibility.getFullAXTree),
and the focus moved with Tab, Enter and Space sent as key presses. Every control must
carry the window's name for it, focus must show where it is, and Tab must reach the
controls in the pages' order. Used by panel_check.py with its browser and its checks.
"""
import json
import time
import urllib.request

# The roles an operator acts on or reads a value from: each needs a name.
CONTROL_ROLES = {"combobox", "slider", "radio", "checkbox", "button", "textbox", "spinbutton", "switch"}

# What the window's screen reader hears on each model's pages, in their order (the status
# page first): its accessible-name tables, each label spelt right ("Horizontal Margin"),
# a radio button its word, a button its caption.
WINDOW_NAMES = {
    "TQ4410": [
        ("textbox", "Custom Name"), ("button", "Save"), ("textbox", "Firmware Version"),
        ("textbox", "SDI Input Status"), ("textbox", "HDMI Output Status"), ("textbox", "AV Output Status"),
        ("textbox", "Audio De-Embedding Status"), ("textbox", "HDMI Audio Embedding Status"),
        ("textbox", "HDMI Color Space"),
        ("combobox", "Output Format"), ("combobox", "HDMI Color Space"), ("combobox", "AV Output Type"),
        ("combobox", "AES/EBU & Analog Audio from"), ("radio", "SDI Channel 1-8"), ("radio", "SDI Channel 9-16"),
        ("radio", "AES/EBU Audio"), ("radio", "Analog Audio"),
        ("combobox", "Overlays Enable"), ("slider", "Vertical Margin"), ("slider", "Horizontal Margin"),
        ("combobox", "Setting"), ("button", "Save Settings"), ("button", "Save to Custom1"),
        ("button", "Load Settings"), ("button", "Save to Custom2"), ("button", "Load Defaults"),
    ],
    "TQ6630": [
        ("textbox", "Custom Name"), ("button", "Save"), ("textbox", "Firmware Version"),
        ("textbox", "Input Source Format"), ("textbox", "Output Source Format"),
        ("textbox", "SDI Output Source from"), ("textbox", "SDI Audio Source from"),
        ("combobox", "Output Format"), ("combobox", "SDI Output Source from"), ("combobox", "SDI Audio Source from"),
        ("combobox", "Overlays Enable"), ("slider", "Vertical Margin"), ("slider", "Horizontal Margin"),
        ("combobox", "Image Flip"),
        ("combobox", "Setting"), ("button", "Save Settings"), ("button", "Save to Custom1"),
        ("button", "Load Settings"), ("button", "Save to Custom2"), ("button", "Load Defaults"),
    ],
}

# The panel's own controls before the converters, which the window has no need of: its
# two views.
PANEL_VIEWS = [("button", "This node"), ("button", "Facility")]

KEYS = {
    "Tab": {"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9},
    "Enter": {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"},
    "Space": {"key": " ", "code": "Space", "windowsVirtualKeyCode": 32, "text": " "},
}

FOCUS_SHOWN = ("(() => { const e = document.activeElement;"
               " return e.matches(':focus-visible') && getComputedStyle(e).outlineStyle !== 'none'"
               " && parseFloat(getComputedStyle(e).outlineWidth) >= 2; })()")


def press(browser, key):
    browser.call("Input.dispatchKeyEvent", type="keyDown", **KEYS[key])
    browser.call("Input.dispatchKeyEvent", type="keyUp", **{k: v for k, v in KEYS[key].items() if k != "text"})


def controls(browser):
    """The tree's controls in reading order: (role, name, checked, focused)."""
    nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    by_id = {node["nodeId"]: node for node in nodes}
    found = []

    def walk(node):
        role = node.get("role", {}).get("value")
        if not node.get("ignored") and role in CONTROL_ROLES:
            states = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
            found.append((role, node.get("name", {}).get("value", ""), states.get("checked") in (True, "true"),
                          bool(states.get("focused"))))
        for child in node.get("childIds", []):
            if child in by_id:
                walk(by_id[child])

    roots = [node for node in nodes if "parentId" not in node]
    for root in roots:
        walk(root)
    return found


def description_of(browser, role, name):
    nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    return next((node.get("description", {}).get("value", "") for node in nodes
                 if node.get("role", {}).get("value") == role and node.get("name", {}).get("value") == name), None)


def focused(browser):
    return next(((role, name) for role, name, _, is_focused in controls(browser) if is_focused), None)


def window_names(model, devices):
    """The window's names on the panel, after the panel's views: a converter's button says
    its model, then its name or, with none, its identity; then the chosen converter's pages."""
    buttons = []
    for device in devices:
        word = device["tags"]["urn:x-nmos:tag:asset:product/v1.0"][0]
        name = device["label"][len(word):].strip() if device["label"].startswith(word) else device["label"]
        identity = device["tags"]["urn:x-nmos:tag:asset:instance-id/v1.0"][0]
        buttons.append(("button", "%s %s" % (word, name or identity)))
    return PANEL_VIEWS + buttons + WINDOW_NAMES[model]


def tab_order(names):
    """Where Tab stops: each control once, a radio group at its checked button only."""
    stops, group = [], []
    for role, name, checked, _ in names + [(None, None, False, False)]:
        if role == "radio":
            group.append((name, checked))
            continue
        if group:  # none checked: Tab stops at the first
            stops.append(("radio", next((n for n, c in group if c), group[0][0])))
            group = []
        if role:
            stops.append((role, name))
    return stops


def check_converter(browser, check, until, node_url, devices, converter, model, key):
    """Opens the converter named `converter` from the keyboard alone (Tab to its button,
    `key` to open it), then reads the names and walks the page with Tab."""
    browser.call("Page.navigate", url=node_url + "/panel/")
    until(lambda: browser.evaluate("document.querySelectorAll('#converters button').length") == len(devices),
          "the converters listed for the keyboard")
    target = next(name for role, name in window_names(model, devices) if name.endswith(" " + converter))
    reached = None
    for _ in PANEL_VIEWS + devices:
        press(browser, "Tab")
        reached = focused(browser)
        if reached == ("button", target):
            break
    check(reached == ("button", target), "Tab reaches the converter %s's button (found %s)" % (target, reached))
    check(browser.evaluate(FOCUS_SHOWN), "focus shows on the converter's button with a clear outline")
    identity = next(d["tags"]["urn:x-nmos:tag:asset:instance-id/v1.0"][0] for d in devices
                    if d["label"].endswith(" " + converter))
    description = description_of(browser, "button", target)
    check(description == identity, "the converter's button describes it by its identity: %s" % description)
    press(browser, key)
    opened = until(lambda: browser.evaluate(
        "document.getElementById('page-title').textContent.endsWith(%r) && document.getElementById('field-0').value"
        " !== '' && !document.getElementById('setting-0-0').disabled" % converter), "%s opened by %s" % (converter, key))
    check(bool(opened), "%s opens from the keyboard (%s on its button)" % (converter, key))
    check(focused(browser) == ("button", target), "the focus stays on the converter's button as the page opens")

    # The list is drawn afresh every 2 s: the focus must stay where the keyboard left it.
    time.sleep(2.2)
    check(focused(browser) == ("button", target), "the focus stays on the converter's button when the list is redrawn")

    found = controls(browser)
    expected = window_names(model, devices)
    unnamed = ["%s #%d" % (role, k) for k, (role, name, _, _) in enumerate(found) if not name.strip()]
    check(not unnamed, "%s: every control has a name (unnamed: %s)" % (converter, unnamed))
    shown = [(role, name) for role, name, _, _ in found]
    for k in range(max(len(shown), len(expected))):
        seen = shown[k] if k < len(shown) else None
        wanted = expected[k] if k < len(expected) else None
        if seen != wanted:
            check(False, "%s: control %d is %s, the window names it %s" % (converter, k + 1, seen, wanted))
            break
    else:
        check(True, "%s: the %d controls named as the window names them, in its order" % (converter, len(shown)))

    # From the converter's button on, Tab visits every control in the pages' order, each
    # with its focus shown.
    stops = tab_order(found)
    start = stops.index(("button", target)) + 1
    visited, outlined = [], True
    for _ in stops[start:]:
        press(browser, "Tab")
        visited.append(focused(browser))
        outlined = outlined and browser.evaluate(FOCUS_SHOWN)
    check(visited == stops[start:], "%s: Tab walks the controls in order (%s ... %s)%s" % (
        converter, stops[start], stops[-1], "" if visited == stops[start:] else "; visited %s" % visited))
    check(outlined, "%s: every control shows its focus with a clear outline" % converter)
    check(("combobox", "Output Format") in visited, "%s: focus reaches the first page's first control by keyboard" % converter)


def check_access(browser, check, until, node_url):
    devices = json.load(urllib.request.urlopen(node_url + "/x-nmos/node/v1.3/devices/", timeout=5))
    browser.call("Accessibility.enable")
    browser.call("Emulation.setFocusEmulationEnabled", enabled=True)
    check_converter(browser, check, until, node_url, devices, "Studio A", "TQ4410", "Enter")
    check_converter(browser, check, until, node_url, devices, "Stage Left", "TQ6630", "Space")
    browser.call("Accessibility.disable")
