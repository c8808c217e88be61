#!/usr/bin/env python3
"""Finds what GCC 12 miscompiles in coroutines: a lambda or a braced
temporary inside a co_await expression (destroyed twice), and a capturing
coroutine lambda (its captures die with the closure, not the frame).
check_coroutines.py FOLDER...: prints each finding; exit status 1 if any."""

import pathlib
import re
import sys

LAMBDA = re.compile(r"\[[^\[\]]*\]\s*(\(|\{|mutable|->)")
BRACED = re.compile(r"[A-Za-z_0-9>]\s*\{")
CAPTURING_COROUTINE = re.compile(r"\[[^\[\]]+\]\s*\([^()]*\)\s*(mutable\s*)?->\s*(net::|boost::asio::)?awaitable<")


def code_only(text):
    """The text with comments and string literals blanked, lines kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def statement_after(text, start):
    depth = 0
    for i in range(start, len(text)):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return text[start:i]
        elif c == ";" and depth == 0:
            return text[start:i]
    return text[start:]


def findings(path):
    text = code_only(path.read_text(encoding="utf-8"))
    for match in re.finditer(r"\bco_await\b", text):
        statement = statement_after(text, match.end())
        if LAMBDA.search(statement) or BRACED.search(statement):
            yield text.count("\n", 0, match.start()) + 1, "lambda or braced temporary inside co_await"
    for match in CAPTURING_COROUTINE.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, "capturing coroutine lambda"


def main(folders):
    found = 0
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in (".cpp", ".hpp"):
                for line, what in findings(path):
                    print("%s:%d: %s (see src/support/async/runtime.hpp)" % (path, line, what))
                    found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
