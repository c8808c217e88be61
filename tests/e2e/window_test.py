#!/usr/bin/env python3
"""End-to-end scenarios of the window, run inside scripts/sandbox:
window_test.py SCENARIO PATH-TO-ZENVARO"""

import json
import os
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request

import gi
from window_harness import (ORIGIN, RETRY_BUTTON_PIXELS, TOKEN, Failure, browser_log, check, config_dir, control,
                            neon_pixels, page_requests, press_keys, requests, run_scenarios, serve_page, wait_for)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def land_on_home(start):
    app = start()
    wait_for("the home page requested with the window's user agent", 60, lambda: page_requests("/"))
    return app


def launcher_lands_on_the_site(start):
    land_on_home(start)
    home = page_requests("/")[0]
    agent = home["headers"]["user-agent"]
    check(agent.endswith(TOKEN) and agent.count("ZenvaroWindows/") == 1, "user agent " + agent)
    probes = [r for r in requests("/health") if r["method"] == "GET"]
    check(len(probes) == 1, "one /health probe, saw %d" % len(probes))
    check("no-cache" in probes[0]["headers"].get("cache-control", "") or
          "no-cache" in probes[0]["headers"].get("pragma", ""), "the probe bypasses the cache")


def launcher_waits_for_the_service(start):
    control("POST", "/down", {"mode": "refuse"})
    started = time.monotonic()
    app = start()
    app.window()
    wait_for("the launcher's Try again button", 8, lambda: neon_pixels() > RETRY_BUTTON_PIXELS, 0.5)
    check(not page_requests("/"), "no page while the service is down")
    control("POST", "/up")
    # The launcher retries 15 s after its failed attempt.
    wait_for("the retry landing on the site", 25, lambda: page_requests("/"))
    check(time.monotonic() - started >= 12, "landed only through the timed retry")


def launcher_gives_up_on_a_stalled_probe(start):
    control("POST", "/faults", {"path": "/health", "delay_ms": 60000, "status": 200, "body": ""})
    start()
    wait_for("the first probe", 30, lambda: requests("/health"))
    first = time.monotonic()
    check(neon_pixels() < RETRY_BUTTON_PIXELS, "no button while the probe is in flight")
    wait_for("the Try again button after the probe's time limit", 11,
             lambda: neon_pixels() > RETRY_BUTTON_PIXELS, 0.5)
    check(time.monotonic() - first >= 7, "the button waits for the 8 s limit")
    # 8 s abort + 15 s retry timer: the second probe comes about 23 s later.
    wait_for("the second probe", 35, lambda: len(requests("/health")) >= 2, 0.2)
    gap = time.monotonic() - first
    check(20 <= gap <= 30, "second probe after %.1f s" % gap)
    control("DELETE", "/faults")
    wait_for("the site after the service answers again", 40, lambda: page_requests("/"), 0.2)


def navigation_policy(start):
    app = land_on_home(start)
    steps = [
        "location.href = 'https://elsewhere.example/x'",
        "location.href = 'mailto:help@elsewhere.example'",
        "location.href = 'https://checkout.stripe.com/c/pay/cs_e2e'",
        "window.open('https://elsewhere.example/w')",
        "location.href = 'file:///etc/hosts'",
        "location.href = 'http://127.0.0.1:9/'",
        "window.open('/about')",
    ]
    script = "const steps = %s; steps.forEach((s, i) => setTimeout(() => eval(s), 700 * i));" % json.dumps(steps)
    serve_page("/e2e/actions", "Actions", script)
    second = start("zenvaro://e2e/actions")
    check(second.wait_exit(20) == 0, "a second launch hands over and exits 0")
    wait_for("the test page", 30, lambda: page_requests("/e2e/actions"))
    wait_for("window.open('/about') in this window", 30, lambda: page_requests("/about"))
    expected = ["https://elsewhere.example/x", "mailto:help@elsewhere.example",
                "https://checkout.stripe.com/c/pay/cs_e2e", "https://elsewhere.example/w"]
    wait_for("the outside addresses in the browser", 15, lambda: len(browser_log()) >= len(expected))
    time.sleep(1)
    check(browser_log() == expected, "browser log %s" % browser_log())
    check(app.process.poll() is None, "the program still runs")

    serve_page("/e2e/deep", "Deep", "setTimeout(() => { location.href = 'zenvaro://sets'; }, 200)")
    start("zenvaro://e2e/deep").wait_exit(20)
    wait_for("zenvaro://sets from a page", 30, lambda: page_requests("/sets"))


def provider_notice(start):
    app = land_on_home(start)
    main_window = app.window()
    serve_page("/e2e/google", "Google", "setTimeout(() => { location.href = 'https://accounts.google.com/signin'; }, 200)")
    start("zenvaro://e2e/google").wait_exit(20)

    def notice():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid),
                                "--name", "^Zenvaro$"], capture_output=True, text=True)
        return [window for window in found.stdout.split() if window != main_window]
    dialogs = wait_for("the Apple and Google notice", 30, notice, 0.2)
    press_keys(dialogs[-1], "Return")
    wait_for("the account page in the browser", 15, lambda: browser_log() == [ORIGIN + "/account"])


def deep_links(start):
    first = start("zenvaro://cards/123?x=1#top")
    wait_for("the start-up deep link", 60, lambda: page_requests("/cards/123", "x=1"))
    check(not page_requests("/"), "the start-up deep link replaces the home page")
    second = start("zenvaro://sets")
    check(second.wait_exit(20) == 0, "the second process exits 0")
    wait_for("/sets in the running window", 30, lambda: page_requests("/sets"))
    check(first.process.poll() is None, "the first instance still runs")


def quit_saves_placement(start):
    app = land_on_home(start)
    window = app.window()
    subprocess.run(["xdotool", "windowsize", "--sync", window, "1000", "700"], check=True)
    subprocess.run(["xdotool", "windowmove", "--sync", window, "40", "50"], check=True)
    time.sleep(0.5)
    app.key("ctrl+q")
    check(app.wait_exit(20) == 0, "Ctrl+Q exits 0")
    state_file = os.path.join(config_dir(), ".window-state.json")
    with open(state_file, encoding="utf-8") as f:
        text = f.read()
    record = json.loads(text)["main"]
    check(list(record) == ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
                           "decorated", "fullscreen"], "members in order: %s" % list(record))
    check((record["width"], record["height"]) == (1000, 700), "saved size %s" % record)

    again = land_on_home(start)
    geometry = subprocess.run(["xdotool", "getwindowgeometry", again.window()], capture_output=True,
                              text=True).stdout
    check("1000x700" in geometry, "restored size: " + geometry)


def back_never_returns_to_the_launcher(start):
    app = land_on_home(start)
    window = app.window()

    def title():
        return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
    home_title = wait_for("the home page's title", 30, lambda: title() if title() != "Zenvaro" else None)
    start("zenvaro://sets").wait_exit(20)
    wait_for("the sets page", 30, lambda: title() not in ("Zenvaro", home_title))
    app.key("alt+v")
    app.key("b")
    wait_for("View > Back to the home page", 15, lambda: title() == home_title)
    app.key("alt+v")
    app.key("b")
    time.sleep(2)
    check(title() == home_title, "Back stays on the home page, saw %r" % title())


def full_screen_toggles(start):
    app = land_on_home(start)
    window = app.window()

    def size():
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
        return geometry.split("Geometry:")[1].split()[0] if "Geometry:" in geometry else ""
    screen = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True).stdout.split()
    normal = wait_for("the window's size", 10, size)
    app.key("F11")
    wait_for("full screen", 10, lambda: size() == "x".join(screen))
    app.key("F11")
    wait_for("back to the normal size", 10, lambda: size() == normal)


def start_up_failure(start):
    del start
    environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    process = subprocess.run([os.environ["ZENVARO_BINARY"]], env=environment, capture_output=True, text=True,
                             timeout=30)
    check(process.returncode != 0, "a start without a display fails")
    check(process.stderr.startswith("Zenvaro failed to start: "), "the reason on stderr: %r" % process.stderr)


KEYRING_ENTRY = ["target", "oauth-refresh-token.app.zenvaro.desktop", "user", "oauth-refresh-token"]


def keyring_entry():
    found = subprocess.run(["secret-tool", "lookup", *KEYRING_ENTRY], capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


ALERTS_ITEM = "Price-alert notifications on this PC"


def alerts_item_checked(app):
    """The check mark of the alert item, read through the accessibility bus."""
    def walk(node):
        yield node
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            if child is not None and child.get_role_name() != "document web":
                yield from walk(child)

    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        node = desktop.get_child_at_index(index)
        if node is not None and node.get_process_id() == app.process.pid:
            for item in walk(node):
                if item.get_role_name() == "check menu item" and item.get_name() == ALERTS_ITEM:
                    return item.get_state_set().contains(Atspi.StateType.CHECKED)
    return None


def start_signed_in(start):
    """A start with a refresh token that secret-tool stored; its token."""
    refresh_token = control("POST", "/tokens")["refresh_token"]
    subprocess.run(["secret-tool", "store", "--label=Zenvaro test", *KEYRING_ENTRY], input=refresh_token,
                   text=True, check=True)
    app = start(env={k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"})
    wait_for("the home page requested with the window's user agent", 60, lambda: page_requests("/"))
    return app, refresh_token


def revoked_at_service(refresh_token):
    """The program's revocation arrived, and the service now refuses the token."""
    def revocations():
        return [r for r in requests("/oauth/revoke")
                if r["method"] == "POST" and ("token", refresh_token) in urllib.parse.parse_qsl(r["body"])]
    wait_for("the revocation of the stored token", 20, revocations)
    wait_for("the keyring entry deleted", 10, lambda: keyring_entry() is None)
    body = urllib.parse.urlencode({"grant_type": "refresh_token", "client_id": "zenvaro-windows",
                                   "refresh_token": refresh_token}).encode()
    try:
        urllib.request.urlopen(urllib.request.Request(ORIGIN + "/oauth/token", data=body), timeout=10)
        raise Failure("the revoked token still refreshes")
    except urllib.error.HTTPError as refused:
        check(refused.code == 400, "refresh after revocation answered %d" % refused.code)


def alerts_toggle_signs_out(start):
    app, refresh_token = start_signed_in(start)
    check(not requests("/oauth/revoke"), "nothing revoked at start")
    check(wait_for("the alert item", 20, lambda: alerts_item_checked(app) is not None, 0.5) and
          alerts_item_checked(app), "a start with a stored token checks the alert item")
    # Account menu, then its checked "Price-alert notifications" item.
    app.key("alt+a")
    time.sleep(0.5)
    app.key("n")
    revoked_at_service(refresh_token)
    check(app.process.poll() is None, "the program still runs")
    wait_for("the check mark cleared", 10, lambda: alerts_item_checked(app) is False, 0.5)
    app.stop()
    # The token was in the keyring and in requests only: not in the program's
    # output, nor in any file under the home folder.
    output = app.process.stdout.read() + app.process.stderr.read()
    check(refresh_token not in output, "the token appears in the program's output")
    for folder, _, files in os.walk(os.environ["HOME"]):
        for name in files:
            path = os.path.join(folder, name)
            if "keyrings" in path or not os.path.isfile(path):
                continue
            with open(path, "rb") as content:
                check(refresh_token.encode() not in content.read(), "the token is stored in " + path)


def logout_page_signs_out(start):
    refresh_token = control("POST", "/tokens")["refresh_token"]
    subprocess.run(["secret-tool", "store", "--label=Zenvaro test", *KEYRING_ENTRY], input=refresh_token,
                   text=True, check=True)
    # The home page sends the window to the logout page once.
    control("POST", "/faults", {"path": "/", "method": "GET", "status": 200, "times": 1,
                                "content_type": "text/html; charset=utf-8",
                                "body": "<!doctype html><title>Home \u00b7 Zenvaro</title><script>"
                                        "setTimeout(() => { location.href = '/auth/logout'; }, 300)</script>"})
    app = start(env={k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"})
    wait_for("the logout page", 60, lambda: page_requests("/auth/logout"))
    revoked_at_service(refresh_token)
    wait_for("the check mark cleared", 10, lambda: alerts_item_checked(app) is False, 0.5)


if __name__ == "__main__":
    run_scenarios({
        "launcher": launcher_lands_on_the_site,
        "launcher_retry": launcher_waits_for_the_service,
        "launcher_stalled": launcher_gives_up_on_a_stalled_probe,
        "navigation": navigation_policy,
        "provider_notice": provider_notice,
        "deep_links": deep_links,
        "quit": quit_saves_placement,
        "back": back_never_returns_to_the_launcher,
        "fullscreen": full_screen_toggles,
        "start_up_failure": start_up_failure,
        "alerts_sign_out": alerts_toggle_signs_out,
        "logout_sign_out": logout_page_signs_out,
    })
