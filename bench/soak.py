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
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
# Found through the paths above.
from soak_poller import poller_run  # noqa: E402
from soak_report import aims, plot, print_table, smoke_verdict  # noqa: E402
from soak_run import ProgramRounds, fresh_environment, walk  # noqa: E402
from soak_walk import SoakError, install_walk  # noqa: E402
from window_harness import CONTROL, KEYRING_ENTRY, ORIGIN, Failure  # noqa: E402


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
        print("%5.0f s  step %4d  RSS %6.1f  PSS %6.1f  fds %3d  threads %3d  listening %d  tree PSS %6.1f "
              "distinct %6.1f (%d)" % (
            time.monotonic() - started, row["step"], row["rss"], row["pss"], row["fds"], row["threads"],
            row["listening"], row["tree_pss"], row["tree_distinct"], row["processes"]), file=sys.stderr, flush=True)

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
