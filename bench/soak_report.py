"""The soak's table, aims, plot and smoke verdict."""

import os
import statistics

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as pyplot  # noqa: E402  (after choosing the file back end)


def print_table(program, bare):
    bare_at = {row["step"]: row for row in bare}
    print("%6s %8s %8s %4s %7s %6s %4s %5s %9s %9s %9s %9s %9s %9s" % (
        "navs", "RSS MiB", "PSS MiB", "fds", "threads", "listen", "temp", "procs", "tree PSS", "distinct",
        "bare PSS", "distinct", "PSS/bare", "dist/bare"))
    for row in program:
        theirs = None if row.get("after_rounds") else bare_at.get(row["step"])
        print("%6s %8.1f %8.1f %4d %7d %6d %4s %5d %9.1f %9.1f %9s %9s %9s %9s" % (
            "%d%s" % (row["step"], "+" if row.get("after_rounds") else ""), row["rss"], row["pss"], row["fds"],
            row["threads"], row["listening"], row.get("temp", "-"), row["processes"], row["tree_pss"],
            row["tree_distinct"], *(["-"] * 4 if theirs is None else [
                "%.1f" % theirs["tree_pss"], "%.1f" % theirs["tree_distinct"],
                "%.2f" % (row["tree_pss"] / theirs["tree_pss"]),
                "%.2f" % (row["tree_distinct"] / theirs["tree_distinct"])])))
    kinds = sorted({kind for row in program for kind in row["kinds"]})
    print("descriptors by kind: " + "; ".join(
        "%s %s" % (kind, "/".join(str(row["kinds"].get(kind, 0)) for row in program)) for kind in kinds))


def slope_per(rows, key, span):
    """Least-squares growth of `key` per `span` steps."""
    xs = [row["step"] for row in rows]
    ys = [row[key] for row in rows]
    mean_x, mean_y = sum(xs) / len(xs), sum(ys) / len(ys)
    spread = sum((x - mean_x) ** 2 for x in xs)
    return 0.0 if spread == 0 else span * sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) / spread


def second_half(rows, total):
    return [row for row in rows if row["step"] >= total // 2 and not row.get("after_rounds")]


def aims(args, program, bare):
    """The aims over the second half of the run: (text, holds) pairs."""
    late = second_half(program, args.total)
    growth = slope_per(late, "rss", 500)
    plain = late[-1]["rss"] - late[0]["rss"]
    results = [("program RSS growth per 500 navigations (fit over navigations %d-%d): %.2f MiB, end minus start "
                "%.2f MiB; aim < 2 MiB" % (late[0]["step"], late[-1]["step"], growth, plain), growth < 2)]
    for key, name in (("fds", "descriptors"), ("threads", "threads")):
        values = [row[key] for row in late]
        results.append(("program %s over the second half: %s; aim: the same count at every step"
                        % (name, "/".join(str(v) for v in values)), max(values) == min(values)))
    if bare:
        ours = next(row for row in program if row["step"] == args.total and not row.get("after_rounds"))
        theirs = next(row for row in bare if row["step"] == args.total)
        results.append(("tree after %d navigations: PSS %.1f MiB against the bare window's %.1f MiB = %.2f, "
                        "distinct pages %.1f against %.1f MiB = %.2f; aim <= 0.75"
                        % (args.total, ours["tree_pss"], theirs["tree_pss"], ours["tree_pss"] / theirs["tree_pss"],
                           ours["tree_distinct"], theirs["tree_distinct"],
                           ours["tree_distinct"] / theirs["tree_distinct"]),
                        ours["tree_pss"] <= 0.75 * theirs["tree_pss"]))
        # One sample's PSS moves with what else runs on the machine at that
        # moment; the medians of the second half's stops move less.
        late_bare = second_half(bare, args.total)
        ratios = [statistics.median(row[key] for row in late) / statistics.median(row[key] for row in late_bare)
                  for key in ("tree_pss", "tree_distinct")]
        results.append(("tree over the second half's stops, medians: PSS %.2f, distinct pages %.2f of the bare "
                        "window's; aim <= 0.75" % tuple(ratios), max(ratios) <= 0.75))
    return results


def plot(path, program, bare, poller):
    figure, (memory, counts) = pyplot.subplots(2, 1, figsize=(10, 8), sharex=True,
                                               gridspec_kw={"height_ratios": [2, 1]})
    rows = [row for row in program if not row.get("after_rounds")]
    steps = [row["step"] for row in rows]
    memory.plot(steps, [row["tree_pss"] for row in rows], "o-", label="program tree PSS")
    if bare:
        memory.plot([row["step"] for row in bare], [row["tree_pss"] for row in bare], "s-",
                    label="bare WebKitGTK window tree PSS")
    memory.plot(steps, [row["tree_distinct"] for row in rows], "o--", label="program tree distinct pages")
    if bare:
        memory.plot([row["step"] for row in bare], [row["tree_distinct"] for row in bare], "s--",
                    label="bare window tree distinct pages")
    memory.plot(steps, [row["rss"] for row in rows], "^-", label="program process RSS")
    memory.plot(steps, [row["pss"] for row in rows], "v-", label="program process PSS")
    memory.set_ylabel("MiB")
    memory.set_title("Memory over the soak run")
    memory.grid(True, alpha=0.3)
    memory.legend(fontsize=8)
    counts.plot(steps, [row["fds"] for row in rows], "o-", label="program descriptors")
    counts.plot(steps, [row["threads"] for row in rows], "s-", label="program threads")
    counts.set_xlabel("navigations")
    counts.grid(True, alpha=0.3)
    counts.legend()
    if poller:
        note = "alert poller (alerts_driver): RSS %.1f -> %.1f MiB, descriptors %d -> %d over %d polls" % (
            poller[0]["rss"], poller[-1]["rss"], poller[0]["fds"], poller[-1]["fds"], poller[-1]["poll"])
        figure.text(0.5, 0.01, note, ha="center", fontsize=9)
    figure.tight_layout(rect=(0, 0.03, 1, 1))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    figure.savefig(path, dpi=100)


def smoke_verdict(program, counts, stale, poller, rounds):
    """Loose limits: what a real leak breaks and noise does not."""
    problems = []
    first, last = program[1], program[-1]
    if last["fds"] > first["fds"] + 12:
        problems.append("descriptors grew from %d to %d" % (first["fds"], last["fds"]))
    if last["threads"] > first["threads"] + 4:
        problems.append("threads grew from %d to %d" % (first["threads"], last["threads"]))
    if last["rss"] > first["rss"] + 64:
        problems.append("RSS grew from %.1f to %.1f MiB" % (first["rss"], last["rss"]))
    if any(row["listening"] > 1 for row in program):
        problems.append("listening sockets at the samples: %s" % [row["listening"] for row in program])
    if last["listening"]:
        problems.append("a listener is open after every sign-in ended")
    if any(row.get("temp") for row in program):
        problems.append("temporary files left: %s" % [row.get("temp") for row in program])
    if stale:
        problems.append("replaced sign-ins still listening: %s" % stale)
    if counts.get("browser sign-ins") != rounds or counts.get("deep links") != 5 * rounds:
        problems.append("rounds incomplete: %s" % dict(counts))
    if poller and (poller[-1]["fds"] > poller[0]["fds"] + 2 or poller[-1]["threads"] > poller[0]["threads"]):
        problems.append("the alert poller's descriptors/threads grew: %s" % poller)
    return problems
