"""The installed package's scenarios, run inside scripts/sandbox by
package_test.py: the program as the desktop finds and starts it."""

import configparser
import os
import signal
import subprocess
import sys

from window_harness import Failure, check, notifications, page_requests, wait_for


def entry_values(entry):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry, encoding="utf-8")
    return parser["Desktop Entry"]


def running_programs(binary):
    """PIDs of the processes that run the installed executable."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % name) == binary:
                    found.append(int(name))
            except OSError:
                continue
    return found


def environment_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as environ:
        pairs = [item.split(b"=", 1) for item in environ.read().split(b"\0") if b"=" in item]
    return {key.decode(): value.decode(errors="replace") for key, value in pairs}


def window_class(pid):
    """The WM_CLASS instance and class of the program's mapped window."""
    def find():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--class", "zenvaro"],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None
    window = wait_for("the window of process %d" % pid, 30, find, 0.2)
    shown = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True, text=True).stdout
    _, _, values = shown.partition("=")
    return [value.strip().strip('"') for value in values.split(",")]


def run_script(e2e, script, scenario, binary):
    ran = subprocess.run([sys.executable, os.path.join(e2e, script), scenario, binary])
    check(ran.returncode == 0, "%s %s against the installed program" % (script, scenario))


def self_check_and_notification(e2e, binary, app_id):
    run_script(e2e, "self_check_test.py", "all_pass", binary)
    run_script(e2e, "window_test.py", "downloads", binary)
    hints = {n["hints"].get("desktop-entry") for n in notifications()}
    check(hints == {app_id}, "the notifications name the entry %s, saw %s" % (app_id, hints))
    check(os.path.exists("/usr/share/applications/%s.desktop" % hints.pop()),
          "the notifications' desktop-entry hint names an installed entry")


def opened_the_desktop_way(binary, entry, app_id):
    handler = subprocess.run(["gio", "mime", "x-scheme-handler/zenvaro"], capture_output=True, text=True).stdout
    check("Default application for" in handler and os.path.basename(entry) in handler,
          "the installed entry handles zenvaro: links: %s" % handler)
    subprocess.run(["gio", "open", "zenvaro://sets"], check=True, timeout=30)
    wait_for("/sets in the window the desktop started", 60, lambda: page_requests("/sets"))
    programs = wait_for("the running program", 10, lambda: running_programs(binary))
    check(len(programs) == 1, "one program runs, saw %s" % programs)
    first = programs[0]
    check(environment_of(first).get("GIO_LAUNCHED_DESKTOP_FILE") == entry,
          "started through the installed entry %s" % entry)
    wm_class = window_class(first)
    check(wm_class[:1] == [entry_values(entry)["StartupWMClass"]],
          "the window's WM_CLASS %s matches the entry's StartupWMClass" % wm_class)
    check(os.path.basename(entry) == app_id + ".desktop", "the desktop-file id is the application id")

    subprocess.run(["gio", "open", "zenvaro://cards/7"], check=True, timeout=30)
    wait_for("/cards/7 in the running window", 30, lambda: page_requests("/cards/7"))
    wait_for("the second launch to end", 20, lambda: running_programs(binary) == [first])
    os.kill(first, signal.SIGTERM)
    wait_for("the program to end", 20, lambda: not running_programs(binary))


def run_all(e2e, binary, entry, app_id):
    try:
        self_check_and_notification(e2e, binary, app_id)
        opened_the_desktop_way(binary, entry, app_id)
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        for pid in running_programs(binary):
            os.kill(pid, signal.SIGTERM)
        return 1
    print("ok")
    return 0
