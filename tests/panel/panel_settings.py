"""The browser panel's settings files, checked on Studio A against the window's own code
(`velkorctl`, which writes and reads them as the window does, on virtual converters of
its own): a file it saved loaded in the page, in Auto Apply and in Manual Apply, and a
file the page saved (captured as Chromium downloads it) byte for byte the same and loaded
back by velkorctl; a file of the other mode taking over the page's mode; hostile files
refused in the window's words with nothing sent, and the node's conversion sending
nothing; "Load Defaults" in either mode. Every change confirmed by the check's own IS-12
client."""
import atexit
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

# velkorctl's key of each TQ4410 setting, and the page object and property index that
# hold it on the node.
KEYS = [("output-format", "output", 1), ("hdmi-color-space", "output", 2), ("av-output-type", "output", 3),
        ("deembed-pair", "audio", 1), ("embed-source", "audio", 2), ("overlays", "overlay", 1),
        ("vertical-margin", "overlay", 2), ("horizontal-margin", "overlay", 3)]
AUTO_FILE = [5, 2, 0, 2, 1, 0, 23, 31]
MANUAL_FILE = [9, 1, 1, 4, 3, 2, 44, 7]
OTHER_MODE_FILE = [3, 3, 0, 1, 2, 1, 12, 19]
ZEROS = [0] * len(KEYS)
FILE_NAME = "userSettings_tq4410.ini"
FILE_LIMIT = 1024 * 1024


class Window:
    """velkorctl on virtual converters of its own, in a folder of this check's."""

    def __init__(self, program, folder):
        self.program = program
        self.env = dict(os.environ, XDG_RUNTIME_DIR=folder)

    def run(self, *arguments, given=None):
        done = subprocess.run([self.program, "--virtual", *arguments], input=given, env=self.env,
                              capture_output=True, timeout=20)
        return done.returncode, done.stdout

    def file(self, converter, values, keys=None):
        """The settings file velkorctl saves of a converter given these settings."""
        self.run("virtual-reset")
        self.run("set", "-d", converter, *("%s=%d" % (k, v) for k, v in zip(keys or [k for k, _, _ in KEYS], values)))
        return self.run("save", "-d", converter, "-")[1]

    def settings_after_load(self, converter, content):
        """What the converter holds once velkorctl loaded the file into it."""
        self.run("virtual-reset")
        status, _ = self.run("load", "-d", converter, "-", given=content)
        if status != 0:
            return None
        shown = json.loads(self.run("--json", "status", "-d", converter)[1].splitlines()[0])
        return [shown["settings"][k]["code"] for k, _, _ in KEYS]


def folder():
    """A folder of this check's for files and velkorctl's converters, gone at its end."""
    work = tempfile.mkdtemp(prefix="velkor-settings-", dir="/var/tmp")
    atexit.register(shutil.rmtree, work, True)
    return work


def with_mode(content, mode):
    return content.replace(b"Configuration=0", b"Configuration=%d" % mode)


def pick(browser, work, name, content):
    """The operator picks this file after "Load Settings"."""
    path = os.path.join(work, name)
    with open(path, "wb") as out:
        out.write(content)
    browser.evaluate("document.getElementById('answer-file').textContent = ''")
    root = browser.call("DOM.getDocument")["root"]["nodeId"]
    picker = browser.call("DOM.querySelector", nodeId=root, selector="#settings-file")["nodeId"]
    browser.call("DOM.setFileInputFiles", files=[path], nodeId=picker)


def check_refused_load(browser, check, until, velkorctl, refusal):
    """On a node that changes nothing, in Manual Apply: a file's settings held, each
    refusal beside its control."""
    work = folder()
    browser.evaluate("document.querySelectorAll('#pages .answer').forEach(a => a.textContent = '')")
    pick(browser, work, "manual.ini", with_mode(Window(velkorctl, work).file("Studio A", MANUAL_FILE), 1))
    shown = ("[document.getElementById('setting-0-0').selectedOptions[0].text,"
             " document.getElementById('answer-setting-0-0').textContent,"
             " document.getElementById('answer-file').textContent]")
    expected = ["720p50", refusal, ""]
    check(until(lambda: browser.evaluate(shown) == expected, "the load's refusal") is not None,
          "Manual Apply: a file loaded on a node that refuses stays held (Output Format %s), the refusal beside "
          "each control: %s" % (expected[0], refusal))


def check_settings_files(browser, check, until, node, control, velkorctl):
    work = folder()
    window = Window(velkorctl, work)
    oids = {role: control.oid_of(role) for role in ("output", "audio", "overlay")}

    def live():
        return [control.get(oids[role], {"level": 3, "index": index}).get("value") for _, role, index in KEYS]

    def pick(name, content):
        globals()["pick"](browser, work, name, content)

    def said():
        return browser.evaluate("document.getElementById('answer-file').textContent")

    def mode(chosen=None):
        if chosen is not None:
            browser.evaluate("(() => { const m = document.getElementById('apply-mode'); m.value = '%d';"
                             " m.dispatchEvent(new Event('change')); })()" % chosen)
        return browser.evaluate("document.getElementById('apply-mode').value")

    def settled(expected, what):
        return until(lambda: live() == expected and not browser.evaluate(
            "[...document.querySelectorAll('#pages .answer')].some(a => a.textContent)"), what) is not None

    def button(name):
        browser.evaluate("document.getElementById('%s').click()" % name)

    # A file the window saved, with an overlay item flag no page shows, loaded in Auto
    # Apply: every setting sent.
    saved = window.file("Studio A", AUTO_FILE).replace(b"Analog Embedding=0", b"Analog Embedding=1")
    check(b"[Page_Func]" in saved and b"Analog Embedding=1" in saved, "velkorctl saved Studio A's settings as the window does")
    mode(0)
    pick("desk.ini", saved)
    check(settled(AUTO_FILE, "the window's file loaded in Auto Apply"),
          "Auto Apply: the window's file loaded, every setting sent, as the check's client reads: %s" % AUTO_FILE)

    # The page's file, as Chromium downloads it: the window's, byte for byte, and what
    # velkorctl loads from it is what the page holds.
    downloads = os.path.join(work, "downloads")
    os.mkdir(downloads)
    try:
        browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    except RuntimeError:
        browser.call("Page.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    button("save-settings")
    target = os.path.join(downloads, FILE_NAME)
    until(lambda: os.path.exists(target) and not any(n.endswith(".crdownload") for n in os.listdir(downloads)),
          "the page's file downloaded as %s" % FILE_NAME)
    page_file = open(target, "rb").read() if os.path.exists(target) else b""
    check(page_file == saved, "the page's file is the window's byte for byte, the overlay item flag kept")
    check(window.settings_after_load("Studio A", page_file) == AUTO_FILE,
          "the page's file loaded by the window's code holds what the page held: %s" % AUTO_FILE)

    # In Manual Apply: into the held block, and the file's Manual Apply applies it.
    mode(1)
    pick("manual.ini", with_mode(window.file("Studio A", MANUAL_FILE), 1))
    check(settled(MANUAL_FILE, "the window's file loaded in Manual Apply") and mode() == "1",
          "Manual Apply: the window's Manual Apply file loaded and applied, as the check's client reads: %s"
          % MANUAL_FILE)
    # A file of the other mode: its mode taken, and its settings go to the block of that
    # mode and are sent, whichever mode the page was in.
    pick("auto.ini", window.file("Studio A", OTHER_MODE_FILE))
    check(settled(OTHER_MODE_FILE, "a file of Auto Apply loaded in Manual Apply") and mode() == "0"
          and browser.evaluate("document.getElementById('apply').hidden"),
          "Manual Apply: a file of Auto Apply makes the page's mode Auto Apply and sends its settings: %s"
          % OTHER_MODE_FILE)
    pick("manual-again.ini", with_mode(window.file("Studio A", MANUAL_FILE), 1))
    check(settled(MANUAL_FILE, "a file of Manual Apply loaded in Auto Apply") and mode() == "1",
          "Auto Apply: a file of Manual Apply makes the page's mode Manual Apply and applies its settings: %s"
          % MANUAL_FILE)
    mode(0)

    # Files that are none of the model's: refused in the window's words, nothing sent.
    other = window.file("Stage Left", [4, 1, 2], ["output-format", "output-source", "audio-source"])
    hostile = [
        ("stage-left.ini", other, "The file stage-left.ini is no TQ4410 settings file: it is a TQ6630 settings file."),
        ("empty.ini", b"", "The file empty.ini is no TQ4410 settings file: it holds none of its settings."),
        ("photo.png", b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
         "The settings file photo.png cannot be read: it holds a NUL character, which no settings file does."),
        ("huge.ini", saved + b";" * FILE_LIMIT,
         "The settings file huge.ini cannot be read: it is larger than 1 MiB, which no settings file is."),
    ]
    problems = len(browser.problems)
    for name, content, words in hostile:
        pick(name, content)
        shown = until(lambda: said() == words, "the refusal of %s" % name)
        time.sleep(0.2)
        check(shown is not None and live() == MANUAL_FILE, "%s refused beside the buttons, nothing sent: %s" % (name, words))
    # The browser logs each refusal's status; those, and nothing else, were expected.
    logged = browser.problems[problems:]
    check(logged == ["Failed to load resource: the server responded with a status of 422 (Unprocessable Entity)"]
          * len(hostile), "each refusal answered 422 and nothing else went wrong: %s" % logged)
    del browser.problems[problems:]
    # A file saved as UTF-16 with its byte-order mark, as Notepad may, is the window's too.
    wide = b"\xff\xfe" + saved.decode("latin-1").encode("utf-16-le")
    pick("notepad.ini", wide)
    check(settled(AUTO_FILE, "a UTF-16 file loaded") and said() == "", "a UTF-16 file loaded as the window loads it")

    # The node's conversion alone sends nothing: it only reads.
    request = urllib.request.Request(node + "/panel/settings/TQ4410/read", data=window.file("Studio A", MANUAL_FILE),
                                     method="POST")
    answered = json.load(urllib.request.urlopen(request, timeout=5))
    time.sleep(0.3)
    check(answered["settings"]["output:3p1"] == MANUAL_FILE[0] and live() == AUTO_FILE,
          "the node reads a file for the page and sends nothing to the converter")

    # Load Defaults: every setting 0 and sent, in either mode.
    button("load-defaults")
    check(settled(ZEROS, "Load Defaults in Auto Apply"), "Auto Apply: Load Defaults sent every setting as 0")
    for (_, role, index), value in zip(KEYS, MANUAL_FILE):
        control.set(oids[role], {"level": 3, "index": index}, value)
    mode(1)
    button("load-defaults")
    check(settled(ZEROS, "Load Defaults in Manual Apply"),
          "Manual Apply: Load Defaults sent the cleared held settings at once")
    mode(0)


def check_unshown_setting(browser, check, until, control):
    """The TQ6630's screen freeze, which no page shows but its files hold: "Load
    Defaults" sends it too."""
    overlay = control.oid_of("overlay")
    freeze = {"level": 3, "index": 5}
    check(control.set(overlay, freeze, 1)["status"] == 200, "the check's client freezes Stage Left's screen")
    # Its notification on its way to the page, which shows it nowhere to wait for; the
    # page sends only what differs from what it was told.
    time.sleep(1)
    browser.evaluate("document.getElementById('load-defaults').click()")
    check(until(lambda: control.get(overlay, freeze).get("value") == 0, "the screen freeze cleared") is not None,
          "Load Defaults sends the screen freeze, which no page shows, as 0")
