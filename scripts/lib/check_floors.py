#!/usr/bin/env python3
"""Checks that no include climbs a floor.

check_floors.py SRC-FOLDER: the floors are the zenvaro_floor() calls of the
CMake files under SRC-FOLDER (name, folder and the floors it LINKS). A file
may include headers of its own floor and of the floors its floor reaches
through LINKS; headers in a testing/ folder only from unit tests (*_test.cpp)
and other testing/ files. The files directly in SRC-FOLDER are the entry and
may include any floor. Prints each finding and exits 1 when there is one,
or when the floors' links run in a circle.
"""

import pathlib
import re
import sys

FLOOR_CALL = re.compile(r"zenvaro_floor\(\s*(\w+)\s+([\w/]+)(.*?)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Floors that are not libraries of the program: the helpers (all their
# subfolders), the shell's recording fake, and the module the web process loads.
FIXED = {
    "support": ("support", []),
    "shell_testing": ("shell/testing", ["shell"]),
    "web_extension": ("shell/web_extension", ["shell"]),
}


def read_floors(src):
    floors = dict(FIXED)
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        text = re.sub(r"#[^\n]*", "", cmake.read_text())
        for name, folder, rest in FLOOR_CALL.findall(text):
            links = re.search(r"\bLINKS\b(.*?)(\bPACKAGES\b|\bEXTRA\b|\bTSAN_SUITES\b|$)", rest, re.S)
            floors[name] = (folder, links.group(1).split() if links else [])
    return floors


def reachable(floors):
    """Every floor a floor reaches through its links, itself included; None on a circle."""
    reach = {}

    def visit(name, path):
        if name in path:
            return None
        if name not in reach:
            found = {name}
            for link in floors[name][1]:
                below = visit(link, path + [name])
                if below is None:
                    return None
                found |= below
            reach[name] = found
        return reach[name]

    for name in floors:
        if visit(name, []) is None:
            return None
    return reach


def floor_of(path, by_folder):
    """The floor whose folder holds `path` most closely, or None."""
    parts = pathlib.PurePosixPath(path).parts
    if parts[0] == "support":
        return "support"
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in by_folder:
            return by_folder[folder]
    return None


def main(src):
    src = pathlib.Path(src)
    floors = read_floors(src)
    unknown = sorted({link for _, links in floors.values() for link in links if link not in floors})
    if unknown:
        print("floors linked but never declared: " + ", ".join(unknown))
        return 1
    reach = reachable(floors)
    if reach is None:
        print("the floors' links run in a circle")
        return 1
    by_folder = {folder: name for name, (folder, _) in floors.items()}
    findings = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".cpp", ".hpp") or not file.is_file():
            continue
        rel = file.relative_to(src).as_posix()
        own = floor_of(rel, by_folder)
        is_test = rel.endswith("_test.cpp") or "/testing/" in rel
        for line_number, target in iter_includes(file):
            target_floor = floor_of(target, by_folder)
            if target_floor is None:
                continue
            if "/testing/" in target and not is_test:
                findings.append((rel, line_number, target, "a test fixture outside the tests"))
            elif own is None:
                continue  # the entry reaches every floor
            elif target_floor not in reach[own] and not (is_test and target_floor == "shell_testing"):
                findings.append((rel, line_number, target, "floor %s does not reach floor %s" % (own, target_floor)))
    for rel, line_number, target, why in findings:
        print("%s:%d: includes %s: %s" % (rel, line_number, target, why))
    return 1 if findings else 0


def iter_includes(file):
    text = file.read_text()
    for match in INCLUDE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
