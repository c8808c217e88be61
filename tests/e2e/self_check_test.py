#!/usr/bin/env python3
"""End-to-end scenarios of the self-check mode, run inside scripts/sandbox:
self_check_test.py SCENARIO PATH-TO-ZENVARO"""

import json
import os
import subprocess
import time

from window_harness import (HOST, browser_log, check, config_dir, control, page_requests,
                            requests, run_scenarios, wait_for)

LABELS = [
    "launcher opens https://%s/" % HOST,
    "home page renders (title)",
    "the site sees ZenvaroWindows/1.0.0 in the user agent",
    "/signin loads in the window",
    None,  # check 5's label depends on the service's providers
    "/signin offers Apple when the server has it open (as a /auth/login link)",
    "cookies are enabled",
    "Web Push reported (WebView2: absent on Windows)",
    "Apple button -> browser sign-in (not in the window)",
    "other sites -> default browser",
    "Google's sign-in page never loads in the window",
    "Stripe Checkout -> default browser",
    "cancelled navigations leave the page where it was",
    "window.open on the site navigates this window",
    "zenvaro://sets opens /sets",
    "remote page cannot call app commands (IPC denied)",
]
FORM_OPEN = "/signin shows the site's email + password form"
FORM_CLOSED = "/signin: email sign-in not open on this server (form correctly absent)"


def report_path(name):
    return os.path.join(os.environ["ZENVARO_SANDBOX"], name)


def run_self_check(binary, report, seconds=300):
    environment = dict(os.environ, ZENVARO_SMOKE=report)
    started = time.monotonic()
    process = subprocess.run([binary], env=environment, capture_output=True, text=True, timeout=seconds)
    check(os.path.exists(report), "no report; the run exited %d after %.1f s: %s"
          % (process.returncode, time.monotonic() - started, process.stderr[-2000:]))
    return process.returncode, time.monotonic() - started


def read_report(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    check(not text.endswith("\n"), "no trailing line break")
    report = json.loads(text)
    # Members sorted by name at every level, two-space indentation.
    check(text == json.dumps(report, indent=2, sort_keys=True, ensure_ascii=False), "sorted, two-space layout")
    check(list(report) == ["app", "checks", "events", "ok", "platform"], "report members %s" % list(report))
    check(report["app"] == "1.0.0" and report["platform"] == "windows", "app and platform")
    names = [c["name"] for c in report["checks"]]
    check(len(names) == 16, "sixteen checks, got %d" % len(names))
    for label, name in zip(LABELS, names):
        check(label is None or label == name, "label %r, expected %r" % (name, label))
    return report


def failed(report):
    return [c["name"] for c in report["checks"] if not c["pass"]]


def all_checks_pass(start):
    del start
    binary = os.environ["ZENVARO_BINARY"]
    code, _ = run_self_check(binary, report_path("report.json"))
    report = read_report(report_path("report.json"))
    check(code == 0 and report["ok"], "exit %d, failed %s" % (code, failed(report)))
    check(report["checks"][4]["name"] == FORM_OPEN, "check 5 label")
    check(report["checks"][15]["detail"] == "absent", "no bridge on the service's pages")
    apple = [e for e in report["events"] if e["kind"] == "navigation" and "provider=apple" in e["url"]]
    check(apple and apple[-1]["decision"] == {"browser-sign-in": {"provider": "apple", "return_to": "/collection"}},
          "the Apple navigation is recorded as a browser sign-in")
    check(browser_log() == [], "no browser started: %s" % browser_log())
    check(not os.path.exists(os.path.join(config_dir(), ".window-state.json")), "no window state written")
    keyring = subprocess.run(["secret-tool", "search", "--all", "user", "oauth-refresh-token"],
                             capture_output=True, text=True)
    check(keyring.stdout.strip() == "", "the keyring is untouched")


def email_sign_in_closed(start):
    del start
    control("POST", "/settings", {"email_signin": False, "web_providers": True})
    code, _ = run_self_check(os.environ["ZENVARO_BINARY"], report_path("report.json"))
    report = read_report(report_path("report.json"))
    check(report["checks"][4]["name"] == FORM_CLOSED and report["checks"][4]["pass"], "check 5 under its other label")
    check(code == 0, "exit %d, failed %s" % (code, failed(report)))


def web_providers_closed(start):
    del start
    control("POST", "/settings", {"web_providers": False})
    code, _ = run_self_check(os.environ["ZENVARO_BINARY"], report_path("report.json"))
    report = read_report(report_path("report.json"))
    check(report["checks"][5]["pass"], "check 6 passes with web providers closed")
    check(code == 0, "exit %d, failed %s" % (code, failed(report)))


def service_down(start):
    del start
    control("POST", "/down", {"mode": "refuse"})
    code, seconds = run_self_check(os.environ["ZENVARO_BINARY"], report_path("report.json"), 400)
    report = read_report(report_path("report.json"))
    check(code == 1 and not report["ok"], "a down service fails the run")
    check(not report["checks"][0]["pass"] and report["checks"][0]["detail"] is None, "check 1 times out")
    check(seconds < 360, "the run ends after its waits (%.0f s)" % seconds)


def beside_a_normal_instance(start):
    normal = start()
    wait_for("the normal instance's home page", 60, lambda: page_requests("/"))
    environment = dict(os.environ, ZENVARO_SMOKE="")
    process = subprocess.run([os.environ["ZENVARO_BINARY"]], env=environment, capture_output=True, timeout=300)
    # An empty value switches the mode on: its own window runs the checks
    # instead of handing over to the running instance.
    check(process.returncode == 0, "the self-check beside a normal instance exits %d" % process.returncode)
    check(normal.process.poll() is None, "the normal instance still runs")
    # A hand-over to the running instance would also exit 0; the checks' own
    # requests show that the run really happened.
    check([r for r in requests("/v1/auth/providers") if r["method"] == "GET"], "the checks ran")
    check(page_requests("/signin"), "the self-check window loaded /signin")


if __name__ == "__main__":
    run_scenarios({
        "all_pass": all_checks_pass,
        "email_closed": email_sign_in_closed,
        "web_closed": web_providers_closed,
        "service_down": service_down,
        "beside_normal": beside_a_normal_instance,
    })
