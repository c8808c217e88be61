#!/usr/bin/env python3
"""End-to-end scenarios of the service client and the desktop session, run
inside scripts/sandbox against the development service, the sandbox's keyring
and, for proxies, Debian's tinyproxy: session_test.py SCENARIO SESSION-DRIVER

The driver runs the program's own client and session code; SCENARIO names
one of the functions registered at the bottom."""

import datetime
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

from window_harness import HOST, KEYRING_ENTRY, LISTING, ORIGIN, check, control, requests, run_fresh_scenario, wait_for

DRIVER = None if LISTING else sys.argv[2]
USER_AGENT = "ZenvaroWindows/1.0.0 (Windows app; +%s)" % ORIGIN


def drive(*arguments, env=None):
    """Runs the driver; one decoded JSON value per line it printed."""
    done = subprocess.run([DRIVER, *arguments], capture_output=True, text=True, timeout=120,
                          env=env if env is not None else os.environ)
    check(done.returncode == 0, "driver %s failed (%d): %s" % (arguments, done.returncode, done.stderr))
    return [json.loads(line) for line in done.stdout.splitlines()]


def drive_one(*arguments, env=None):
    return drive(*arguments, env=env)[0]


def expect_error(result, kind, text, what):
    check(result.get("error") == kind, "%s: expected %s, got %s" % (what, kind, result))
    check(result.get("text") == text, "%s: text %r" % (what, result.get("text")))


def fault(**members):
    control("POST", "/faults", members)


def keyring_lookup():
    found = subprocess.run(["secret-tool", "lookup", *KEYRING_ENTRY], capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


def keyring_store(secret):
    subprocess.run(["secret-tool", "store", "--label=Zenvaro test", *KEYRING_ENTRY], input=secret, text=True,
                   check=True)


def issue_tokens():
    return control("POST", "/tokens")


def refresh_at_service(refresh_token):
    """A refresh sent by the test itself: (status, answer)."""
    body = urllib.parse.urlencode({"grant_type": "refresh_token", "client_id": "zenvaro-windows",
                                   "refresh_token": refresh_token}).encode()
    request = urllib.request.Request(ORIGIN + "/oauth/token", data=body, method="POST")
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, json.loads(answer.read())
    except urllib.error.HTTPError as error:
        return error.code, json.loads(error.read() or b"null")


def posts(path):
    return [r for r in requests(path) if r["method"] == "POST"]


# --- client ---------------------------------------------------------------

def client_answers():
    # 404 on both candidate paths: two requests, in order, then NotAvailable.
    result = drive_one("client", "post-form", "/oauth/missing-a,/v1/oauth/missing-b", "a=1")
    expect_error(result, "NotAvailable", "This isn't available on %s yet." % HOST, "404 twice")
    tried = [r["path"] for r in requests("/*") if r["path"].endswith(("missing-a", "missing-b"))]
    check(tried == ["/oauth/missing-a", "/v1/oauth/missing-b"], "paths tried %s" % tried)

    # A 400 from the first path is the answer: the second is never tried.
    result = drive_one("client", "post-form", "/oauth/token,/v1/oauth/token", "grant_type=bogus",
                       "client_id=zenvaro-windows")
    check(result.get("status") == 400 and json.loads(result["body"])["error"] == "unsupported_grant_type",
          "400 handed back: %s" % result)
    check(not requests("/v1/oauth/token"), "the second path was not tried")

    # Form fields in order, with a space, "+", "&" and non-ASCII arriving intact.
    value = "a b+c&d=\u00e9"
    result = drive_one("client", "post-form", "/oauth/revoke", "token=" + value, "client_id=zenvaro-windows")
    check(result.get("status") == 200, "revocation answered %s" % result)
    sent = posts("/oauth/revoke")[-1]
    check(sent["body"] == "token=a+b%2Bc%26d%3D%C3%A9&client_id=zenvaro-windows", "form body " + sent["body"])
    check(urllib.parse.parse_qsl(sent["body"]) == [("token", value), ("client_id", "zenvaro-windows")],
          "fields arrive intact")
    headers = sent["headers"]
    check(headers.get("user-agent") == USER_AGENT, "user agent %s" % headers.get("user-agent"))
    check(headers.get("accept") == "*/*", "accept %s" % headers.get("accept"))
    check(headers.get("content-type") == "application/x-www-form-urlencoded", "form content type")
    check("authorization" not in headers and "cookie" not in headers, "no authorization, no cookie")

    # get_json: a record, then every way an answer fails.
    result = drive_one("client", "get-json", "/health", "tok-1")
    check(result == {"record": {"status": "ok"}}, "health record %s" % result)
    check(requests("/health")[-1]["headers"].get("authorization") == "Bearer tok-1", "bearer header")
    cases = [
        ({"status": 401, "body": ""}, "SignedOut", "Your Zenvaro sign-in has ended. Please sign in again."),
        ({"status": 401, "body": {"error": "anything"}}, "SignedOut",
         "Your Zenvaro sign-in has ended. Please sign in again."),
        ({"status": 400, "body": {"error": "invalid_grant"}}, "SignedOut",
         "Your Zenvaro sign-in has ended. Please sign in again."),
        ({"status": 400, "body": {"error": "invalid_request"}}, "Http",
         "%s answered 400 (invalid_request)." % HOST),
        ({"status": 500, "body": "oops", "content_type": "text/plain"}, "Http", "%s answered 500 (error)." % HOST),
        ({"status": 500, "body": {"error": 5}}, "Http", "%s answered 500 (error)." % HOST),
        ({"status": 404, "body": ""}, "NotAvailable", "This isn't available on %s yet." % HOST),
        ({"status": 302, "body": "", "headers": {"Location": "/health"}}, "Http", "%s answered 302 (error)." % HOST),
        ({"status": 200, "body": '{"status":"ok","status":"ok"}'}, "Unreachable",
         "Zenvaro can't be reached right now (error decoding response body)."),
        ({"status": 200, "body": '{"status":"ok"} x'}, "Unreachable",
         "Zenvaro can't be reached right now (error decoding response body)."),
        ({"status": 200, "body": '{"status":1}'}, "Unreachable",
         "Zenvaro can't be reached right now (error decoding response body)."),
    ]
    for answer, kind, text in cases:
        control("DELETE", "/log")
        fault(path="/v1/probe", method="GET", times=1, **answer)
        result = drive_one("client", "get-json", "/v1/probe", "tok-1")
        expect_error(result, kind, text, "answer %s" % answer)
        # A redirect is handed back, never followed.
        check([r["path"] for r in requests()] == ["/v1/probe"], "one request for %s" % answer)

    # The JSON POST hands back any answer; its body is compact JSON.
    pair = issue_tokens()
    challenge = "A" * 43
    result = drive_one("client", "post-json", "/v1/oauth/handoff", pair["access_token"],
                       json.dumps({"code_challenge": challenge, "code_challenge_method": "S256"}))
    check(result.get("status") == 200 and len(json.loads(result["body"])["code"]) == 32, "hand-off %s" % result)
    sent = posts("/v1/oauth/handoff")[-1]
    check(sent["body"] == '{"code_challenge":"%s","code_challenge_method":"S256"}' % challenge, "JSON body")
    check(sent["headers"].get("content-type") == "application/json", "JSON content type")
    result = drive_one("client", "post-json", "/v1/oauth/handoff", "not-a-token", "{}")
    check(result.get("status") == 401, "a refused JSON POST is an answer: %s" % result)

    # Only https: another scheme fails before anything is sent.
    control("DELETE", "/log")
    result = drive_one("client", "send", "GET", "http://%s/health" % HOST)
    expect_error(result, "Unreachable", "Zenvaro can't be reached right now (builder error).", "http address")
    check(not requests(), "nothing reached the service")

    # An unreachable first path ends the walk.
    control("POST", "/down", {"mode": "refuse"})
    try:
        result = drive_one("client", "post-form", "/oauth/token,/v1/oauth/token", "grant_type=refresh_token")
    finally:
        control("POST", "/up")
    expect_error(result, "Unreachable", "Zenvaro can't be reached right now (error sending request).",
                 "service down")


def client_limits():
    # The whole request is limited to 20 seconds.
    fault(path="/v1/stalled", delay_ms=26000, status=200, body={"status": "ok"})
    started = time.monotonic()
    result = drive_one("client", "get-json", "/v1/stalled", "tok")
    took = time.monotonic() - started
    expect_error(result, "Unreachable", "Zenvaro can't be reached right now (timeout).", "stalled request")
    check(19 <= took < 25, "gave up after %.1f s" % took)


def client_connections():
    results = drive("client", "repeat", "10", "/health")
    check([r.get("status") for r in results] == [200] * 10, "ten answers %s" % results)
    ports = {(r["remote_addr"], r["remote_port"]) for r in requests("/health")}
    check(len(requests("/health")) == 10 and len(ports) == 1,
          "ten requests over one connection, saw %d connections" % len(ports))

    # Several requests in flight at once from different tasks: every one
    # reaches the service while the first is still held there.
    control("DELETE", "/log")
    fault(path="/health", delay_ms=4000)
    results = drive_one("client", "parallel", "4", "/health")
    check([r.get("status") for r in results] == [200] * 4, "four answers %s" % results)
    arrivals = sorted(datetime.datetime.fromisoformat(r["time"].replace("Z", "+00:00")) for r in requests("/health"))
    check(len(arrivals) == 4 and (arrivals[-1] - arrivals[0]).total_seconds() < 4,
          "all four arrived before the first was answered: %s" % arrivals)


class Tinyproxy:
    """Debian's tinyproxy on a loopback port, logging every connection."""

    def __init__(self):
        # In the system's temporary folder: the sandbox's own folder, TMPDIR
        # included, is closed to the proxy's user.
        self.folder = tempfile.mkdtemp(prefix="zenvaro-tinyproxy.", dir="/tmp")
        self.log = os.path.join(self.folder, "tinyproxy.log")
        self.port = 8888
        config = os.path.join(self.folder, "tinyproxy.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write("User nobody\nGroup nogroup\nListen 127.0.0.1\nPort %d\nTimeout 60\n"
                      "LogFile \"%s\"\nLogLevel Connect\nMaxClients 20\nAllow 127.0.0.1\nConnectPort 443\n"
                      % (self.port, self.log))
        open(self.log, "w").close()
        os.chmod(self.folder, 0o777)
        os.chmod(self.log, 0o666)
        self.process = subprocess.Popen(["tinyproxy", "-d", "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for("tinyproxy listening", 10, self.listening)

    def listening(self):
        found = subprocess.run(["ss", "-ltnH", "sport = :%d" % self.port], capture_output=True, text=True)
        return bool(found.stdout.strip())

    def connects(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return sum(1 for line in log if "CONNECT %s:443" % HOST in line)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)
        shutil.rmtree(self.folder, ignore_errors=True)


def proxied_env(**variables):
    env = {k: v for k, v in os.environ.items()
           if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
    env.update(variables)
    return env


def client_proxy():
    proxy = Tinyproxy()
    try:
        address = "http://127.0.0.1:%d" % proxy.port
        for name in ("HTTPS_PROXY", "https_proxy", "ALL_PROXY"):
            before = proxy.connects()
            result = drive_one("client", "get-json", "/health", "tok", env=proxied_env(**{name: address}))
            check(result == {"record": {"status": "ok"}}, "through the proxy named by %s: %s" % (name, result))
            wait_for("tinyproxy logging the CONNECT for " + name, 5, lambda: proxy.connects() == before + 1)

        # NO_PROXY lists the service: around the proxy, whichever case names it.
        for no_proxy in ("NO_PROXY", "no_proxy"):
            before = proxy.connects()
            result = drive_one("client", "get-json", "/health", "tok",
                               env=proxied_env(HTTPS_PROXY=address, **{no_proxy: HOST}))
            check(result == {"record": {"status": "ok"}}, "around the proxy with %s: %s" % (no_proxy, result))
            time.sleep(0.5)
            check(proxy.connects() == before, "%s kept the request away from the proxy" % no_proxy)

        # A proxy that does not answer is really in the way.
        result = drive_one("client", "get-json", "/health", "tok", env=proxied_env(HTTPS_PROXY="http://127.0.0.1:9"))
        expect_error(result, "Unreachable", "Zenvaro can't be reached right now (error sending request).",
                     "dead proxy")
        # Without any variable the desktop's settings apply; the sandbox has none: direct.
        before = proxy.connects()
        result = drive_one("client", "get-json", "/health", "tok", env=proxied_env())
        check(result == {"record": {"status": "ok"}} and proxy.connects() == before, "direct without variables")

        # The desktop's own proxy settings, as GIO reports them (GNOME's, kept in a settings file).
        desktop = proxied_env(GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP="GNOME")

        def gsettings(*arguments):
            subprocess.run(["gsettings", "set", *arguments], env=desktop, check=True)
        gsettings("org.gnome.system.proxy.https", "host", "127.0.0.1")
        gsettings("org.gnome.system.proxy.https", "port", str(proxy.port))
        gsettings("org.gnome.system.proxy", "mode", "manual")
        before = proxy.connects()
        result = drive_one("client", "get-json", "/health", "tok", env=desktop)
        check(result == {"record": {"status": "ok"}}, "through the desktop's proxy: %s" % result)
        wait_for("tinyproxy logging the desktop's CONNECT", 5, lambda: proxy.connects() == before + 1)
        # A variable, where one applies, comes first.
        result = drive_one("client", "get-json", "/health", "tok", env=dict(desktop, HTTPS_PROXY="http://127.0.0.1:9"))
        check(result.get("error") == "Unreachable", "the variable's proxy was used: %s" % result)
        gsettings("org.gnome.system.proxy", "ignore-hosts", "['%s']" % HOST)
        before = proxy.connects()
        result = drive_one("client", "get-json", "/health", "tok", env=desktop)
        time.sleep(0.5)
        check(result == {"record": {"status": "ok"}} and proxy.connects() == before, "the desktop's ignore list")
    finally:
        proxy.stop()


class InterceptingProxy:
    """A proxy that answers CONNECT itself and speaks TLS to the client with a
    certificate of its own choosing, then serves a good answer to whatever
    request arrives: a client that does not check the certificate succeeds."""

    def __init__(self, cert, key):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.handshakes = []
        self.requests = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                connection.settimeout(10)
                try:
                    self.tunnel(connection)
                except (OSError, ssl.SSLError) as error:
                    self.handshakes.append("failed: %s" % error)

    def tunnel(self, connection):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = connection.recv(4096)
            if not chunk:
                return
            head += chunk
        connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        with self.context.wrap_socket(connection, server_side=True) as tls:
            self.handshakes.append("completed")
            request = tls.recv(65536)
            self.requests.append(request)
            body = b'{"status":"ok"}'
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                        b"Connection: close\r\n\r\n%s" % (len(body), body))

    def stop(self):
        # Closing alone does not wake the thread's accept(); shutting down does.
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        self.thread.join(timeout=5)


def make_certificate(folder, name, subject_names, ca=None):
    """A certificate for `subject_names`, signed by `ca` (cert, key) or by itself."""
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    names = ",".join("DNS:" + n for n in subject_names)
    if ca is None:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-noenc", "-days", "1", "-subj", "/CN=" + subject_names[0],
                        "-addext", "subjectAltName=" + names, "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        return cert, key
    request = os.path.join(folder, name + ".csr")
    extensions = os.path.join(folder, name + ".ext")
    with open(extensions, "w", encoding="utf-8") as out:
        out.write("subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n" % names)
    subprocess.run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-noenc",
                    "-subj", "/CN=" + subject_names[0], "-keyout", key, "-out", request],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-req", "-in", request, "-CA", ca[0], "-CAkey", ca[1], "-days", "1",
                    "-set_serial", "0x%x" % int(time.time() * 1000), "-extfile", extensions, "-out", cert],
                   check=True, capture_output=True)
    return cert, key


def client_refuses_untrusted_servers():
    """Behind an intercepting proxy the client meets a certificate that is not
    the service's: one no trusted authority signed, and one the trusted test
    authority signed for another name. It refuses both before sending
    anything; the same proxy with the service's own certificate is accepted,
    so the proxy itself works."""
    folder = tempfile.mkdtemp(prefix="zenvaro-mitm.", dir=os.environ["ZENVARO_SANDBOX"])
    tls = os.path.join(os.environ["ZENVARO_SANDBOX"], "tls")
    trusted_ca = (os.path.join(tls, "ca.pem"), os.path.join(tls, "ca.key"))
    cases = [
        ("self-signed for the service's name", make_certificate(folder, "self", [HOST]), False),
        ("the trusted authority, another name", make_certificate(folder, "other", ["other.test"], trusted_ca), False),
        ("the service's own certificate", (os.path.join(tls, "server.pem"), os.path.join(tls, "server.key")), True),
    ]
    try:
        for what, (cert, key), accepted in cases:
            proxy = InterceptingProxy(cert, key)
            try:
                result = drive_one("client", "get-json", "/health", "tok",
                                   env=proxied_env(HTTPS_PROXY="http://127.0.0.1:%d" % proxy.port))
            finally:
                proxy.stop()
            if accepted:
                check(result == {"record": {"status": "ok"}}, "%s: accepted, got %s" % (what, result))
                check(len(proxy.requests) == 1 and proxy.requests[0].startswith(b"GET /health "),
                      "%s: the request went through the proxy: %s" % (what, proxy.requests))
            else:
                check(result.get("error") == "Unreachable", "%s: refused, got %s" % (what, result))
                # The name is checked once the handshake is done: the
                # connection may be up, but no byte of the request is sent.
                check(not any(proxy.requests), "%s: nothing was sent over the connection (%s, %s)"
                      % (what, proxy.handshakes, proxy.requests))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# --- session --------------------------------------------------------------

def session_store():
    check(drive_one("session", "state") == {"signed_in": False}, "nothing stored: signed out")
    keyring_store("")
    check(keyring_lookup() in (None, ""), "an empty secret is stored")
    check(drive_one("session", "state") == {"signed_in": False}, "an empty secret: signed out")

    pair = issue_tokens()
    keyring_store(pair["refresh_token"])
    lines = drive("session", "state", "sign-out", "state")
    check(lines[0] == {"signed_in": True} and lines[2] == {"signed_in": False}, "signed in, then out: %s" % lines)
    check(keyring_lookup() is None, "sign-out deleted the entry")
    revoked = posts("/oauth/revoke")
    check(len(revoked) == 1 and urllib.parse.parse_qsl(revoked[0]["body"]) ==
          [("token", pair["refresh_token"]), ("client_id", "zenvaro-windows")], "revocation sent once")
    status, answer = refresh_at_service(pair["refresh_token"])
    check(status == 400 and answer["error"] == "invalid_grant", "the revoked token is refused: %s" % answer)

    # Signed out already: nothing is sent.
    control("DELETE", "/log")
    lines = drive("session", "sign-out", "token", "state")
    check(not requests(), "no request while signed out")
    expect_error(lines[1], "SignedOut", "Your Zenvaro sign-in has ended. Please sign in again.", "no token")

    # The service cannot be reached: the sign-out still ends the session here.
    keyring_store(issue_tokens()["refresh_token"])
    control("POST", "/down", {"mode": "refuse"})
    try:
        lines = drive("session", "sign-out", "state")
    finally:
        control("POST", "/up")
    check(lines[1] == {"signed_in": False} and keyring_lookup() is None, "offline sign-out")


def session_refresh():
    pair = issue_tokens()
    keyring_store(pair["refresh_token"])
    control("DELETE", "/log")
    lines = drive("session", "state", "tokens2", "advance=3539", "token", "advance=2", "token")
    check(lines[0] == {"signed_in": True}, "a stored token signs in")
    both = lines[1]
    check(both["same"] and "token" in both["results"][0], "both tasks got one new token: %s" % both)
    refreshes = posts("/oauth/token")
    check(len(refreshes) == 2, "one refresh for two tasks, one after expiry; saw %d" % len(refreshes))
    check(urllib.parse.parse_qsl(refreshes[0]["body"]) ==
          [("grant_type", "refresh_token"), ("client_id", "zenvaro-windows"),
           ("refresh_token", pair["refresh_token"])], "refresh form %s" % refreshes[0]["body"])
    check(lines[3] == both["results"][0], "the token is reused until a minute before it expires")
    check(lines[5]["token"] != lines[3]["token"], "a new token after expiry")
    rotated = keyring_lookup()
    check(rotated and rotated != pair["refresh_token"], "the keyring holds the rotated token")
    check(refresh_at_service(rotated)[0] == 200, "the stored token is the live one")
    listed = subprocess.run(["secret-tool", "search", "--all", *KEYRING_ENTRY], capture_output=True, text=True)
    entries = (listed.stdout + listed.stderr).count("schema = org.freedesktop.Secret.Generic")
    check(entries == 1, "one generic entry with the two attributes, saw %d" % entries)

    # The service refuses the refresh token: entry deleted, signed out, nothing more sent.
    keyring_store("a-token-the-service-never-issued")
    control("DELETE", "/log")
    lines = drive("session", "token", "state", "token")
    expect_error(lines[0], "SignedOut", "Your Zenvaro sign-in has ended. Please sign in again.", "invalid_grant")
    check(lines[1] == {"signed_in": False}, "invalid_grant clears signed_in")
    check(len(posts("/oauth/token")) == 1, "no second refresh after invalid_grant")
    check(keyring_lookup() is None, "invalid_grant deletes the entry")

    # A 500 keeps both; the next call tries again.
    stored = issue_tokens()["refresh_token"]
    keyring_store(stored)
    fault(path="/oauth/token", status=500, body="oops", content_type="text/plain", times=1)
    control("DELETE", "/log")
    lines = drive("session", "token", "state")
    expect_error(lines[0], "Http", "%s answered 500 (error)." % HOST, "refresh answered 500")
    check(lines[1] == {"signed_in": True} and keyring_lookup() == stored, "a 500 keeps the session")
    lines = drive("session", "token")
    check("token" in lines[0], "the next call refreshes: %s" % lines)

    # "/oauth/token" answering 404 falls back to "/v1/oauth/token" within one call.
    control("POST", "/settings", {"oauth_paths": "v1"})
    control("DELETE", "/log")
    lines = drive("session", "token")
    check("token" in lines[0], "refreshed on the second path: %s" % lines)
    check([r["path"] for r in posts("/*")] == ["/oauth/token", "/v1/oauth/token"], "fallback order")


def session_self_check():
    stored = issue_tokens()["refresh_token"]
    keyring_store(stored)
    fresh = issue_tokens()
    control("DELETE", "/log")
    lines = drive("session", "--memory", "state", "install=" + json.dumps(fresh), "state", "token", "sign-out",
                  "state")
    check(lines[0] == {"signed_in": False}, "self-check mode starts signed out")
    check(lines[2] == {"signed_in": True}, "a sign-in is installed")
    check(lines[3] == {"token": fresh["access_token"]}, "the installed access token is used")
    check(lines[5] == {"signed_in": False}, "signed out")
    check(keyring_lookup() == stored, "the keyring is untouched")
    check([r["path"] for r in requests()] == ["/oauth/revoke"], "only the revocation was sent")


SCENARIOS = {name: function for name, function in list(globals().items())
             if name.startswith(("client_", "session_")) and callable(function)}


if __name__ == "__main__":
    run_fresh_scenario(SCENARIOS)
