"""What the soak samples of a process and its tree, from /proc."""

import collections
import os

from soak_walk import SoakError
from startup import process_tree, tree_memory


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
