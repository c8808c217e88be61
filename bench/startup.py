#!/usr/bin/env python3
"""Start-up, memory and idle CPU of the program against a bare WebKitGTK
window and Debian's chromium in app mode, all opening the development
service's https origin. Runs inside scripts/sandbox (scripts/bench starts it).

Each subject is started RUNS times, interleaved (each round in an order
turned by one from the last, chromium last, see round_order), each run
with fresh cache, data and configuration folders (chromium also with a
fresh profile). A run measures:
- start-up: from the spawn to the load event of the home page, as the page
  itself reports it: the service serves its home page with a script that, on
  the load event, requests /bench/loaded?d=<Date.now()>; that request is read
  back from the service's request log;
- memory, SETTLE seconds after the load: the sum of PSS over the process tree
  and the physical pages the tree maps, counted once (bench/tree_pages);
- CPU: utime + stime of the tree (children it reaped included), in two
  periods: from the memory sample to IDLE_FROM seconds after the spawn, where
  the program's 20-second update check and first alert poll fall, and then
  over IDLE seconds of plain idling;
- the program runs three ways: signed out, signed in with a refresh token in
  the keyring (its alert poller waiting), and signed out writing its phase
  trace (ZENVARO_TRACE), which the other two do not pay for;
- for the signed-out program also: second launches with a deep link, from the
  spawn to their exit, and from the spawn to the running window's request of
  the page;
- with --compare, another build of the program, run as the traced one is
  ('compare'), for a change measured against the build without it: both
  start-ups of a round are paired, as the bare window's are."""

import argparse
import os
import shutil
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from datetime import datetime

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from window_harness import CONTROL, KEYRING_ENTRY, ORIGIN, control  # noqa: E402  (found through the path above)

TICKS = os.sysconf("SC_CLK_TCK")
REPORT_PATH = "/bench/loaded"
LOAD_TIMEOUT_S = 60
DEEP_LINK_PATHS = ["/sets", "/about", "/cards/at-7"]
SUBJECTS = ["program", "signed-in", "traced", "compare", "bare", "chromium"]

# Runs on the home page: the load event's wall-clock time goes back to the
# service in a request of its own. performance.timeOrigin + now() rides along
# as a cross-check of the clock.
REPORT_SCRIPT = ("<script>addEventListener('load',function(){var d=Date.now();"
                 "var t=performance.timeOrigin+performance.now();"
                 "fetch('%s?d='+d+'&t='+t,{cache:'no-store'});});</script>" % REPORT_PATH)


# The machine stays busy for a while after chromium ends: the run that
# follows it is slower, whichever subject it is.
CHROMIUM_PAUSE_S = 5


def round_order(subjects, number):
    """Chromium last, after the WebKit subjects turned by `number`: the one
    that first follows chromium's pause changes from round to round."""
    webkit = [subject for subject in subjects if subject[0] != "chromium"]
    turn = number % len(webkit) if webkit else 0
    return webkit[turn:] + webkit[:turn] + [subject for subject in subjects if subject[0] == "chromium"]


class BenchError(Exception):
    pass


def logged(path):
    return control("GET", "/log?path=" + urllib.parse.quote(path))


def log_time(entry):
    return datetime.fromisoformat(entry["time"].replace("Z", "+00:00")).timestamp()


def serve_reporting_home_page():
    """The service's own home page with the reporting script added."""
    context = ssl.create_default_context(cafile=os.environ["ZENVARO_CA_CERT"])
    with urllib.request.urlopen(ORIGIN + "/", timeout=10, context=context) as answer:
        page = answer.read().decode("utf-8")
    if "</body>" not in page:
        raise BenchError("the home page has no </body> to put the reporting script before")
    page = page.replace("</body>", REPORT_SCRIPT + "</body>", 1)
    control("POST", "/faults", {"path": "/", "method": "GET", "status": 200, "body": page,
                                "content_type": "text/html; charset=utf-8"})


def trust_ca_for_chromium():
    """Chromium reads its certificate trust from the NSS database in HOME."""
    nssdb = os.path.join(os.environ["HOME"], ".pki", "nssdb")
    if os.path.exists(os.path.join(nssdb, "cert9.db")):
        return
    os.makedirs(nssdb, exist_ok=True)
    subprocess.run(["certutil", "-N", "-d", "sql:" + nssdb, "--empty-password"], check=True)
    subprocess.run(["certutil", "-A", "-d", "sql:" + nssdb, "-n", "Zenvaro sandbox test CA", "-t", "C,,",
                    "-i", os.environ["ZENVARO_CA_CERT"]], check=True)


# --- processes -------------------------------------------------------------

def stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (field 3 on)."""
    with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as stat:
        text = stat.read()
    return text[text.rindex(")") + 2:].split()


def process_tree(root):
    """The root, every descendant, and every process still in the root's
    session (a helper that was re-parented after a double fork)."""
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            fields = stat_fields(int(name))
        except (OSError, ValueError):
            continue
        if fields[0] == "Z":
            continue
        parents[int(name)] = (int(fields[1]), int(fields[3]))
    members = {pid for pid, (_, session) in parents.items() if session == root}
    if root in parents:
        members.add(root)
    grown = True
    while grown:
        grown = False
        for pid, (parent, _) in parents.items():
            if parent in members and pid not in members:
                members.add(pid)
                grown = True
    return sorted(members)


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            fields = stat_fields(pid)
        except OSError:
            continue
        # utime, stime, cutime, cstime are fields 14 to 17.
        total += sum(int(value) for value in fields[11:15])
    return total


def tree_memory(tree_pages, pids):
    answer = subprocess.run([tree_pages] + [str(pid) for pid in pids], capture_output=True, text=True, check=True)
    values = dict(line.split() for line in answer.stdout.splitlines())
    return int(values["pss_kib"]) / 1024, int(values["distinct_kib"]) / 1024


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


# --- one run ---------------------------------------------------------------

def fresh_environment(folder):
    environment = dict(os.environ)
    for variable, name in (("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config")):
        environment[variable] = os.path.join(folder, name)
        os.makedirs(environment[variable])
    return environment


def wait_for_report(process, name):
    deadline = time.monotonic() + LOAD_TIMEOUT_S
    while time.monotonic() < deadline:
        entries = logged(REPORT_PATH)
        if entries:
            query = dict(urllib.parse.parse_qsl(entries[0]["query"]))
            return int(query["d"]) / 1000, float(query["t"]) / 1000
        if process.poll() is not None:
            raise BenchError("%s ended with status %s before the home page loaded" % (name, process.returncode))
        time.sleep(0.02)
    raise BenchError("%s: the home page did not report its load within %d s" % (name, LOAD_TIMEOUT_S))


def read_trace(path, spawned_monotonic):
    """Milliseconds from the spawn to the first line of each phase."""
    phases = {}
    if not os.path.exists(path):
        return phases
    with open(path, encoding="utf-8") as trace:
        for line in trace:
            stamp, _, phase = line.strip().partition(" ")
            if phase and phase not in phases:
                phases[phase] = (float(stamp) - spawned_monotonic) * 1000
    return phases


def deep_links(program, environment, folder, result):
    for number, path in enumerate(DEEP_LINK_PATHS):
        control("DELETE", "/log")
        trace_path = os.path.join(folder, "second-launch-trace-%d" % number)
        second_environment = dict(environment, ZENVARO_TRACE=trace_path)
        spawned = time.time()
        started = time.monotonic()
        second = subprocess.run([program, "zenvaro:/" + path], env=second_environment, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=30, check=False)
        ended = time.monotonic()
        trace = read_trace(trace_path, started)
        trace["exited"] = (ended - started) * 1000
        result.setdefault("second_traces", []).append(trace)
        if second.returncode != 0:
            raise BenchError("the second launch with zenvaro:/%s ended with status %d" % (path, second.returncode))
        result.setdefault("handover", []).append((ended - started) * 1000)
        deadline = time.monotonic() + 10
        while not (entries := [e for e in logged(path) if e["method"] == "GET"]):
            if time.monotonic() > deadline:
                raise BenchError("the running window never requested %s after the deep link" % path)
            time.sleep(0.02)
        result.setdefault("deep_request", []).append((log_time(entries[0]) - spawned) * 1000)


def run_once(subject, args, folder):
    name, command = subject
    environment = fresh_environment(folder)
    trace_path = os.path.join(folder, "trace")
    if name in ("traced", "compare"):
        environment["ZENVARO_TRACE"] = trace_path
    if name == "chromium":
        command = command + ["--user-data-dir=" + os.path.join(folder, "profile")]
    subprocess.run(["secret-tool", "clear", *KEYRING_ENTRY], check=False)
    if name == "signed-in":
        # A stored sign-in: the alert poller starts with the window and
        # makes its first poll 20 s later, before the idle period.
        subprocess.run(["secret-tool", "store", "--label=Zenvaro bench", *KEYRING_ENTRY], check=True, text=True,
                       input=control("POST", "/tokens")["refresh_token"])
    control("DELETE", "/log")
    spawned = time.time()
    spawned_monotonic = time.monotonic()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        loaded, loaded_precise = wait_for_report(process, name)
        result = {"startup": (loaded - spawned) * 1000, "clock_skew": abs(loaded_precise - loaded) * 1000}
        home = [e for e in logged("/") if e["method"] == "GET"]
        if home:
            result["home_request"] = (log_time(home[0]) - spawned) * 1000
        time.sleep(max(0.0, loaded + args.settle - time.time()))
        pids = process_tree(process.pid)
        result["pss"], result["distinct"] = tree_memory(args.tree_pages, pids)
        result["processes"] = len(pids)
        sampled = time.time()
        before = cpu_ticks(pids)
        time.sleep(max(0.0, spawned + args.idle_from - time.time()))
        pids = sorted(set(pids) | set(process_tree(process.pid)))
        settled = time.time()
        at_idle = cpu_ticks(pids)
        if settled - sampled >= 1:
            result["cpu_checks"] = (at_idle - before) / TICKS / (settled - sampled) * 100
        time.sleep(args.idle)
        after = cpu_ticks(sorted(set(pids) | set(process_tree(process.pid))))
        result["cpu"] = (after - at_idle) / TICKS / args.idle * 100
        if name in ("traced", "compare"):
            result["trace"] = read_trace(trace_path, spawned_monotonic)
        if name == "program":
            deep_links(command[0], environment, folder, result)
        return result
    finally:
        stop(process)
        subprocess.run(["secret-tool", "clear", *KEYRING_ENTRY], check=False)


# --- report ----------------------------------------------------------------

def median(values):
    return statistics.median(values) if values else None


def cell(value, digits):
    return "-" if value is None else "%.*f" % (digits, value)


def print_report(args, subjects, results):
    names = [name for name, _ in subjects]
    print("%d runs each, interleaved, fresh folders per run; %s; median (min)" % (args.runs, ORIGIN))
    print("memory %g s after the load; CPU from then to %g s after the spawn, then idle CPU over %g s"
          % (args.settle, args.idle_from, args.idle))
    rows = [
        ("start-up: spawn to the page's load event (ms)", "startup", 0),
        ("  cross-check: spawn to GET / logged (ms)", "home_request", 0),
        ("memory: tree PSS (MiB)", "pss", 1),
        ("memory: distinct pages mapped (MiB)", "distinct", 1),
        ("processes in the tree", "processes", 0),
        ("CPU until %g s, with the 20 s checks (%% of one core)" % args.idle_from, "cpu_checks", 2),
        ("idle CPU over %g s, tree (%% of one core)" % args.idle, "cpu", 2),
    ]
    header = "%-48s" % "figure" + "".join("%20s" % name for name in names) + "".join(
        "%16s" % (name + "/bare") for name in names if name != "bare")
    print(header)
    for label, key, digits in rows:
        line = "%-48s" % label
        medians = {}
        for name in names:
            values = [run[key] for run in results[name] if key in run]
            medians[name] = median(values)
            text = cell(medians[name], digits)
            if values:
                text += " (%s)" % cell(min(values), digits)
            line += "%20s" % text
        for name in names:
            if name == "bare":
                continue
            ratio = None
            if medians[name] is not None and medians.get("bare"):
                ratio = medians[name] / medians["bare"]
            line += "%16s" % cell(ratio, 2)
        print(line)
    print_paired_startup(names, results)
    skew = [run["clock_skew"] for name in names for run in results[name]]
    if skew:
        print("Date.now() against performance.timeOrigin + now() on the pages: at most %.1f ms apart" % max(skew))

    program = results.get("program", [])
    handover = [value for run in program for value in run.get("handover", [])]
    requests = [value for run in program for value in run.get("deep_request", [])]
    if handover:
        print()
        print("second launch with a deep link (%d launches: %s)" % (len(handover), ", ".join(DEEP_LINK_PATHS)))
        print("  spawn to exit (ms):                      median %.0f, min %.0f, max %.0f" %
              (median(handover), min(handover), max(handover)))
        print("  spawn to the window's request (ms):      median %.0f, min %.0f, max %.0f" %
              (median(requests), min(requests), max(requests)))

    traced = results.get("traced", [])
    print_trace("program phase trace", [run["trace"] for run in traced if run.get("trace")])
    compared = results.get("compare", [])
    print_trace("compared build's phase trace", [run["trace"] for run in compared if run.get("trace")])
    print_trace("second launch phase trace", [trace for run in program for trace in run.get("second_traces", [])])


def print_paired_startup(names, results):
    """Each start-up against the bare window's in the same round, and the
    compared build's against the traced program's: the machine's speed drifts
    over a run by more than the subjects differ, and runs a minute apart see
    nearly the same machine."""
    for reference, pairs in (("bare", [name for name in names if name != "bare"]),
                             ("traced", ["compare"] if "compare" in names else [])):
        if reference not in results:
            continue
        base = {run["round"]: run["startup"] for run in results[reference]}
        lines = []
        for name in pairs:
            ratios = sorted(run["startup"] / base[run["round"]] for run in results[name] if run["round"] in base)
            differences = sorted(run["startup"] - base[run["round"]] for run in results[name] if run["round"] in base)
            if len(ratios) >= 2:
                low, _, high = statistics.quantiles(ratios, n=4, method="inclusive")
                lines.append("  %-10s median %.2f, quartiles %.2f to %.2f, range %.2f to %.2f (%d rounds); "
                             "difference median %+.0f ms" % (name, median(ratios), low, high, ratios[0], ratios[-1],
                                                             len(ratios), median(differences)))
        if lines:
            print("start-up against the %s run of the same round:" % reference)
            print("\n".join(lines))


def print_trace(title, traces):
    if traces:
        print()
        print("%s, ms since the spawn (median over %d; process-start has the kernel's 10 ms tick)"
              % (title, len(traces)))
        phases = {phase: [trace[phase] for trace in traces if phase in trace]
                  for phase in {phase for trace in traces for phase in trace}}
        for phase in sorted(phases, key=lambda phase: median(phases[phase])):
            values = phases[phase]
            print("  %-34s %8.0f   (min %.0f, max %.0f)" % (phase, median(values), min(values), max(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--tree-pages", required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--idle", type=float, default=30)
    parser.add_argument("--idle-from", type=float, default=25,
                        help="seconds after the spawn when the idle period starts")
    parser.add_argument("--no-warm-up", action="store_true")
    parser.add_argument("--compare", help="another build of the program, run as the traced one is")
    parser.add_argument("--subjects", default=None,
                        help="a comma-separated choice among " + ", ".join(SUBJECTS))
    args = parser.parse_args()
    if args.runs < 1 or args.settle < 0 or args.idle <= 0 or args.idle_from < 0:
        parser.error("--runs must be at least 1, --settle and --idle-from not negative, --idle positive")
    if not CONTROL:
        parser.error("run inside scripts/sandbox with the development service")
    if os.geteuid() != 0:
        parser.error("reading physical page numbers needs root")

    chosen = args.subjects.split(",") if args.subjects else [
        name for name in SUBJECTS if name != "compare" or args.compare]
    if any(name not in SUBJECTS for name in chosen):
        parser.error("--subjects takes names among " + ", ".join(SUBJECTS))
    if "compare" in chosen and not args.compare:
        parser.error("the subject compare needs --compare")

    url = ORIGIN + "/"
    commands = {
        "program": [args.program],
        "signed-in": [args.program],
        "traced": [args.program],
        "compare": [args.compare],
        "bare": [args.bare, url],
        "chromium": [args.chromium, "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                     "--window-size=1280,820", "--app=" + url],
    }
    subjects = [(name, commands[name]) for name in SUBJECTS if name in chosen]
    serve_reporting_home_page()
    trust_ca_for_chromium()
    work = tempfile.mkdtemp(prefix="bench-")
    results = {name: [] for name, _ in subjects}
    failures = []
    # One unrecorded round first: every subject then starts from the same
    # warm page cache.
    rounds = [(0, False)] if not args.no_warm_up else []
    rounds += [(number, True) for number in range(1, args.runs + 1)]
    try:
        for number, recorded in rounds:
            for subject in round_order(subjects, number):
                folder = os.path.join(work, "%s-%d" % (subject[0], number))
                os.makedirs(folder)
                try:
                    result = run_once(subject, args, folder)
                except BenchError as error:
                    failures.append(str(error))
                    print("run %d: %s" % (number, error), file=sys.stderr)
                    continue
                finally:
                    time.sleep(CHROMIUM_PAUSE_S if subject[0] == "chromium" else 1)
                if recorded:
                    result["round"] = number
                    results[subject[0]].append(result)
                print("run %d %-9s start-up %5.0f ms  PSS %6.1f MiB  distinct %6.1f MiB  CPU %5.2f %%, idle %5.2f %%%s" % (
                    number, subject[0], result["startup"], result["pss"], result["distinct"],
                    result.get("cpu_checks", float("nan")), result["cpu"],
                    "" if recorded else "  (warm-up, not counted)"), file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print_report(args, subjects, results)
    if failures:
        print("\n%d runs failed:\n  %s" % (len(failures), "\n  ".join(failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
