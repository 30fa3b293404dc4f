#!/usr/bin/env python3
"""Reads KOVA's binary snapshot files and prints what they hold.

Every file is a plain stream of 4-byte little-endian items (32-bit integers and IEEE
single-precision reals; the drifter positions are 8-byte reals), with no record markers: the
layout follows from the header. The layouts are given in the README ("Read the binary
snapshots"); each function below follows one of them.

    python3 read_snapshots.py '#output/QV_WS.OUT'        the depth snapshots
    python3 read_snapshots.py '#output/QV_VEL.OUT'       the velocity snapshots
    python3 read_snapshots.py '#output/QV_WC.OUT'        the water-column snapshots
    python3 read_snapshots.py '#output/QV_BED.OUT'       the bed snapshots
    python3 read_snapshots.py '#output/QV_DRIFTER.OUT'   the drifter positions
    python3 read_snapshots.py '#output/QV_SEDZLJ.OUT'    the multi-class bed
    python3 read_snapshots.py map '#output/SURFCON.OUT'  a map of the last surface snapshot

Import it to use the values: read_ws(path) returns the header and a list of snapshots, each a
dict; read_wc(path, ...) takes the few switches its cell records depend on.
"""

import os
import struct
import sys


class Stream:
    """The items of a file, read in order."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.at = 0

    def left(self):
        return len(self.data) - self.at

    def take(self, fmt, n=1):
        size = struct.calcsize("<" + fmt) * n
        if self.left() < size:
            raise ValueError("the file ends inside a record")
        values = struct.unpack_from("<%d%s" % (n, fmt), self.data, self.at)
        self.at += size
        return list(values)

    def ints(self, n=1):
        return self.take("i", n)

    def reals(self, n=1):
        return self.take("f", n)

    def text(self, n):
        s = self.data[self.at : self.at + n].decode("ascii", "replace").rstrip()
        self.at += n
        return s


def check_format(number, want, path):
    if number != want:
        raise ValueError("%s: format number %d, not %d" % (path, number, want))


def read_ws(path):
    """QV_WS.OUT: 101, IC, JC, cells; per snapshot N, time [day], step [s], depths [m]."""
    s = Stream(path)
    fmt, ic, jc, cells = s.ints(4)
    check_format(fmt, 101, path)
    snaps = []
    while s.left() > 0:
        (n,) = s.ints()
        time, dt = s.reals(2)
        snaps.append({"step": n, "time": time, "dt": dt, "depth": s.reals(cells)})
    return {"ic": ic, "jc": jc, "cells": cells}, snaps


def read_vel(path):
    """QV_VEL.OUT: 103, IC, JC, KC, cells, four tables of face weights; per snapshot N, time,
    step, then per cell and layer U, V, W [m/s]."""
    s = Stream(path)
    fmt, ic, jc, kc, cells = s.ints(5)
    check_format(fmt, 103, path)
    # The face tables run over every cell index 1 .. LC, the dummies included: LC + 1 values.
    lc = cells + 2
    weights = [s.reals(lc + 1) for _ in range(4)]
    snaps = []
    while s.left() > 0:
        (n,) = s.ints()
        time, dt = s.reals(2)
        v = s.reals(3 * kc * cells)
        uvw = [[v[3 * (c * kc + k) : 3 * (c * kc + k) + 3] for k in range(kc)] for c in range(cells)]
        snaps.append({"step": n, "time": time, "dt": dt, "uvw": uvw})
    header = {"ic": ic, "jc": jc, "kc": kc, "cells": cells, "weights": weights}
    return header, snaps


def read_counts(s):
    """The header of QV_WC.OUT and QV_BED.OUT after the format number."""
    switches = s.ints(7)
    nsed, nsnd, kb, kc, ntox = s.ints(5)
    diameters = s.reals(nsed + nsnd)
    return {"switches": switches, "nsed": nsed, "nsnd": nsnd, "kb": kb, "kc": kc,
            "ntox": ntox, "diameters": diameters}


def wc_values_per_cell(h, waves=0, bed_temperature=False, sediment_roughness=0, bed_load=False):
    """Values of one cell of a QV_WC.OUT snapshot. The header gives the transport switches
    and counts; the wave switch (card C14 value 6), a bed temperature (heat exchange with the
    bed), the sediment roughness option (card C36A value 1) and bed load (card C42A value 1)
    are the run's own."""
    sal, tem, dye, sfl, tox, sed, snd = h["switches"]
    kc, ntox, nsed, nsnd = h["kc"], h["ntox"], h["nsed"], h["nsnd"]
    sediment = sed >= 1 or snd >= 1
    n = 1  # the bed shear
    if sediment and sediment_roughness == 1:
        n += 1
    if waves >= 1:
        n += 2
    if waves >= 3:
        n += 3
    if waves == 4:
        n += 4
    n += kc * ((sal == 1) + (tem == 1) + (dye == 1) + (sfl == 1))
    if tem == 1 and bed_temperature:
        n += 1
    if tox == 1:
        n += ntox * (1 + kc)
    if sed == 1 or snd >= 1:
        n += 4
    if sed == 1:
        n += nsed * (2 + kc)
    if snd == 1:
        n += nsnd * (2 + kc) + (2 * nsnd if bed_load else 0)
    return n


def read_wc(path, **run):
    """QV_WC.OUT: 108, the switches and counts; per snapshot the time [day], the cells, with
    sediment the top bed layer of each cell, then the values of each cell (see
    wc_values_per_cell). The first snapshot is the start of the run."""
    s = Stream(path)
    (fmt,) = s.ints()
    check_format(fmt, 108, path)
    h = read_counts(s)
    per_cell = wc_values_per_cell(h, **run)
    sediment = h["switches"][5] == 1 or h["switches"][6] >= 1
    snaps = []
    while s.left() > 0:
        (time,) = s.reals()
        (cells,) = s.ints()
        top = s.ints(cells) if sediment else []
        values = s.reals(per_cell * cells)
        snaps.append({"time": time, "cells": cells, "top_layer": top,
                      "values": [values[c * per_cell : (c + 1) * per_cell] for c in range(cells)]})
    return h, snaps


def read_bed(path):
    """QV_BED.OUT: 107, the switches and counts; per snapshot the time [day], the cells, the top
    bed layer of each cell, then per cell and bed layer its thickness [m], bulk density, porosity
    and the mass of each cohesive class, each sand class and each toxic (of the groups on)."""
    s = Stream(path)
    (fmt,) = s.ints()
    check_format(fmt, 107, path)
    h = read_counts(s)
    sw = h["switches"]
    per_layer = 3 + (h["nsed"] if sw[5] >= 1 else 0) + (h["nsnd"] if sw[6] >= 1 else 0)
    per_layer += h["ntox"] if sw[4] >= 1 else 0
    snaps = []
    while s.left() > 0:
        (time,) = s.reals()
        (cells,) = s.ints()
        top = s.ints(cells)
        v = s.reals(cells * h["kb"] * per_layer)
        layers = [[v[(c * h["kb"] + k) * per_layer : (c * h["kb"] + k + 1) * per_layer]
                   for k in range(h["kb"])] for c in range(cells)]
        snaps.append({"time": time, "cells": cells, "top_layer": top, "layers": layers})
    return h, snaps


def read_sedzlj(path, wc_path=None):
    """QV_SEDZLJ.OUT (the multi-class bed of card C36 value 3 = 98 or 99, written beside
    QV_WC.OUT): 100 and the two table sizes of bed.sdf; per snapshot the time [day], the cells,
    then per cell its bed stress [dyn/cm2], the mean grain size of its surface layer [um] and the
    mass eroded in the step [g/cm2]; per class its bed-load concentration [g/cm3], the bed load
    through the west and the south face in the step [g/cm2] and its mass fraction in each bed
    layer; per bed layer a switch (1 while it holds sediment), its mass [g/cm2] and its bulk
    density [g/cm3]. The class and layer counts are those of the QV_WC.OUT header (the file
    beside it unless wc_path names another)."""
    if wc_path is None:
        wc_path = os.path.join(os.path.dirname(path), "QV_WC.OUT")
    w = Stream(wc_path)
    (fmt,) = w.ints()
    check_format(fmt, 108, wc_path)
    counts = read_counts(w)
    ns, kb = max(1, counts["nsed"]), counts["kb"]
    s = Stream(path)
    (fmt,) = s.ints()
    check_format(fmt, 100, path)
    tables = s.ints(2)
    snaps = []
    while s.left() > 0:
        (time,) = s.reals()
        (cells,) = s.ints()
        rows = []
        for _ in range(cells):
            stress, grain, eroded = s.reals(3)
            classes = []
            for _ in range(ns):
                load, west, south = s.reals(3)
                classes.append({"load": load, "west": west, "south": south, "fraction": s.reals(kb)})
            layers = []
            for _ in range(kb):
                (full,) = s.ints()
                mass, density = s.reals(2)
                layers.append({"full": full, "mass": mass, "density": density})
            rows.append({"stress": stress, "grain": grain, "eroded": eroded, "classes": classes,
                         "layers": layers})
        snaps.append({"time": time, "cells": rows})
    return {"tables": tables, "classes": ns, "kb": kb}, snaps


def sedzlj_summary(snaps):
    """Per snapshot: the largest bed stress, the cells eroding and moving bed load in its step,
    the largest mass a bed layer has lost since the first snapshot and how much coarser (in the
    share of the last class) an active layer is than the first layer below it that holds
    sediment."""
    first = snaps[0]["cells"]
    out = []
    for sn in snaps:
        loss, coarser = 0.0, 0.0
        for c, cell in enumerate(sn["cells"]):
            for k, layer in enumerate(cell["layers"]):
                loss = max(loss, first[c]["layers"][k]["mass"] - layer["mass"])
            top = cell["layers"][0]
            below = [k for k in range(1, len(cell["layers"]))
                     if cell["layers"][k]["full"] == 1 and cell["layers"][k]["mass"] > 0.0]
            if top["full"] == 1 and top["mass"] > 0.0 and below:
                share = cell["classes"][-1]["fraction"]
                coarser = max(coarser, share[0] - share[below[0]])
        out.append({"time": sn["time"],
                    "stress": max(cell["stress"] for cell in sn["cells"]),
                    "eroding": sum(1 for cell in sn["cells"] if cell["eroded"] > 0.0),
                    "moving": sum(1 for cell in sn["cells"]
                                  if any(x["west"] != 0.0 or x["south"] != 0.0 for x in cell["classes"])),
                    "loss": loss, "coarser": coarser})
    return out


def read_drifter(path):
    """QV_DRIFTER.OUT: 102, two titles of 80 characters, the drifter count, KC; per record the
    day, the count n in the water, then for each its number, cell, X and Y [m] (8-byte reals)
    and its elevation [m]."""
    s = Stream(path)
    (fmt,) = s.ints()
    check_format(fmt, 102, path)
    titles = [s.text(80), s.text(80)]
    drifters, kc = s.ints(2)
    records = []
    while s.left() > 0:
        (day,) = s.reals()
        (n,) = s.ints()
        at = []
        for _ in range(n):
            number, cell = s.ints(2)
            x, y = s.take("d", 2)
            (z,) = s.reals()
            at.append({"drifter": number, "cell": cell, "x": x, "y": y, "z": z})
        records.append({"day": day, "drifters": at})
    return {"titles": titles, "drifters": drifters, "kc": kc}, records


class MapError(Exception):
    """A SURFCON.OUT the map cannot be drawn from, with what to do about it."""


def surface_map(path, which=-1):
    """The surface elevations [m] of one snapshot of SURFCON.OUT written with I and J (card C72
    value 4 = 1 or 2), as rows of the grid from the north down: (step, time, rows). Raises
    MapError for a file written without I and J (value 4 = 0), or none of that kind."""
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise MapError("cannot read %s: %s" % (path, e.strerror))
    try:
        cells = int(lines[1].split()[0])
    except (IndexError, ValueError):
        raise MapError("%s is no SURFCON.OUT as KOVA writes it: its second line does not hold "
                       "the number of water cells" % path)
    snaps, at = [], 3
    while at + cells < len(lines) + 1 and at < len(lines):
        head = lines[at].split()
        rows = [l.split() for l in lines[at + 1 : at + 1 + cells]]
        if rows and all(len(r) == 2 for r in rows):
            break  # card C72 value 4 below 0: snapshot lines without their cells
        if len(head) != 2 or any(len(r) not in (5, 7, 9) for r in rows):
            raise MapError("%s: line %d is not where a snapshot of %d cells puts it: the file "
                           "is no SURFCON.OUT as KOVA writes it" % (path, at + 1, cells))
        if rows and len(rows[0]) == 5:
            raise MapError("%s holds no I and J of its cells (card C72 value 4 = 0 writes only "
                           "the five values): set card C72 value 4 to 1 in KOVA.INP and run "
                           "again" % path)
        step, time = int(head[0]), float(head[1])
        snaps.append((step, time, {(int(r[0]), int(r[1])): float(r[-5]) for r in rows}))
        at += 1 + cells
    if not snaps or not snaps[which][2]:
        raise MapError("%s holds no snapshot of the cells (card C72 value 4 below 0 writes "
                       "none): set card C72 value 4 to 1 in KOVA.INP and run again" % path)
    step, time, cell = snaps[which]
    imax = max(i for i, _ in cell)
    jmax = max(j for _, j in cell)
    imin = min(i for i, _ in cell)
    jmin = min(j for _, j in cell)
    rows = []
    for j in range(jmax, jmin - 1, -1):
        rows.append([cell.get((i, j)) for i in range(imin, imax + 1)])
    return step, time, rows


def main(argv):
    if len(argv) == 3 and argv[1] == "map":
        try:
            step, time, rows = surface_map(argv[2])
        except MapError as e:
            print("read_snapshots.py map: %s" % e, file=sys.stderr)
            return 1
        print("surface elevation [m] after step %d (time %g), north at the top" % (step, time))
        for r in rows:
            print(" ".join("%8.4f" % v if v is not None else "    land" for v in r))
        return 0
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    path = argv[1]
    name = path.replace("\\", "/").split("/")[-1].upper()
    if name == "QV_WS.OUT":
        h, snaps = read_ws(path)
        print("QV_WS.OUT: %d x %d grid, %d water cells, %d snapshots" % (h["ic"], h["jc"], h["cells"], len(snaps)))
        for sn in snaps:
            d = sn["depth"]
            print("  step %8d  day %10.5f  depth %.4f to %.4f m" % (sn["step"], sn["time"], min(d), max(d)))
    elif name == "QV_VEL.OUT":
        h, snaps = read_vel(path)
        print("QV_VEL.OUT: %d water cells, %d layers, %d snapshots" % (h["cells"], h["kc"], len(snaps)))
        for sn in snaps:
            top = max(abs(c[-1][0]) for c in sn["uvw"])
            print("  step %8d  day %10.5f  largest |U| of the top layer %.4f m/s" % (sn["step"], sn["time"], top))
    elif name == "QV_WC.OUT":
        h, snaps = read_wc(path)
        print("QV_WC.OUT: switches %s, %d layers, %d snapshots" % (h["switches"], h["kc"], len(snaps)))
        for sn in snaps:
            print("  day %10.5f  %d cells" % (sn["time"], sn["cells"]))
    elif name == "QV_BED.OUT":
        h, snaps = read_bed(path)
        print("QV_BED.OUT: %d bed layers, %d snapshots" % (h["kb"], len(snaps)))
        for sn in snaps:
            print("  day %10.5f  %d cells" % (sn["time"], sn["cells"]))
    elif name == "QV_DRIFTER.OUT":
        h, records = read_drifter(path)
        print("QV_DRIFTER.OUT: %d drifters, %d layers, %d records" % (h["drifters"], h["kc"], len(records)))
        for r in records:
            xs = [d["x"] for d in r["drifters"]]
            where = " x %.1f to %.1f m" % (min(xs), max(xs)) if xs else ""
            print("  day %10.5f  %d in the water%s" % (r["day"], len(r["drifters"]), where))
    elif name == "QV_SEDZLJ.OUT":
        h, snaps = read_sedzlj(path)
        print("QV_SEDZLJ.OUT: %d classes, %d bed layers, %d snapshots" % (h["classes"], h["kb"], len(snaps)))
        for r in sedzlj_summary(snaps):
            print("  day %10.5f  bed stress up to %.3f dyn/cm2, %d cells eroding, %d moving bed load,"
                  " layer loss up to %.4f g/cm2, active layer coarser by up to %.2f"
                  % (r["time"], r["stress"], r["eroding"], r["moving"], r["loss"], r["coarser"]))
    else:
        print("%s: not a snapshot file this reader knows" % path)
        return 2
    return 0


if __name__ == "__main__":
    try:
        status = main(sys.argv)
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader of the output (head, a pager) has closed it: stop quietly, as other
        # filters do. Python's own flush at exit would fail again, so stdout goes nowhere.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        status = 0
    sys.exit(status)
