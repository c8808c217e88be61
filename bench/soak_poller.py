"""The program's alert poller through alerts_driver, its waits passed at once,
against an alert list that changes before every poll."""

import json
import queue
import subprocess
import threading

from soak_samples import descriptors, rollup, thread_count
from soak_walk import SoakError
from window_harness import control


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
