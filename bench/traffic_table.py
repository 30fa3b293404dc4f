#!/usr/bin/env python3
"""Memory traffic of one time step, pass by pass, from a cache simulation.

Valgrind cannot run the default build: KOVA_NATIVE makes code for the build machine's
processor (-march=native: AVX-512 here, which valgrind does not know; it stops with SIGILL in a
static initializer). Given a program of such a build, this script first builds the same program
in a build of its own with -DKOVA_NATIVE=OFF (build/valgrind beside the default build's folder,
or --valgrind-build DIR) and profiles that one; the results are the same, the instruction counts
those of the portable code. --no-build stops instead, saying what to build.

Runs a benchmark program twice under valgrind's callgrind with its cache model, for two step
counts, and prints for each pass of the two-time-level step what one step costs: the bytes
it brings into the core's first-level cache (the bytes of the arrays it streams through), and
the bytes it brings from beyond a cache of the size given (the core's 512 KB L2 by default,
or the shared 32 MB L3 for main memory). The difference of the two runs takes out the
start-up. Every pass is counted with what it calls (bottom drag twice a step); the indented
rows are parts of the row above them. Costs are of one thread.

Usage: traffic_table.py [--cache BYTES] [--steps A B] [--keep DIR] [--valgrind-build DIR]
                        [--no-build] [--jobs N] -- PROGRAM ARGS...
(--keep DIR keeps the two profiles there; with --reuse the table is made from the profiles kept
there before.) Needs valgrind (Debian package valgrind).
PROGRAM ARGS holds the word STEPS where the program takes its step count, e.g.
  traffic_table.py -- build/bench_upwelling STEPS ../shared/bench/upwelling-twin/fresh 1
  traffic_table.py --cache 33554432 --steps 1 3 -- build/bench_hdmt2t 1 200 200 STEPS 16 once
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# The passes of the step in their order, each with its depth: 0 for a pass the step calls,
# 1 and 2 for a part of the pass above it.
PASSES = [
    ("CALAVB", 0),  # eddy viscosity and diffusivity
    ("buoyancy_to_half_step", 0),
    ("CALEXP2T", 0),  # explicit momentum terms
    ("CALQVS", 0),
    ("CALTSXY", 0),  # surface stress
    ("CALPUV2C", 0),  # external mode
    ("CONGRAD", 1),
    ("CALEBI", 1),
    ("buoyancy_back_from_half_step", 0),
    ("rotate_time_levels", 0),
    ("CALUVW", 0),  # internal mode
    ("CALCONC", 0),  # transport of salinity and temperature
    ("courant_check", 1),
    ("transport_step", 1),
    ("corrective_pass", 2),
    ("fct_limit", 2),
    ("vertical_diffusion", 1),
    ("wq_handover_fields", 0),  # fields handed to the sub-models after the transport
    ("CALBUOY", 0),
    ("face_interpolation", 0),
    ("CALHDMF", 0),  # horizontal momentum diffusion
    ("CALTBXY", 0),  # bottom drag
    ("bottom_stress_components", 0),
    ("turbulence_boundary_values", 0),
    ("CALQQ2T", 0),  # turbulence closure
    ("CALMMT", 0),  # residual means of the step, when the run forms them
]
STEP = "hdmt2t_step"
EVENTS = ["Ir", "Dr", "Dw", "D1mr", "D1mw", "DLmr", "DLmw"]


def bare_name(symbol):
    """The function's own name: no file, namespace, template or argument list."""
    name = symbol.split(":", 1)[1] if re.match(r"^[^ ]*\.(c|cpp|hpp|h|S)\b", symbol) else symbol
    name = re.sub(r"\s*\[.*\]$", "", name)
    depth, out = 0, ""
    for ch in name:  # drop everything inside parentheses and angle brackets
        if ch in "(<":
            depth += 1
        elif ch in ")>":
            depth -= 1
        elif depth == 0:
            out += ch
    return out.split("::")[-1].split()[-1] if out.strip() else ""


def inclusive_costs(outfile):
    """Inclusive costs of every real function (not an inlined frame) of the profile."""
    # Run in the profile's own folder: where the sources can be reached from the folder it runs
    # in, callgrind_annotate books the costs of some functions elsewhere, and the table would
    # then depend on where the script was started.
    text = subprocess.run(
        ["callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100",
         "--show=" + ",".join(EVENTS), os.path.basename(outfile)],
        cwd=os.path.dirname(os.path.abspath(outfile)), capture_output=True, text=True,
        check=True).stdout
    costs = {}
    column = re.compile(r"\s*(?:([\d,]+) \(\s*[\d.]+%\)|(\.))(?=\s)")
    for line in text.splitlines():
        values, at = [], 0
        while len(values) < len(EVENTS):
            m = column.match(line, at)
            if not m:
                break
            values.append(int(m.group(1).replace(",", "")) if m.group(1) else 0)
            at = m.end()
        symbol = line[at:].strip()
        if len(values) != len(EVENTS) or not symbol.endswith("]"):
            continue
        name = bare_name(symbol)
        # One function can appear under several names of its lambdas; its own row is the largest.
        if name and (name not in costs or values[0] > costs[name][0]):
            costs[name] = values
    return costs


def profile(program, steps, cache, folder, reuse=False):
    out = os.path.join(folder, "callgrind.%d.out" % steps)
    if reuse:
        return inclusive_costs(out)
    args = [a if a != "STEPS" else str(steps) for a in program]
    env = dict(os.environ, OMP_NUM_THREADS="1", GOMP_SPINCOUNT="1000")
    run = subprocess.run(["valgrind", "--tool=callgrind", "--cache-sim=yes", "--D1=32768,8,64",
                          "--LL=%d,16,64" % cache, "--callgrind-out-file=" + out] + args,
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr[-3000:])
        if "SIGILL" in run.stderr or "unhandled instruction" in run.stderr:
            sys.exit("traffic_table.py: valgrind cannot run the instructions of %s: build it with "
                     "cmake -DKOVA_NATIVE=OFF" % args[0])
        sys.exit("traffic_table.py: valgrind failed (status %d) on %s" % (run.returncode,
                                                                            " ".join(args)))
    return inclusive_costs(out)


def cmake_cache(program):
    """The CMake cache of the build folder that holds the program, as a dict; None if none."""
    folder = os.path.dirname(os.path.abspath(program))
    while True:
        path = os.path.join(folder, "CMakeCache.txt")
        if os.path.isfile(path):
            cache = {"BUILD_DIR": folder}
            with open(path) as f:
                for line in f:
                    m = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
                    if m:
                        cache[m.group(1)] = m.group(2)
            return cache
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def valgrind_program(program, opts):
    """The program valgrind can run: the one given when its build makes portable code, else
    the same target built with KOVA_NATIVE off."""
    cache = cmake_cache(program)
    if cache is None:
        sys.stderr.write("traffic_table.py: %s is in no CMake build folder; valgrind runs it as "
                         "it is (a build with KOVA_NATIVE on stops with SIGILL)\n" % program)
        return program
    native = cache.get("KOVA_NATIVE", "ON").upper() in ("ON", "1", "TRUE", "YES")
    if not native or cache.get("CMAKE_CROSSCOMPILING", "").upper() == "TRUE":
        return program
    target = os.path.basename(program)
    source = cache.get("CMAKE_HOME_DIRECTORY") or cache.get("kova_SOURCE_DIR")
    build = opts.valgrind_build or os.path.join(os.path.dirname(cache["BUILD_DIR"]), "valgrind")
    if opts.no_build or not source:
        sys.exit("traffic_table.py: %s comes from a build with KOVA_NATIVE on (-march=native), "
                 "which valgrind cannot run; build it with\n  cmake -S %s -B %s -DKOVA_NATIVE=OFF "
                 "&& cmake --build %s --target %s" % (program, source or "SOURCE", build, build,
                                                      target))
    sys.stderr.write("traffic_table.py: %s comes from a build with KOVA_NATIVE on, which valgrind "
                     "cannot run; building %s in %s with KOVA_NATIVE off\n" % (program, target,
                                                                                build))
    configure = ["cmake", "-S", source, "-B", build, "-DKOVA_NATIVE=OFF", "-DKOVA_BUILD_TESTS=OFF"]
    launcher = cache.get("CMAKE_CXX_COMPILER_LAUNCHER")
    if launcher:
        configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=" + launcher)
    for command in (configure, ["cmake", "--build", build, "-j", str(opts.jobs), "--target",
                                target]):
        # The compiler's output is shown only when the build fails.
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stdout[-5000:])
            sys.exit("traffic_table.py: the build for valgrind failed: " + " ".join(command))
    return os.path.join(build, target)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache", type=int, default=512 * 1024)
    parser.add_argument("--steps", type=int, nargs=2, default=[2, 6])
    parser.add_argument("--keep", default=None)
    parser.add_argument("--reuse", action="store_true")
    parser.add_argument("--valgrind-build", default=None)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    opts = parser.parse_args()
    program = [a for a in opts.program if a != "--"]
    if "STEPS" not in program:
        sys.exit("traffic_table.py: the program's arguments need the word STEPS")
    if not opts.reuse:
        program[0] = valgrind_program(program[0], opts)
    a, b = opts.steps
    if opts.keep:
        low, high = (profile(program, n, opts.cache, opts.keep, opts.reuse) for n in (a, b))
    else:
        with tempfile.TemporaryDirectory(prefix="traffic") as folder:
            low, high = (profile(program, n, opts.cache, folder) for n in (a, b))

    def per_step(name):
        if name not in high:
            return None
        lo = low.get(name, [0] * len(EVENTS))
        return [(h - l) / (b - a) for h, l in zip(high[name], lo)]

    step = per_step(STEP)
    if step is None:
        sys.exit("traffic_table.py: no %s in the profile" % STEP)
    mb = 1e6
    beyond = "beyond %d KB" % (opts.cache // 1024)
    print("%-32s %10s %12s %12s %8s" % ("pass (one step)", "Minstr", "into L1 MB", beyond + " MB",
                                          "share"))
    listed = [0.0] * len(EVENTS)
    for name, depth in PASSES:
        c = per_step(name)
        if c is None or c[0] <= 0:
            continue
        if depth == 0:
            listed = [x + y for x, y in zip(listed, c)]
        label = "  " * depth + name
        l1 = 64 * (c[3] + c[4]) / mb
        far = 64 * (c[5] + c[6]) / mb
        share = 100 * (c[5] + c[6]) / max(1.0, step[5] + step[6])
        print("%-32s %10.2f %12.2f %12.2f %7.1f%%" % (label, c[0] / 1e6, l1, far, share))
    rest = [s - x for s, x in zip(step, listed)]
    for label, c in (("the rest of the step", rest), ("the whole step", step)):
        print("%-32s %10.2f %12.2f %12.2f" % (label, c[0] / 1e6, 64 * (c[3] + c[4]) / mb,
                                               64 * (c[5] + c[6]) / mb))


if __name__ == "__main__":
    main()
