"""Drives the real program inside the sandbox: starts it, talks to the
development service's control port, reads the recording browser's log and
sends keys to the window with xdotool."""

import json
import os
import subprocess
import sys
import time
import urllib.request

HOST = os.environ.get("ZENVARO_SERVICE_HOST", "zenvaro.test")
ORIGIN = "https://" + HOST
CONTROL = os.environ.get("ZENVARO_CONTROL_URL", "")
TOKEN = " ZenvaroWindows/1.0.0"


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def resident_bytes(pid):
    """The process's resident memory, from /proc/PID/status (VmRSS)."""
    with open("/proc/%d/status" % pid, encoding="utf-8") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise Failure("no VmRSS for %d" % pid)


def control(method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(CONTROL + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read() or b"null")


def requests(path=None):
    return control("GET", "/log" + ("?path=" + path if path else ""))


def serve_page(path, title, script):
    """Serves a page of the service's own whose script runs on load."""
    html = ("<!doctype html><html><head><title>%s · Zenvaro</title></head>"
            "<body><main>%s</main><script>%s</script></body></html>" % (title, title, script))
    control("POST", "/faults", {"path": path, "status": 200, "body": html,
                                "content_type": "text/html; charset=utf-8"})


def wait_for(what, seconds, probe, interval=0.1):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %ss waiting for %s" % (seconds, what))
        time.sleep(interval)


def page_requests(path, query=None):
    """GET requests for a page of the site that carry the window's user agent."""
    return [r for r in requests(path)
            if r["method"] == "GET" and r["headers"].get("user-agent", "").endswith(TOKEN)
            and (query is None or r["query"] == query)]


def browser_log():
    path = os.environ["ZENVARO_BROWSER_LOG"]
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [line.rstrip("\n") for line in log if line.strip()]


def press_keys(window, keys):
    """Types into a window as a person would: the display has no window manager,
    so the window gets the input focus directly, and the keys go through XTEST
    (GTK ignores synthetic key events)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, capture_output=True)
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True)


def neon_pixels():
    """How many pixels of the screen show the launcher's neon (#3df5ff): the
    mark's glow alone gives a few hundred, the "Try again" button thousands."""
    shot = os.path.join(os.environ["ZENVARO_SANDBOX"], "screen.png")
    subprocess.run(["import", "-window", "root", shot], check=True, capture_output=True)
    counted = subprocess.run(["convert", shot, "-fill", "black", "+opaque", "#3df5ff", "-fill", "white",
                              "-opaque", "#3df5ff", "-format", "%[fx:mean*w*h]", "info:"],
                             check=True, capture_output=True, text=True)
    return int(float(counted.stdout))


RETRY_BUTTON_PIXELS = 2500


class WindowManager:
    """A real window manager on the sandbox's display, for the scenarios that need
    one (the display has none otherwise): openbox, which follows the EWMH states."""

    def __enter__(self):
        self.process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for("the window manager", 20, lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout, 0.2)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def window_states(window):
    """The EWMH states of a window, as the window manager set them."""
    shown = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return shown.split("=", 1)[1].strip().replace(" ", "").split(",") if "=" in shown else []


def notifications():
    path = os.environ["ZENVARO_NOTIFY_LOG"]
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [json.loads(line) for line in log if line.strip()]


def config_dir():
    base = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.environ["HOME"], ".config")
    return os.path.join(base, "app.zenvaro.desktop")


class App:
    """One run of the program."""

    def __init__(self, binary, *arguments, env=None):
        self.process = subprocess.Popen([binary, *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env)

    def window(self):
        """The X window id of the main window, once it is mapped."""
        def find():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.process.pid), "--class", "zenvaro"],
                                   capture_output=True, text=True)
            ids = found.stdout.split()
            return ids[0] if ids else None
        return wait_for("the main window", 30, find, 0.2)

    def key(self, keys):
        press_keys(self.window(), keys)

    def wait_exit(self, seconds):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not exit within %ss" % seconds)
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# The keyring entry that holds the program's refresh token.
KEYRING_ENTRY = ["target", "oauth-refresh-token.app.zenvaro.desktop", "user", "oauth-refresh-token"]


# SCRIPT --list prints the script's scenarios, one a line, and nothing runs:
# CMake registers a test for each (tests/*.cmake), so a scenario is named once.
LISTING = sys.argv[1:] == ["--list"]


def list_scenarios(scenarios):
    print("\n".join(scenarios))
    sys.exit(0)


def run_fresh_scenario(scenarios):
    """Runs the scenario named on the command line, which starts what it needs
    itself, against a reset service and with no stored refresh token."""
    if LISTING:
        list_scenarios(scenarios)
    name = sys.argv[1]
    control("POST", "/reset")
    subprocess.run(["secret-tool", "clear", *KEYRING_ENTRY], check=False)
    try:
        scenarios[name]()
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        sys.exit(1)
    print("ok")


def run_scenarios(scenarios):
    """Runs the scenario named on the command line: window_test.py NAME BINARY."""
    if LISTING:
        list_scenarios(scenarios)
    name, binary = sys.argv[1], sys.argv[2]
    os.environ["ZENVARO_BINARY"] = binary
    apps = []

    def start(*arguments, env=None):
        app = App(binary, *arguments, env=env)
        apps.append(app)
        return app

    try:
        scenarios[name](start)
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        for app in apps:
            app.stop()
            if app.process.stderr:
                sys.stderr.write(app.process.stderr.read())
        sys.exit(1)
    finally:
        for app in apps:
            app.stop()
    print("ok")
