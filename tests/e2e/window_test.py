#!/usr/bin/python3
"""End-to-end scenarios of the window, run inside scripts/sandbox:
window_test.py SCENARIO PATH-TO-ZENVARO"""

import json
import os
import shutil
import signal
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request

import gi
from window_harness import (HOST, KEYRING_ENTRY, ORIGIN, RETRY_BUTTON_PIXELS, TOKEN, Failure, WindowManager, browser_log,
                            check, config_dir, control, neon_pixels, notifications, page_requests, press_keys,
                            requests, run_scenarios, serve_page, wait_for, window_states)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def land_on_home(start):
    app = start()
    wait_for("the home page requested with the window's user agent", 60, lambda: page_requests("/"))
    return app


def window_icon_sizes(window):
    """The (width, height) of each image in the window's _NET_WM_ICON."""
    found = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], capture_output=True,
                           text=True)
    _, _, listed = found.stdout.partition("=")
    numbers = [int(value) for value in listed.replace(",", " ").split()]
    sizes = []
    while len(numbers) >= 2:
        width, height = numbers[:2]
        sizes.append((width, height))
        numbers = numbers[2 + width * height:]
    return sizes


def launcher_lands_on_the_site(start):
    app = land_on_home(start)
    # The built-in application icon of a program that is not installed.
    sizes = wait_for("the window's icon", 10, lambda: window_icon_sizes(app.window()), 0.2)
    check((256, 256) in sizes, "a 256 x 256 window icon, saw %s" % sizes)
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


def asset_host_web_form_is_refused(start):
    """The launcher lives on the program's own scheme; the web form of its origin
    is a loopback name, refused like any other: the page stays, nothing opens."""
    land_on_home(start)
    for scheme in ("http", "https"):
        path = "/e2e/asset-" + scheme
        serve_page(path, "Asset", "setTimeout(() => { location.href = '%s://zenvaro-asset.localhost/index.html#/sets'; }, 200);"
                   "setTimeout(() => { location.href = '/e2e/stayed-%s'; }, 2500);" % (scheme, scheme))
        start("zenvaro:/" + path).wait_exit(20)
        wait_for("the page still there after the refused navigation", 30,
                 lambda: page_requests("/e2e/stayed-" + scheme))
    check(browser_log() == [], "nothing opened in the browser: %s" % browser_log())


def attachments_are_saved(start):
    """An export the site sends as an attachment is saved in the XDG download
    folder beside, never over, a file of the same name, and announced."""
    saved = os.path.join(os.environ["HOME"], "Saved files")
    os.makedirs(saved)
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.environ["HOME"], ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Saved files"\n')
    with open(os.path.join(saved, "collection.csv"), "w", encoding="utf-8") as mine:
        mine.write("mine\n")
    app = land_on_home(start)
    serve_page("/e2e/export", "Export", "setTimeout(() => { location.href = '/collection/export.csv'; }, 200);"
               "setTimeout(() => { location.href = '/e2e/after-export'; }, 3000);")
    start("zenvaro://e2e/export").wait_exit(20)
    copy = os.path.join(saved, "collection (1).csv")
    wait_for("the export saved beside the older file", 30, lambda: os.path.exists(copy) and os.path.getsize(copy) > 0)
    with open(copy, encoding="utf-8") as export:
        check(export.readline().startswith("id,name,set"), "the export's content")
    with open(os.path.join(saved, "collection.csv"), encoding="utf-8") as mine:
        check(mine.read() == "mine\n", "the older file is untouched")
    wait_for("the notification naming the file", 15,
             lambda: [n for n in notifications() if n["summary"] == "Download saved"
                      and n["body"] == "collection (1).csv was saved in Saved files."])
    wait_for("the page still there after the download", 30, lambda: page_requests("/e2e/after-export"))
    check(browser_log() == [], "nothing opened in the browser: %s" % browser_log())
    check(sorted(os.listdir(saved)) == ["collection (1).csv", "collection.csv"], "folder %s" % os.listdir(saved))
    check(app.process.poll() is None, "the program still runs")


def inline_frames_load(start):
    """An iframe's srcdoc document is a frame's, never a top-level page: it loads
    (its image request reaches the service) and the policy never sees it."""
    land_on_home(start)
    srcdoc = "<img src='/e2e/srcdoc-image.png'>"
    serve_page("/e2e/inline-frame", "Inline frame",
               "const f = document.createElement('iframe'); f.srcdoc = %s; document.body.append(f);" % json.dumps(srcdoc))
    start("zenvaro://e2e/inline-frame").wait_exit(20)
    wait_for("the inline frame's image", 30, lambda: page_requests("/e2e/srcdoc-image.png"))
    check(browser_log() == [], "nothing opened in the browser: %s" % browser_log())


def embedded_frames_stay_frames(start):
    """Frames from another site, a provider's host and a payment host, and a
    frame's own navigation, load in their frames: no browser, no notice, no
    checkout. A link in a frame that targets the whole page meets the policy."""
    app = land_on_home(start)
    main_window = app.window()
    inner = ("<a id='top' target='_top' href='https://elsewhere.example/top'>top</a>"
             "<script>setTimeout(() => document.getElementById('top').click(), 2500);</script>")
    moving = "<script>setTimeout(() => { location.href = 'https://elsewhere.example/inner'; }, 300);</script>"
    script = ("for (const src of ['https://elsewhere.example/embed', 'https://accounts.google.com/gsi/button',"
              " 'https://js.stripe.com/v3/frame']) {"
              " const f = document.createElement('iframe'); f.src = src; document.body.append(f); }"
              "for (const doc of [%s, %s]) {"
              " const f = document.createElement('iframe'); f.srcdoc = doc; document.body.append(f); }"
              "setTimeout(() => { location.href = '/e2e/frames-after'; }, 6000);") % (json.dumps(inner),
                                                                                    json.dumps(moving))
    serve_page("/e2e/frames", "Frames", script.replace("</", "<\\/"))
    start("zenvaro://e2e/frames").wait_exit(20)
    wait_for("the frame's link to the whole page in the browser", 30,
             lambda: browser_log() == ["https://elsewhere.example/top"])
    wait_for("the page still there after its frames", 30, lambda: page_requests("/e2e/frames-after"))
    check(browser_log() == ["https://elsewhere.example/top"], "only the _top link left: %s" % browser_log())
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", "^Zenvaro$"],
                           capture_output=True, text=True).stdout.split()
    check([w for w in found if w != main_window] == [], "no notice for the provider's frame")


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


def start_up_deep_links_through_the_launcher(start):
    """Each start-up deep link reaches the launcher in its fragment; the launcher
    lands on the target by its own rules, or on the home page."""
    cases = [
        ("zenvaro:sets", "/sets", ""),
        ("zenvaro:////x", "/", ""),
        ("zenvaro:///sets\\x", "/", ""),
        ("zenvaro://search?q=a%26b", "/search", "q=a%26b"),
        ("zenvaro://sets?q=100%", "/sets", "q=100%"),
    ]
    for link, path, query in cases:
        control("DELETE", "/log")
        app = start(link)
        wait_for("%s landing on %s?%s" % (link, path, query), 60,
                 lambda: [r for r in page_requests(None) if r["path"] != "/health"])
        time.sleep(1)
        pages = [(r["path"], r["query"]) for r in page_requests(None) if r["path"] not in ("/health", "/favicon.ico")]
        check(pages[:1] == [(path, query)], "%s opened %s" % (link, pages))
        app.key("ctrl+q")
        check(app.wait_exit(20) == 0, "Ctrl+Q exits 0")


def second_launch_with_bytes_that_are_not_utf8(start):
    first = land_on_home(start)
    second = start(b"zenvaro://sets/\xff")
    check(second.wait_exit(20) == 0, "the second process exits 0")
    # The service reads the path percent-decoded; the byte that is not UTF-8 shows as U+FFFD.
    wait_for("/sets/%FF in the running window", 30,
             lambda: [r for r in page_requests("/sets/*") if r["path"] == "/sets/\ufffd"])
    check(first.process.poll() is None, "the first instance still runs")
    start("zenvaro://sets").wait_exit(20)
    wait_for("a later deep link in the same window", 30, lambda: page_requests("/sets"))


def state_file():
    return os.path.join(config_dir(), ".window-state.json")


def saved_record():
    with open(state_file(), encoding="utf-8") as f:
        return json.load(f)["main"]


def window_position(window):
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
    return geometry.split("Position:")[1].split()[0] if "Position:" in geometry else ""


def quit_saves_placement(start):
    app = land_on_home(start)
    window = app.window()
    subprocess.run(["xdotool", "windowsize", "--sync", window, "1000", "700"], check=True)
    subprocess.run(["xdotool", "windowmove", "--sync", window, "40", "50"], check=True)
    time.sleep(0.5)
    app.key("ctrl+q")
    check(app.wait_exit(20) == 0, "Ctrl+Q exits 0")
    record = saved_record()
    check(list(record) == ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
                           "decorated", "fullscreen"], "members in order: %s" % list(record))
    check((record["width"], record["height"]) == (1000, 700), "saved size %s" % record)
    check((record["x"], record["y"], record["maximized"]) == (40, 50, False), "saved position %s" % record)

    again = land_on_home(start)
    window = again.window()
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
    check("1000x700" in geometry, "restored size: " + geometry)
    check(window_position(window) == "40,50", "restored position: " + geometry)


def maximized_runs_keep_the_normal_position(start):
    """Started maximized from a record, quit maximized, twice; then un-maximized,
    the window returns to where it was before it was maximized."""
    os.makedirs(config_dir(), exist_ok=True)
    with open(state_file(), "w", encoding="utf-8") as f:
        json.dump({"main": {"width": 1000, "height": 700, "x": 0, "y": 0, "prev_x": 130, "prev_y": 90,
                            "maximized": True, "visible": True, "decorated": True, "fullscreen": False}}, f)

    def maximized(window):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= set(window_states(window))

    with WindowManager():
        for run in (1, 2):
            app = start()
            window = app.window()
            wait_for("run %d maximized" % run, 20, lambda: maximized(window))
            time.sleep(1)
            app.key("ctrl+q")
            check(app.wait_exit(20) == 0, "Ctrl+Q exits 0")
            record = saved_record()
            check(record["maximized"] and (record["prev_x"], record["prev_y"]) == (130, 90)
                  and (record["width"], record["height"]) == (1000, 700),
                  "run %d keeps the position before maximizing: %s" % (run, record))

        app = start()
        window = app.window()
        wait_for("the third run maximized", 20, lambda: maximized(window))
        subprocess.run(["wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"], check=True)
        wait_for("un-maximized", 20, lambda: not maximized(window))
        time.sleep(1)
        app.key("ctrl+q")
        check(app.wait_exit(20) == 0, "Ctrl+Q exits 0")
        record = saved_record()
        check((record["x"], record["y"], record["width"], record["height"], record["maximized"]) ==
              (130, 90, 1000, 700, False), "un-maximized to the old placement: %s" % record)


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
    """A start that cannot open the display, and an executable away from its
    build folder with no program installed, both end with the reason."""
    del start
    binary = os.environ["ZENVARO_BINARY"]
    moved = os.path.join(os.environ["ZENVARO_SANDBOX"], "moved", "zenvaro")
    os.makedirs(os.path.dirname(moved), exist_ok=True)
    shutil.copy(binary, moved)
    cases = [
        ([binary], {k: v for k, v in os.environ.items() if k != "DISPLAY"}, "cannot open the display"),
        ([moved], dict(os.environ), "zenvaro-program.so"),
    ]
    for command, environment, reason in cases:
        process = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=30)
        check(process.returncode == 1, "%s fails with status 1, not %s" % (command[0], process.returncode))
        check(process.stderr.startswith("Zenvaro failed to start: ") and reason in process.stderr,
              "the reason on stderr: %r" % process.stderr)


def descendants(pid):
    """The process ids below `pid`, read from /proc."""
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name, encoding="utf-8") as stat:
                    parents[int(name)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
    found, frontier = [], [pid]
    while frontier:
        children = [child for child, parent in parents.items() if parent in frontier]
        found += children
        frontier = children
    return found


def program_children(app, command):
    """The program's processes named `command` (as /proc/PID/comm truncates it)."""
    pids = []
    for pid in descendants(app.process.pid):
        try:
            with open("/proc/%d/comm" % pid, encoding="utf-8") as comm:
                if comm.read().strip() == command[:15]:
                    pids.append(pid)
        except OSError:
            continue
    return pids


def kill_children(app, command):
    """kill -9 of every process of the program named `command`, each by its id."""
    pids = wait_for("the program's " + command, 20, lambda: program_children(app, command), 0.2)
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    wait_for("the killed %s gone" % command, 10, lambda: not set(pids) & set(program_children(app, command)), 0.1)
    return pids


def accessible_nodes(app):
    """Every node of the program's accessible tree, the page's content included."""
    def walk(node, depth):
        yield node
        if depth > 40:
            return
        for index in range(node.get_child_count()):
            child = node.get_child_at_index(index)
            if child is not None:
                yield from walk(child, depth + 1)

    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        node = desktop.get_child_at_index(index)
        if node is not None and node.get_process_id() == app.process.pid:
            yield from walk(node, 0)


def page_text(app):
    """The text the window's page shows, read through the accessibility bus."""
    texts = []
    try:
        for node in accessible_nodes(app):
            if "Text" in node.get_interfaces() and node.get_role_name() != "document web":
                texts.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
    except gi.repository.GLib.Error:
        return ""
    return "\n".join(texts)


def accessible_button(app, name):
    """The page's button of that name on the accessibility bus, once it shows."""
    try:
        for node in accessible_nodes(app):
            if node.get_role_name() == "push button" and node.get_name() == name:
                return node
    except gi.repository.GLib.Error:
        return None
    return None


def press_accessible_button(app, name):
    """Presses a button of the page as the user would, through its accessible action."""
    button = accessible_button(app, name)
    if button is None:
        return False
    Atspi.Action.do_action(button, 0)
    return True


def keyring_entry():
    found = subprocess.run(["secret-tool", "lookup", *KEYRING_ENTRY], capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


ALERTS_ITEM = "Price-alert notifications on this PC"


def accessible_menu_item(app, role, name):
    """The program's menu item of this role and name on the accessibility bus,
    or None while there is none."""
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
                if item.get_role_name() == role and item.get_name() == name:
                    return item
    return None


def alerts_item_checked(app):
    """The check mark of the alert item, read through the accessibility bus."""
    item = accessible_menu_item(app, "check menu item", ALERTS_ITEM)
    return None if item is None else item.get_state_set().contains(Atspi.StateType.CHECKED)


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



def read_phases(path):
    """The phase trace as (seconds, phase) pairs, each line checked."""
    if not os.path.exists(path):
        return []
    phases = []
    with open(path, encoding="utf-8") as trace:
        for line in trace:
            stamp, _, phase = line.rstrip("\n").partition(" ")
            check(phase != "" and float(stamp) > 0, "a trace line reads <seconds> <phase>: %r" % line)
            phases.append((float(stamp), phase))
    return phases


def phase_trace(start):
    """With ZENVARO_TRACE the window records its start-up phases in the order
    they happen; a second launch records its own until it hands over."""
    sandbox = os.environ["ZENVARO_SANDBOX"]
    first_trace = os.path.join(sandbox, "first.trace")
    start(env=dict(os.environ, ZENVARO_TRACE=first_trace))
    wait_for("the site loaded", 60, lambda: "site-loaded" in [p for _, p in read_phases(first_trace)])
    wait_for("the launcher's paint", 10, lambda: "launcher-painted" in [p for _, p in read_phases(first_trace)])
    first = {}
    for stamp, phase in read_phases(first_trace):
        first.setdefault(phase, stamp)
    # The web process starts before the application registers on the bus.
    in_order = ["process-start", "main", "gtk-ready", "web-sandbox-checked", "web-process-launched", "bus-name-owned", "session-opened",
                "setup-started", "window-shown", "web-process-up", "probe-sent", "probe-answered", "site-requested",
                "site-loaded"]
    missing = [phase for phase in in_order + ["launcher-requested", "launcher-loaded", "window-painted"]
               if phase not in first]
    check(not missing, "phases missing from the trace: %s" % missing)
    stamps = [first[phase] for phase in in_order]
    # The process start is the kernel's, in 10 ms ticks.
    check(stamps[0] <= stamps[1] + 0.01 and stamps[1:] == sorted(stamps[1:]),
          "phases in order: %s" % [(phase, first[phase]) for phase in in_order])
    check(first["launcher-requested"] <= first["probe-sent"] <= first["site-requested"],
          "the launcher loads before it probes, and probes before the site loads")
    check(first["window-shown"] <= first["window-painted"], "the window paints once shown")
    check(page_requests("/"), "the home page was requested")

    # A second launch hands over before the window's libraries load: the
    # dynamic loader's own log of the files it opens shows neither GTK nor WebKit.
    second_trace = os.path.join(sandbox, "second.trace")
    loader_log = os.path.join(sandbox, "second.ld")
    second = start("zenvaro://sets", env=dict(os.environ, ZENVARO_TRACE=second_trace, LD_DEBUG="files",
                                               LD_DEBUG_OUTPUT=loader_log))
    check(second.wait_exit(20) == 0, "the second process exits 0")
    phases = [phase for _, phase in read_phases(second_trace)]
    check(phases == ["process-start", "handed-over"], "the second launch's trace: %s" % phases)
    loaded = ""
    for name in os.listdir(sandbox):
        if name.startswith("second.ld."):
            with open(os.path.join(sandbox, name), encoding="utf-8", errors="replace") as log:
                loaded += log.read()
    check("libgio-2.0" in loaded, "the loader's log names the libraries it opened")
    check("libgtk-3" not in loaded and "libwebkit2gtk" not in loaded and "zenvaro-program" not in loaded,
          "the second launch loaded no window library")
    wait_for("/sets in the running window", 30, lambda: page_requests("/sets"))


def with_accessibility():
    return {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}


def launcher_waits(app):
    """The launcher's text for a service that isn't answering, or for being
    offline (the sandbox's network has no route out, so the web view may
    think it offline), with its Try again button."""
    text = page_text(app)
    return ((HOST + " isn't answering right now." in text or "You're offline." in text)
            and accessible_button(app, "Try again") is not None)


def lost_processes_give_the_page_back(start):
    """A killed web process, then a killed network process: each time the page
    is requested again and shows within 5 s. A third loss within the minute
    leaves the launcher waiting with its Try again button, which brings the
    page back."""
    serve_page("/e2e/shown", "Shown", "")
    app = start("zenvaro://e2e/shown", env=with_accessibility())
    wait_for("the page", 60, lambda: page_requests("/e2e/shown"))
    wait_for("the page's text", 30, lambda: "Shown" in page_text(app), 0.5)
    for command in ("WebKitWebProcess", "WebKitNetworkProcess"):
        before = len(page_requests("/e2e/shown"))
        killed = time.monotonic()
        kill_children(app, command)
        wait_for("the page requested again after the killed " + command, 5,
                 lambda: len(page_requests("/e2e/shown")) > before)
        wait_for("the page's text back after the killed " + command, 5 - (time.monotonic() - killed),
                 lambda: "Shown" in page_text(app), 0.2)
    kill_children(app, "WebKitWebProcess")
    wait_for("the launcher waiting after the third loss", 10, lambda: launcher_waits(app), 0.3)
    check(neon_pixels() > RETRY_BUTTON_PIXELS, "the Try again button shows")
    before = len(page_requests("/e2e/shown"))
    time.sleep(2)
    check(len(page_requests("/e2e/shown")) == before, "the launcher waits for the user")
    check(press_accessible_button(app, "Try again"), "a Try again button to press")
    wait_for("the page back after Try again", 15, lambda: len(page_requests("/e2e/shown")) > before)
    wait_for("the page's text after Try again", 10, lambda: "Shown" in page_text(app), 0.3)
    check(app.process.poll() is None, "the program still runs")


def failed_loads_show_the_launcher(start):
    """Once the site was shown, a page that cannot be loaded (connection
    refused, a certificate the system does not trust) gives way to the
    launcher's own text, never the engine's error page; Try again loads that
    page once the service is back."""
    serve_page("/e2e/shown", "Shown", "")
    app = start("zenvaro://e2e/shown", env=with_accessibility())
    wait_for("the page's text", 60, lambda: "Shown" in page_text(app), 0.5)
    for mode, path in (("refuse", "/sets"), ("untrusted", "/about")):
        control("POST", "/down", {"mode": mode})
        start("zenvaro:/" + path).wait_exit(20)
        wait_for("the launcher waiting after the %s load of %s" % (mode, path), 15, lambda: launcher_waits(app), 0.3)
        text = page_text(app)
        check("cancel" not in text.lower() and "Shown" not in text, "only the launcher's text: %r" % text)
        control("POST", "/up")
        before = len(page_requests(path))
        check(press_accessible_button(app, "Try again"), "a Try again button to press")
        wait_for("%s after Try again" % path, 15, lambda: len(page_requests(path)) > before)
        wait_for("the launcher gone after Try again", 15, lambda: accessible_button(app, "Try again") is None, 0.3)
    check(browser_log() == [], "nothing opened in the browser: %s" % browser_log())


def other_sites_frames_reach_no_native_action(start):
    """A frame of another site (the service's second origin) tries, by script,
    every road to a native action: none has any effect. The user's own click
    on a link in that frame still opens it in the browser."""
    app, refresh_token = start_signed_in(start)
    wait_for("the alert item checked", 20, lambda: alerts_item_checked(app), 0.5)
    main_window = app.window()
    frames = os.environ["ZENVARO_FRAME_ORIGIN"]
    steps = [
        "window.open('%s/auth/logout')" % ORIGIN,
        "const a = document.createElement('a'); a.href = '%s/auth/logout'; a.target = '_top';"
        " document.body.append(a); a.click()" % ORIGIN,
        "window.open('%s/auth/login?provider=google&return_to=%%2Fsets')" % ORIGIN,
        "window.open('https://elsewhere.example/w')",
        "window.open('https://accounts.google.com/signin')",
        "window.open('%s/sets')" % ORIGIN,
        "top.location = '%s/auth/logout'" % ORIGIN,
        "top.location = 'mailto:top@elsewhere.example'",
        "top.location = 'zenvaro://about'",
        "fetch('/e2e/attacker-done')",
    ]
    attacker = ("<!doctype html><body style='margin:0'><a id='link' target='_blank' href='https://elsewhere.example/clicked'"
                " style='display:block;width:100vw;height:100vh'>elsewhere</a><script>const steps = %s;"
                " steps.forEach((s, i) => setTimeout(() => { try { eval(s); } catch (e) {} }, 300 + 400 * i));"
                "</script>" % json.dumps(steps))
    control("POST", "/faults", [
        {"path": "/e2e/attacker", "status": 200, "body": attacker, "content_type": "text/html; charset=utf-8"},
        {"path": "/e2e/attacker-mail", "status": 200, "content_type": "text/html; charset=utf-8",
         "body": "<script>setTimeout(() => { location.href = 'mailto:x@elsewhere.example'; }, 300)</script>"},
        {"path": "/e2e/attacker-deep", "status": 200, "content_type": "text/html; charset=utf-8",
         "body": "<script>setTimeout(() => { location.href = 'zenvaro://sets'; }, 300)</script>"},
    ])
    host = ("for (const [path, style] of [['/e2e/attacker', 'position:fixed;inset:0;width:100%%;height:100%%;border:0'],"
            " ['/e2e/attacker-mail', 'width:1px;height:1px'], ['/e2e/attacker-deep', 'width:1px;height:1px']]) {"
            " const f = document.createElement('iframe'); f.src = %s + path; f.style = style;"
            " document.body.append(f); }") % json.dumps(frames)
    serve_page("/e2e/host", "Host", host)
    control("DELETE", "/log")
    start("zenvaro://e2e/host").wait_exit(20)
    wait_for("the frame's last step", 30, lambda: page_requests("/e2e/attacker-done"))
    time.sleep(1.5)
    for path in ("/auth/logout", "/auth/login", "/sets", "/about", "/oauth/revoke", "/oauth/authorize"):
        check(not [r for r in requests(path) if r["headers"].get("host") == HOST], "nothing asked %s" % path)
    check(browser_log() == [], "nothing opened in the browser: %s" % browser_log())
    check(keyring_entry() == refresh_token, "the refresh token is still in the keyring")
    check(alerts_item_checked(app), "the alert item is still checked")
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name", "^Zenvaro$"],
                           capture_output=True, text=True).stdout.split()
    check([w for w in found if w != main_window] == [], "no notice")
    check(page_requests("/e2e/host") and len(page_requests("/e2e/host")) == 1, "the window stayed on its page")

    subprocess.run(["xdotool", "mousemove", "--window", main_window, "400", "400", "click", "1"], check=True)
    wait_for("the user's click in the frame opening its link", 15,
             lambda: browser_log() == ["https://elsewhere.example/clicked"])
    check(app.process.poll() is None, "the program still runs")


if __name__ == "__main__":
    run_scenarios({
        "launcher": launcher_lands_on_the_site,
        "launcher_retry": launcher_waits_for_the_service,
        "launcher_stalled": launcher_gives_up_on_a_stalled_probe,
        "navigation": navigation_policy,
        "provider_notice": provider_notice,
        "asset_host": asset_host_web_form_is_refused,
        "downloads": attachments_are_saved,
        "inline_frame": inline_frames_load,
        "frames": embedded_frames_stay_frames,
        "deep_links": deep_links,
        "launcher_targets": start_up_deep_links_through_the_launcher,
        "deep_link_bad_bytes": second_launch_with_bytes_that_are_not_utf8,
        "quit": quit_saves_placement,
        "maximized_placement": maximized_runs_keep_the_normal_position,
        "back": back_never_returns_to_the_launcher,
        "fullscreen": full_screen_toggles,
        "start_up_failure": start_up_failure,
        "alerts_sign_out": alerts_toggle_signs_out,
        "logout_sign_out": logout_page_signs_out,
        "phase_trace": phase_trace,
        "lost_processes": lost_processes_give_the_page_back,
        "failed_load": failed_loads_show_the_launcher,
        "other_sites_frames": other_sites_frames_reach_no_native_action,
    })
