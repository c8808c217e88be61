#!/usr/bin/python3
"""End-to-end scenarios of the update check and install, run inside
scripts/sandbox with the development service signing releases:
update_test.py SCENARIO PATH-TO-ZENVARO

The dialogs are read through the accessibility bus (AT-SPI), so the program
runs with its accessibility bridge on; this needs Debian's own python3 with
the Atspi bindings."""

import base64
import json
import os
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from window_harness import Failure, check, config_dir, control, requests, run_scenarios, wait_for  # noqa: E402
from window_test import alerts_item_checked, keyring_entry, revoked_at_service, start_signed_in  # noqa: E402

MANIFEST = "/download/windows/latest.json"
TAIL = "\n\nInstall it now? Zenvaro closes while the installer runs."
ACCESSIBLE = {k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"}


def walk(node):
    yield node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from walk(child)


class Dialog:
    """One open message dialog: its kind (the alert's name: Information,
    Warning, Error), its text and its buttons."""

    def __init__(self, node):
        self.kind = node.get_name()
        labels = [n for n in walk(node) if n.get_role_name() == "label"]
        self.text = "".join(n.get_text_iface().get_text(0, -1) for n in labels)
        self.buttons = [n for n in walk(node) if n.get_role_name() == "push button"]

    def button_names(self):
        return [b.get_name() for b in self.buttons]

    def press(self, name=None):
        button = self.buttons[0] if name is None else [b for b in self.buttons if b.get_name() == name][0]
        button.get_action_iface().do_action(0)


def dialogs(app):
    """The message dialogs the program shows now."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        node = desktop.get_child_at_index(index)
        if node is not None and node.get_process_id() == app.process.pid:
            # Dialogs are top-level windows; the web view's tree is not searched.
            windows = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            return [Dialog(w) for w in windows if w is not None and w.get_role_name() == "alert"]
    return []


def wait_dialog(app, what, seconds):
    return wait_for(what, seconds, lambda: dialogs(app), 0.25)[0]


def titled_windows(app):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid), "--name",
                            "^Update Zenvaro$"], capture_output=True, text=True)
    return found.stdout.split()


def recording_installer(record):
    """An installer that starts with "MZ" (a shell assignment) and writes its
    arguments to `record` when /bin/sh runs it."""
    script = "MZ=1\nprintf '%%s\\n' \"$@\" > %s.part && mv %s.part %s\n" % (record, record, record)
    return base64.b64encode(script.encode()).decode()


def record_path():
    return os.path.join(os.environ["ZENVARO_SANDBOX"], "installer-arguments")


def start_app(start):
    app = start(env=ACCESSIBLE)
    app.window()
    return app


def offer_is_accepted(start):
    record = record_path()
    control("POST", "/release", {"version": "1.0.1", "notes": "  Faster start.\n",
                                 "installer_base64": recording_installer(record)})
    started = time.monotonic()
    app = start_app(start)
    offer = wait_dialog(app, "the offer dialog", 60)
    waited = time.monotonic() - started
    check(waited >= 18, "the first check comes 20 s after start, saw %.1f s" % waited)
    check(offer.kind == "Information", "offer kind " + offer.kind)
    check(offer.text == "Zenvaro 1.0.1 is available (you have 1.0.0).\n\n  Faster start.\n" + TAIL,
          "offer text %r" % offer.text)
    check(offer.button_names() == ["Later", "Install now"], "buttons %s" % offer.button_names())
    check(titled_windows(app), "the dialog is titled Update Zenvaro")
    manifest = [r for r in requests(MANIFEST) if r["method"] == "GET"]
    check(len(manifest) == 1, "one manifest request, saw %d" % len(manifest))
    check(manifest[0]["headers"].get("accept") == "application/json", "Accept %s" % manifest[0]["headers"])
    check(manifest[0]["headers"].get("user-agent") == "zenvaro-updater/1.0.0", "agent %s" % manifest[0]["headers"])

    state_file = os.path.join(config_dir(), ".window-state.json")
    check(not os.path.exists(state_file), "no window placement saved before the install")
    offer.press("Install now")
    check(app.wait_exit(30) == 0, "the program exits 0 once the installer runs")
    check(os.path.exists(state_file), "the window placement is saved before the installer starts")
    wait_for("the installer's arguments", 10, lambda: os.path.exists(record))
    with open(record, encoding="utf-8") as f:
        arguments = f.read()
    check(arguments == "/P\n/UPDATE\n", "installer arguments %r" % arguments)
    download = [r for r in requests("/download/windows/Zenvaro_1.0.1_x64-setup.exe") if r["method"] == "GET"]
    check(len(download) == 1 and download[0]["headers"].get("accept") == "application/octet-stream",
          "one download asking for application/octet-stream: %s" % download)


def refused_install(start, release, reason):
    record = record_path()
    release = dict({"installer_base64": recording_installer(record)}, **release, version="1.0.1")
    release = {k: v for k, v in release.items() if v is not None}
    control("POST", "/release", release)
    app = start_app(start)
    wait_dialog(app, "the offer dialog", 60).press("Install now")
    failed = wait_for("the install-failed dialog", 30,
                      lambda: [d for d in dialogs(app) if d.kind == "Error"], 0.25)[0]
    check(failed.text == "The update couldn't be installed: " + reason, "failure text %r" % failed.text)
    check(len(failed.buttons) == 1, "one OK button")
    time.sleep(2)
    check(app.process.poll() is None, "the program keeps running")
    check(not os.path.exists(record), "the installer never ran")
    failed.press()
    wait_for("the dialog to close", 10, lambda: not dialogs(app))


def tampered_installer_is_refused(start):
    refused_install(start, {"tamper": True}, "the signature does not match the downloaded file")


def other_signed_version_is_refused(start):
    refused_install(start, {"signed_version": "1.0.2"},
                    "The update was signed for version 1.0.2 but the update endpoint announced version 1.0.1. "
                    "The endpoint response may have been tampered with to force installing a different release.")


def installer_that_cannot_start(start):
    # A Windows Installer package starts through msiexec.exe, which this
    # system does not have.
    refused_install(start, {"installer": "msi", "installer_base64": None}, "No such file or directory")


def manifest_requests():
    return [r for r in requests(MANIFEST) if r["method"] == "GET"]


def menu_check(app):
    app.key("alt+h")
    app.key("u")


def menu_check_reports(start):
    app = start_app(start)
    # The silent background check comes first, so it cannot overlap the menu's.
    wait_for("the background check", 40, manifest_requests, 0.5)
    time.sleep(1)
    check(not dialogs(app), "the background check reports no update silently")

    menu_check(app)
    latest = wait_dialog(app, "the up-to-date dialog", 20)
    check((latest.kind, latest.text) == ("Information", "You have the latest version of Zenvaro (1.0.0)."),
          "up-to-date dialog %s %r" % (latest.kind, latest.text))
    check(titled_windows(app), "the dialog is titled Update Zenvaro")
    latest.press()
    wait_for("the dialog to close", 10, lambda: not dialogs(app))

    control("POST", "/release", {"version": "1.0.0"})
    menu_check(app)
    same = wait_dialog(app, "the up-to-date dialog for the running version", 20)
    check(same.text == "You have the latest version of Zenvaro (1.0.0).", "same version %r" % same.text)
    same.press()
    wait_for("the dialog to close", 10, lambda: not dialogs(app))

    control("POST", "/faults", {"path": MANIFEST, "status": 500, "body": "oops", "content_type": "text/plain"})
    menu_check(app)
    failed = wait_dialog(app, "the check-failed dialog", 20)
    check((failed.kind, failed.text) == ("Warning", "Couldn't check for updates: Could not fetch a valid release "
                                         "JSON from the remote"), "failure dialog %s %r" % (failed.kind, failed.text))
    failed.press()
    wait_for("the dialog to close", 10, lambda: not dialogs(app))

    control("DELETE", "/faults")
    control("POST", "/faults", {"path": MANIFEST, "delay_ms": 3000})
    before = len(manifest_requests())
    menu_check(app)
    time.sleep(0.3)
    menu_check(app)
    wait_dialog(app, "the dialog of the first check", 20)
    time.sleep(3)
    check(len(dialogs(app)) == 1, "one dialog for two quick checks, saw %d" % len(dialogs(app)))
    check(len(manifest_requests()) == before + 1, "one manifest request for two quick checks")


# The update component's bounds (see updates/updater.hpp).
MANIFEST_LIMIT = 30
MANIFEST_CAP = 1 << 20
INSTALLER_CAP = 256 << 20
MIB = 1 << 20
INSTALLER = "/download/windows/Zenvaro_1.0.1_x64-setup.exe"


def memory_bytes(pid, field):
    with open("/proc/%d/status" % pid, encoding="utf-8") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise Failure("no %s for process %d" % (field, pid))


def reset_peak_memory(pid):
    # Linux starts the peak resident size (VmHWM) over from the current one.
    with open("/proc/%d/clear_refs" % pid, "w", encoding="utf-8") as clear:
        clear.write("5")


def start_checked(start):
    """The program once its silent background check has passed."""
    app = start_app(start)
    wait_for("the background check", 40, manifest_requests, 0.5)
    time.sleep(1)
    check(not dialogs(app), "the background check reports no update silently")
    return app


def close(app, dialog):
    dialog.press()
    wait_for("the dialog to close", 10, lambda: not dialogs(app))


def timed_menu_check(app, what, seconds):
    """A menu check's dialog and the seconds it took to appear."""
    started = time.monotonic()
    menu_check(app)
    dialog = wait_dialog(app, what, seconds)
    return dialog, time.monotonic() - started


def slow_manifest_fails_in_time(start):
    app = start_checked(start)
    manifest = json.dumps({"version": "1.0.1", "url": "https://zenvaro.test/x.exe", "signature": "s"})
    prefix = ("Couldn't check for updates: error sending request for url (https://zenvaro.test%s): "
              "Timeout was reached" % MANIFEST)
    for how in ({"trickle_bytes_per_s": 2}, {"stall": True}):
        control("DELETE", "/faults")
        control("POST", "/faults", dict({"path": MANIFEST, "status": 200, "body": manifest + " " * 200}, **how))
        before = len(manifest_requests())
        failed, waited = timed_menu_check(app, "the check-failed dialog", MANIFEST_LIMIT + 20)
        print("%s: check-failed dialog after %.1f s" % (how, waited))
        check(MANIFEST_LIMIT - 1 <= waited <= MANIFEST_LIMIT + 5,
              "%s: the check ends at its %d-second limit, took %.1f s" % (how, MANIFEST_LIMIT, waited))
        check(failed.kind == "Warning" and failed.text.startswith(prefix), "%s: %s %r" % (how, failed.kind, failed.text))
        check(len(manifest_requests()) == before + 1, "%s: one request" % how)
        close(app, failed)

    control("DELETE", "/faults")
    before = len(manifest_requests())
    latest, _ = timed_menu_check(app, "the up-to-date dialog", 20)
    check(latest.text == "You have the latest version of Zenvaro (1.0.0).", "then a check works: %r" % latest.text)
    check(len(manifest_requests()) == before + 1, "the next menu check sends a new request")


def inflating_bodies_are_refused(start):
    app = start_checked(start)
    pid = app.process.pid
    # Small on the wire; inflated, far past every cap.
    inflating = {"status": 200, "gzip_inflates_to": 2 << 30}
    larger = "the answer is larger than %d bytes" % MANIFEST_CAP
    cases = [
        ("Content-Length past the cap", {}, larger),
        ("received size past the cap", {"chunked": True}, larger),
        ("compressed and under the cap", {"gzip_inflates_to": 300 * MIB}, ""),
    ]
    for name, how, reason in cases:
        control("DELETE", "/faults")
        control("POST", "/faults", dict(inflating, path=MANIFEST, **how))
        resident = memory_bytes(pid, "VmRSS")
        reset_peak_memory(pid)
        failed, _ = timed_menu_check(app, "the check-failed dialog", 60)
        grown = memory_bytes(pid, "VmHWM") - resident
        print("%s: peak memory %.1f MiB above the start of the check" % (name, grown / MIB))
        check(failed.kind == "Warning" and failed.text.startswith("Couldn't check for updates: ") and
              reason in failed.text, "%s: %r" % (name, failed.text))
        check(grown < MANIFEST_CAP + 20 * MIB, "%s: memory grew %.1f MiB" % (name, grown / MIB))
        check(app.process.poll() is None, "%s: the program keeps running" % name)
        close(app, failed)

    record = record_path()
    control("DELETE", "/faults")
    control("POST", "/release", {"version": "1.0.1", "installer_base64": recording_installer(record)})
    control("POST", "/faults", dict(inflating, path=INSTALLER, content_type="application/octet-stream"))
    offer, _ = timed_menu_check(app, "the offer dialog", 20)
    resident = memory_bytes(pid, "VmRSS")
    reset_peak_memory(pid)
    offer.press("Install now")
    failed = wait_for("the install-failed dialog", 60, lambda: [d for d in dialogs(app) if d.kind == "Error"], 0.25)[0]
    grown = memory_bytes(pid, "VmHWM") - resident
    print("installer: peak memory %.1f MiB above the start of the download" % (grown / MIB))
    check(failed.text == "The update couldn't be installed: the signature does not match the downloaded file",
          "the body is checked as the bytes that came: %r" % failed.text)
    check(grown < INSTALLER_CAP + 20 * MIB, "installer: memory grew %.1f MiB" % (grown / MIB))
    check(app.process.poll() is None and not os.path.exists(record), "running, and the installer never ran")


def installer_downloads():
    return [r for r in requests(INSTALLER) if r["method"] == "GET"]


def two_offers_one_install_and_quit(start):
    record = record_path()
    control("POST", "/release", {"version": "1.0.1", "installer_base64": recording_installer(record)})
    control("POST", "/faults", {"path": INSTALLER, "status": 200, "body": "MZ" + "=" * 4000,
                                "content_type": "application/octet-stream", "trickle_bytes_per_s": 2})
    app = start_app(start)
    wait_dialog(app, "the background check's offer", 60)
    menu_check(app)
    offers = wait_for("two offers", 20, lambda: dialogs(app) if len(dialogs(app)) == 2 else None, 0.25)
    for offer in offers:
        offer.press("Install now")
    wait_for("the download", 10, installer_downloads, 0.25)
    time.sleep(3)
    check(len(installer_downloads()) == 1, "two accepted offers start one download, saw %d" % len(installer_downloads()))

    started = time.monotonic()
    app.key("ctrl+q")
    status = app.wait_exit(10)
    waited = time.monotonic() - started
    print("exit %.2f s after Quit during the download" % waited)
    check(status == 0 and waited <= 2, "Quit during a download exits 0 within 2 s: status %d after %.2f s"
          % (status, waited))
    check(not os.path.exists(record), "the installer never ran")


def sign_out_during_download(start):
    """Signed in, with an installer trickling in: the sign-out still reaches
    the service at once, and the next start is signed out."""
    record = record_path()
    control("POST", "/release", {"version": "1.0.1", "installer_base64": recording_installer(record)})
    control("POST", "/faults", {"path": INSTALLER, "status": 200, "body": "MZ" + "=" * 4000,
                                "content_type": "application/octet-stream", "trickle_bytes_per_s": 2})
    app, stored = start_signed_in(start)
    app.window()
    wait_dialog(app, "the background check's offer", 60).press("Install now")
    wait_for("the download", 10, installer_downloads, 0.25)
    wait_for("the alert item checked", 20, lambda: alerts_item_checked(app), 0.5)

    # The poller's first poll, 20 s after the start, rotates the token.
    refresh_token = wait_for("the first poll's rotated token in the keyring", 30,
                             lambda: keyring_entry() if keyring_entry() not in (None, stored) else None, 0.25)
    # Account menu, then its checked "Price-alert notifications" item.
    started = time.monotonic()
    app.key("alt+a")
    time.sleep(0.5)
    app.key("n")
    revoked_at_service(refresh_token)
    waited = time.monotonic() - started
    print("revoked and erased %.2f s after the sign-out, the download still trickling" % waited)
    check(waited <= 5, "the sign-out reaches the service within 5 s of the click, took %.2f s" % waited)
    app.key("ctrl+q")
    check(app.wait_exit(10) == 0, "Quit during the download exits 0")

    control("DELETE", "/faults")
    again = start(env=ACCESSIBLE)
    again.window()
    check(wait_for("the alert item", 20, lambda: alerts_item_checked(again) is not None, 0.5) is not None and
          alerts_item_checked(again) is False, "the next start is signed out")
    check(not os.path.exists(record), "the installer never ran")


if __name__ == "__main__":
    run_scenarios({
        "offer": offer_is_accepted,
        "tampered": tampered_installer_is_refused,
        "other_version": other_signed_version_is_refused,
        "cannot_start": installer_that_cannot_start,
        "menu": menu_check_reports,
        "slow_manifest": slow_manifest_fails_in_time,
        "inflating": inflating_bodies_are_refused,
        "two_offers_quit": two_offers_one_install_and_quit,
        "sign_out_download": sign_out_during_download,
    })
