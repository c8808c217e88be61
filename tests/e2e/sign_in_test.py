#!/usr/bin/python3
"""End-to-end scenarios of the browser sign-in and the window hand-off, run
inside scripts/sandbox against the development service:
sign_in_test.py SCENARIO PATH-TO-ZENVARO

"chromium" makes Debian's chromium (headless, trusting the sandbox's test
CA) the desktop's default browser; the other scenarios keep the sandbox's
recording browser and play the browser's part themselves. Dialogs and the
menu's check mark are read through the accessibility bus."""

import base64
import hashlib
import http.client
import os
import ssl
import subprocess
import time
import urllib.parse
import urllib.request

from update_test import ACCESSIBLE, dialogs, wait_dialog
from window_harness import HOST, KEYRING_ENTRY, ORIGIN, TOKEN, browser_log, check, control, page_requests, requests, \
    resident_bytes, run_scenarios, wait_for
from window_test import alerts_item_checked, keyring_entry

WAITING_TITLE = "Zenvaro \u00b7 finish signing in in your browser"
FAILED = "Signing in didn't finish: "
HANDOFF_UNAVAILABLE = ("You're signed in for Zenvaro's desktop features (price-alert notifications). Signing this "
                       "window in with Apple or Google needs a %s update that isn't live yet. Until then, sign in "
                       "here with your email address and password." % HOST)


def s256(verifier):
    return base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).decode().rstrip("=")


def form(request):
    return dict(urllib.parse.parse_qsl(request["body"], keep_blank_values=True))


def window_requests(path, method="POST"):
    return [r for r in requests(path)
            if r["method"] == method and r["headers"].get("user-agent", "").endswith(TOKEN)]


def window_title(app):
    shown = subprocess.run(["xdotool", "getwindowname", app.window()], capture_output=True, text=True)
    return shown.stdout.rstrip("\n")


def start_on_home(start):
    app = start(env=ACCESSIBLE)
    app.window()
    wait_for("the home page in the window", 60, lambda: page_requests("/"))
    return app


def install_chromium_as_default_browser():
    """Debian's chromium, headless, as the handler of web addresses: it loads
    the address, follows its redirects and writes the last page's document
    to chromium.html. Its certificate store trusts the sandbox's test CA."""
    sandbox = os.environ["ZENVARO_SANDBOX"]
    nssdb = os.path.join(os.environ["HOME"], ".pki", "nssdb")
    os.makedirs(nssdb, exist_ok=True)
    subprocess.run(["certutil", "-N", "-d", "sql:" + nssdb, "--empty-password"], check=True)
    subprocess.run(["certutil", "-A", "-d", "sql:" + nssdb, "-n", "Zenvaro sandbox test CA", "-t", "C,,",
                    "-i", os.environ["ZENVARO_CA_CERT"]], check=True)
    launcher = os.path.join(sandbox, "chromium-browser")
    with open(launcher, "w", encoding="utf-8") as script:
        script.write("#!/bin/sh\nexec chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
                     "--user-data-dir=%s/chromium-profile --dump-dom \"$1\" >%s/chromium.html 2>%s/chromium.log\n"
                     % (sandbox, sandbox, sandbox))
    os.chmod(launcher, 0o755)
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    with open(os.path.join(applications, "zenvaro-test-chromium.desktop"), "w", encoding="utf-8") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Chromium (sandbox)\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n" % launcher)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as defaults:
        defaults.write("[Default Applications]\nx-scheme-handler/http=zenvaro-test-chromium.desktop\n"
                       "x-scheme-handler/https=zenvaro-test-chromium.desktop\n")
    return os.path.join(sandbox, "chromium.html")


def with_a_real_browser(start):
    page = install_chromium_as_default_browser()
    control("POST", "/settings", {"auto_approve": True, "web_providers": True})
    # The home page follows the site's own sign-in link once.
    control("POST", "/faults", {
        "path": "/", "method": "GET", "status": 200, "times": 1, "content_type": "text/html; charset=utf-8",
        "body": "<!doctype html><title>Home \u00b7 Zenvaro</title>"
                "<a id=go href='/auth/login?provider=apple&amp;return_to=%2Fcollection'>Sign in with Apple</a>"
                "<script>setTimeout(() => document.getElementById('go').click(), 300)</script>"})
    app = start(env=ACCESSIBLE)

    def signed_in_page():
        return os.path.exists(page) and "Signed in to Zenvaro" in open(page, encoding="utf-8").read()
    wait_for("chromium on the listener's \"Signed in to Zenvaro\" page", 90, signed_in_page, 0.5)
    authorizations = [r for r in requests("/oauth/authorize") if r["method"] == "GET" and r["query"]]
    check(len(authorizations) == 1, "one authorization request: %s" % authorizations)
    check("Chrome/" in authorizations[0]["headers"].get("user-agent", ""), "chromium asked for the authorization")
    query = dict(urllib.parse.parse_qsl(authorizations[0]["query"]))
    check(query.get("provider") == "apple", "the provider is passed on: %s" % query)

    exchange = wait_for("the code exchange", 20, lambda: [r for r in requests("/oauth/token")
                                                          if form(r).get("grant_type") == "authorization_code"])
    check(s256(form(exchange[0])["code_verifier"]) == query["code_challenge"],
          "the exchange carries the verifier of the challenge")
    wait_for("the refresh token in the keyring", 20, keyring_entry)

    handoff = wait_for("the hand-off form posted by the window", 30, lambda: window_requests("/auth/handoff"))
    fields = form(handoff[0])
    check(sorted(fields) == ["code", "code_verifier", "return_to"] and fields["return_to"] == "/collection",
          "hand-off fields: %s" % fields)

    def collection_signed_in():
        return [r for r in page_requests("/collection") if "zv_rt=" in r["headers"].get("cookie", "")]
    wait_for("/collection shown signed in", 30, collection_signed_in)
    wait_for("the alert item checked", 20, lambda: alerts_item_checked(app), 0.5)
    check(not dialogs(app), "no dialog")
    check(window_title(app) != WAITING_TITLE, "the waiting title is gone")


class Browser:
    """Plays the user's browser from the recording browser's log."""

    def __init__(self, app):
        self.app = app
        self.seen = len(browser_log())

    def sign_in_from_menu(self):
        self.app.key("alt+a")
        time.sleep(0.5)
        self.app.key("i")
        return self.next_authorization()

    def next_authorization(self):
        lines = wait_for("the authorization address in the browser", 20,
                         lambda: browser_log()[self.seen:])
        self.seen += 1
        address = lines[0]
        check(address.startswith(ORIGIN + "/oauth/authorize?"), "authorization address %s" % address)
        wait_for("the waiting title", 10, lambda: window_title(self.app) == WAITING_TITLE)
        return address

    @staticmethod
    def call_back(address, query):
        params = dict(urllib.parse.parse_qsl(address.split("?", 1)[1]))
        target = "%s?%s&state=%s" % (params["redirect_uri"], query, params["state"])
        with urllib.request.urlopen(target, timeout=10) as answer:
            return answer.read().decode()

    @staticmethod
    def approve(address):
        """The service's answer to the authorization address, approved: the
        callback's query."""
        connection = http.client.HTTPSConnection(HOST, context=ssl.create_default_context(), timeout=10)
        connection.request("GET", address[len(ORIGIN):])
        answer = connection.getresponse()
        check(answer.status == 302, "approval answered %d" % answer.status)
        return answer.getheader("Location").split("?", 1)[1]

    def callback_approved(self, address):
        location = self.approve(address)
        params = dict(urllib.parse.parse_qsl(address.split("?", 1)[1]))
        with urllib.request.urlopen(params["redirect_uri"] + "?" + location, timeout=10) as answer:
            return answer.read().decode()


def quiet_for(app, seconds):
    time.sleep(seconds)
    check(not dialogs(app), "no dialog: %s" % [d.text for d in dialogs(app)])


def failures_and_hand_off(start):
    control("POST", "/settings", {"auto_approve": True})
    app = start_on_home(start)
    browser = Browser(app)

    address = browser.sign_in_from_menu()
    browser.call_back(address, "error=access_denied&error_description=The+user+said+no")
    wait_for("the title restored", 10, lambda: window_title(app) == "Zenvaro")
    quiet_for(app, 1.5)

    address = browser.sign_in_from_menu()
    browser.call_back(address, "error=server_error&error_description=Try+again+later")
    dialog = wait_dialog(app, "the refusal's dialog", 10)
    check(dialog.text == FAILED + "Try again later", "dialog text %r" % dialog.text)
    check(dialog.kind == "Warning", "a warning: %s" % dialog.kind)
    dialog.press()
    wait_for("the dialog closed", 10, lambda: not dialogs(app), 0.25)
    check(keyring_entry() is None, "still signed out")

    control("POST", "/faults", {"path": "/v1/oauth/handoff", "status": 404, "times": 1,
                                "body": "{\"error\":\"not_found\"}", "content_type": "application/json"})
    address = browser.sign_in_from_menu()
    check("Signed in to Zenvaro" in browser.callback_approved(address), "the listener's success page")
    dialog = wait_dialog(app, "the hand-off's dialog", 20)
    check(dialog.text == HANDOFF_UNAVAILABLE, "dialog text %r" % dialog.text)
    dialog.press()
    wait_for("the token stored for the desktop features", 10, keyring_entry, 0.2)
    wait_for("the alert item checked", 10, lambda: alerts_item_checked(app), 0.5)
    check(not window_requests("/auth/handoff"), "no hand-off form")

    address = browser.sign_in_from_menu()
    browser.callback_approved(address)
    handoff = wait_for("the hand-off form", 30, lambda: window_requests("/auth/handoff"))
    check(form(handoff[0])["return_to"] == "/", "the menu's sign-in returns to the current page")
    wait_for("the window signed in", 30,
             lambda: [r for r in page_requests("/") if "zv_rt=" in r["headers"].get("cookie", "")])
    quiet_for(app, 1)

    handoff_requests = len(requests("/v1/oauth/handoff"))
    exchanges = len(requests("/oauth/token"))
    address = browser.sign_in_from_menu()
    browser.callback_approved(address)
    wait_for("the third exchange", 20, lambda: len(requests("/oauth/token")) > exchanges)
    wait_for("the title restored", 10, lambda: window_title(app) != WAITING_TITLE)
    quiet_for(app, 1.5)
    check(len(requests("/v1/oauth/handoff")) == handoff_requests, "a signed-in window gets no hand-off")

    # Account, "Sign out": the logout form in the window, then the desktop session.
    app.key("alt+a")
    time.sleep(0.5)
    app.key("o")
    wait_for("the logout form posted by the window", 20, lambda: window_requests("/auth/logout"))
    wait_for("the keyring entry deleted", 20, lambda: keyring_entry() is None)
    wait_for("the check mark cleared", 10, lambda: alerts_item_checked(app) is False, 0.5)


def oversized_token_answer(start):
    """A token answer padded far past its cap ends the sign-in in its dialog,
    with the program's memory near where it was; the next sign-in works."""
    mib = 1024 * 1024
    control("POST", "/settings", {"auto_approve": True})
    app = start_on_home(start)
    browser = Browser(app)
    time.sleep(3)
    settled = resident_bytes(app.process.pid)
    peak = settled
    control("POST", "/faults", {"path": "/oauth/token", "method": "POST", "status": 200, "times": 1,
                                "body": {"access_token": "a", "refresh_token": "r", "expires_in": 3600},
                                "pad_bytes": 100_000_000})
    address = browser.sign_in_from_menu()
    browser.callback_approved(address)
    deadline = time.monotonic() + 20
    while not dialogs(app) and time.monotonic() < deadline:
        peak = max(peak, resident_bytes(app.process.pid))
        time.sleep(0.01)
    dialog = wait_dialog(app, "the sign-in's dialog", 1)
    check(dialog.text == FAILED + "Zenvaro can't be reached right now (error decoding response body).",
          "dialog text %r" % dialog.text)
    after = resident_bytes(app.process.pid)
    print("program: settled %.1f MiB, peak +%.1f MiB, after +%.1f MiB"
          % (settled / mib, (peak - settled) / mib, (after - settled) / mib))
    # Under AddressSanitizer the figures are its quarantine's, not the program's.
    if "libasan" not in subprocess.run(["ldd", os.environ["ZENVARO_BINARY"]], capture_output=True, text=True).stdout:
        check(peak - settled <= 32 * mib and after - settled <= 16 * mib, "memory near its settled value")
    dialog.press()
    check(keyring_entry() is None, "still signed out")
    address = browser.sign_in_from_menu()
    browser.callback_approved(address)
    wait_for("the hand-off form", 30, lambda: window_requests("/auth/handoff"))
    wait_for("the refresh token in the keyring", 10, keyring_entry)


LOGIN_COLLECTION = "/org/freedesktop/secrets/collection/login"
UNLOCK_PROMPT = "Unlock Login Keyring"


def lock_keyring():
    """Locks the login collection. The keyring's system prompter (gcr's) is
    started by the bus, which learns the sandbox's display here, so an unlock
    prompt really shows and waits for an answer."""
    subprocess.run(["dbus-update-activation-environment", "DISPLAY=" + os.environ["DISPLAY"]], check=True)
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                    "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                    "array:objpath:" + LOGIN_COLLECTION], check=True, capture_output=True)
    check(keyring_locked(), "the login collection is locked")


def keyring_locked():
    shown = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.secrets",
                            LOGIN_COLLECTION, "org.freedesktop.DBus.Properties.Get",
                            "string:org.freedesktop.Secret.Collection", "string:Locked"],
                           capture_output=True, text=True, check=True)
    return shown.stdout.split()[-1] == "true"


def unlock_prompt():
    found = subprocess.run(["xdotool", "search", "--name", UNLOCK_PROMPT], capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def answer_unlock_prompt(unlock):
    """Types the login password into the prompt, or cancels it."""
    prompt = wait_for("the unlock prompt", 10, unlock_prompt)
    subprocess.run(["xdotool", "windowfocus", "--sync", prompt], check=True)
    if unlock:
        subprocess.run(["xdotool", "type", "--delay", "20", "sandbox"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
    else:
        subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the prompt gone", 10, lambda: unlock_prompt() is None, 0.2)


def unlock_by_hand():
    """The user unlocks the collection from elsewhere: another program's store
    asks for the unlock, and its prompt is answered with the password."""
    other = subprocess.Popen(["secret-tool", "store", "--label=Another program", "target", "another-program"],
                             stdin=subprocess.PIPE, text=True)
    other.stdin.write("its secret")
    other.stdin.close()
    answer_unlock_prompt(True)
    check(other.wait(timeout=10) == 0, "the other program's store")
    check(not keyring_locked(), "the collection is unlocked")


def sign_in_with_the_keyring_locked(start, unlock):
    """The sign-in finishes in memory while the keyring's unlock prompt is up;
    the token lands in the keyring when the prompt is answered, or nowhere
    when it is cancelled."""
    control("POST", "/settings", {"auto_approve": True})
    lock_keyring()
    app = start_on_home(start)
    browser = Browser(app)
    address = browser.sign_in_from_menu()
    browser.callback_approved(address)
    wait_for("the code exchange", 20, lambda: [r for r in requests("/oauth/token")
                                               if form(r).get("grant_type") == "authorization_code"], 0.05)
    answered = time.monotonic()
    wait_for("the keyring's unlock prompt", 10, unlock_prompt, 0.2)
    wait_for("the hand-off form within 5 s of the token answer", 5, lambda: window_requests("/auth/handoff"), 0.1)
    check(alerts_item_checked(app), "the alert item is checked")
    check(time.monotonic() - answered <= 5, "the hand-off and the check mark within 5 s")
    check(window_title(app) != WAITING_TITLE, "the waiting title is gone")
    # The poller's first poll comes its fixed 20 s after it started.
    wait_for("the first alert poll", 30, lambda: requests("/v1/me/alerts"), 0.2)
    check(time.monotonic() - answered <= 25, "the first poll 20 s after the sign-in, not after the prompt")
    check(unlock_prompt() and keyring_locked(), "the prompt is still up and the collection locked")

    answer_unlock_prompt(unlock)
    if unlock:
        check(not keyring_locked(), "the collection is unlocked")
        wait_for("the refresh token in the keyring", 10, keyring_entry)
    else:
        time.sleep(2)
        check(keyring_locked(), "a cancelled prompt leaves the collection locked")
        # Unlock it to look: the cancelled store was dropped, not kept for later.
        unlock_by_hand()
        check(keyring_entry() is None, "nothing is stored")
        time.sleep(1)
        check(keyring_entry() is None, "and nothing lands later")
    check(app.process.poll() is None, "the program runs")
    check(alerts_item_checked(app), "still signed in")
    check(not dialogs(app), "no dialog")


def sign_out_with_the_keyring_locked(start, unlock_at_prompt):
    """The start-up read waits on the unlock prompt; a sign-out meanwhile goes
    through at once. The read's late answer is discarded and the stored token
    erased: at once when the prompt unlocks the collection, or, when it is
    cancelled, as soon as the collection is unlocked some other way."""
    stored = control("POST", "/tokens")["refresh_token"]
    subprocess.run(["secret-tool", "store", "--label=Zenvaro test", *KEYRING_ENTRY], input=stored, text=True,
                   check=True)
    lock_keyring()
    # The home page follows the service's logout link a moment after it loads.
    control("POST", "/faults", {
        "path": "/", "method": "GET", "status": 200, "times": 1, "content_type": "text/html; charset=utf-8",
        "body": "<!doctype html><title>Home \u00b7 Zenvaro</title><a id=out href='/auth/logout'>Sign out</a>"
                "<script>setTimeout(() => document.getElementById('out').click(), 300)</script>"})
    app = start(env=ACCESSIBLE)
    wait_for("the start-up read's unlock prompt", 30, unlock_prompt, 0.2)
    wait_for("the logout page in the window", 30, lambda: page_requests("/auth/logout"), 0.2)
    check(unlock_prompt() and keyring_locked(), "the prompt is still up")
    if unlock_at_prompt:
        answer_unlock_prompt(True)
    else:
        answer_unlock_prompt(False)
        time.sleep(2)
        check(keyring_locked(), "a cancelled prompt leaves the collection locked")
        unlock_by_hand()
    wait_for("the stored token erased", 10, lambda: keyring_entry() is None, 0.2)
    time.sleep(2)
    check(alerts_item_checked(app) is False, "the session stays signed out")
    check(not requests("/oauth/revoke"), "no token was held to revoke")
    check(not requests("/oauth/token") and not requests("/v1/me/alerts"), "the late read started nothing")
    check(app.process.poll() is None, "the program runs")


if __name__ == "__main__":
    run_scenarios({
        "chromium": with_a_real_browser,
        "failures": failures_and_hand_off,
        "keyring_unlocked": lambda start: sign_in_with_the_keyring_locked(start, True),
        "keyring_cancelled": lambda start: sign_in_with_the_keyring_locked(start, False),
        "oversized_token": oversized_token_answer,
        "keyring_sign_out_unlocked": lambda start: sign_out_with_the_keyring_locked(start, True),
        "keyring_sign_out_cancelled": lambda start: sign_out_with_the_keyring_locked(start, False),
    })
