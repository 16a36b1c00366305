#!/usr/bin/python3
"""A small double of the facility's authorization server for the panel's sign-in check:
its metadata, its key, an authorization endpoint that approves at once and sends the
browser back with a code, and a token endpoint that trades a code only for the verifier
whose SHA-256 was the challenge, and a refresh token for a new token. Tokens are signed
RS512 for the audience and with the rights and life the check sets (POST /profile, JSON:
{"write": [...], "life": seconds, "refresh": bool, and "audience" and "issuer" to
name in the token, null for the node's and the server's own}); GET /log says what it issued and
refused, GET /own-token?write=["pattern", ...] gives the check's own IS-12 client a token
with those write rights (every right by default).
Answers the page's cross-origin requests (CORS).

    authorization_server.py PORT AUDIENCE CLIENT-ID REDIRECT-URI
"""
import base64
import hashlib
import json
import secrets
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import jwt
from cryptography.hazmat.primitives.asymmetric import rsa

PORT, AUDIENCE, CLIENT_ID, REDIRECT_URI = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
ISSUER = "http://127.0.0.1:%d" % PORT
KEY_ID = "panel-check-key"
KEY = rsa.generate_private_key(public_exponent=65537, key_size=2048)
PUBLIC_JWK = dict(json.loads(jwt.algorithms.RSAAlgorithm.to_jwk(KEY.public_key())), kid=KEY_ID, alg="RS512", use="sig")

lock = threading.Lock()
profile = {"write": ["*"], "life": 300, "refresh": True, "audience": None, "issuer": None}
codes = {}            # code: (challenge, redirect_uri, profile)
refresh_tokens = {}   # refresh token: profile
log = {"issued": [], "grants": [], "refused": []}


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def token_for(rights, subject="operator"):
    now = int(time.time())
    claims = {"iss": rights.get("issuer") or ISSUER, "sub": subject, "aud": [rights.get("audience") or AUDIENCE],
              "client_id": CLIENT_ID, "iat": now, "exp": now + rights["life"], "scope": "node ncp",
              "x-nmos-node": {"read": ["*"]}, "x-nmos-ncp": {"read": ["*"], "write": rights["write"]}}
    return jwt.encode(claims, KEY, algorithm="RS512", headers={"kid": KEY_ID})


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=None, headers=()):
        data = json.dumps(body).encode() if body is not None else b""
        self.send_response(status)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_OPTIONS(self):
        self.answer(204, headers=[("Access-Control-Allow-Methods", "POST"),
                                  ("Access-Control-Allow-Headers", "Content-Type, Accept")])

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/.well-known/oauth-authorization-server":
            return self.answer(200, {"issuer": ISSUER, "jwks_uri": ISSUER + "/jwks",
                                     "authorization_endpoint": ISSUER + "/authorize",
                                     "token_endpoint": ISSUER + "/token",
                                     "code_challenge_methods_supported": ["S256"]})
        if url.path == "/jwks":
            return self.answer(200, {"keys": [PUBLIC_JWK]})
        if url.path == "/authorize":
            return self.authorize(query)
        if url.path == "/log":
            with lock:
                return self.answer(200, log)
        if url.path == "/own-token":
            write = json.loads(query.get("write", '["*"]'))
            return self.answer(200, {"access_token": token_for({"write": write, "life": 3600}, "check")})
        self.answer(404, {"error": "no such path"})

    def authorize(self, query):
        wrong = ("response_type" if query.get("response_type") != "code" else
                 "client_id" if query.get("client_id") != CLIENT_ID else
                 "redirect_uri" if query.get("redirect_uri") != REDIRECT_URI else
                 "code_challenge_method" if query.get("code_challenge_method") != "S256" else
                 "code_challenge" if len(query.get("code_challenge", "")) != 43 else
                 "state" if not query.get("state") else None)
        if wrong:
            with lock:
                log["refused"].append("authorize: " + wrong)
            return self.answer(400, {"error": "invalid_request", "error_description": "wrong " + wrong})
        code = secrets.token_urlsafe(16)
        with lock:
            codes[code] = (query["code_challenge"], query["redirect_uri"], dict(profile))
        back = REDIRECT_URI + "?" + urllib.parse.urlencode({"code": code, "state": query["state"]})
        self.answer(302, headers=[("Location", back)])

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        if self.path == "/profile":
            with lock:
                profile.update(json.loads(body))
            return self.answer(200, profile)
        if self.path != "/token":
            return self.answer(404, {"error": "no such path"})
        form = dict(urllib.parse.parse_qsl(body))
        grant = form.get("grant_type")
        with lock:
            rights, why = None, None
            if form.get("client_id") != CLIENT_ID:
                why = "client_id"
            elif grant == "authorization_code":
                challenge, redirect, rights = codes.pop(form.get("code", ""), (None, None, None))
                verifier = form.get("code_verifier", "")
                if rights is None:
                    why = "unknown code"
                elif redirect != form.get("redirect_uri"):
                    why, rights = "redirect_uri", None
                elif b64url(hashlib.sha256(verifier.encode()).digest()) != challenge:
                    why, rights = "code_verifier", None
            elif grant == "refresh_token":
                rights = refresh_tokens.pop(form.get("refresh_token", ""), None)
                why = None if rights else "unknown refresh token"
            else:
                why = "grant_type"
            if why:
                log["refused"].append("token: " + why)
                return self.answer(400, {"error": "invalid_grant", "error_description": "wrong " + why})
            token = token_for(rights)
            answer = {"access_token": token, "token_type": "Bearer", "expires_in": rights["life"]}
            if rights["refresh"]:
                answer["refresh_token"] = secrets.token_urlsafe(24)
                refresh_tokens[answer["refresh_token"]] = rights
            log["issued"].append(token)
            log["grants"].append(grant)
        self.answer(200, answer)


ThreadingHTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
