#!/usr/bin/python3
"""The Debian package on this machine, end to end:

    package_test.py PACKAGE.deb SANDBOX DEVSERVICE UPDATE-KEY

installs the package with apt-get as a person would, runs the installed
/usr/bin/zenvaro inside the sandbox (self-check, a download's notification,
the desktop's own way of opening a zenvaro: link and a second one handed to
the running window, the window's identity, an update of the package signed
with UPDATE-KEY, the secret key of the package's test build), then purges the package and
checks that every file it installed is gone. Whatever happens, the machine is
left with the packages and files it had. Must run as root; the package is a
test build (scripts/package --test), made for the development host.

Inside the sandbox it runs as: package_test.py --inside"""

import os
import signal
import subprocess
import sys

E2E = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "zenvaro"
BINARY = "/usr/bin/zenvaro"
APP_ID = "app.zenvaro.desktop"
ENTRY = "/usr/share/applications/%s.desktop" % APP_ID
# Caches that the desktop's triggers rebuild when an entry or an icon comes or
# goes; they are put back as they were.
CACHES = ["/usr/share/applications/mimeinfo.cache", "/usr/share/icons/hicolor/icon-theme.cache"]
SKIPPED = 77
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def installed_packages():
    listed = subprocess.run(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${db:Status-Abbrev}\n"],
                            check=True, capture_output=True, text=True).stdout
    return {line.split()[0] for line in listed.splitlines() if line.split()[1].startswith("ii")}


def read_caches():
    found = {}
    for path in CACHES:
        try:
            with open(path, "rb") as cache:
                found[path] = cache.read()
        except FileNotFoundError:
            found[path] = None
    return found


def restore_caches(saved):
    for path, content in saved.items():
        if content is None:
            if os.path.exists(path):
                os.remove(path)
        else:
            with open(path, "wb") as cache:
                cache.write(content)


def package_files():
    listed = subprocess.run(["dpkg-query", "-L", PACKAGE], check=True, capture_output=True, text=True).stdout
    return [path for path in listed.splitlines() if path and not os.path.isdir(path)]


def outside(deb, sandbox, devservice, update_key):
    if not os.path.exists(deb):
        print("no test package at %s: scripts/package --test makes it" % deb)
        return SKIPPED
    if subprocess.run(["dpkg-query", "-W", PACKAGE], capture_output=True).returncode == 0:
        print("FAIL: %s is installed already; the test would replace it" % PACKAGE, file=sys.stderr)
        return 1
    packages_before = installed_packages()
    caches_before = read_caches()
    failures = []

    def restore():
        subprocess.run(["apt-get", "purge", "-y", "-qq", PACKAGE], env=APT_ENV, capture_output=True)
        # What apt-get brought in for the package goes with it.
        extra = sorted(installed_packages() - packages_before)
        if extra:
            subprocess.run(["apt-get", "purge", "-y", "-qq", *extra], env=APT_ENV, capture_output=True)
        restore_caches(caches_before)

    # A test ended by ctest's time-out or an interrupt still restores.
    for received in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(received, lambda number, frame: sys.exit(128 + number))
    try:
        installing = subprocess.run(["apt-get", "install", "-y", "-qq", os.path.abspath(deb)], env=APT_ENV,
                                    capture_output=True, text=True)
        if installing.returncode != 0:
            print("FAIL: apt-get install: %s" % installing.stderr[-2000:], file=sys.stderr)
            return 1
        files = package_files()
        print("installed files:\n  " + "\n  ".join(files))
        inside = subprocess.run([sandbox, "--devservice", devservice, "--minisign-key", update_key, "--",
                                 sys.executable, os.path.abspath(__file__), "--inside"],
                                env=dict(os.environ, ZENVARO_TEST_PACKAGE=os.path.abspath(deb)))
        if inside.returncode != 0:
            failures.append("the scenarios inside the sandbox failed (%d)" % inside.returncode)
        purging = subprocess.run(["apt-get", "purge", "-y", "-qq", PACKAGE], env=APT_ENV, capture_output=True,
                                 text=True)
        if purging.returncode != 0:
            failures.append("apt-get purge: %s" % purging.stderr[-2000:])
        left = [path for path in files if os.path.lexists(path)]
        if left:
            failures.append("files left after the purge: %s" % left)
    finally:
        restore()
    if installed_packages() != packages_before:
        failures.append("the installed packages differ from before: %s"
                        % sorted(installed_packages() ^ packages_before))
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


def inside():
    sys.path.insert(0, E2E)
    from package_scenarios import run_all
    return run_all(E2E, BINARY, ENTRY, APP_ID)


if __name__ == "__main__":
    if sys.argv[1:] == ["--inside"]:
        sys.exit(inside())
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(outside(*sys.argv[1:]))
