#!/usr/bin/python3
"""The program's identity and placement as desktops see them, under X11 and
under Wayland (scripts/sandbox --wayland), run inside scripts/sandbox:

    identity_test.py SCENARIO PATH-TO-ZENVARO STAGE

STAGE is an install of the build (cmake --install --prefix STAGE): the
desktop-file id of its entry must be the window's Wayland app_id and the
application id GTK announces on X11, and its StartupWMClass the window's
WM_CLASS. The window is driven through the accessibility bus, which works on
both displays."""

import configparser
import json
import os
import re
import subprocess
import sys
import time

from window_harness import check, config_dir, page_requests, run_scenarios, wait_for
from window_test import accessible_menu_item

QUIT_ITEM = "Quit Zenvaro"


def stage_entries():
    folder = os.path.join(sys.argv[3], "share", "applications")
    return {name[:-len(".desktop")]: os.path.join(folder, name) for name in os.listdir(folder)}


def startup_wm_class(entry):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry, encoding="utf-8")
    return parser["Desktop Entry"]["StartupWMClass"]


def accessible_env(**extra):
    environment = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}
    environment.update(extra)
    return environment


def quit_through_the_menu(app):
    item = wait_for("the Quit menu item on the accessibility bus", 30,
                    lambda: accessible_menu_item(app, "menu item", QUIT_ITEM), 0.5)
    item.do_action(0)
    check(app.wait_exit(20) == 0, "Quit from the menu exits 0")


def x11_identity(start):
    entries = stage_entries()
    app = start(env=accessible_env())
    wait_for("the home page", 60, lambda: page_requests("/"))
    window = app.window()
    app_id = subprocess.run(["xprop", "-id", window, "_GTK_APPLICATION_ID"], capture_output=True,
                            text=True).stdout.partition("=")[2].strip().strip('"')
    check(app_id in entries, "the application id %r names an installed entry (%s)" % (app_id, sorted(entries)))
    wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True,
                              text=True).stdout.partition("=")[2]
    instance = wm_class.split(",")[0].strip().strip('"')
    check(instance == startup_wm_class(entries[app_id]),
          "WM_CLASS %s matches StartupWMClass %s" % (wm_class.strip(), startup_wm_class(entries[app_id])))
    quit_through_the_menu(app)


class LoggedApp:
    """A run whose standard error goes to a file: the protocol log is larger
    than a pipe holds."""

    def __init__(self, log, env):
        with open(log, "w", encoding="utf-8") as output:
            self.process = subprocess.Popen([os.environ["ZENVARO_BINARY"]], stdout=subprocess.DEVNULL,
                                            stderr=output, env=env)

    def wait_exit(self, seconds):
        return self.process.wait(timeout=seconds)


def wayland_identity(start):
    check(os.environ.get("GDK_BACKEND") == "wayland", "runs under Wayland")
    entries = stage_entries()
    log = os.path.join(os.environ["ZENVARO_SANDBOX"], "wayland-debug.log")
    app = LoggedApp(log, accessible_env(WAYLAND_DEBUG="1"))
    try:
        wait_for("the home page", 60, lambda: page_requests("/"))
        quit_through_the_menu(app)
    finally:
        if app.process.poll() is None:
            app.process.kill()
            app.process.wait()
    with open(log, encoding="utf-8", errors="replace") as output:
        protocol = output.read()
    app_ids = set(re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', protocol))
    check(len(app_ids) == 1, "one app_id set on the window, saw %s" % app_ids)
    app_id = app_ids.pop()
    check(app_id in entries, "the window's app_id %r is an installed entry's id (%s)" % (app_id, sorted(entries)))


def saved_record():
    with open(os.path.join(config_dir(), ".window-state.json"), encoding="utf-8") as f:
        return json.load(f)["main"]


def store_record(**record):
    os.makedirs(config_dir(), exist_ok=True)
    with open(os.path.join(config_dir(), ".window-state.json"), "w", encoding="utf-8") as f:
        json.dump({"main": dict({"visible": True, "decorated": True, "fullscreen": False}, **record)}, f)


def wayland_placement(start):
    """Size and maximized state come back on Wayland; the position an X11 start
    saw is kept, and the next X11 start goes back there."""
    check(os.environ.get("GDK_BACKEND") == "wayland", "runs under Wayland")
    position = {"x": 130, "y": 90, "prev_x": 130, "prev_y": 90}
    store_record(width=1000, height=700, maximized=False, **position)
    app = start(env=accessible_env())
    wait_for("the home page", 60, lambda: page_requests("/"))
    time.sleep(1)
    quit_through_the_menu(app)
    record = saved_record()
    check((record["width"], record["height"], record["maximized"]) == (1000, 700, False),
          "the size comes back and is kept: %s" % record)
    check({k: record[k] for k in position} == position, "the stored position is kept: %s" % record)

    store_record(width=1000, height=700, maximized=True, **position)
    app = start(env=accessible_env())
    wait_for("the home page", 60, lambda: page_requests("/"))
    time.sleep(1)
    quit_through_the_menu(app)
    record = saved_record()
    check(record["maximized"] and (record["width"], record["height"]) == (1000, 700),
          "started maximized, kept with its normal size: %s" % record)
    check({k: record[k] for k in position} == position, "the stored position is kept: %s" % record)

    app = start(env=accessible_env(GDK_BACKEND="x11"))
    window = app.window()
    geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
    check("Position: 130,90" in geometry, "the next X11 start goes back to the last real position: " + geometry)
    quit_through_the_menu(app)


if __name__ == "__main__":
    run_scenarios({
        "x11": x11_identity,
        "wayland": wayland_identity,
        "wayland_placement": wayland_placement,
    })
