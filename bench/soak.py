#!/usr/bin/env python3
"""A day of use in a few minutes: memory, descriptors and threads of the
program over a long bounded run, beside a bare WebKitGTK window walking the
same pages. Runs inside scripts/sandbox (scripts/soak starts it).

The walk is a script of the site's own: the development service ends every
page with it (its page_script setting). A page opened with ?soak=N reports
/soak/at?n=N and takes navigation N+1 itself: a page of the site, a page whose
frames navigate themselves, the checkout link, the site's sign-in link, or an
address the window refuses or sends out (those leave the page where it is,
and the page goes on after a moment). Every EVERY navigations the page stops
until /soak/go answers, so the driver samples a quiet program; then, in the
program's run only, it does one round of the rest of a day:
- the service goes offline while a deep link arrives, then online again;
- deep links handed over by second launches (five a round, the last one
  back to the waiting page);
- a browser sign-in from the menu, played as the browser, and the sign-out;
  the sign-ins the walk's own links started must have closed their
  listeners by then;
- every other round, an update check from the menu and its dialog;
- the alert list changes.
Samples: the program process's RSS and PSS, its descriptors (by kind),
threads, listening sockets and temporary files, and the PSS of the whole tree
(the program and its WebKit processes). The bare window walks the same pages
in a run of its own for the tree's PSS. Then the program's alert poller runs
through alerts_driver, its waits passed at once, against a list that changes
before every poll.

Prints a table, the aims and a PNG plot. With --smoke: a short run whose
loose limits catch what is left behind (descriptors, threads, listeners,
temporary files, gross growth); its status is the verdict."""

import argparse
import collections
import http.client
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as pyplot  # noqa: E402  (after choosing the file back end)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
# Found through the paths above.
from startup import process_tree, tree_memory  # noqa: E402
from update_test import ACCESSIBLE, dialogs  # noqa: E402
from window_harness import (CONTROL, HOST, KEYRING_ENTRY, ORIGIN, TOKEN, Failure, browser_log,  # noqa: E402
                            control, press_keys, wait_for)

# The pages of the walk; the step after each stop opens /sets.
PAGES = ["/", "/sets", "/search?q=drake", "/cards/at-7", "/collection", "/cards/go-44", "/about",
         "/collection/alerts", "/search?q=tides", "/account", "/cards/nm-12", "/privacy",
         "/collection/watchlist", "/terms", "/cards/at-19", "/signin?return_to=%2Fsets", "/cards/nm-31"]
# Addresses the window refuses or hands to the desktop, in turn.
ELSEWHERE = ["file:///etc/hosts", "http://127.0.0.1:9/", "mailto:help@elsewhere.example",
             "https://elsewhere.example/x"]
DWELL_MS = 200

# Out of every 25 steps: 5 a page with frames, 10 the checkout, 15 the site's
# sign-in link, 20 an address of ELSEWHERE; the rest pages of PAGES.
PAGE_SCRIPT = """(function(){
var q=new URLSearchParams(location.search);
if(window.top!==window){var h=q.get('hop');if(h)setTimeout(function(){location.href=h;},150);return;}
if(!q.has('soak'))return;
var n=+q.get('soak'),E=%(every)d,T=%(total)d,D=%(dwell)d,P=%(pages)s,R=%(elsewhere)s;
function page(k){var p=k%%E==1?'/sets':P[k%%P.length];
return p+(p.indexOf('?')<0?'?':'&')+'soak='+k+(k%%25==5?'&frames=1':'');}
function leaves(k){var m=k%%25;return m==10||m==15||m==20;}
function target(k){var m=k%%25;
if(m==10)return'https://checkout.stripe.com/c/pay/cs_soak_'+k;
if(m==15)return'/auth/login?provider=apple&return_to=%%2Fsets&soak='+k;
if(m==20)return R[Math.floor(k/25)%%R.length];
return page(k);}
function report(k){return fetch('/soak/at?n='+k,{cache:'no-store'}).catch(function(){});}
function go(k){var j=k+1;location.href=target(j);if(leaves(j))setTimeout(function(){next(j);},3*D);}
function hold(k){fetch('/soak/go?n='+k,{cache:'no-store'}).then(function(a){
if(a.ok)go(k);else setTimeout(function(){hold(k);},250);},function(){setTimeout(function(){hold(k);},250);});}
function next(k){report(k).then(function(){if(k>=T)return;if(k%%E==0)hold(k);else go(k);});}
function frames(){var a=document.createElement('iframe');a.src='/cards/at-7?hop='+encodeURIComponent('/about');
var b=document.createElement('iframe');
b.srcdoc="<p>moving<script>setTimeout(function(){location.href='https://elsewhere.example/inner';},100)<\\/script>";
document.body.appendChild(a);document.body.appendChild(b);}
function start(){if(q.has('frames'))frames();setTimeout(function(){next(n);},q.has('frames')?6*D:D);}
if(document.readyState=='complete')start();else addEventListener('load',start);
})();"""

WAITING_TITLE = "Zenvaro \u00b7 finish signing in in your browser"
MANIFEST = "/download/windows/latest.json"
PAUSE_TIMEOUT_S = 600
STALL_S = 60


class SoakError(Exception):
    pass


# --- the walk ----------------------------------------------------------------

def install_walk(total, every):
    script = PAGE_SCRIPT % {"every": every, "total": total, "dwell": DWELL_MS, "pages": json.dumps(PAGES),
                            "elsewhere": json.dumps(ELSEWHERE)}
    control("POST", "/settings", {"page_script": script, "auto_approve": True})


def reached():
    """The highest step the walk has reported."""
    steps = [int(dict(urllib.parse.parse_qsl(r["query"])).get("n", -1)) for r in control("GET", "/log?path=/soak/at")]
    return max(steps, default=-1)


def wait_for_step(step, process):
    """Waits until the walk reports `step`; fails when it stops moving."""
    deadline = time.monotonic() + PAUSE_TIMEOUT_S
    last, moved = -1, time.monotonic()
    while True:
        now = reached()
        if now >= step:
            return
        if now != last:
            last, moved = now, time.monotonic()
        if process.poll() is not None:
            raise SoakError("the window ended with status %s at step %d" % (process.returncode, last))
        if time.monotonic() - moved > STALL_S or time.monotonic() > deadline:
            raise SoakError("the walk stopped at step %d on its way to %d" % (last, step))
        time.sleep(0.2)


def release_pause():
    control("POST", "/faults", {"path": "/soak/go", "status": 200, "body": "go", "content_type": "text/plain",
                                "times": 1})


# --- samples -----------------------------------------------------------------

def rollup(pid):
    values = {}
    with open("/proc/%d/smaps_rollup" % pid, encoding="utf-8") as lines:
        for line in lines:
            name, _, rest = line.partition(":")
            if name in ("Rss", "Pss"):
                values[name] = int(rest.split()[0]) / 1024
    return values


def descriptors(pid):
    """Counts of the process's open descriptors by kind, and its socket inodes."""
    kinds = collections.Counter()
    sockets = set()
    folder = "/proc/%d/fd" % pid
    for name in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, name))
        except OSError:
            continue
        if target.startswith("socket:["):
            kinds["socket"] += 1
            sockets.add(target[8:-1])
        elif target.startswith("pipe:"):
            kinds["pipe"] += 1
        elif target.startswith("anon_inode:"):
            kinds[target[len("anon_inode:"):].strip("[]")] += 1
        elif target.startswith("/memfd:"):
            kinds["memfd"] += 1
        else:
            kinds["file"] += 1
    return kinds, sockets


def listening(sockets):
    """How many of these socket inodes are listening TCP sockets."""
    count = 0
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table, encoding="utf-8") as rows:
            next(rows)
            for row in rows:
                fields = row.split()
                if fields[3] == "0A" and fields[9] in sockets:
                    count += 1
    return count


def thread_count(pid):
    with open("/proc/%d/status" % pid, encoding="utf-8") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    raise SoakError("no thread count for %d" % pid)


def files_under(folder):
    return sum(len(dirs) + len(files) for _, dirs, files in os.walk(folder))


def sample(process, step, tree_pages, temp_folder=None):
    memory = rollup(process.pid)
    kinds, sockets = descriptors(process.pid)
    pids = process_tree(process.pid)
    # PSS shares a library's pages among every process on the machine that
    # maps them, other people's too; the distinct pages do not depend on them.
    pss, distinct = tree_memory(tree_pages, pids)
    row = {"step": step, "rss": memory["Rss"], "pss": memory["Pss"], "fds": sum(kinds.values()),
           "kinds": dict(kinds), "threads": thread_count(process.pid), "listening": listening(sockets),
           "tree_pss": pss, "tree_distinct": distinct, "processes": len(pids)}
    if temp_folder is not None:
        row["temp"] = files_under(temp_folder)
    return row


# --- the program's other work -------------------------------------------------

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
        wait_for("the waiting title", 10, lambda: window_title(self.window) == WAITING_TITLE)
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


# --- runs ----------------------------------------------------------------------

def fresh_environment(folder, accessible):
    environment = dict(ACCESSIBLE if accessible else os.environ)
    for variable, name in (("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data"), ("TMPDIR", "tmp")):
        environment[variable] = os.path.join(folder, name)
        os.makedirs(environment[variable])
    # The sandbox's recording browser is a desktop entry in its data folder.
    shutil.copytree(os.path.join(os.environ["XDG_DATA_HOME"], "applications"),
                    os.path.join(environment["XDG_DATA_HOME"], "applications"))
    return environment


def stop(process):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        pids = process_tree(process.pid)
        if not pids:
            break
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.poll()
        time.sleep(0.05)
    process.wait(timeout=10)


def walk(command, environment, args, on_pause, progress):
    """Starts `command`, walks the pages, samples at every stop and calls
    on_pause(process, step, number) there; answers the samples."""
    control("DELETE", "/log")
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True)
    samples = []
    try:
        context = on_pause.start(process) if on_pause else None
        for number, step in enumerate(range(0, args.total + 1, args.every)):
            wait_for_step(step, process)
            time.sleep(args.settle)
            samples.append(sample(process, step, args.tree_pages, environment.get("TMPDIR")))
            progress(samples[-1])
            if context is not None and step > 0:
                context.round(step, number)
            control("DELETE", "/log")
            if step < args.total:
                release_pause()
        if context is not None:
            time.sleep(args.settle)
            samples.append(dict(sample(process, args.total, args.tree_pages, environment.get("TMPDIR")),
                                after_rounds=True))
            progress(samples[-1])
        return samples, (context.counts if context else {}), (context.stale_listeners if context else [])
    except BaseException:
        # What the screen showed when the run failed, beside the plot.
        subprocess.run(["import", "-window", "root", os.path.splitext(args.plot)[0] + "-failure.png"], check=False)
        if process.poll() is not None:
            sys.stderr.write(process.stderr.read().decode(errors="replace"))
        raise
    finally:
        stop(process)


class ProgramRounds:
    def __init__(self, program, environment):
        self.program = program
        self.environment = environment

    def start(self, process):
        return Day(self.program, process, self.environment)


# --- the alert poller ----------------------------------------------------------

def poller_run(driver, polls, every, folder):
    """alerts_driver's poller, each wait passed at once, the list changed
    before every poll; samples of the driver process every `every` polls."""
    control("DELETE", "/alerts")
    token = control("POST", "/tokens")["refresh_token"]
    process = subprocess.Popen([driver, folder, token], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(json.loads(line)) for line in process.stdout], daemon=True).start()

    def next_line():
        try:
            return lines.get(timeout=60)
        except queue.Empty:
            raise SoakError("alerts_driver printed nothing within 60 s")

    samples, shown = [], 0
    try:
        first = next_line()
        if first.get("wait") != 20:
            raise SoakError("alerts_driver did not start with its first wait: %s" % first)
        for poll in range(1, polls + 1):
            alert_id = "poll-%d" % (poll % 7)
            control("POST", "/alerts", {"id": alert_id, "card_id": "go-1", "card_name": "Tidal Golem",
                                        "set_name": "Ashen Tides", "last_fired_at": None, "active": True})
            control("POST", "/alerts/fire", {"id": alert_id, "message": "Poll %d" % poll})
            if poll % 5 == 0:
                control("DELETE", "/alerts?id=poll-%d" % ((poll + 3) % 7))
            process.stdin.write("go\n")
            process.stdin.flush()
            line = next_line()
            if "wait" not in line:
                raise SoakError("the poller ended at poll %d: %s" % (poll, line))
            shown += len(line["notifications"])
            if poll % every == 0:
                memory = rollup(process.pid)
                kinds, _ = descriptors(process.pid)
                samples.append({"poll": poll, "rss": memory["Rss"], "fds": sum(kinds.values()),
                                "threads": thread_count(process.pid)})
        process.stdin.write("quit\n")
        process.stdin.flush()
        process.wait(timeout=20)
        return samples, shown
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


# --- report ----------------------------------------------------------------------

def print_table(program, bare):
    bare_at = {row["step"]: row for row in bare}
    print("%6s %8s %8s %4s %7s %6s %4s %5s %9s %9s %9s %9s %9s %9s" % (
        "navs", "RSS MiB", "PSS MiB", "fds", "threads", "listen", "temp", "procs", "tree PSS", "distinct",
        "bare PSS", "distinct", "PSS/bare", "dist/bare"))
    for row in program:
        theirs = None if row.get("after_rounds") else bare_at.get(row["step"])
        print("%6s %8.1f %8.1f %4d %7d %6d %4s %5d %9.1f %9.1f %9s %9s %9s %9s" % (
            "%d%s" % (row["step"], "+" if row.get("after_rounds") else ""), row["rss"], row["pss"], row["fds"],
            row["threads"], row["listening"], row.get("temp", "-"), row["processes"], row["tree_pss"],
            row["tree_distinct"], *(["-"] * 4 if theirs is None else [
                "%.1f" % theirs["tree_pss"], "%.1f" % theirs["tree_distinct"],
                "%.2f" % (row["tree_pss"] / theirs["tree_pss"]),
                "%.2f" % (row["tree_distinct"] / theirs["tree_distinct"])])))
    kinds = sorted({kind for row in program for kind in row["kinds"]})
    print("descriptors by kind: " + "; ".join(
        "%s %s" % (kind, "/".join(str(row["kinds"].get(kind, 0)) for row in program)) for kind in kinds))


def slope_per(rows, key, span):
    """Least-squares growth of `key` per `span` steps."""
    xs = [row["step"] for row in rows]
    ys = [row[key] for row in rows]
    mean_x, mean_y = sum(xs) / len(xs), sum(ys) / len(ys)
    spread = sum((x - mean_x) ** 2 for x in xs)
    return 0.0 if spread == 0 else span * sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) / spread


def second_half(rows, total):
    return [row for row in rows if row["step"] >= total // 2 and not row.get("after_rounds")]


def aims(args, program, bare):
    """The aims over the second half of the run: (text, holds) pairs."""
    late = second_half(program, args.total)
    growth = slope_per(late, "rss", 500)
    plain = late[-1]["rss"] - late[0]["rss"]
    results = [("program RSS growth per 500 navigations (fit over navigations %d-%d): %.2f MiB, end minus start "
                "%.2f MiB; aim < 2 MiB" % (late[0]["step"], late[-1]["step"], growth, plain), growth < 2)]
    for key, name in (("fds", "descriptors"), ("threads", "threads")):
        values = [row[key] for row in late]
        results.append(("program %s over the second half: %s; aim: the same count at every step"
                        % (name, "/".join(str(v) for v in values)), max(values) == min(values)))
    if bare:
        ours = next(row for row in program if row["step"] == args.total and not row.get("after_rounds"))
        theirs = next(row for row in bare if row["step"] == args.total)
        ratio = ours["tree_pss"] / theirs["tree_pss"]
        results.append(("tree PSS after %d navigations: %.1f MiB against the bare window's %.1f MiB = %.2f "
                        "(distinct pages %.1f against %.1f MiB = %.2f); aim <= 0.75"
                        % (args.total, ours["tree_pss"], theirs["tree_pss"], ratio, ours["tree_distinct"],
                           theirs["tree_distinct"], ours["tree_distinct"] / theirs["tree_distinct"]),
                        ratio <= 0.75))
    return results


def plot(path, program, bare, poller):
    figure, (memory, counts) = pyplot.subplots(2, 1, figsize=(10, 8), sharex=True,
                                               gridspec_kw={"height_ratios": [2, 1]})
    rows = [row for row in program if not row.get("after_rounds")]
    steps = [row["step"] for row in rows]
    memory.plot(steps, [row["tree_pss"] for row in rows], "o-", label="program tree PSS")
    if bare:
        memory.plot([row["step"] for row in bare], [row["tree_pss"] for row in bare], "s-",
                    label="bare WebKitGTK window tree PSS")
    memory.plot(steps, [row["rss"] for row in rows], "^-", label="program process RSS")
    memory.plot(steps, [row["pss"] for row in rows], "v-", label="program process PSS")
    memory.set_ylabel("MiB")
    memory.set_title("Memory over the soak run")
    memory.grid(True, alpha=0.3)
    memory.legend()
    counts.plot(steps, [row["fds"] for row in rows], "o-", label="program descriptors")
    counts.plot(steps, [row["threads"] for row in rows], "s-", label="program threads")
    counts.set_xlabel("navigations")
    counts.grid(True, alpha=0.3)
    counts.legend()
    if poller:
        note = "alert poller (alerts_driver): RSS %.1f -> %.1f MiB, descriptors %d -> %d over %d polls" % (
            poller[0]["rss"], poller[-1]["rss"], poller[0]["fds"], poller[-1]["fds"], poller[-1]["poll"])
        figure.text(0.5, 0.01, note, ha="center", fontsize=9)
    figure.tight_layout(rect=(0, 0.03, 1, 1))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    figure.savefig(path, dpi=100)


def smoke_verdict(program, counts, stale, poller, rounds):
    """Loose limits: what a real leak breaks and noise does not."""
    problems = []
    first, last = program[1], program[-1]
    if last["fds"] > first["fds"] + 12:
        problems.append("descriptors grew from %d to %d" % (first["fds"], last["fds"]))
    if last["threads"] > first["threads"] + 4:
        problems.append("threads grew from %d to %d" % (first["threads"], last["threads"]))
    if last["rss"] > first["rss"] + 64:
        problems.append("RSS grew from %.1f to %.1f MiB" % (first["rss"], last["rss"]))
    if any(row["listening"] > 1 for row in program):
        problems.append("listening sockets at the samples: %s" % [row["listening"] for row in program])
    if last["listening"]:
        problems.append("a listener is open after every sign-in ended")
    if any(row.get("temp") for row in program):
        problems.append("temporary files left: %s" % [row.get("temp") for row in program])
    if stale:
        problems.append("replaced sign-ins still listening: %s" % stale)
    if counts.get("browser sign-ins") != rounds or counts.get("deep links") != 5 * rounds:
        problems.append("rounds incomplete: %s" % dict(counts))
    if poller and (poller[-1]["fds"] > poller[0]["fds"] + 2 or poller[-1]["threads"] > poller[0]["threads"]):
        problems.append("the alert poller's descriptors/threads grew: %s" % poller)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", help="the bare window (bench/bare_window); needed unless --smoke or --no-bare")
    parser.add_argument("--alerts-driver", required=True)
    parser.add_argument("--tree-pages", required=True, help="bench/tree_pages")
    parser.add_argument("--plot", required=True, help="where the PNG goes")
    parser.add_argument("--smoke", action="store_true", help="a short run with loose limits; its status is the verdict")
    parser.add_argument("--total", type=int, help="navigations (default 1000, 100 with --smoke)")
    parser.add_argument("--every", type=int, default=50, help="navigations between samples (default 50, 25 smoke)")
    parser.add_argument("--polls", type=int, help="alert polls through alerts_driver (default 300, 30 smoke)")
    parser.add_argument("--settle", type=float, default=1.0, help="seconds between a stop and its sample")
    parser.add_argument("--no-bare", action="store_true", help="skip the bare window's run")
    args = parser.parse_args()
    if args.smoke:
        args.total = args.total or 100
        args.every = 25 if args.every == 50 else args.every
        args.polls = args.polls or 30
        args.no_bare = True
    args.total = args.total or 1000
    args.polls = 300 if args.polls is None else args.polls
    if args.every < 25 or args.every % 25 or args.total % args.every:
        parser.error("--every must be a multiple of 25 that divides --total")
    if not args.no_bare and not args.bare:
        parser.error("--bare is needed unless --smoke or --no-bare")
    if not CONTROL:
        parser.error("run inside scripts/sandbox with the development service")
    if os.geteuid() != 0:
        parser.error("reading the WebKit processes' memory needs root")

    subprocess.run(["secret-tool", "clear", *KEYRING_ENTRY], check=False)
    install_walk(args.total, args.every)
    work = tempfile.mkdtemp(prefix="soak-")
    started = time.monotonic()

    def progress(row):
        print("%5.0f s  step %4d  RSS %6.1f  PSS %6.1f  fds %3d  threads %3d  listening %d  tree PSS %6.1f (%d)" % (
            time.monotonic() - started, row["step"], row["rss"], row["pss"], row["fds"], row["threads"],
            row["listening"], row["tree_pss"], row["processes"]), file=sys.stderr, flush=True)

    try:
        folder = os.path.join(work, "program")
        environment = fresh_environment(folder, accessible=True)
        program, counts, stale = walk([args.program, "zenvaro://sets?soak=0"], environment, args,
                                      ProgramRounds(args.program, environment), progress)
        program_seconds = time.monotonic() - started
        bare = []
        if not args.no_bare:
            folder = os.path.join(work, "bare")
            bare, _, _ = walk([args.bare, ORIGIN + "/sets?soak=0"], fresh_environment(folder, accessible=True), args,
                              None, progress)
        poll_folder = os.path.join(work, "poller")
        os.makedirs(poll_folder)
        poller, shown = poller_run(args.alerts_driver, args.polls, max(1, args.polls // 10), poll_folder) \
            if args.polls else ([], 0)
    except (SoakError, Failure) as error:
        print("soak failed: %s" % error, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("%d navigations in the program's window in %.0f s; a stop every %d; %s" % (
        args.total, program_seconds, args.every, ", ".join("%s %d" % item for item in sorted(counts.items()))))
    print_table(program, bare)
    if poller:
        print("alert poller (alerts_driver), %d polls against a changing list, %d notifications: "
              "RSS %s MiB; descriptors %s; threads %s" % (
                  args.polls, shown, "/".join("%.1f" % s["rss"] for s in poller),
                  "/".join(str(s["fds"]) for s in poller), "/".join(str(s["threads"]) for s in poller)))
    print("sign-ins the walk's links started and a later one replaced, still listening: %d" % len(stale))
    plot(args.plot, program, bare, poller)
    print("plot: %s" % args.plot)
    if args.smoke:
        problems = smoke_verdict(program, counts, stale, poller, args.total // args.every)
        for problem in problems:
            print("FAIL: " + problem)
        return 1 if problems else 0
    for text, holds in aims(args, program, bare):
        print("%s  %s" % ("holds " if holds else "MISSED", text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
