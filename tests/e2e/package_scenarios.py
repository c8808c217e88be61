"""The installed package's scenarios, run inside scripts/sandbox by
package_test.py: the program as the desktop finds and starts it."""

import base64
import configparser
import os
import signal
import subprocess
import sys
import time

from update_test import ACCESSIBLE, MANIFEST, TAIL, dialogs, menu_check, wait_dialog
from window_harness import App, Failure, check, control, notifications, page_requests, requests, wait_for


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
    # Each scenario reads the service's log as its own.
    control("POST", "/reset")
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
    control("POST", "/reset")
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


def install_recording_package_installer():
    """The desktop's handler of Debian packages: it copies the package it is
    given beside the sandbox, where the scenario reads it."""
    opened = os.path.join(os.environ["ZENVARO_SANDBOX"], "opened-package")
    script = os.path.join(os.environ["ZENVARO_SANDBOX"], "record-package-installer")
    with open(script, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" > %s.name && cp \"$1\" %s.part && mv %s.part %s\n"
                % (opened, opened, opened, opened))
    os.chmod(script, 0o755)
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "record-package-installer.desktop"), "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recording package installer\nExec=%s %%f\n"
                "MimeType=application/vnd.debian.binary-package;\nNoDisplay=true\n" % script)
    # The user's choice for Debian packages, as a desktop with a software
    # centre has it.
    mimeapps = os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list")
    with open(mimeapps, encoding="utf-8") as f:
        choices = f.read()
    with open(mimeapps, "w", encoding="utf-8") as f:
        f.write(choices.replace("[Default Applications]\n", "[Default Applications]\n"
                                "application/vnd.debian.binary-package=record-package-installer.desktop\n"))
    return opened


def packaged_update(binary, package):
    """A copy from the package takes the release's Debian package, verified,
    to the desktop's package installer; a release with Windows installers
    alone offers it nothing."""
    control("POST", "/reset")
    opened = install_recording_package_installer()
    with open(package, "rb") as f:
        package_bytes = f.read()
    control("POST", "/release", {"version": "1.0.1", "installer_base64": base64.b64encode(package_bytes).decode(),
                                 "platform_keys": ["linux-x86_64-deb"]})
    app = App(binary, env=ACCESSIBLE)
    try:
        offer = wait_dialog(app, "the offer dialog", 60)
        check(offer.text == "Zenvaro 1.0.1 is available (you have 1.0.0)." + TAIL, "offer text %r" % offer.text)
        offer.press("Install now")
        failed = wait_for("the program's exit or a failure", 60, lambda: app.process.poll() is not None or [
            d.text for d in dialogs(app) if d.kind == "Error"], 0.25)
        check(failed is True, "the install failed: %s" % failed)
        check(app.wait_exit(5) == 0, "the program exits 0 once the package installer runs")
        wait_for("the package at the package installer", 20, lambda: os.path.exists(opened))
        with open(opened, "rb") as f:
            check(f.read() == package_bytes, "the package installer got the published package")
        with open(opened + ".name", encoding="utf-8") as f:
            check(f.read().strip().endswith(".deb"), "the package's file is named .deb")
    finally:
        app.stop()

    control("DELETE", "/log")
    control("POST", "/release", {"version": "1.0.1"})
    app = App(binary, env=ACCESSIBLE)
    try:
        wait_for("the background check", 40, lambda: [r for r in requests(MANIFEST) if r["method"] == "GET"], 0.5)
        time.sleep(1)
        check(not dialogs(app), "the background check offers no Windows installer")
        menu_check(app)
        failed = wait_dialog(app, "the check-failed dialog", 20)
        check(failed.text == "Couldn't check for updates: the platform `linux-x86_64-deb` was not found on the "
              "response `platforms` object", "check-failed text %r" % failed.text)
        check(not [r for r in requests("/download/*") if r["path"].endswith(".exe")], "no installer downloaded")
    finally:
        app.stop()


def run_all(e2e, binary, entry, app_id):
    try:
        self_check_and_notification(e2e, binary, app_id)
        opened_the_desktop_way(binary, entry, app_id)
        packaged_update(binary, os.environ["ZENVARO_TEST_PACKAGE"])
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        for pid in running_programs(binary):
            os.kill(pid, signal.SIGTERM)
        return 1
    print("ok")
    return 0
