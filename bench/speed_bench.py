#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Speed, system calls and peak memory of pixva-cli, each against a reference measured in the
same run: `cat` of the bitmaps into one file, `cp` of the bitmaps, the start of the process
(`pixva-cli --version`), floor_packer.c (one open, read, writev and close per image) and
floor_reader.c (one pread per image header). pixva-cli puts every file it writes on the disk
before it ends, so the goals are judged against references that do too: `cat` and the floor
packer followed by an fsync of the archive and its folder, `cp` followed by `sync -f` of the
target's file system. The unsynced figures are printed beside them.

Every ratio is the median of RUNS rounds; in each round the commands of a row run once each,
in an order that rotates from round to round, each after its output was removed and the disk
synced (outside the timing). System calls per image are the difference of two `strace -f -c`
counts at two corpus sizes, divided by the difference of the sizes. CPU time is the user and
system time wait4 reports, the child's own children included. Peak memory is the
"Maximum resident set size" of /usr/bin/time -v. The start of the process is judged by its CPU
time against that of /bin/true, summed over batches of runs; the libraries each command loads
are those LD_DEBUG=files names. Nothing here fails a build.

    speed_bench.py [--cli build/pixva-cli] [--runs 11] [--dir WORK] [--skip-peers]
                   [--only start,build,export,read,show,memory,peers]"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEVNULL = subprocess.DEVNULL


def make_corpus(path, count, width, height, distinct=0):
    if os.path.isdir(path):
        return
    cmd = [sys.executable, os.path.join(HERE, "build_corpus.py"), path, str(count), str(width),
           str(height)]
    if distinct:
        cmd += ["--distinct", str(distinct)]
    subprocess.run(cmd, check=True)


def linked_subset(source, path, count):
    """The first COUNT bitmaps of SOURCE as hard links: a smaller corpus of the same files."""
    if os.path.isdir(path):
        return
    os.makedirs(path)
    for name in sorted(os.listdir(source))[:count]:
        os.link(os.path.join(source, name), os.path.join(path, name))


def clear(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
        os.makedirs(path)
    elif os.path.exists(path):
        os.remove(path)


class Job:
    """One command of a row: what to run, where, and what to remove before each run."""

    def __init__(self, name, cmd, cwd, output=None, shell=False):
        self.name, self.cmd, self.cwd, self.output, self.shell = name, cmd, cwd, output, shell

    def prepare(self):
        if self.output:
            clear(self.output)
            if self.output.endswith("/"):
                os.makedirs(self.output, exist_ok=True)

    def run(self, stdout=DEVNULL):
        subprocess.run(self.cmd, cwd=self.cwd, shell=self.shell, stdout=stdout, stderr=DEVNULL,
                       check=True)

    def timed(self):
        """Wall time and CPU time (user and system, its children's included) of one run."""
        self.prepare()
        os.sync()
        start = time.perf_counter()
        child = subprocess.Popen(self.cmd, cwd=self.cwd, shell=self.shell, stdout=DEVNULL,
                                 stderr=DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            raise subprocess.CalledProcessError(child.returncode, self.cmd)
        return wall, usage.ru_utime + usage.ru_stime


def rounds(jobs, runs):
    """Times of every job over RUNS rounds, the order rotating each round: its wall times under
    its name, its CPU times under its name and " cpu"."""
    times = {name: [] for job in jobs for name in (job.name, job.name + " cpu")}
    for r in range(runs):
        for k in range(len(jobs)):
            job = jobs[(r + k) % len(jobs)]
            wall, cpu = job.timed()
            times[job.name].append(wall)
            times[job.name + " cpu"].append(cpu)
    return times


def paired_ratio(times, a, b):
    return statistics.median(x / y for x, y in zip(times[a], times[b]))


def syscalls(job):
    """Calls per system call name of one run under strace -f -c, and their total."""
    job.prepare()
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
        cmd = job.cmd if not job.shell else ["sh", "-c", job.cmd]
        subprocess.run(["strace", "-f", "-c", "-o", log.name] + cmd, cwd=job.cwd, stdout=DEVNULL,
                       stderr=DEVNULL, check=True)
        counts, total = {}, 0
        for line in log.read().splitlines():
            fields = line.split()
            if len(fields) >= 5 and fields[-1] == "total":
                total = int(fields[3])
            elif len(fields) >= 5 and re.match(r"^[\d.]+$", fields[0]) and fields[3].isdigit():
                counts[fields[-1]] = int(fields[3])
        return counts, total


def per_image(small, large, n_small, n_large):
    (cs, ts), (cl, tl) = syscalls(small), syscalls(large)
    span = n_large - n_small
    calls = {k: (cl.get(k, 0) - cs.get(k, 0)) / span for k in set(cs) | set(cl)}
    top = sorted(((v, k) for k, v in calls.items() if v >= 0.5), reverse=True)
    return (tl - ts) / span, top


def peak_kib(job):
    job.prepare()
    cmd = job.cmd if not job.shell else ["sh", "-c", job.cmd]
    done = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=job.cwd, stdout=DEVNULL,
                          stderr=subprocess.PIPE, text=True, check=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    return int(match.group(1))


def line(what, value, goal=""):
    print("  %-50s %-34s %s" % (what, value, goal))


def cpu_line(times, name, references):
    """The CPU time of NAME against each reference's: the work the processes do themselves,
    without the wait for the disk (a sync's writing is done by the process that waits for it)."""
    line("  CPU time (%.3f s) / each reference's" % statistics.median(times[name + " cpu"]),
         ", ".join("%s %.2f" % (job.name, paired_ratio(times, name + " cpu", job.name + " cpu"))
                   for job in references))


def verdict(value, limit):
    return "within" if value <= limit else "OVER"


SECTIONS = ("start", "build", "export", "read", "show", "memory", "peers")
START_BATCH = 25  # runs of each command per round of the start-up figure


def cpu_of(cmd, cwd):
    """User and system time wait4 reports for one run of CMD, its output discarded."""
    child = subprocess.Popen(cmd, cwd=cwd, stdout=DEVNULL, stderr=DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise subprocess.CalledProcessError(os.waitstatus_to_exitcode(status), cmd)
    return usage.ru_utime + usage.ru_stime


def loaded_libraries(cmd, cwd):
    """The shared libraries the dynamic linker maps for one run of CMD, at its start and by
    dlopen, as LD_DEBUG=files reports them."""
    done = subprocess.run(cmd, cwd=cwd, stdout=DEVNULL, stderr=subprocess.PIPE, text=True,
                          env=dict(os.environ, LD_DEBUG="files"), check=True)
    return re.findall(r"file=(\S+) \[\d+\];  generating link map", done.stderr)


def start_up(cli, work, runs):
    """The CPU time of `pixva-cli --version` against that of /bin/true: what starting the
    process, loading its libraries and running its static initialisers cost. A run takes about
    a millisecond, so each round times a batch of each, alternating, and compares the totals."""
    print("start-up, CPU time (user + system) of %d runs of each a round" % START_BATCH)
    version, true = [cli, "--version"], ["/bin/true"]
    ratios, per_run = [], []
    for r in range(runs):
        cpu = {"version": 0.0, "true": 0.0}
        for k in range(START_BATCH):
            order = (("version", version), ("true", true))
            for name, cmd in order if (r + k) % 2 == 0 else reversed(order):
                cpu[name] += cpu_of(cmd, work)
        ratios.append(cpu["version"] / cpu["true"])
        per_run.append((cpu["version"] / START_BATCH, cpu["true"] / START_BATCH))
    r = statistics.median(ratios)
    line("pixva-cli --version", "%.3f ms" % (statistics.median(v for v, _ in per_run) * 1000))
    line("  / /bin/true (%.3f ms)" % (statistics.median(t for _, t in per_run) * 1000),
         "%.2f" % r, "<= 2 x /bin/true in CPU (%s)" % verdict(r, 2.0))
    libraries = loaded_libraries(version, work)
    line("  libraries loaded: %d" % len(libraries), ", ".join(libraries))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "build", "pixva-cli"))
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--skip-peers", action="store_true")
    parser.add_argument("--only", default=",".join(SECTIONS),
                        help="the sections to run, of " + ",".join(SECTIONS))
    args = parser.parse_args()
    sections = set(args.only.split(","))
    if not sections <= set(SECTIONS):
        sys.exit("unknown section in --only %s" % args.only)
    cli = os.path.realpath(args.cli)
    if not os.access(cli, os.X_OK):
        sys.exit("no pixva-cli at %s (build first, or name it with --cli)" % cli)
    for tool in ("strace", "/usr/bin/time", "cc"):
        if not shutil.which(tool):
            sys.exit("%s is missing (scripts/setup.sh installs it)" % tool)
    work = args.dir or tempfile.mkdtemp(prefix="pixva_bench_")
    os.makedirs(work, exist_ok=True)
    runs = max(args.runs, 1)
    floor = os.path.join(work, "floor_packer")
    subprocess.run(["cc", "-O2", "-o", floor, os.path.join(HERE, "floor_packer.c")], check=True)
    reader = os.path.join(work, "floor_reader")
    subprocess.run(["cc", "-O2", "-o", reader, os.path.join(HERE, "floor_reader.c")], check=True)

    print("pixva-cli %s\ncorpora in %s, medians of %d rounds\n" % (cli, work, runs))
    if "start" in sections:
        start_up(cli, work, runs)
    if not sections - {"start"}:
        if not args.dir:
            shutil.rmtree(work)
        return
    c4000 = os.path.join(work, "c4000")
    make_corpus(c4000, 4000, 320, 200)
    linked_subset(c4000, os.path.join(work, "c2000"), 2000)
    linked_subset(c4000, os.path.join(work, "c1000"), 1000)
    hires = os.path.join(work, "h200")
    make_corpus(hires, 200, 1024, 768)
    linked_subset(hires, os.path.join(work, "h100"), 100)
    linked_subset(hires, os.path.join(work, "h1"), 1)
    for d in ("c1000", "c2000", "c4000", "h100", "h200"):
        subprocess.run("cat *.BMP > /dev/null", shell=True, cwd=os.path.join(work, d), check=True)

    def corpus(name):
        return os.path.join(work, name)

    def build(name, hires_flag=False):
        extra = ["--hires"] if hires_flag else []
        return Job("pixva-cli build", [cli, "build", "OUT.RES", "--no-log"] + extra, corpus(name),
                   os.path.join(corpus(name), "OUT.RES"))

    def cat(name, durable=False):
        # coreutils sync with file operands fsyncs each of them: the file, then its folder.
        return Job("cat > out" + (", synced" if durable else ""),
                   "cat *.BMP > ALL.BIN" + (" && sync ALL.BIN ." if durable else ""),
                   corpus(name), os.path.join(corpus(name), "ALL.BIN"), shell=True)

    def floor_job(name, hires_flag=False, durable=False):
        return Job("floor" + (", synced" if durable else ""),
                   [floor, "FLOOR.RES"] + (["--hires"] if hires_flag else []) +
                   (["--sync"] if durable else []),
                   corpus(name), os.path.join(corpus(name), "FLOOR.RES"))

    start = Job("process start", [cli, "--version"], work)

    # Archives for the commands that read one.
    archives = {}
    for name, hires_flag in (("c2000", False), ("c4000", False), ("h200", True), ("h1", True)):
        build(name, hires_flag).run()
        archives[name] = os.path.join(work, name + ".RES")
        shutil.move(os.path.join(corpus(name), "OUT.RES"), archives[name])
        floor_job(name, hires_flag).run()
        same = subprocess.run(["cmp", "-s", archives[name],
                               os.path.join(corpus(name), "FLOOR.RES")]).returncode == 0
        if not same:
            print("  note: the floor packer's %s archive differs from pixva-cli's" % name)

    png = os.path.join(work, "shown.png")
    show = Job("show --png", [cli, "show", archives["h1"], "IMG0000", "--png", png], work, png)

    if "build" in sections:
        print("\nbuild")
        for name, count, hires_flag in (("c2000", 2000, False), ("c4000", 4000, False),
                                        ("h200", 200, True)):
            jobs = [build(name, hires_flag), cat(name), cat(name, True), floor_job(name, hires_flag),
                    floor_job(name, hires_flag, True)]
            t = rounds(jobs, runs)
            size = "%d x %s%s" % (count, "1024x768" if hires_flag else "320x200",
                                  ", HiRes" if hires_flag else "")
            line(size, "%.3f s" % statistics.median(t["pixva-cli build"]))
            # The goal: 1.2 x cat at 320 x 200, 1.1 x the floor packer at HiRes, both synced.
            judged = "floor, synced" if hires_flag else "cat > out, synced"
            limit = 1.1 if hires_flag else 1.2
            for job in jobs[1:]:
                r = paired_ratio(t, "pixva-cli build", job.name)
                goal = "<= %.1f x %s (%s)" % (limit, judged, verdict(r, limit))
                line("  / %s (%.3f s)" % (job.name, statistics.median(t[job.name])), "%.2f" % r,
                     goal if job.name == judged else "")
            cpu_line(t, "pixva-cli build", jobs[1:])
        for small, large, ns, nl, hires_flag in (("c1000", "c2000", 1000, 2000, False),
                                                 ("h100", "h200", 100, 200, True)):
            total, top = per_image(build(small, hires_flag), build(large, hires_flag), ns, nl)
            line("syscalls per image, %s (%d vs %d images)" % (
                "HiRes" if hires_flag else "320x200", ns, nl), "%.1f" % total)
            line("", ", ".join("%s %.1f" % (k, v) for v, k in top[:8]))

    if "export" in sections:
        print("\nexport (into an empty directory)")
        per_ms = {}
        for name, count in (("c2000", 2000), ("c4000", 4000)):
            target = os.path.join(work, "export") + "/"
            copy_to = os.path.join(work, "copy") + "/"
            jobs = [Job("export", [cli, "-C", target, "export", archives[name]], work, target),
                    Job("cp", "cp %s/*.BMP %s" % (corpus(name), copy_to), work, copy_to, shell=True),
                    Job("cp, synced", "cp %s/*.BMP %s && sync -f %s" % (corpus(name), copy_to,
                                                                         copy_to),
                        work, copy_to, shell=True)]
            t = rounds(jobs, runs)
            per_ms[count] = statistics.median(t["export"]) / count * 1000
            line("%d images" % count, "%.3f s, %.3f ms per image" % (
                statistics.median(t["export"]), per_ms[count]))
            for reference in ("cp", "cp, synced"):
                r = paired_ratio(t, "export", reference)
                line("  / %s (%.3f s)" % (reference, statistics.median(t[reference])), "%.2f" % r,
                     "<= 1.5 x cp, synced (%s)" % verdict(r, 1.5) if reference == "cp, synced"
                     else "")
            cpu_line(t, "export", jobs[1:])
        line("cost per image, 4000 / 2000", "%.2f" % (per_ms[4000] / per_ms[2000]),
             "constant: about 1.0")
        total, top = per_image(
            Job("export", [cli, "-C", os.path.join(work, "export"), "export", archives["c2000"]], work,
                os.path.join(work, "export") + "/"),
            Job("export", [cli, "-C", os.path.join(work, "export"), "export", archives["c4000"]], work,
                os.path.join(work, "export") + "/"), 2000, 4000)
        line("syscalls per image (2000 vs 4000 images)", "%.1f" % total)
        line("", ", ".join("%s %.1f" % (k, v) for v, k in top[:8]))

    if "read" in sections:
        print("\nreading the headers, 4000 images")
        floor_read = Job("floor reader", [reader, archives["c4000"]], work)
        for what, cmd in (("list", ["list"]), ("list --json", ["list", "--json"]),
                          ("report", ["report"])):
            jobs = [Job(what, [cli, cmd[0], archives["c4000"]] + cmd[1:], work), start, floor_read]
            t = rounds(jobs, runs)
            r = paired_ratio(t, what, "floor reader")
            line(what, "%.1f ms" % (statistics.median(t[what]) * 1000))
            line("  / floor reader (%.1f ms)" % (statistics.median(t["floor reader"]) * 1000),
                 "%.2f" % r, "<= 1.3 x floor reader (%s)" % verdict(r, 1.3))
            line("  / process start (%.1f ms)" % (statistics.median(t["process start"]) * 1000),
                 "%.2f" % paired_ratio(t, what, "process start"))
            libraries = loaded_libraries([cli, cmd[0], archives["c4000"]] + cmd[1:], work)
            line("  libraries loaded: %d" % len(libraries), ", ".join(libraries))
            total, top = per_image(Job(what, [cli, cmd[0], archives["c2000"]] + cmd[1:], work),
                                   Job(what, [cli, cmd[0], archives["c4000"]] + cmd[1:], work),
                                   2000, 4000)
            line("  syscalls per image (2000 vs 4000)", "%.2f" % total,
                 ", ".join("%s %.2f" % (k, v) for v, k in top[:4]))

    if "show" in sections:
        print("\nshow --png, one 1024x768 image")
        t = rounds([show, start], runs)
        ms = statistics.median(t["show --png"]) * 1000
        line("show --png", "%.1f ms" % ms, "<= 15 ms (%s)" % verdict(ms, 15))
        line("  / process start (%.1f ms)" % (statistics.median(t["process start"]) * 1000),
             "%.2f" % paired_ratio(t, "show --png", "process start"))

    if "memory" in sections:
        print("\npeak memory (limit 8192 KiB)")
        make_corpus(corpus("h1400"), 1400, 1024, 768, distinct=8)
        scratch = os.path.join(work, "scratch.RES")
        export_dir = os.path.join(work, "export") + "/"
        for label, job in (
                ("--version", start),
                ("build 4000 x 320x200", build("c4000")),
                ("build 200 x 1024x768", build("h200", True)),
                ("build 1400 x 1024x768 (1 GiB)", build("h1400", True)),
                ("list 4000", Job("list", [cli, "list", archives["c4000"]], work)),
                ("list --json 4000", Job("json", [cli, "list", archives["c4000"], "--json"], work)),
                ("header 4000", Job("header", [cli, "header", archives["c4000"]], work)),
                ("report 4000", Job("report", [cli, "report", archives["c4000"]], work)),
                ("export 4000", Job("export", [cli, "-C", export_dir, "export", archives["c4000"]],
                                    work, export_dir)),
                ("export 200 x 1024x768",
                 Job("export", [cli, "-C", export_dir, "export", archives["h200"]], work,
                     export_dir)),
                ("palette 4000", Job("palette", "cp %s %s && %s palette %s 3 IMG0001 --copy" % (
                    archives["c4000"], scratch, cli, scratch), corpus("c4000"), shell=True)),
                ("show --png 1024x768", show)):
            kib = peak_kib(job)
            line(label, "%d KiB" % kib, verdict(kib, 8192))
        shutil.rmtree(corpus("h1400"))

    if "peers" in sections and not args.skip_peers:
        print("\npeers, 2000 x 320x200")
        pillow = Job("Pillow packer", ["/usr/bin/python3", os.path.join(HERE, "build_pillow.py"),
                                       "PIL.RES"], corpus("c2000"),
                     os.path.join(corpus("c2000"), "PIL.RES"))
        jobs = [build("c2000"), pillow]
        if shutil.which("dat"):
            jobs.append(Job("dat", "dat -a -t BMP -bpp 8 OUT.DAT *.BMP", corpus("c2000"),
                            os.path.join(corpus("c2000"), "OUT.DAT"), shell=True))
        t = rounds(jobs, runs)
        for job in jobs[1:]:
            line("%s (%.3f s)" % (job.name, statistics.median(t[job.name])),
                 "pixva-cli build takes %.2f x its time" % paired_ratio(
                     t, "pixva-cli build", job.name))
            line("  its peak memory", "%d KiB" % peak_kib(job))

    if not args.dir:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
