#!/usr/bin/env python3
"""Runs inside the sandbox for scripts/run: opens the window on the
development service; with a file name, waits until the home page has loaded,
writes a PNG of the screen there and ends the program."""

import json
import os
import subprocess
import sys
import time
import urllib.request

TOKEN = " ZenvaroWindows/1.0.0"


def home_loaded():
    address = os.environ["ZENVARO_CONTROL_URL"] + "/log?path=/"
    with urllib.request.urlopen(address, timeout=5) as answer:
        entries = json.loads(answer.read())
    return any(e["method"] == "GET" and e["headers"].get("user-agent", "").endswith(TOKEN) for e in entries)


def main():
    binary, screenshot = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else None)
    app = subprocess.Popen([binary])
    if not screenshot:
        sys.exit(app.wait())
    deadline = time.monotonic() + 90
    while not home_loaded():
        if app.poll() is not None or time.monotonic() > deadline:
            print("run: the home page did not load", file=sys.stderr)
            app.terminate()
            sys.exit(1)
        time.sleep(0.2)
    # The request is answered; give the page a moment to paint.
    time.sleep(3)
    subprocess.run(["import", "-window", "root", screenshot], check=True)
    app.terminate()
    app.wait()
    print("screenshot written to " + screenshot)


if __name__ == "__main__":
    main()
