#!/usr/bin/env python3
"""What the CI scripts need of Python, one command each:

    ci_tools.py window-colours PICTURE.ppm
        the picture's size, the share of the skin's dark backgrounds and the number of
        accent pixels: "800x611, 83% skin background, 1200 accent pixels"
    ci_tools.py mock-registry PORT LOG
        answers as an NMOS registry does and logs each request's method and path
    ci_tools.py control-path SECONDS devices|metrics URL MODEL [CA-FILE]
        the control endpoint's path of the first device of MODEL, from the Node API's
        device list or from the node's metrics, asked until it answers or SECONDS pass
"""
import collections
import http.server
import json
import re
import ssl
import sys
import time
import urllib.parse
import urllib.request

# The skin's dark backgrounds (SkinColours.h: Base, Sidebar, Shadow) and its accent blue.
SKIN_BACKGROUNDS = {(46, 49, 54), (39, 43, 46), (30, 33, 36)}
SKIN_ACCENT = (1, 139, 212)


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM (P6, 8 bits a sample)."""
    with open(path, "rb") as file:
        data = file.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    magic, width, height, maximum = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or maximum != 255:
        sys.exit(f"ci_tools: {path} is no 8-bit binary PPM")
    pixels = data[position + 1:position + 1 + 3 * width * height]
    if len(pixels) != 3 * width * height:
        sys.exit(f"ci_tools: {path} ends before its {width}x{height} pixels")
    return width, height, pixels


def window_colours(path):
    width, height, pixels = read_ppm(path)
    counts = collections.Counter(zip(pixels[0::3], pixels[1::3], pixels[2::3]))
    background = sum(counts[colour] for colour in SKIN_BACKGROUNDS)
    accent = counts[SKIN_ACCENT]
    share = 100 * background // max(width * height, 1)
    print(f"{width}x{height}, {share}% skin background, {accent} accent pixels")


class Registry(http.server.BaseHTTPRequestHandler):
    log_path = None

    def answer(self, status):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        with open(self.log_path, "a") as log:
            log.write(f"{self.command} {self.path}\n")
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        self.answer(201 if self.path.endswith("/resource") else 200)

    def do_DELETE(self):
        self.answer(204)

    def log_message(self, *args):
        pass


def mock_registry(port, log_path):
    Registry.log_path = log_path
    http.server.ThreadingHTTPServer(("0.0.0.0", int(port)), Registry).serve_forever()


def path_from_devices(text, model):
    for device in json.loads(text):
        if model in device["label"].split() and device["controls"]:
            return urllib.parse.urlparse(device["controls"][0]["href"]).path
    return None


def path_from_metrics(text, model):
    for line in text.splitlines():
        found = re.match(r'velkor_converter_up\{device_id="([^"]+)",model="' + re.escape(model) + '"', line)
        if found:
            return f"/x-nmos/ncp/v1.0/connect/{found.group(1)}"
    return None


def control_path(seconds, source, url, model, ca=None):
    find = {"devices": path_from_devices, "metrics": path_from_metrics}[source]
    context = ssl.create_default_context(cafile=ca) if ca else None
    deadline = time.monotonic() + float(seconds)
    last = "no answer"
    while True:
        try:
            with urllib.request.urlopen(url, timeout=2, context=context) as answer:
                path = find(answer.read().decode(), model)
            if path:
                print(path)
                return
            last = f"no {model} with a control endpoint in the answer"
        except (OSError, ValueError, KeyError) as error:
            last = str(error)
        if time.monotonic() >= deadline:
            sys.exit(f"ci_tools: no {model} control endpoint at {url} within {seconds} s (last: {last})")
        time.sleep(0.2)


COMMANDS = {"window-colours": window_colours, "mock-registry": mock_registry, "control-path": control_path}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    COMMANDS[sys.argv[1]](*sys.argv[2:])
