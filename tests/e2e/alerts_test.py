#!/usr/bin/env python3
"""End-to-end scenarios of the price-alert poller, run inside scripts/sandbox
against the development service: alerts_test.py SCENARIO BINARY

poller_* scenarios run the program's own poller through alerts_driver (BINARY),
passing each of its waits by hand; program_* scenarios start the program itself
(BINARY) with a refresh token in the sandbox's keyring and read the
notification daemon's record."""

import datetime
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import urllib.parse
import urllib.request

from window_harness import (KEYRING_ENTRY, LISTING, ORIGIN, App, Failure, check, config_dir, control, notifications,
                            requests, resident_bytes, run_fresh_scenario, wait_for)

BINARY = None if LISTING else sys.argv[2]
FALLBACK = "Your price alert fired. Open Zenvaro for the details."
SEEN = "alerts-seen.json"


def add_alert(**alert):
    control("POST", "/alerts", alert)


def fault(**members):
    control("POST", "/faults", members)


def events_requested():
    return [r["path"] for r in requests("/v1/me/alerts/*") if r["path"].endswith("/events")]


def token_posts():
    return [r for r in requests("/oauth/token") if r["method"] == "POST"]


def read_seen(folder):
    """The seen file's map, after checking it is written compactly."""
    with open(os.path.join(folder, SEEN), encoding="utf-8") as seen:
        text = seen.read()
    value = json.loads(text)
    check(text == json.dumps(value, separators=(",", ":"), ensure_ascii=False),
          "the seen file is compact JSON without escapes beyond the fixed set: %r" % text)
    left = [name for name in os.listdir(folder) if name.startswith(SEEN + ".")]
    check(not left, "no temporary file is left: %s" % left)
    return value


class Poller:
    """One run of alerts_driver; each poll passes one wait."""

    def __init__(self, folder, refresh_token):
        self.process = subprocess.Popen([BINARY, folder, refresh_token], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()
        first = self.next()
        check(first.get("wait") == 20 and first["notifications"] == [], "first the 20-second delay: %s" % first)

    def read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def next(self):
        try:
            return self.lines.get(timeout=60)
        except queue.Empty:
            raise Failure("the driver printed nothing: %s" % self.process.stderr.read()
                          if self.process.poll() is not None else "the driver printed nothing within 60 s")

    def poll(self):
        """Passes the pending wait; the line printed when the poller waits or ends next."""
        self.process.stdin.write("go\n")
        self.process.stdin.flush()
        return self.next()

    def polled(self):
        """One poll that ends in the 900-second interval; its notifications."""
        line = self.poll()
        check(line.get("wait") == 900, "the interval follows a poll: %s" % line)
        return [tuple(n) for n in line["notifications"]]

    def stop(self):
        if self.process.poll() is None:
            try:
                # Unbuffered: nothing is left to flush if the pipe is gone.
                os.write(self.process.stdin.fileno(), b"quit\n")
            except BrokenPipeError:
                pass  # the driver ended on its own meanwhile, as it does when the poller ends
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                raise Failure("the driver did not end on quit")
        check(self.process.returncode == 0, "the driver ended with status %d: %s"
              % (self.process.returncode, self.process.stderr.read()))


def with_poller(scenario, seen=None):
    """Runs scenario(poller, folder) with a fresh refresh token and, if given, seen-file text."""
    folder = tempfile.mkdtemp(prefix="zenvaro-alerts.")
    if seen is not None:
        with open(os.path.join(folder, SEEN), "w", encoding="utf-8") as out:
            out.write(seen)
    poller = Poller(folder, control("POST", "/tokens")["refresh_token"])
    try:
        scenario(poller, folder)
    finally:
        poller.stop()


# --- the poller, wait by wait -----------------------------------------------

def poller_first_run():
    add_alert(id="a1", card_name="Ember Drake", set_name="Ashen Tides", last_fired_at="2026-01-01T00:00:00Z")
    add_alert(id="a2", card_name="Tide Caller", last_fired_at="2026-01-02T00:00:00Z")
    add_alert(id="a3", last_fired_at="2026-01-03T00:00:00Z")
    add_alert(id="n1", card_name="Never", last_fired_at=None)
    add_alert(id="n2", card_name="Nor this")

    def scenario(poller, folder):
        check(poller.polled() == [], "no baseline: the first poll shows nothing")
        check(read_seen(folder) == {"a1": "2026-01-01T00:00:00Z", "a2": "2026-01-02T00:00:00Z",
                                    "a3": "2026-01-03T00:00:00Z"}, "the baseline holds the stamped alerts")
        check(events_requested() == [], "no events request without a notification")

        control("POST", "/alerts/fire", {"id": "a2", "message": "Tide Caller fell to $4.10"})
        check(poller.polled() == [("Price alert: Tide Caller", "Tide Caller fell to $4.10")], "a changed stamp")
        check(poller.polled() == [], "an unchanged stamp is not announced again")
        stamp = read_seen(folder)["a2"]
        check(stamp != "2026-01-02T00:00:00Z", "the new stamp is stored")

        # An alert that leaves the list drops out of the map; back with the same stamp it is new.
        control("DELETE", "/alerts?id=a1")
        check(poller.polled() == [], "a removed alert is not announced")
        check("a1" not in read_seen(folder), "a removed alert leaves the seen file")
        add_alert(id="a1", card_name="Ember Drake", set_name="Ashen Tides", last_fired_at="2026-01-01T00:00:00Z",
                  events=[])
        check(poller.polled() == [("Price alert: Ember Drake (Ashen Tides)", FALLBACK)], "a returning alert")
        # Null and missing stamps: never announced, never stored.
        check(set(read_seen(folder)) == {"a1", "a2", "a3"}, "only stamped alerts are stored")

    with_poller(scenario)


def poller_messages():
    add_alert(id="plain-1", card_name="Ember Drake", set_name="Ashen Tides", last_fired_at="s1",
              events=[{"message": "Ember Drake fell to $38.00"}, {"message": "older"}])
    add_alert(id="under_score", card_name="Tide Caller", last_fired_at="s2", events=[{"message": "never read"}])
    add_alert(id="dot.ted", last_fired_at="s3", events=[{"message": "never read"}])
    add_alert(id="\u00e9t\u00e9", set_name="Ashen Tides", last_fired_at="s4", events=[{"message": "never read"}])
    add_alert(id="empty-events", card_name="", last_fired_at="s5", events=[])
    add_alert(id="null-first", card_name="Null", last_fired_at="s6",
              events=[{"message": None}, {"message": "a later message"}])
    add_alert(id="empty-message", card_name="Empty", last_fired_at="s7", events=[{"message": ""}])
    add_alert(id="failing", card_name="Failing", last_fired_at="s8", events=[{"message": "unseen"}])
    add_alert(id="no-stamp", card_name="Quiet", last_fired_at=None, events=[{"message": "quiet"}])
    add_alert(id="absent-message", card_name="Absent", last_fired_at="s9", events=[{}])
    fault(path="/v1/me/alerts/failing/events", status=500, body={"error": "server_error"})

    def scenario(poller, folder):
        shown = poller.polled()
        check(shown == [
            ("Price alert: Ember Drake (Ashen Tides)", "Ember Drake fell to $38.00"),
            ("Price alert: Tide Caller", FALLBACK),
            ("Zenvaro price alert", FALLBACK),
            ("Zenvaro price alert", FALLBACK),
            ("Price alert: ", FALLBACK),
            ("Price alert: Null", FALLBACK),
            ("Price alert: Empty", ""),
            ("Price alert: Failing", FALLBACK),
            ("Price alert: Absent", FALLBACK),
        ], "one notification per fired alert, in list order: %s" % shown)
        check(events_requested() == ["/v1/me/alerts/%s/events" % i for i in
                                     ("plain-1", "empty-events", "null-first", "empty-message", "failing",
                                      "absent-message")], "events asked for plain ids only: %s" % events_requested())
        listed = requests("/v1/me/alerts")[-1]
        bearer = listed["headers"].get("authorization", "")
        check(bearer.startswith("Bearer ") and len(bearer) > 7, "the list carries the bearer token")
        check(all(r["headers"].get("authorization") == bearer and r["method"] == "GET" and not r.get("query")
                  for r in requests("/v1/me/alerts/*")), "events: GET with the same bearer, no query")
        check(read_seen(folder) == {"plain-1": "s1", "under_score": "s2", "dot.ted": "s3", "\u00e9t\u00e9": "s4",
                                    "empty-events": "s5", "null-first": "s6", "empty-message": "s7",
                                    "failing": "s8", "absent-message": "s9"}, "the seen file, non-ASCII unescaped")

    with_poller(scenario, seen="{}")


def poller_bad_answers():
    add_alert(id="a1", card_name="Ember Drake", last_fired_at="s1", events=[{"message": "fired"}])
    baseline = '{"a1":"s0"}'
    bad = [
        {"status": 200, "body": '{"alerts":[]}'},
        {"status": 200, "body": '{"items":[{"card_name":"no id","last_fired_at":"s1"}]}'},
        {"status": 200, "body": '{"items":[{"id":"a1","last_fired_at":"s1"}]} trailing'},
        {"status": 200, "body": '{"items":[{"id":"a1","id":"a2","last_fired_at":"s1"}]}'},
        {"status": 200, "body": '{"items":[],"items":[{"id":"a1","last_fired_at":"s1"}]}'},
        {"status": 200, "body": "not json", "content_type": "text/plain"},
        {"status": 404, "body": {"error": "not_found"}},
        {"status": 500, "body": {"error": "server_error"}},
        {"status": 503, "body": "down", "content_type": "text/plain"},
    ]

    def scenario(poller, folder):
        for answer in bad:
            fault(path="/v1/me/alerts", method="GET", times=1, **answer)
            check(poller.polled() == [], "nothing shown for %s" % answer)
            with open(os.path.join(folder, SEEN), encoding="utf-8") as seen:
                check(seen.read() == baseline, "the seen file is kept for %s" % answer)
        check(events_requested() == [], "no events request after a failed list")
        check(poller.polled() == [("Price alert: Ember Drake", "fired")], "the next good answer is compared")
        check(read_seen(folder) == {"a1": "s1"}, "then the file is rewritten")

    with_poller(scenario, seen=baseline)


MIB = 1024 * 1024
# AddressSanitizer keeps freed memory in its quarantine and pads every block:
# under it the resident figures are the sanitizer's, not the program's, and
# only the rest of each check holds.
SANITIZED = not LISTING and "libasan" in subprocess.run(["ldd", BINARY], capture_output=True, text=True).stdout


def check_memory(settled, peak, after, figures):
    if SANITIZED:
        return
    check(peak - settled <= 32 * MIB, "memory within 32 MiB of its settled value: %s" % figures)
    check(after - settled <= 16 * MIB, "memory back within 16 MiB: %s" % figures)


class PeakWatch:
    """Samples a process's resident memory every 5 ms until stopped."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = resident_bytes(pid)
        self.running = True
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while self.running:
            self.peak = max(self.peak, resident_bytes(self.pid))
            threading.Event().wait(0.005)

    def stop(self):
        self.running = False
        self.thread.join(timeout=5)
        return self.peak


def poller_oversized_answers():
    """Answers padded far past each cap, sent at once with a Content-Length and
    chunked without one: each is refused with the memory kept near its settled
    value, the driver goes on, and the next normal answer works."""
    token = {"access_token": "a", "refresh_token": "r", "expires_in": 3600, "token_type": "Bearer"}
    fired = iter(["s%d" % n for n in range(1, 100)])
    add_alert(id="a1", card_name="Ember Drake", last_fired_at=next(fired), events=[{"message": "fired"}])
    report = []

    def oversized(poller, what, padded_fault, polls_before=()):
        for chunked in (False, True):
            for extra in polls_before:
                fault(**extra)
                poller.polled()
            settled = resident_bytes(poller.process.pid)
            watch = PeakWatch(poller.process.pid)
            fault(times=1, status=200, chunked=chunked, **padded_fault)
            shown = poller.polled()
            peak = watch.stop()
            threading.Event().wait(0.5)
            after = resident_bytes(poller.process.pid)
            report.append("%s%s: settled %.1f MiB, peak +%.1f MiB, after +%.1f MiB"
                          % (what, " (chunked)" if chunked else "", settled / MIB, (peak - settled) / MIB,
                             (after - settled) / MIB))
            check(poller.process.poll() is None, "the driver runs after the oversized %s" % what)
            check_memory(settled, peak, after, report[-1])
            yield shown

    def scenario(poller, folder):
        check(poller.polled() == [("Price alert: Ember Drake", "fired")], "a first normal poll")
        for shown in oversized(poller, "alert list", dict(path="/v1/me/alerts", method="GET", body={"items": []},
                                                              pad_bytes=134_000_000)):
            check(shown == [], "a refused list shows nothing")
            add_alert(id="a1", card_name="Ember Drake", last_fired_at=next(fired))
            check(poller.polled() == [("Price alert: Ember Drake", "fired")], "the next list works")
        add_alert(id="a1", card_name="Ember Drake", last_fired_at=next(fired))
        for shown in oversized(poller, "events", dict(path="/v1/me/alerts/a1/events", method="GET",
                                                          body={"items": []}, pad_bytes=50_000_000)):
            check(shown == [("Price alert: Ember Drake", FALLBACK)], "refused events give the fallback: %s" % shown)
            add_alert(id="a1", card_name="Ember Drake", last_fired_at=next(fired))
            check(poller.polled() == [("Price alert: Ember Drake", "fired")], "the next events work")
            add_alert(id="a1", card_name="Ember Drake", last_fired_at=next(fired))
        # A 401 on the list drops the access token, so the next poll refreshes.
        unauthorized = dict(path="/v1/me/alerts", method="GET", times=1, status=401, body={"error": "unauthorized"})
        for shown in oversized(poller, "token answer", dict(path="/oauth/token", method="POST", body=token,
                                                                pad_bytes=100_000_000),
                               polls_before=[unauthorized]):
            check(shown == [], "a refused refresh lists nothing")
            check(poller.polled() == [("Price alert: Ember Drake", "fired")], "the next refresh works")
            add_alert(id="a1", card_name="Ember Drake", last_fired_at=next(fired))
        print("\n".join(report))

    with_poller(scenario, seen='{"a1":"s0"}')


def poller_session():
    add_alert(id="a1", card_name="Ember Drake", last_fired_at="s1")

    def scenario(poller, folder):
        first = poller.poll()
        check(first.get("wait") == 900 and first["signed_in"], "a first poll: %s" % first)
        check(len(token_posts()) == 1, "the first poll refreshed once")
        rotated = first["refresh_token"]
        check(rotated, "a rotated refresh token is kept")

        # A 401 on the list drops only the access token: the refresh token stays.
        fault(path="/v1/me/alerts", method="GET", times=1, status=401, body={"error": "unauthorized"})
        line = poller.poll()
        check(line.get("wait") == 900 and line["refresh_token"] == rotated and line["signed_in"],
              "a 401 keeps the session: %s" % line)
        check(len(token_posts()) == 1, "no refresh within that poll")
        refused = requests("/v1/me/alerts")[-1]["headers"]["authorization"]
        line = poller.poll()
        check(len(token_posts()) == 2, "the next poll refreshes")
        check(requests("/v1/me/alerts")[-1]["headers"]["authorization"] != refused,
              "and lists with the new access token")
        rotated = line["refresh_token"]

        # Any other refresh failure waits for the next interval.
        control("DELETE", "/log")
        fault(path="/v1/me/alerts", method="GET", times=1, status=401, body={"error": "unauthorized"})
        poller.polled()
        fault(path="/oauth/token", times=1, status=500, body={"error": "server_error"})
        line = poller.poll()
        check(line.get("wait") == 900 and line["signed_in"] and line["refresh_token"] == rotated,
              "a 500 on the refresh keeps the session: %s" % line)
        check(len(requests("/v1/me/alerts")) == 1, "no list request without an access token")

        # The service refuses the refresh token: the poller ends and clears the mark.
        body = urllib.parse.urlencode({"token": rotated, "client_id": "zenvaro-windows"}).encode()
        urllib.request.urlopen(urllib.request.Request(ORIGIN + "/oauth/revoke", data=body, method="POST"),
                               timeout=10).close()
        control("DELETE", "/log")
        line = poller.poll()
        check(line == {"ended": True, "notifications": [], "checked": False, "signed_in": False,
                       "refresh_token": None}, "invalid_grant ends the poller: %s" % line)
        check(len(token_posts()) == 1 and not requests("/v1/me/alerts"), "one refresh, no list")

    with_poller(scenario)


def poller_duplicate_id():
    add_alert(id="a1", card_name="Ember Drake", last_fired_at="2026-01-01T00:00:00Z",
              events=[{"message": "Ember Drake fell to $38.00"}])
    control("POST", "/alerts/duplicate", {"id": "a1", "last_fired_at": "2026-01-05T00:00:00Z"})
    add_alert(id="a2", card_name="Tide Caller", last_fired_at="2026-01-02T00:00:00Z")
    listed = [(a["id"], a["last_fired_at"]) for a in control("GET", "/alerts")]
    check(len(listed) == 2, "the store holds two alerts: %s" % listed)
    folder = tempfile.mkdtemp(prefix="zenvaro-alerts.")
    with open(os.path.join(folder, SEEN), "w", encoding="utf-8") as out:
        out.write('{"a2":"2026-01-02T00:00:00Z"}')

    def first_run(poller, folder):
        check(poller.polled() == [("Price alert: Ember Drake", "Ember Drake fell to $38.00")],
              "an id listed twice is announced once")
        check(read_seen(folder) == {"a1": "2026-01-05T00:00:00Z", "a2": "2026-01-02T00:00:00Z"},
              "the later entry's stamp is remembered")
        check(poller.polled() == [], "and not announced again on the next poll")

    def after_restart(poller, folder):
        check(poller.polled() == [], "nor after a restart")
        control("POST", "/alerts/fire", {"id": "a1", "message": "not the deciding entry"})
        check(poller.polled() == [], "a new stamp on the earlier entry changes nothing")
        control("POST", "/alerts/duplicate", {"id": "a1", "last_fired_at": "2026-01-06T00:00:00Z"})
        check(poller.polled() == [("Price alert: Ember Drake", "not the deciding entry")],
              "a new stamp on the later entry is one new firing")
        check(poller.polled() == [], "announced once")

    for scenario in (first_run, after_restart):
        poller = Poller(folder, control("POST", "/tokens")["refresh_token"])
        try:
            scenario(poller, folder)
        finally:
            poller.stop()


# --- the program --------------------------------------------------------------

def keyring_store(secret):
    subprocess.run(["secret-tool", "store", "--label=Zenvaro test", *KEYRING_ENTRY], input=secret, text=True,
                   check=True)


def keyring_lookup():
    found = subprocess.run(["secret-tool", "lookup", *KEYRING_ENTRY], capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


def start_program():
    refresh_token = control("POST", "/tokens")["refresh_token"]
    keyring_store(refresh_token)
    app = App(BINARY, env={k: v for k, v in os.environ.items() if k != "NO_AT_BRIDGE"})
    return app, refresh_token


def seen_path():
    return os.path.join(config_dir(), SEEN)


def program_notifies():
    add_alert(id="a1", card_name="Ember Drake", set_name="Ashen Tides", last_fired_at="2026-01-01T00:00:00Z",
              events=[{"message": "Ember Drake fell to $38.00"}])
    add_alert(id="a_2", last_fired_at="2026-01-02T00:00:00Z", events=[{"message": "never read"}])
    add_alert(id="a3", card_name="Quiet", last_fired_at=None)
    os.makedirs(config_dir(), exist_ok=True)
    with open(seen_path(), "w", encoding="utf-8") as out:
        out.write("{}")
    started = datetime.datetime.now(datetime.timezone.utc)
    app, refresh_token = start_program()
    try:
        wait_for("two notifications", 90, lambda: len(notifications()) >= 2, 0.5)
        listed = requests("/v1/me/alerts")
        check(len(listed) == 1, "one poll so far")
        shown = notifications()
        check([(n["summary"], n["body"]) for n in shown] ==
              [("Price alert: Ember Drake (Ashen Tides)", "Ember Drake fell to $38.00"), ("Zenvaro price alert", FALLBACK)],
              "summaries and bodies in list order: %s" % shown)
        for n in shown:
            check(n["app_name"] == "Zenvaro" and n["app_icon"] == "" and n["actions"] == [] and n["replaces_id"] == 0
                  and n["hints"] == {"desktop-entry": "app.zenvaro.desktop"} and n["expire_timeout"] == -1,
                  "nothing set beyond the title, the body and the sender: %s" % n)
        wait_for("the seen file rewritten", 10, lambda: os.path.getsize(seen_path()) > 2, 0.2)
        check(read_seen(config_dir()) == {"a1": "2026-01-01T00:00:00Z", "a_2": "2026-01-02T00:00:00Z"}, "seen file")
        polled_at = datetime.datetime.fromisoformat(listed[0]["time"].replace("Z", "+00:00"))
        check((polled_at - started).total_seconds() >= 20, "the first poll came 20 seconds after start")
        # The keyring is written on a thread of its own, after the refresh.
        wait_for("the rotated refresh token in the keyring", 10,
                 lambda: keyring_lookup() not in (None, "", refresh_token), 0.2)
        check(app.process.poll() is None, "the program still runs")
    finally:
        app.stop()


def program_baseline():
    add_alert(id="a1", card_name="Ember Drake", last_fired_at="2026-01-01T00:00:00Z",
              events=[{"message": "Ember Drake fell to $38.00"}])
    check(not os.path.exists(seen_path()), "no seen file at start")
    app, _ = start_program()
    try:
        wait_for("the baseline written", 90, lambda: os.path.exists(seen_path()), 0.5)
        check(read_seen(config_dir()) == {"a1": "2026-01-01T00:00:00Z"}, "the baseline")
        check(notifications() == [], "the first poll without a baseline shows nothing")
        check(events_requested() == [], "and asks for no events")
    finally:
        app.stop()


def program_long_answers():
    """The program itself: one alert's events padded far past their cap give
    the fallback body, a long message within the cap is cut to what a
    notification shows, and the main process's memory stays near its
    settled value throughout."""
    add_alert(id="a1", card_name="Padded", last_fired_at="2026-01-01T00:00:00Z", events=[{"message": "unread"}])
    add_alert(id="a2", card_name="Long", last_fired_at="2026-01-02T00:00:00Z",
              events=[{"message": "y" * 600_000}])
    add_alert(id="a3", card_name="Short", last_fired_at="2026-01-03T00:00:00Z", events=[{"message": "z" * 500}])
    fault(path="/v1/me/alerts/a1/events", method="GET", status=200, body={"items": []}, pad_bytes=50_000_000)
    os.makedirs(config_dir(), exist_ok=True)
    with open(seen_path(), "w", encoding="utf-8") as out:
        out.write("{}")
    app, _ = start_program()
    try:
        wait_for("the home page", 60, lambda: [r for r in requests("/") if r["method"] == "GET"], 0.5)
        threading.Event().wait(5)
        check(not requests("/v1/me/alerts"), "no poll yet")
        settled = resident_bytes(app.process.pid)
        watch = PeakWatch(app.process.pid)
        wait_for("three notifications", 60, lambda: len(notifications()) >= 3, 0.2)
        threading.Event().wait(1)
        peak = watch.stop()
        after = resident_bytes(app.process.pid)
        figures = ("program: settled %.1f MiB, peak +%.1f MiB, after +%.1f MiB"
                   % (settled / MIB, (peak - settled) / MIB, (after - settled) / MIB))
        print(figures)
        shown = [(n["summary"], n["body"]) for n in notifications()]
        check(shown == [("Price alert: Padded", FALLBACK), ("Price alert: Long", "y" * 500 + "\u2026"),
                        ("Price alert: Short", "z" * 500)], "bodies: %s" % [(t, b[:40], len(b)) for t, b in shown])
        check(app.process.poll() is None, "the program runs")
        check_memory(settled, peak, after, figures)
    finally:
        app.stop()


MARKUP_MESSAGE = "Price < $40 & <b>up</b>"


def notify_markup_message(escaped):
    add_alert(id="a1", card_name="Ember & <i>Drake</i>", last_fired_at="2026-01-01T00:00:00Z",
              events=[{"message": MARKUP_MESSAGE}])
    os.makedirs(config_dir(), exist_ok=True)
    with open(seen_path(), "w", encoding="utf-8") as out:
        out.write("{}")
    app, _ = start_program()
    try:
        wait_for("the notification", 90, lambda: notifications(), 0.5)
        shown = notifications()
        check(len(shown) == 1, "one notification: %s" % shown)
        check(shown[0]["summary"] == "Price alert: Ember & <i>Drake</i>", "the summary is never markup: %s" % shown)
        check(shown[0]["body"] == escaped, "body sent as %r" % shown[0]["body"])
        check(app.process.poll() is None, "the program still runs")
    finally:
        app.stop()


def program_markup_server():
    """The sandbox's server lists body-markup: the body is escaped, so the
    server shows exactly the message's text."""
    notify_markup_message("Price &lt; $40 &amp; &lt;b&gt;up&lt;/b&gt;")


def program_plain_server():
    """A server without body-markup shows the body as text: it goes unchanged."""
    notify_markup_message(MARKUP_MESSAGE)


SCENARIOS = {name: function for name, function in list(globals().items())
             if name.startswith(("poller_", "program_")) and callable(function)}


if __name__ == "__main__":
    run_fresh_scenario(SCENARIOS)
