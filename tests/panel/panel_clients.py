"""The panel's checks' and benchmark's two clients: an IS-12 client of their own, and the
page of a headless Chromium driven over the DevTools protocol."""
import base64
import json
import time
import urllib.request

import websocket


def poll(probe, seconds, interval):
    """The first true value `probe` returns within `seconds`, asked every `interval`; None
    when none came."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(interval)
    return None


class Verdicts:
    """A check's verdicts, each printed as it is given, the failures kept."""

    def __init__(self, patience):
        self.patience = patience
        self.failures = []

    def check(self, condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            self.failures.append(what)

    def until(self, probe, what):
        """What `probe` returns once it is true, within the patience; a failure when never."""
        value = poll(probe, self.patience, 0.05)
        if not value:
            self.check(False, what + " (waited %d s)" % self.patience)
        return value


class Is12:
    """The check's own IS-12 client, to make changes the page must show."""

    def __init__(self, href, token=None):
        headers = ["Authorization: Bearer " + token] if token else []
        self.socket = websocket.create_connection(href, timeout=5, header=headers)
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
    """The page of a headless Chromium, over its DevTools port; what went wrong in the
    page (a script error, a refusal by its policy) is kept in `problems`."""

    def __init__(self, devtools_port):
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % devtools_port, timeout=5))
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
