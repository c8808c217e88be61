#!/usr/bin/python3
"""End-to-end scenarios of the web content's sandbox, run inside scripts/sandbox:
web_sandbox_test.py SCENARIO PATH-TO-ZENVARO"""

import ctypes
import os
import subprocess

from window_harness import check, config_dir, page_requests, requests, run_scenarios, wait_for

# kcmp(2): whether two processes' descriptors are one open file description.
SYS_KCMP = 312
KCMP_FILE = 0
libc = ctypes.CDLL(None, use_errno=True)


def same_description(pid1, fd1, pid2, fd2):
    result = libc.syscall(SYS_KCMP, pid1, pid2, KCMP_FILE, fd1, fd2)
    if result < 0:
        errno = ctypes.get_errno()
        # Closed since it was listed.
        if errno == 9:
            return False
        raise OSError(errno, "kcmp %d:%d %d:%d" % (pid1, fd1, pid2, fd2))
    return result == 0


def descendants(pid):
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task), encoding="ascii") as children:
            for child in children.read().split():
                found.append(int(child))
                found.extend(descendants(int(child)))
    return found


def command_name(pid):
    with open("/proc/%d/comm" % pid, encoding="utf-8") as comm:
        return comm.read().strip()


def process_named(app, name):
    """The program's descendant whose command name starts with `name`."""
    def find():
        return [pid for pid in descendants(app.process.pid) if command_name(pid).startswith(name)]
    return wait_for(name, 30, find)[0]


def status_field(pid, field):
    with open("/proc/%d/status" % pid, encoding="utf-8") as status:
        for line in status:
            if line.startswith(field + ":"):
                return line.split(":", 1)[1].strip()
    return None


def descriptors(pid):
    return [int(fd) for fd in os.listdir("/proc/%d/fd" % pid)]


def opened(pid):
    """The process's descriptors past the standard three, with what they name.
    WebKit's engine reads /dev/urandom through a descriptor without
    close-on-exec that one of its own threads opens as it starts the network
    process: a read-only handle on the random device, left out here."""
    found = {}
    for fd in descriptors(pid):
        try:
            target = os.readlink("/proc/%d/fd/%d" % (pid, fd))
        except FileNotFoundError:
            continue
        if fd > 2 and target != "/dev/urandom":
            found[fd] = target
    return found


def shared_descriptors(program, child):
    """The child's descriptors that are open file descriptions of the
    program's own."""
    mine = opened(program)
    return [(fd, target) for fd, target in opened(child).items()
            if any(same_description(program, own, child, fd) for own in mine)]


def private_folders():
    """Folders of the user's that no web page may see, made where a desktop has them."""
    home = os.environ["HOME"]
    folders = {
        "ssh keys": os.path.join(home, ".ssh"),
        "gpg keys": os.path.join(home, ".gnupg"),
        "keyring": os.path.join(os.environ.get("XDG_DATA_HOME", os.path.join(home, ".local", "share")), "keyrings"),
        "data folder": config_dir(),
    }
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "private"), "w", encoding="utf-8") as private:
            private.write("secret\n")
    address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    check(address.startswith("unix:path="), "the session bus is a socket file: %s" % address)
    folders["session bus socket"] = address[len("unix:path="):].split(",")[0]
    return folders


def web_process_contained(start):
    """The web process runs in mount and PID namespaces of its own under a
    seccomp filter, sees none of the user's private folders, and holds none of
    the program's descriptors; nor does the network process."""
    hidden = private_folders()
    app = start()
    wait_for("the home page requested with the window's user agent", 60, lambda: page_requests("/"))
    program = app.process.pid
    web = process_named(app, "WebKitWebProces")
    network = process_named(app, "WebKitNetworkPr")
    for space in ("mnt", "pid", "net"):
        check(os.readlink("/proc/%d/ns/%s" % (web, space)) != os.readlink("/proc/%d/ns/%s" % (program, space)),
              "the web process has a %s namespace of its own" % space)
    check(status_field(web, "Seccomp") == "2", "a seccomp filter on the web process: %s" % status_field(web, "Seccomp"))
    # The web process's own view of the files, which holds what it runs.
    check(os.path.exists("/proc/%d/root/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1" % web),
          "the web process's view of the files is readable")
    for what, path in hidden.items():
        check(os.path.exists(path), "%s exists outside: %s" % (what, path))
        check(not os.path.exists("/proc/%d/root%s" % (web, path)), "the web process sees the %s %s" % (what, path))
    # The standard error stream is shared on purpose: the comparison sees
    # a shared description where there is one.
    check(same_description(program, 2, web, 2), "the web process writes to the program's standard error")
    for child, name in ((web, "web process"), (network, "network process")):
        shared = shared_descriptors(program, child)
        check(shared == [], "the %s holds the program's descriptors %s" % (name, shared))
    check(app.process.poll() is None, "the program still runs")


def refuses_without_sandbox(start):
    """Where bubblewrap cannot build the web process's sandbox, the program
    says so and ends before any web process starts, never crashing and never
    running web content outside the sandbox."""
    del start
    binary = os.environ["ZENVARO_BINARY"]
    sandbox = os.environ["ZENVARO_SANDBOX"]
    var_tmp = os.path.join(sandbox, "var-tmp")
    os.makedirs(var_tmp)
    cases = [
        # WebKit links /var/tmp inside its sandbox, which a folder it binds
        # beneath /var/tmp prevents.
        ("a runtime folder beneath /var/tmp",
         ["unshare", "--mount", "sh", "-c", 'mount --bind "$0" /var/tmp && mkdir -m 0700 /var/tmp/run && '
          'XDG_RUNTIME_DIR=/var/tmp/run exec "$1"', var_tmp, binary],
         "bwrap: Can't make symlink at /var/tmp: File exists"),
        # A system that allows no new network namespace.
        ("no network namespaces",
         ["unshare", "--user", "--map-root-user", "sh", "-c",
          'echo 0 > /proc/sys/user/max_net_namespaces && exec "$0"', binary],
         "bwrap: Creating new namespace failed"),
    ]
    for what, command, reason in cases:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            _, stderr = process.communicate(timeout=30)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        check(process.returncode == 1, "%s: the program ends with status 1, not %s: %r" % (what, process.returncode,
                                                                                            stderr))
        expected = "Zenvaro failed to start: the web sandbox cannot start: " + reason
        check(stderr.startswith(expected), "%s: the reason on stderr: %r" % (what, stderr))
        check("WebKit" not in stderr, "%s: no web process started: %r" % (what, stderr))
    check(requests() == [], "nothing reached the service: %s" % requests())


if __name__ == "__main__":
    run_scenarios({
        "contained": web_process_contained,
        "refused": refuses_without_sandbox,
    })
