"""One walk of a window (the program or the bare one) from its start to its
end, with the samples at its stops."""

import os
import shutil
import signal
import subprocess
import sys
import time

from soak_day import Day
from soak_samples import sample
from soak_walk import release_pause, wait_for_step
from startup import process_tree
from update_test import ACCESSIBLE
from window_harness import control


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
