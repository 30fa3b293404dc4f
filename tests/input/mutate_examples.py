#!/usr/bin/env python3
"""Bad-input campaign over the shipped examples (not run by CI: it takes many minutes).

Each mutant is a copy of one example with one number of one input line changed. The program
runs in the copy under a time limit and the outcome is classed as
  run    exit 0, no NaN in the outputs, no file outside #output/ that the clean run lacks
  stop   non-zero exit with a message that names an input file or a card
  quiet  non-zero exit whose message names neither
  fault  a signal, a hang past the limit, a sanitizer report or bounds abort (whatever the exit
         code), NaN/Inf in an output, or a new file in the project folder outside #output/

  mutate_examples.py random  [--count 400] [--seed 7]       random mutants of all examples
  mutate_examples.py sweep   [--examples a,b]               every number of the sub-models'
                                                            files over -1, 2 and 1000000
Options: --kova build/kova --jobs 4 --limit 60 --work /tmp/kova-mutants --steps N (shortens
each run to N reference periods of card C7 where it can). --kova may name a build under
AddressSanitizer/UBSan and the index checks (raise --limit for it): leak reports are switched off
(memory still held at a fatal stop is no fault) and a failed allocation returns to the program,
which stops through its own memory message as the release build does. Such a build runs the
examples some 10 to 20 times slower: --steps 1 --limit 240 keeps the two coastal basins (about
12 s a period in the release build) inside the limit.
"""
import argparse
import concurrent.futures as cf
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NUMBER = re.compile(r"(?<![A-Za-z_0-9.])[-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?(?![A-Za-z_0-9])")
SUBMODEL_EXAMPLES = [
    "sediment-channel", "sedzlj-channel", "wq-basin", "wind-waves", "drifter-channel",
    "device", "wasp-channel", "icm-link", "rca-link", "channel-link",
]
# Files of the hydrodynamics that the sweep leaves to the random mutants.
HYDRO_FILES = {"KOVA.INP", "CELL.INP", "CELLLT.INP", "DXDY.INP", "LXLY.INP", "PSER.INP",
               "QSER.INP", "WSER.INP", "QCTL.INP"}
# Cards of KOVA.INP that belong to the sub-models (sediment and bed, toxics, linkage).
SUBMODEL_CARDS = ["C36", "C36A", "C36B", "C37", "C38", "C39", "C40", "C41", "C42", "C43",
                  "C44", "C45", "C46"]
PER_FILE = 60  # the sweep takes at most this many numbers of one file, evenly spread
CONTROLS = {"KOVA.WSP", "KOVA.RCA", "KOVA.ICM"}
VALUES = ["-1", "0", "2", "1000000", "-1.0E30", "NaN", "1.0E38", "99"]
SWEEP = ["-1", "2", "1000000"]
# Lines of a sanitizer report or of the index checks' abort; any of them on the output is a fault.
REPORT = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|"
                    r"ARRAY INDEX OUT OF BOUNDS|SUMMARY: (Address|Undefined)")


def run_env():
    return dict(os.environ, OMP_NUM_THREADS="1", OMP_WAIT_POLICY="PASSIVE",
                ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:abort_on_error=0",
                UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")


SOURCE = os.path.join(ROOT, "examples")


def shipped(example):
    """The files of an example as the repository holds them (with any linkage control file
    that lives in its #output/ folder)."""
    out = subprocess.run(["git", "-C", ROOT, "ls-files", "examples/" + example],
                         stdout=subprocess.PIPE, check=True).stdout.decode().split()
    return sorted(os.path.relpath(f, "examples/" + example) for f in out)


def input_files(example):
    return [f for f in shipped(example) if not f.lower().endswith(".md")]


def copy_example(src, dst, example):
    for f in shipped(example):
        os.makedirs(os.path.dirname(os.path.join(dst, f)), exist_ok=True)
        shutil.copy(os.path.join(src, f), os.path.join(dst, f))


def place_controls(proj):
    """The ICM linkage control file ships beside the project and runs from #output/."""
    icm = os.path.join(proj, "kova.icm")
    if os.path.exists(icm):
        os.makedirs(os.path.join(proj, "#output"), exist_ok=True)
        shutil.copy(icm, os.path.join(proj, "#output", "kova.icm"))


def comment(line):
    s = line.lstrip()
    return not s or s[0] in "*#!$" or (s[0] in "Cc" and not NUMBER.match(s))


def numbers(text):
    """(line, start, end) of every number on a data line."""
    out = []
    for i, line in enumerate(text.split("\n")):
        if comment(line):
            continue
        for m in NUMBER.finditer(line):
            out.append((i, m.start(), m.end()))
    return out


def card_numbers(text, cards):
    """The numbers of the data lines of the given cards of a control file."""
    lines = text.split("\n")
    current = None
    keep = set()
    for i, line in enumerate(lines):
        m = re.match(r"\s*(C\d+[A-Z]?)\s", line + " ")
        if m and comment(line):
            current = m.group(1)
        elif current in cards and not comment(line):
            keep.add(i)
    return [w for w in numbers(text) if w[0] in keep]


def apply(text, where, value):
    lines = text.split("\n")
    i, a, b = where
    lines[i] = lines[i][:a] + value + lines[i][b:]
    return "\n".join(lines)


def listing(folder):
    out = set()
    for dp, dn, fn in os.walk(folder):
        if os.path.basename(dp) == "#output" or "#output" in os.path.relpath(dp, folder).split(os.sep):
            continue
        for f in fn:
            out.add(os.path.relpath(os.path.join(dp, f), folder))
    return out


def has_nonfinite(folder, echo=None):
    """The first output holding NaN or Inf as a number; lines that echo the changed input line
    as read (the control-file echo) do not count."""
    out = os.path.join(folder, "#output")
    pat = re.compile(r"(?i)(?<![A-Za-z])(nan|inf)(?![A-Za-z])")
    for dp, dn, fn in os.walk(out):
        for f in fn:
            if f.upper() in CONTROLS:
                continue  # linkage control files of the output folder are input
            p = os.path.join(dp, f)
            try:
                with open(p, "rb") as h:
                    data = h.read(4 << 20)
            except OSError:
                continue
            if b"\0" in data[:4096]:
                continue  # binary records are not searched
            for line in data.decode("latin-1").split("\n"):
                if pat.search(line) and not (echo and echo in " ".join(line.split())):
                    return f
    return None


def run_one(job):
    example, fname, where, value, args = job
    src = os.path.join(SOURCE, example)
    work = tempfile.mkdtemp(prefix=example + "-", dir=args.work)
    proj = os.path.join(work, example)
    copy_example(src, proj, example)
    before = listing(proj)
    label = "%s/%s" % (example, fname)
    echo = None
    if where is not None:
        p = os.path.join(proj, fname)
        with open(p, encoding="latin-1") as h:
            text = h.read()
        line = text.split("\n")[where[0]]
        label += ":%d %r -> %s" % (where[0] + 1, line[where[1]:where[2]], value)
        changed = apply(text, where, value)
        with open(p, "w", encoding="latin-1") as h:
            h.write(changed)
        echo = " ".join(changed.split("\n")[where[0]].split())
    place_controls(proj)
    env = run_env()
    try:
        pr = subprocess.run([args.kova, "-NOP"], cwd=proj, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=args.limit,
                            env=env, start_new_session=True)
        rc, out = pr.returncode, pr.stdout.decode("latin-1", "replace")
    except subprocess.TimeoutExpired as e:
        rc, out = None, (e.stdout or b"").decode("latin-1", "replace")
    extra = sorted(listing(proj) - before - args.allowed.get(example, set()))
    tail = out.strip().splitlines()[-3:] if out.strip() else []
    report = REPORT.search(out)
    if report:
        first = out[report.start():].split("\n", 1)[0].strip()
        kind = "bounds abort" if "ARRAY INDEX" in first else "sanitizer report"
        kind, why = "fault", kind + ": " + first[:300]
    elif rc is None:
        kind, why = "fault", "hang past %ds" % args.limit
    elif rc < 0:
        kind, why = "fault", "signal %s" % signal.Signals(-rc).name
    elif rc == 0:
        bad = has_nonfinite(proj, echo)
        if bad == "KOVA.OUT" and value == "NaN" and fname.upper() in ("CELL.INP", "CELLLT.INP"):
            bad = None  # the row label of a cell map is text, echoed in its own layout
        if bad:
            kind, why = "fault", "non-finite value in " + bad
        elif extra:
            kind, why = "fault", "files outside #output: " + " ".join(extra[:5])
        else:
            kind, why = "run", ""
    else:
        up = out.upper()
        names = [os.path.basename(f).upper() for f in input_files(example)]
        named = any(n in up for n in names) or "CARD" in up
        kind, why = ("stop" if named else "quiet"), " | ".join(tail)
    if kind in ("run", "stop"):
        shutil.rmtree(work, ignore_errors=True)
    else:
        with open(os.path.join(work, "run.log"), "w", encoding="latin-1") as h:
            h.write(label + "\n" + out)
    return kind, label, why, work


def shorten(proj, periods):
    """Cut the run of card C7 (first value, the reference periods) down to `periods`."""
    p = os.path.join(proj, "KOVA.INP")
    with open(p, encoding="latin-1") as h:
        lines = h.read().split("\n")
    for i, line in enumerate(lines):
        if re.match(r"\s*C7\s", line):
            for j in range(i + 1, len(lines)):
                if not comment(lines[j]):
                    m = NUMBER.search(lines[j])
                    if m and int(float(m.group(0))) > periods:
                        lines[j] = lines[j][:m.start()] + str(periods) + lines[j][m.end():]
                    break
            break
    with open(p, "w", encoding="latin-1") as h:
        h.write("\n".join(lines))


def baseline(example, args):
    """The files a clean run leaves in the project folder (the 3-D output files and the like)."""
    src = os.path.join(SOURCE, example)
    work = tempfile.mkdtemp(prefix="base-" + example + "-", dir=args.work)
    proj = os.path.join(work, example)
    copy_example(src, proj, example)
    place_controls(proj)
    before = listing(proj)
    try:
        subprocess.run([args.kova, "-NOP"], cwd=proj, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=args.limit * 3,
                       env=run_env())
    except subprocess.TimeoutExpired:
        pass
    left = listing(proj) - before
    shutil.rmtree(work, ignore_errors=True)
    return left


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["random", "sweep"])
    ap.add_argument("--count", type=int, default=400)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--kova", default=os.path.join(ROOT, "build", "kova"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--limit", type=int, default=60)
    ap.add_argument("--steps", type=int, default=0)
    ap.add_argument("--examples", default="")
    ap.add_argument("--per-file", type=int, default=PER_FILE,
                    help="the sweep's numbers of one file at most, evenly spread")
    ap.add_argument("--values", default=",".join(SWEEP), help="the sweep's values")
    ap.add_argument("--all", action="store_true", help="list every outcome, not only faults")
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "kova-mutants"))
    args = ap.parse_args()
    args.kova = os.path.abspath(args.kova)
    os.makedirs(args.work, exist_ok=True)

    global SOURCE
    all_examples = sorted(os.listdir(SOURCE))
    if args.steps:
        # Mutants are made from shortened copies, so that positions match what runs.
        SOURCE = tempfile.mkdtemp(prefix="source-", dir=args.work)
        for ex in all_examples:
            copy_example(os.path.join(ROOT, "examples", ex), os.path.join(SOURCE, ex), ex)
            shorten(os.path.join(SOURCE, ex), args.steps)
    chosen = args.examples.split(",") if args.examples else (
        all_examples if args.mode == "random" else
        [e for e in SUBMODEL_EXAMPLES if e in all_examples])
    jobs = []
    if args.mode == "random":
        rng = random.Random(args.seed)
        for _ in range(args.count):
            ex = rng.choice(chosen)
            files = input_files(ex)
            for _try in range(20):
                f = rng.choice(files)
                with open(os.path.join(SOURCE, ex, f), encoding="latin-1") as h:
                    spots = numbers(h.read())
                if spots:
                    break
            jobs.append((ex, f, rng.choice(spots), rng.choice(VALUES), args))
    else:
        for ex in chosen:
            for f in input_files(ex):
                with open(os.path.join(SOURCE, ex, f), encoding="latin-1") as h:
                    text = h.read()
                if f.upper() == "KOVA.INP":
                    spots = card_numbers(text, SUBMODEL_CARDS)
                elif os.path.basename(f).upper() in HYDRO_FILES:
                    continue
                else:
                    spots = numbers(text)
                if len(spots) > args.per_file:
                    spots = [spots[i * len(spots) // args.per_file] for i in range(args.per_file)]
                for w in spots:
                    for v in args.values.split(","):
                        jobs.append((ex, f, w, v, args))
    counts = {}
    with cf.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        used = sorted({j[0] for j in jobs})
        args.allowed = dict(zip(used, pool.map(lambda ex: baseline(ex, args), used)))
        for kind, label, why, work in pool.map(run_one, jobs):
            counts[kind] = counts.get(kind, 0) + 1
            if kind in ("fault", "quiet") or args.all:
                print("%-5s %s  [%s]  %s" % (kind, label, why, work), flush=True)
    print("TOTAL %d: %s" % (len(jobs), ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    return 1 if counts.get("fault") else 0


if __name__ == "__main__":
    sys.exit(main())
