#!/usr/bin/python3
"""Runs inside a sandbox while another one runs: binds 127.0.0.1:443, marks the
root window of its display, waits for the other sandbox to do the same, and
prints what its root window then holds and what its service host resolves to.

Usage: side_by_side.py MY_MARKER OTHER_MARKER
"""

import os
import socket
import subprocess
import sys
import time

PROPERTY = "ZENVARO_TEST_OWNER"


def main():
    mine, other = sys.argv[1:3]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 443))
    listener.listen()
    subprocess.run(["xprop", "-root", "-f", PROPERTY, "8s", "-set", PROPERTY, mine],
                   check=True)
    open(mine, "w", encoding="utf-8").close()
    deadline = time.monotonic() + 60
    while not os.path.exists(other):
        if time.monotonic() > deadline:
            sys.exit("the other sandbox did not start")
        time.sleep(0.05)
    owner = subprocess.run(["xprop", "-root", PROPERTY], check=True,
                           capture_output=True, text=True).stdout
    print(owner.split("=", 1)[1].strip().strip('"'))
    print(socket.gethostbyname(os.environ["ZENVARO_SERVICE_HOST"]))
    listener.close()


if __name__ == "__main__":
    main()
