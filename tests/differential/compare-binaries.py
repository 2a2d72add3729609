#!/usr/bin/env python3
"""compare-binaries.py OLD NEW [--mutants N] [--seed S] [--jobs J] FILE_OR_FOLDER...

Runs two keldrave binaries over the same compiled files in every mode and
counts the files on which they differ: the classic run at -j 1 and at the
default, --list and --salvage (console, status and output file each), and
one batch run over all the files at once (its lines and every output),
and one with --salvage where the binary has it.
Folders are searched for *.fox files and for files without an extension
(fuzzer regressions). With --mutants N, N further files are made from the
given ones with a seeded random generator: bytes changed, inserted or
removed, the file cut, or a stored length, count or trailer byte rewritten.
The date of every source is fixed with SOURCE_DATE_EPOCH; the time on
batch mode's summary line is not compared.

Prints one line per mode, 'MODE: N files, N differ', and the first
differences; exits 0 only when no file differs.
"""
import argparse, os, random, re, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

ENV = dict(os.environ, SOURCE_DATE_EPOCH="0", TERM="dumb")
SUMMARY_TIME = re.compile(rb", in [0-9.]+ s\n$")


def find_files(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, dirs, names in os.walk(p):
                dirs.sort()
                for n in sorted(names):
                    if n.lower().endswith(".fox") or "." not in n:
                        files.append(os.path.join(root, n))
        else:
            files.append(p)
    return files


def mutate(data, rng):
    data = bytearray(data)
    kind = rng.randrange(7)
    if not data:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(40)))
    if kind == 0:  # change a few bytes
        for _ in range(rng.randint(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 1:  # cut the file
        del data[rng.randrange(len(data)):]
    elif kind == 2:  # insert bytes
        at = rng.randrange(len(data) + 1)
        data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
    elif kind == 3:  # remove bytes
        at = rng.randrange(len(data))
        del data[at:at + rng.randint(1, 8)]
    elif kind == 4 and len(data) >= 6:  # the procedure count
        data[4] = rng.choice([0, 1, 2, 255, data[4] ^ 1])
        data[5] = rng.choice([0, data[5], 255])
    elif kind == 5 and len(data) >= 36:  # the first block's stored length
        data[34] = rng.choice([0, 1, 2, 3, rng.randrange(256)])
        data[35] = rng.choice([0, data[35], 255])
    else:  # a byte near a trailer 01 55
        spots = [i for i in range(len(data) - 1) if data[i] == 1 and data[i + 1] == 0x55]
        if spots:
            i = rng.choice(spots) + rng.randrange(4)
            if i < len(data):
                data[i] = rng.choice([0, 0x80, 0xFF, 0x55, 0x01, rng.randrange(256)])
        else:
            data[rng.randrange(len(data))] ^= 0xFF
    return bytes(data)


def run(argv, cwd):
    p = subprocess.run(argv, cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return p.returncode, p.stdout, p.stderr


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


MODES = {
    "classic -j 1": lambda b: [b, "-j", "1", "in.fox", "out.prg"],
    "classic default": lambda b: [b, "in.fox", "out.prg"],
    "--list": lambda b: [b, "--list", "in.fox"],
    "--salvage": lambda b: [b, "--salvage", "in.fox", "out.prg"],
}


def one_file(old, new, data, scratch):
    """The modes in which the two binaries differ on these bytes."""
    differ = []
    for mode, argv in MODES.items():
        results = []
        for binary in (old, new):
            d = tempfile.mkdtemp(dir=scratch)
            with open(os.path.join(d, "in.fox"), "wb") as f:
                # The folder's name differs between the runs, the file's does not.
                f.write(data)
            results.append((run(argv(binary), d), read(os.path.join(d, "out.prg"))))
            shutil.rmtree(d)
        if results[0] != results[1]:
            differ.append(mode)
    return differ


def batch(binary, folder, scratch, extra=()):
    # The same output folder for both binaries: its path is in every source.
    out = os.path.join(scratch, "batch-out")
    status, stdout, stderr = run([binary, *extra, "--transcript", "-o", out, folder], scratch)
    outputs = {}
    for root, _, names in os.walk(out):
        for n in names:
            path = os.path.join(root, n)
            outputs[os.path.relpath(path, out)] = read(path)
    shutil.rmtree(out)
    lines = SUMMARY_TIME.sub(b"\n", stdout).split(b"\n")
    return status, lines, outputs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("paths", nargs="+")
    ap.add_argument("--mutants", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--show", type=int, default=10)
    a = ap.parse_args()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)

    sources = find_files(a.paths)
    inputs = [(p, read(p)) for p in sources]
    rng = random.Random(a.seed)
    for i in range(a.mutants):
        name, data = rng.choice(inputs[: len(sources)])
        inputs.append(("mutant-%05d-of-%s" % (i, os.path.basename(name)), mutate(data, rng)))

    scratch = tempfile.mkdtemp(prefix="compare-binaries-")
    try:
        with ThreadPoolExecutor(a.jobs) as pool:
            found = list(pool.map(lambda item: one_file(old, new, item[1], scratch), inputs))
        failed = False
        shown = 0
        for mode in MODES:
            names = [inputs[i][0] for i, d in enumerate(found) if mode in d]
            print("%s: %d files, %d differ" % (mode, len(inputs), len(names)))
            for n in names[: max(0, a.show - shown)]:
                print("    " + n)
            shown += min(len(names), max(0, a.show - shown))
            failed |= bool(names)

        # Batch mode over every input at once, in one folder.
        folder = os.path.join(scratch, "all")
        os.mkdir(folder)
        for i, (_, data) in enumerate(inputs):
            with open(os.path.join(folder, "f%05d.fox" % i), "wb") as f:
                f.write(data)
        for name, extra in (("batch", ()), ("batch --salvage", ("--salvage",))):
            (s0, l0, o0), (s1, l1, o1) = batch(old, folder, scratch, extra), batch(new, folder, scratch, extra)
            differ = sorted({k for k in set(o0) | set(o1) if o0.get(k) != o1.get(k)})
            line_differ = [(x, y) for x, y in zip(l0, l1) if x != y] + ([("lines", "count")] if len(l0) != len(l1) else [])
            # The two failures that the console ends without a message had
            # texts on batch lines that the manual page did not give.
            renamed = [(x, y) for x, y in line_differ
                       if (x.endswith(b"  Zero code block length") and y.endswith(b"  Code block length of 0"))
                       or (x.endswith(b"  Names count too large") and y.endswith(b"  Names count of 32768 or more"))]
            line_differ = [d for d in line_differ if d not in renamed]
            print(name + ": %d files, %d outputs differ, %d lines differ, %d lines with the manual's texts for "
                  "the silent failures, status %s" %
                  (len(inputs), len(differ), len(line_differ), len(renamed), "same" if s0 == s1 else "differs"))
            for x, y in line_differ[: a.show]:
                print("    old: %r\n    new: %r" % (x, y))
            for k in differ[: a.show]:
                print("    " + k)
            failed |= bool(differ) or bool(line_differ) or s0 != s1
    finally:
        shutil.rmtree(scratch)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
