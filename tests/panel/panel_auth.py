#!/usr/bin/python3
"""Drives the browser panel's sign-in in headless Chromium over the DevTools protocol,
against a running `velkor-node --virtual` with authorization on and a double of the
facility's authorization server (authorization_server.py): the node names that server
and the panel's client to the page and allows the server's origin in its policy, its
files served without a token and its API not; a wrong code verifier refused by the
server; the page sent to the server's sign-in and back, the code traded with its
verifier, the converters listed and the converter its address named opened with a token, a change made on
the page confirmed by this check's own IS-12 client and one made by it shown live; no
token kept in localStorage, sessionStorage or a cookie; a short-lived token renewed with
its refresh token and the control connection carried over to the new one, never lost,
and one without a refresh token ending with the operator asked to sign in again;
for write rights of every kind, the converter's controls shown read-only, with the
reason, exactly where the node refuses a change for a token of those rights, and a Set
sent anyway refused in words beside its control; a token the node refuses said,
and signing in again from the page; no script error and nothing refused by the policy.

    panel_auth.py NODE-URL SERVER-URL CLIENT-ID DEVTOOLS-PORT
"""
import base64
import hashlib
import json
import secrets
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

from panel_clients import Browser, Is12, Verdicts

NODE, SERVER, CLIENT_ID, DEVTOOLS_PORT = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
PATIENCE = 15  # seconds; far beyond what a page on loopback needs
CSP = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
       "connect-src 'self' %s; base-uri 'none'; form-action 'none'; frame-ancestors 'none'" % SERVER)
OUTPUT_FORMAT = {"level": 3, "index": 1}
DEVICE_NAME = {"level": 3, "index": 6}
LIST = "[...document.querySelectorAll('#converters button')].map(b => b.querySelector('.name').textContent)"
FIELDS = ("Object.fromEntries([...document.querySelectorAll('#status-fields input')]"
          ".map(i => [document.querySelector('label[for=\"' + i.id + '\"]').textContent, i.value]))")
SIGN_IN_SAID = ("(() => { const s = document.getElementById('sign-in-state'), b = document.getElementById('sign-in');"
                " return s && !s.hidden ? [s.textContent, !!b && !b.hidden] : null; })()")
# Each control of the status and output pages: [what it is, disabled, the note beside it].
# Whatever the browser keeps for the page's origin.
KEPT = "JSON.stringify([Object.entries(localStorage), Object.entries(sessionStorage), document.cookie])"
verdicts = Verdicts(PATIENCE)
check, until, failures = verdicts.check, verdicts.until, verdicts.failures


def server(path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    return json.load(urllib.request.urlopen(urllib.request.Request(SERVER + path, data=data), timeout=5))


def status_of(url, data=None, headers=None):
    try:
        answer = urllib.request.urlopen(urllib.request.Request(url, data=data, headers=headers or {}), timeout=5)
        return answer.status, answer.headers
    except urllib.error.HTTPError as refusal:
        return refusal.code, refusal.headers


def check_node():
    status, headers = status_of(NODE + "/panel/")
    check(status == 200 and headers["Content-Security-Policy"] == CSP,
          "the panel served without a token, its policy allowing the authorization server: %s" % SERVER)
    told = json.load(urllib.request.urlopen(NODE + "/panel/authorization.json", timeout=5))
    check(told == {"required": True, "client_id": CLIENT_ID, "authorization_endpoint": SERVER + "/authorize",
                   "token_endpoint": SERVER + "/token"}, "the node names its server and the panel's client: %s" % told)
    check(status_of(NODE + "/x-nmos/node/v1.3/devices/")[0] == 401, "the node's devices need a token")


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None


def check_wrong_verifier():
    """The server trades a code only for the verifier of its challenge."""
    verifier = secrets.token_urlsafe(32)
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query = urllib.parse.urlencode({"response_type": "code", "client_id": CLIENT_ID, "redirect_uri": NODE + "/panel/",
                                    "state": "s", "code_challenge": challenge, "code_challenge_method": "S256"})
    try:
        urllib.request.build_opener(NoRedirect).open(SERVER + "/authorize?" + query, timeout=5)
        code = None
    except urllib.error.HTTPError as sent:
        code = dict(urllib.parse.parse_qsl(urllib.parse.urlparse(sent.headers["Location"]).query)).get("code")
    form = urllib.parse.urlencode({"grant_type": "authorization_code", "code": code, "client_id": CLIENT_ID,
                                   "redirect_uri": NODE + "/panel/", "code_verifier": verifier + "x"}).encode()
    check(code is not None and status_of(SERVER + "/token", form)[0] == 400,
          "a code traded with a wrong verifier is refused by the server")


def sign_in(browser, what, fragment=""):
    """The page opened afresh: sent to the server and back, then its converters listed."""
    grants = len(server("/log")["grants"])
    browser.call("Page.navigate", url=NODE + "/panel/" + fragment)
    listed = until(lambda: len(browser.evaluate(LIST) or []) == 3, "signed in (%s): three converters listed" % what)
    # A page left while renewing a short-lived token may still renew it as it goes.
    check(listed and server("/log")["grants"][grants:].count("authorization_code") == 1
          and browser.evaluate("location.href") == NODE + "/panel/" + fragment,
          "signed in (%s) by a code and its verifier, the code gone from the address%s"
          % (what, ", its fragment back" if fragment else ""))


def open_studio(browser):
    browser.evaluate("[...document.querySelectorAll('#converters button')]"
                     ".find(b => b.querySelector('.name').textContent === 'Studio A').click()")
    return until(lambda: (browser.evaluate(FIELDS) or {}).get("Custom Name") == "Studio A"
                 and browser.evaluate("document.querySelector('#page-0 select').value") != "",
                 "Studio A's status page shown")


# Each object the page's controls change, and a property of it to set: by role.
SETTABLE = {"output": OUTPUT_FORMAT, "audio": {"level": 3, "index": 1}, "overlay": {"level": 3, "index": 1},
            "DeviceManager": DEVICE_NAME}
RIGHTS = [["*"], [], ["root"], ["root.o*"], ["*.audio"], ["root.DeviceManager"]]
NOTE = "Read only: your sign-in may not change this"
# Every cell of a control that changes an object: its role, and whether it is shown
# read-only (every control in it disabled, the note beside them).
LOCKS = """[...document.querySelectorAll('.cell[data-role]')].map(c => [c.dataset.role,
  [...c.querySelectorAll('input, select, button')].every(e => e.disabled)
  && (c.querySelector('.rights') || {}).textContent === %s])""" % json.dumps(NOTE)


def locks_shown(browser):
    """Whether each object is shown read-only, by role; None while its cells disagree."""
    shown = {}
    for role, locked in browser.evaluate(LOCKS) or []:
        if shown.setdefault(role, locked) != locked:
            return None
    return {role: locked for role, locked in shown.items() if role in SETTABLE} or None


def node_refuses(href, patterns):
    """Whether the node refuses to change each object for a token of these write rights:
    its value set again, unchanged."""
    own = Is12(href, server("/own-token?" + urllib.parse.urlencode({"write": json.dumps(patterns)}))["access_token"])
    refused = {}
    for role, prop in SETTABLE.items():
        oid = own.oid_of(role)
        refused[role] = own.set(oid, prop, own.get(oid, prop)["value"])["status"] == 401
    return refused


def set_on_page(browser, value):
    """Output Format set on the page, as an operator would, even while disabled; the id
    of the answer beside it."""
    return browser.evaluate("""(() => { const list = document.querySelector('#page-0 select');
      list.disabled = false; list.value = '%d'; list.dispatchEvent(new Event('change'));
      return list.closest('.cell').querySelector('.answer').id; })()""" % value)


def main():
    check_node()
    check_wrong_verifier()
    token = server("/own-token")["access_token"]
    devices = json.load(urllib.request.urlopen(urllib.request.Request(
        NODE + "/x-nmos/node/v1.3/devices/", headers={"Authorization": "Bearer " + token}), timeout=5))
    studio_device = next(d for d in devices if d["label"] == "TQ4410 Studio A")
    studio = studio_device["controls"][0]["href"]
    control = Is12(studio, token)
    output = control.oid_of("output")

    browser = Browser(DEVTOOLS_PORT)
    # Opened on Studio A, as another node's facility view opens it: open once signed in.
    sign_in(browser, "every right", "#device=" + studio_device["id"])
    check(until(lambda: (browser.evaluate(FIELDS) or {}).get("Custom Name") == "Studio A",
                "Studio A opened") is not None, "the converter the address names opened once signed in")
    check(control.set(output, OUTPUT_FORMAT, 2)["status"] == 200, "the check's own client set Studio A's output format")
    check(until(lambda: (browser.evaluate(FIELDS) or {}).get("HDMI Output Status") == "1080p50",
                "the change made elsewhere shown live") is not None, "the change made elsewhere shown live")
    answer = set_on_page(browser, 4)
    check(until(lambda: control.get(output, OUTPUT_FORMAT).get("value") == 4, "the page's change made") is not None
          and browser.evaluate("document.getElementById('%s').textContent" % answer) == "",
          "a change made on the page, confirmed by the check's own client")
    kept = browser.evaluate(KEPT)
    cookies = browser.call("Network.getAllCookies")["cookies"]
    issued = server("/log")["issued"]
    check(issued and not any(token in kept for token in issued) and not cookies
          and json.loads(kept) == [[], [], ""], "no token kept: localStorage, sessionStorage and cookies empty")

    # A token of 3 s: renewed by its refresh token, the connection carried over before
    # the node closes the old one (at its expiry and 5 s of clock skew).
    server("/profile", {"life": 3})
    sign_in(browser, "a short-lived token")
    open_studio(browser)
    browser.evaluate("""window.connectionSaid = [];
      new MutationObserver(() => connectionSaid.push(document.getElementById('connection').textContent))
        .observe(document.getElementById('connection'), {childList: true, characterData: true, subtree: true})""")
    time.sleep(9)
    renewals = server("/log")["grants"].count("refresh_token")
    check(control.set(output, OUTPUT_FORMAT, 2)["status"] == 200
          and until(lambda: (browser.evaluate(FIELDS) or {}).get("HDMI Output Status") == "1080p50",
                    "a change shown after the renewals") is not None
          and renewals >= 3 and not any("lost" in said for said in browser.evaluate("connectionSaid"))
          and browser.evaluate(SIGN_IN_SAID) is None,
          "a 3 s token renewed %d times in 9 s, the connection carried over, never lost, changes still shown live"
          % renewals)
    # Without a refresh token the operator is asked to sign in again before it ends.
    server("/profile", {"refresh": False})
    sign_in(browser, "a short-lived token and no refresh token")
    ending = until(lambda: browser.evaluate(SIGN_IN_SAID), "the sign-in's end said")
    check(ending == ["Your sign-in ends soon: sign in again to keep working", True],
          "a token that cannot be renewed: its end said, with the way to sign in again: %s" % ending)
    # Tokens of a year from here on: renewed once within a browser's longest timer, not
    # at once and over and over.
    server("/profile", {"life": 365 * 24 * 3600, "refresh": True})
    renewed_before = server("/log")["grants"].count("refresh_token")

    # Write patterns of every kind: the page shows read-only each object the node refuses
    # to change for a token with the same patterns, with the reason beside its controls.
    for patterns in RIGHTS:
        server("/profile", {"write": patterns})
        sign_in(browser, "write rights %s" % patterns)
        open_studio(browser)
        shown = until(lambda: locks_shown(browser), "the controls' rights shown")
        refused = node_refuses(studio, patterns)
        check(shown == refused, "write rights %s: read-only on the page %s, as the node refuses: %s"
              % (patterns, sorted(r for r in shown if shown[r]), sorted(r for r in refused if refused[r])))
    check(server("/log")["grants"].count("refresh_token") == renewed_before,
          "tokens of a year not renewed while the rights were checked")
    # The last: rights on the name alone. A Set sent anyway is refused in words.
    answer = set_on_page(browser, 3)
    refusal = "Your sign-in may not change this (no write right for root.output)"
    check(until(lambda: browser.evaluate("document.getElementById('%s').textContent" % answer) == refusal,
                "the refused Set said") is not None and control.get(output, OUTPUT_FORMAT)["value"] == 2,
          "a Set sent anyway refused in words beside the list: %s" % refusal)
    check(not browser.problems, "no script error and nothing refused by the policy: %s" % browser.problems)

    # A token the node refuses, of an issuer it does not trust or meant for another host:
    # said, and signing in again from the page.
    for claim, name, said in (
            ("issuer", "http://elsewhere.test", "The node refused your sign-in: it has ended or is not valid here"),
            ("audience", "elsewhere.test", "Your sign-in does not allow reading this node's converters")):
        server("/profile", {"write": ["*"], claim: name})
        browser.call("Page.navigate", url=NODE + "/panel/")
        shown = until(lambda: browser.evaluate(SIGN_IN_SAID), "the refused token said")
        check(shown == [said, True], "a token of %s %s refused, said with the way to sign in again: %s"
              % (claim, name, shown))
        server("/profile", {claim: None})
        browser.evaluate("document.getElementById('sign-in').click()")
        check(until(lambda: len(browser.evaluate(LIST) or []) == 3 and browser.evaluate(SIGN_IN_SAID) is None,
                    "signed in again") is not None, "signed in again from the page, its converters listed")

    print("%d failed" % len(failures))
    sys.exit(1 if failures else 0)


main()
