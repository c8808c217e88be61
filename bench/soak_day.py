"""The rest of a day, one round at each stop of the program's walk: offline
and back, deep links by second launches, a browser sign-in and sign-out from
the menu, an update check from the menu, a changed alert list."""

import collections
import http.client
import socket
import subprocess
import time
import urllib.parse
import urllib.request

from soak_walk import SoakError, wait_for_step
from update_test import dialogs
from window_harness import HOST, KEYRING_ENTRY, ORIGIN, TOKEN, Failure, browser_log, control, press_keys, wait_for

WAITING_TITLE = "Zenvaro \u00b7 finish signing in in your browser"
MANIFEST = "/download/windows/latest.json"


def window_of(process):
    def find():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--class",
                                "zenvaro"], capture_output=True, text=True)
        ids = found.stdout.split()
        return ids[0] if ids else None
    return wait_for("the main window", 60, find, 0.2)


def window_title(window):
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.rstrip("\n")


def window_requests(path, method):
    return [r for r in control("GET", "/log?path=" + urllib.parse.quote(path))
            if r["method"] == method and r["headers"].get("user-agent", "").endswith(TOKEN)]


def keyring_entry():
    found = subprocess.run(["secret-tool", "lookup", *KEYRING_ENTRY], capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


class Day:
    """The program's run: its process, window and what the rounds counted."""

    def __init__(self, program, process, environment):
        self.program = program
        self.process = process
        self.environment = environment
        self.window = window_of(process)
        self.browser_seen = 0
        self.counts = collections.Counter()
        self.stale_listeners = []

    def deep_link(self, path, wait_path=None):
        control("DELETE", "/log")
        second = subprocess.run([self.program, "zenvaro:/" + path], env=self.environment, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=30, check=False)
        if second.returncode != 0:
            raise SoakError("the second launch with zenvaro:/%s ended with status %d" % (path, second.returncode))
        self.counts["deep links"] += 1
        if wait_path is not None:
            wait_for("the window's request of %s" % wait_path, 30, lambda: window_requests(wait_path, "GET"), 0.1)

    def offline_and_back(self, step):
        control("POST", "/down", {"mode": "refuse"})
        self.deep_link("/about?offline=%d" % step)
        time.sleep(1.5)
        control("POST", "/up")
        self.counts["offline/online switches"] += 1

    def new_browser_addresses(self):
        lines = browser_log()
        new, self.browser_seen = lines[self.browser_seen:], len(lines)
        return [line for line in new if line.startswith(ORIGIN + "/oauth/authorize?")]

    def check_cancelled_listeners(self, addresses):
        """A sign-in that a later one replaced must have closed its listener
        (the replaced one ends in its own time: a few seconds are allowed)."""
        for address in addresses:
            redirect = dict(urllib.parse.parse_qsl(address.split("?", 1)[1]))["redirect_uri"]
            port = urllib.parse.urlsplit(redirect).port
            deadline = time.monotonic() + 5
            while True:
                try:
                    with socket.create_connection(("127.0.0.1", port), timeout=2):
                        pass
                except OSError:
                    break
                if time.monotonic() > deadline:
                    self.stale_listeners.append(redirect)
                    break
                time.sleep(0.2)

    def sign_in_and_out(self):
        earlier = self.new_browser_addresses()
        press_keys(self.window, "alt+a")
        time.sleep(0.5)
        press_keys(self.window, "i")
        try:
            address = wait_for("the authorization address in the browser", 20, self.new_browser_addresses)[-1]
        except Failure:
            raise SoakError("no authorization address in the browser; its last addresses %s; the title %r"
                            % (browser_log()[-3:], window_title(self.window)))
        # The waiting title is not waited for: the title follows the page, and
        # the focus the key presses give reloads the page within 30 minutes
        # of a checkout.
        # The menu's sign-in replaced any the walk's sign-in links started.
        self.check_cancelled_listeners(earlier)
        handoffs = len(window_requests("/auth/handoff", "POST"))
        params = dict(urllib.parse.parse_qsl(address.split("?", 1)[1]))
        # The service approves at once (auto_approve): its redirect carries the code.
        connection = http.client.HTTPSConnection(HOST, timeout=10)
        connection.request("GET", address[len(ORIGIN):])
        approved = connection.getresponse()
        if approved.status != 302:
            raise SoakError("the authorization answered %d" % approved.status)
        location = approved.getheader("Location")
        connection.close()
        with urllib.request.urlopen(params["redirect_uri"] + "?" + location.split("?", 1)[1], timeout=10) as answer:
            if "Signed in to Zenvaro" not in answer.read().decode():
                raise SoakError("the listener did not answer the approved callback with its success page")
        wait_for("the refresh token in the keyring", 20, keyring_entry)
        wait_for("the hand-off form posted by the window", 30,
                 lambda: len(window_requests("/auth/handoff", "POST")) > handoffs)
        wait_for("the title restored", 10, lambda: window_title(self.window) != WAITING_TITLE)
        self.counts["browser sign-ins"] += 1
        logouts = len(window_requests("/auth/logout", "POST"))
        press_keys(self.window, "alt+a")
        time.sleep(0.5)
        press_keys(self.window, "o")
        wait_for("the logout form posted by the window", 20,
                 lambda: len(window_requests("/auth/logout", "POST")) > logouts)
        wait_for("the keyring entry deleted", 20, lambda: keyring_entry() is None)
        self.counts["sign-outs"] += 1

    def update_check(self, failing):
        control("DELETE", "/faults")
        if failing:
            control("POST", "/faults", {"path": MANIFEST, "status": 500, "body": "oops", "content_type": "text/plain",
                                        "times": 1})
        press_keys(self.window, "alt+h")
        press_keys(self.window, "u")
        # dialogs() reads the windows of `self.process` through the accessibility bus.
        found = wait_for("the update check's dialog", 30, lambda: dialogs(self), 0.25)
        found[0].press()
        wait_for("the dialog closed", 10, lambda: not dialogs(self), 0.25)
        self.counts["update checks"] += 1

    def change_alerts(self, step):
        alert_id = "soak-%d" % (step // 100)
        control("POST", "/alerts", {"id": alert_id, "card_id": "at-7", "card_name": "Ember Drake",
                                    "set_name": "Ashen Tides", "last_fired_at": None, "active": True})
        control("POST", "/alerts/fire", {"id": alert_id, "message": "Ember Drake reached $%d." % step})
        self.counts["alert list changes"] += 1

    def round(self, step, number):
        control("DELETE", "/log")
        self.offline_and_back(step)
        for path in ("/cards/at-19", "/collection", "/search?q=ember"):
            self.deep_link(path, path.split("?")[0])
        self.sign_in_and_out()
        if number % 2 == 0:
            self.update_check(failing=number % 4 == 0)
        self.change_alerts(step)
        # Back to the waiting page of this step, which reports it again.
        self.deep_link("/sets?soak=%d" % step)
        wait_for_step(step, self.process)
