#!/usr/bin/env python3
"""Measures the running clock from outside: processor time, wake-ups, colon timing, snapshot.

    bench/measure.py [BIN] [--seconds N] [--onset-seconds M] [--backend window|terminal|headless|all]
                     [--terminal-sizes COLSxROWS,...]

BIN (or the environment variable CLX_BIN; default build/release/chronoluminax) is run as it
is; nothing is built. Every backend is run with an idle user: the window under a private
Xvfb (keys from xdotool), the terminal in a private tmux server (keys from send-keys), the
headless program with its standard input on a pipe held open by this script.

Figures:
  * processor time: the sum over all threads of the first field of /proc/PID/task/*/schedstat
    (nanoseconds on a processor), over N seconds of the running clock, as a share of one core;
    the process's utime+stime from /proc/PID/stat (clock ticks, dead threads included) is
    printed beside it as a cross-check;
  * wake-ups: voluntary_ctxt_switches of /proc/PID/task/*/status summed over the threads, per
    second, on the running clock, the title screen, the quit prompt, and (terminal) in a
    terminal of 10 x 4 cells;
  * colon onset and on-time: a run with --record DIR; each frame's name holds the local time,
    to the millisecond, at which it was presented; the colon is read from the PNG at the upper
    and lower dot centres; onset = colon-on frame - the instant at which the rounded second
    changed (fraction .500), on-time = colon-off frame - colon-on frame; then keys 1 and 9;
  * --snapshot: user+system time of the whole process from wait4().
  * --terminal-sizes: the running clock's processor time in terminals of those sizes, one tmux
    server each, all measured at the same time over the same N seconds (side by side, so that
    the load of the machine falls on all of them alike).

Prints a table and exits 1 when a target is missed (2 when the measurement itself failed).
Only the Python 3 standard library is used.
"""

import argparse
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TICKS = os.sysconf("SC_CLK_TCK")

CPU_TARGET = 0.1          # percent of one core
WAKE_TARGET = 3.0         # voluntary context switches a second
ONSET_TARGET_MS = 2.0
ONTIME_TARGET_MS = 2.0
SNAPSHOT_TARGET_MS = 50.0
PASSES_PER_SECOND = 2_400_000
PASSES_PER_KEY = 240_000


class MeasureError(Exception):
    pass


# ---------------------------------------------------------------- /proc readings

def sample(pid):
    """Sums over the threads of pid: ns on a processor, voluntary and involuntary switches."""
    base = f"/proc/{pid}"
    run_ns = 0
    vol = invol = 0
    tids = []
    have_schedstat = True
    try:
        for tid in os.listdir(f"{base}/task"):
            try:
                with open(f"{base}/task/{tid}/status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            vol += int(line.split()[1])
                        elif line.startswith("nonvoluntary_ctxt_switches:"):
                            invol += int(line.split()[1])
                try:
                    with open(f"{base}/task/{tid}/schedstat") as f:
                        run_ns += int(f.read().split()[0])
                except OSError:
                    have_schedstat = False
                tids.append(tid)
            except (OSError, ValueError):
                pass  # the thread ended while it was read
        with open(f"{base}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        # fields[0] is the state (field 3); utime and stime are fields 14 and 15.
        ticks = int(fields[11]) + int(fields[12])
    except OSError as e:
        raise MeasureError(f"process {pid} is gone ({e})")
    return {"t": time.monotonic(), "ns": run_ns if have_schedstat else None, "ticks": ticks,
            "vol": vol, "invol": invol, "tids": sorted(tids)}


def measure(pid, seconds):
    a = sample(pid)
    time.sleep(seconds)
    b = sample(pid)
    span = b["t"] - a["t"]
    if a["ns"] is not None and b["ns"] is not None:
        cpu_s = (b["ns"] - a["ns"]) / 1e9
    else:
        cpu_s = (b["ticks"] - a["ticks"]) / TICKS
    return {
        "span": span,
        "cpu_pct": 100.0 * cpu_s / span,
        "cpu_ms": cpu_s * 1000.0,
        "tick_ms": (b["ticks"] - a["ticks"]) * 1000.0 / TICKS,
        "wakes": (b["vol"] - a["vol"]) / span,
        "invol": (b["invol"] - a["invol"]) / span,
        "threads": len(b["tids"]),
        "threads_changed": a["tids"] != b["tids"],
    }


# ---------------------------------------------------------------- the backends

def wait_alive(proc_or_pid, what):
    pid = proc_or_pid if isinstance(proc_or_pid, int) else proc_or_pid.pid
    if not os.path.exists(f"/proc/{pid}"):
        raise MeasureError(f"{what}: the program is not running")
    with open(f"/proc/{pid}/stat") as f:
        if f.read().rsplit(")", 1)[1].split()[0] == "Z":
            raise MeasureError(f"{what}: the program has ended")


class Headless:
    name = "headless"
    build_seconds = 0.5   # headless does not pace the build

    def __init__(self, binary, extra, work):
        self.work = work
        r, self.w = os.pipe()
        self.err = open(os.path.join(work, "headless.err"), "wb")
        self.proc = subprocess.Popen([binary, "--headless", *extra], stdin=r,
                                     stdout=subprocess.DEVNULL, stderr=self.err, cwd=work)
        os.close(r)
        self.pid = self.proc.pid

    KEYS = {"space": b" ", "Escape": b"\x1b", "y": b"y", "n": b"n"}

    def send(self, key):
        os.write(self.w, self.KEYS.get(key, key.encode()))

    def stop(self):
        return stop_child(self.proc, self)

    def cleanup(self):
        try:
            os.close(self.w)
        except OSError:
            pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.err.close()


def stop_child(proc, runner):
    """Ends the run the way the user does: ESC, then y at the prompt. Returns the status."""
    try:
        runner.send("Escape")
        time.sleep(1.0)
        runner.send("y")
        return proc.wait(timeout=10)
    except (subprocess.TimeoutExpired, OSError):
        proc.send_signal(signal.SIGTERM)
        try:
            return proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            return proc.wait()


class Terminal:
    name = "terminal"
    build_seconds = 3.5

    def __init__(self, binary, extra, work, cols=100, rows=40):
        self.sock = f"clxbench-{os.getpid()}-{id(self)}"
        cmd = " ".join(shquote(a) for a in [binary, "--terminal", *extra])
        # The terminal draws in ASCII where the locale is not UTF-8; measure the usual picture.
        locale = "" if utf8_locale() else "LC_ALL=C.UTF-8 "
        cmd = f"cd {shquote(work)} && {locale}exec {cmd} 2>{shquote(os.path.join(work, 'terminal.err'))}"
        self.tmux("new-session", "-d", "-s", "clx", "-x", str(cols), "-y", str(rows), cmd)
        out = self.tmux("display-message", "-p", "-t", "clx", "#{pane_pid}", capture=True)
        self.pid = int(out.strip())

    def tmux(self, *args, capture=False):
        r = subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null", *args],
                           stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        if r.returncode != 0 and args[0] != "kill-server":
            raise MeasureError(f"tmux {args[0]}: {r.stderr.strip()}")
        return r.stdout

    KEYS = {"space": "Space", "Escape": "Escape"}

    def send(self, key):
        self.tmux("send-keys", "-t", "clx", self.KEYS.get(key, key))

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "clx", "-x", str(cols), "-y", str(rows))

    def stop(self):
        self.send("Escape")
        time.sleep(1.0)
        self.send("y")
        for _ in range(100):
            if not os.path.exists(f"/proc/{self.pid}"):
                return 0
            time.sleep(0.1)
        os.kill(self.pid, signal.SIGTERM)
        return None

    def cleanup(self):
        if os.path.exists(f"/proc/{self.pid}"):
            try:
                os.kill(self.pid, signal.SIGTERM)
            except OSError:
                pass
        self.tmux("kill-server")


class XScreen:
    """A program's window on a private Xvfb of width x height; focus and keys by xdotool."""

    def __init__(self, argv, work, name, width, height):
        self.xvfb = self.proc = None
        self.xlog = self.err = None
        try:
            self.start(argv, work, name, width, height)
        except BaseException:
            self.cleanup()
            raise

    def start(self, argv, work, name, width, height):
        rfd, wfd = os.pipe()
        self.xlog = open(os.path.join(work, name + ".xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{width}x{height}x24",
                                      "-nolisten", "tcp"], pass_fds=(wfd,), stdout=self.xlog, stderr=self.xlog)
        os.close(wfd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        if not number.strip():
            raise MeasureError("Xvfb gave no display number")
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("WAYLAND_DISPLAY", None)
        self.err = open(os.path.join(work, name + ".err"), "wb")
        self.proc = subprocess.Popen(argv, env=self.env, cwd=work, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.err)
        self.pid = self.proc.pid
        r = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--name", "^Chronoluminax$"],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if not r.stdout.split():
            raise MeasureError("no window titled Chronoluminax appeared")
        self.wid = r.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", self.wid], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def send(self, key):
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def cleanup(self):
        for p in (self.proc, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for f in (self.xlog, self.err):
            if f is not None:
                f.close()


class Window(XScreen):
    name = "window"
    build_seconds = 4.0

    def __init__(self, binary, extra, work):
        super().__init__([binary, "--window", *extra], work, "window", 1600, 1000)

    def stop(self):
        return stop_child(self.proc, self)


def utf8_locale():
    """True when the locale the environment asks for names UTF-8."""
    for name in ("LC_ALL", "LC_CTYPE", "LANG"):
        value = os.environ.get(name)
        if value:
            return "utf-8" in value.lower() or "utf8" in value.lower()
    return False


def shquote(s):
    return "'" + s.replace("'", "'\\''") + "'"


BACKENDS = {"window": Window, "terminal": Terminal, "headless": Headless}


# ---------------------------------------------------------------- PNG frames

def png_pixels(path, points):
    """The brightness (0-255) at each (x, y) of points in a PNG (non-interlaced)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise MeasureError(f"{path}: not a PNG")
    pos = 8
    idat = []
    palette = None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if interlace:
        raise MeasureError(f"{path}: interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bits = channels * depth
    stride = (width * bits + 7) // 8
    bpp = max(1, bits // 8)
    raw = zlib.decompress(b"".join(idat))
    last_row = max(y for _, y in points)
    prev = bytearray(stride)
    rows = []
    for y in range(last_row + 1):
        start = y * (stride + 1)
        ftype = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        if ftype == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 255
        elif ftype == 2:
            for i in range(stride):
                row[i] = (row[i] + prev[i]) & 255
        elif ftype == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 255
        elif ftype == 4:
            for i in range(stride):
                a = row[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[i] = (row[i] + pred) & 255
        rows.append(row)
        prev = row
    out = []
    for x, y in points:
        row = rows[y]
        bit = x * bits
        if depth < 8:
            v = (row[bit // 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1)
            first = v
        else:
            first = row[bit // 8]
        if ctype == 3:
            rgb = palette[first]
            out.append(max(rgb))
        elif depth < 8:
            out.append(first * 255 // ((1 << depth) - 1))
        else:
            out.append(max(row[bit // 8:bit // 8 + min(channels, 3)]))
    return out


FRAME_NAME = re.compile(r"frame-(\d+)-(\d\d)\.(\d\d)\.(\d\d)\.(\d\d\d)\.png$")
DOT_Y = (81, 117)


def colon_x_for(rounded_seconds):
    """The colon's x on the face showing this rounded time of day (seconds from midnight)."""
    hour = int(rounded_seconds // 3600) % 24 % 12
    hour = 12 if hour == 0 else hour
    return 250 if hour < 10 else 319


def colon_lit(path, rounded_seconds):
    x = colon_x_for(rounded_seconds)
    pts = [(x, DOT_Y[0]), (x - 5, DOT_Y[0]), (x + 5, DOT_Y[0]),
           (x, DOT_Y[1]), (x - 5, DOT_Y[1]), (x + 5, DOT_Y[1])]
    return all(v > 127 for v in png_pixels(path, pts))


def read_frames(directory, not_before):
    """(time of day in whole ms, unwrapped over midnight, path) for every frame, in order."""
    frames = []
    for name in os.listdir(directory):
        m = FRAME_NAME.match(name)
        if m:
            n = int(m.group(1))
            t = ((int(m.group(2)) * 60 + int(m.group(3))) * 60 + int(m.group(4))) * 1000 + int(m.group(5))
            frames.append((n, t, os.path.join(directory, name)))
    frames.sort()
    out = []
    day = 0
    last = None
    for _, t, path in frames:
        if last is not None and t + day < last - 43_200_000:
            day += 86_400_000
        last = t + day
        out.append((t + day, path))
    return [f for f in out if f[0] >= not_before]


def analyse(directory, clock_start, key_marks):
    """Colon flashes of a recorded run. clock_start: time of day (s) at which the clock was
    started; key_marks: [(time of day, holdCount passes)] from which on a hold applies.
    Frame times are whole milliseconds (the recorder truncates), so every figure is too."""
    clock_start = int(clock_start * 1000)
    key_marks = [(int(at * 1000), p) for at, p in key_marks]
    frames = read_frames(directory, clock_start)
    flashes = []   # (on time, off time or None, rounded second)
    lit_prev = None
    on_t = None
    for t, path in frames:
        rounded = (t + 500) // 1000
        lit = colon_lit(path, rounded)
        if lit and lit_prev is False:
            on_t = t
            flashes.append([t, None, rounded])
        elif lit_prev and not lit and on_t is not None and flashes:
            flashes[-1][1] = t
            on_t = None
        lit_prev = lit
    # The first flash after the clock starts may light at once, mid-second: leave it out.
    flashes = [f for f in flashes if f[0] >= clock_start + 1500]
    onsets = []
    late = []      # (figure ms, what, time of day ms) of every figure over its target
    for on, off, rounded in flashes:
        # The rounded second changed at the last instant whose fraction was .500.
        onsets.append((on - 500) % 1000)
        if onsets[-1] > ONSET_TARGET_MS:
            late.append((onsets[-1], "onset", on))
    counts = {}
    for _, _, rounded in flashes:
        counts[rounded] = counts.get(rounded, 0) + 1
    skipped = doubled = 0
    if counts:
        first, last = min(counts), max(counts)
        for s in range(first, last + 1):
            c = counts.get(s, 0)
            if c == 0:
                skipped += 1
            elif c > 1:
                doubled += c - 1
    ontimes = {}   # passes -> [error ms]
    for on, off, _ in flashes:
        if off is None:
            continue
        passes = None
        for at, p in key_marks:
            # A key is read at the next poll after it is typed; the flash that follows a
            # key by less than a second may still have the earlier hold.
            if on >= at + 1200:
                passes = p
            elif on >= at:
                passes = None
        if passes is None:
            continue
        want = passes * 1000 // PASSES_PER_SECOND
        ontimes.setdefault(passes, []).append((off - on) - want)
        if abs((off - on) - want) > ONTIME_TARGET_MS:
            late.append(((off - on) - want, f"on-time {passes} passes", on))
    seconds = (max(counts) - min(counts) + 1) if counts else 0
    return {"flashes": len(flashes), "seconds": seconds, "onsets": onsets,
            "skipped": skipped, "doubled": doubled, "ontimes": ontimes, "frames": len(frames),
            "late": late}


def time_of_day():
    now = time.time()
    lt = time.localtime(now)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + (now % 1.0)


# ---------------------------------------------------------------- runs

class Table:
    def __init__(self):
        self.rows = []
        self.missed = False

    def add(self, what, backend, figure, target, ok):
        if ok is False:
            self.missed = True
        self.rows.append((what, backend, figure, target, "-" if ok is None else ("pass" if ok else "FAIL")))

    def show(self, out=sys.stdout):
        print_markdown(("what", "backend", "figure", "target", "result"), self.rows, out)


def print_markdown(heads, rows, out=sys.stdout):
    """Prints rows of text cells under heads as a Markdown table, each column as wide as its
    widest cell."""
    widths = [max(len(h), *(len(r[i]) for r in rows)) if rows else len(h) for i, h in enumerate(heads)]
    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(heads), file=out)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|", file=out)
    for r in rows:
        print(line(r), file=out)


def end_runs(run, work, keep):
    """Ends every program started (a Pane, Pipe or window of `run`) and removes the work
    directory, unless it is to be kept."""
    for r in run.values():
        try:
            r.cleanup()
        except Exception:
            pass
    if keep:
        log(f"work directory kept: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


def log(msg):
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", file=sys.stderr, flush=True)


def wake_row(table, what, backend, m):
    note = f"{m['wakes']:.2f}/s over {m['span']:.0f} s ({m['threads']} threads)"
    if m["threads_changed"]:
        note += ", threads came or went"
    table.add(f"wake-ups, {what}", backend, note, f"<= {WAKE_TARGET:g}/s", m["wakes"] <= WAKE_TARGET)


def run_load(binary, backend, args, table, work):
    """Processor time and wake-ups of one backend: title screen, clock, small terminal, prompt."""
    cls = BACKENDS[backend]
    runner = cls(binary, [], work)
    try:
        time.sleep(cls.build_seconds)
        wait_alive(runner.pid, f"{backend} title")
        log(f"{backend}: title screen, {args.state_seconds} s")
        m = measure(runner.pid, args.state_seconds)
        wake_row(table, "title screen", backend, m)
        table.add("processor, title screen", backend, f"{m['cpu_pct']:.3f} %", "(info)", None)

        runner.send("space")
        time.sleep(2.0)
        wait_alive(runner.pid, f"{backend} clock")
        log(f"{backend}: running clock, {args.seconds} s")
        m = measure(runner.pid, args.seconds)
        table.add("processor, running clock", backend,
                  f"{m['cpu_pct']:.3f} % ({m['cpu_ms']:.1f} ms in {m['span']:.0f} s; ticks {m['tick_ms']:.0f} ms)",
                  f"<= {CPU_TARGET:g} %", m["cpu_pct"] <= CPU_TARGET)
        wake_row(table, "running clock", backend, m)

        if backend == "terminal":
            runner.resize(10, 4)
            time.sleep(1.5)
            log(f"{backend}: 10 x 4 terminal, {args.state_seconds} s")
            m = measure(runner.pid, args.state_seconds)
            wake_row(table, "terminal 10x4", backend, m)
            table.add("processor, terminal 10x4", backend, f"{m['cpu_pct']:.3f} %", "(info)", None)
            runner.resize(100, 40)
            time.sleep(1.5)

        runner.send("Escape")
        time.sleep(2.0)
        wait_alive(runner.pid, f"{backend} quit prompt")
        log(f"{backend}: quit prompt, {args.state_seconds} s")
        m = measure(runner.pid, args.state_seconds)
        wake_row(table, "quit prompt", backend, m)
        table.add("processor, quit prompt", backend, f"{m['cpu_pct']:.3f} %", "(info)", None)

        runner.send("y")
        status = None
        if hasattr(runner, "proc"):
            try:
                status = runner.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                status = "still running"
        else:
            for _ in range(100):
                if not os.path.exists(f"/proc/{runner.pid}"):
                    status = 0
                    break
                time.sleep(0.1)
            else:
                status = "still running"
        table.add("ends on ESC y", backend, f"status {status}", "status 0", status == 0)
    finally:
        runner.cleanup()


def run_sizes(binary, args, table, work):
    """The running clock in terminals of several sizes at once: processor time side by side."""
    sizes = []
    for text in args.terminal_sizes.split(","):
        cols, rows = (int(v) for v in text.lower().split("x"))
        sizes.append((cols, rows))
    runners = []
    try:
        for cols, rows in sizes:
            d = os.path.join(work, f"size-{cols}x{rows}")
            os.makedirs(d)
            runners.append(Terminal(binary, [], d, cols, rows))
        time.sleep(Terminal.build_seconds)
        for r in runners:
            wait_alive(r.pid, "terminal title")
            r.send("space")
        time.sleep(2.0)
        log(f"terminal: running clock at {args.terminal_sizes}, side by side, {args.seconds} s")
        before = [sample(r.pid) for r in runners]
        time.sleep(args.seconds)
        after = [sample(r.pid) for r in runners]
        base = None
        for (cols, rows), a, b in zip(sizes, before, after):
            span = b["t"] - a["t"]
            cpu_ms = (b["ns"] - a["ns"]) / 1e6 if a["ns"] is not None else (b["ticks"] - a["ticks"]) * 1000.0 / TICKS
            pct = 100.0 * cpu_ms / 1000.0 / span
            base = pct if base is None else base
            table.add(f"processor, running clock {cols}x{rows}", "terminal",
                      f"{pct:.4f} % ({cpu_ms:.1f} ms in {span:.0f} s; x{pct / base:.2f} of {sizes[0][0]}x{sizes[0][1]}; "
                      f"wake-ups {(b['vol'] - a['vol']) / span:.2f} /s)",
                      f"<= {CPU_TARGET:g} %", pct <= CPU_TARGET)
        for r in runners:
            r.stop()
    finally:
        for r in runners:
            r.cleanup()


def run_onset(binary, backend, args, work, results):
    rec = os.path.join(work, f"frames-{backend}")
    cls = BACKENDS[backend]
    runner = None
    try:
        runner = cls(binary, ["--record", rec], work)
        time.sleep(cls.build_seconds + (1.5 if backend == "headless" else 0))
        runner.send("space")
        start = time_of_day()
        marks = [(start, 1_200_000)]
        t0 = time.monotonic()
        log(f"{backend}: recording {args.onset_seconds} s of clock with key 5's on-time")
        time.sleep(args.onset_seconds)
        for key in (1, 9):
            runner.send(str(key))
            marks.append((time_of_day(), PASSES_PER_KEY * key))
            time.sleep(args.key_seconds)
        wait_alive(runner.pid, f"{backend} recording")
        cpu = sample(runner.pid)
        elapsed = time.monotonic() - t0
        runner.stop()
        results[backend] = {"analysis": analyse(rec, start, marks), "elapsed": elapsed,
                            "ticks": cpu["ticks"]}
    except Exception as e:  # reported in the table
        results[backend] = {"error": str(e)}
    finally:
        if runner is not None:
            runner.cleanup()
        if not args.keep:
            shutil.rmtree(rec, ignore_errors=True)


def onset_rows(table, backend, res, args):
    if "error" in res:
        table.add("colon onset", backend, f"not measured: {res['error']}", f"<= {ONSET_TARGET_MS:g} ms", False)
        return
    a = res["analysis"]
    if not a["onsets"]:
        table.add("colon onset", backend, f"no flashes found in {a['frames']} frames",
                  f"<= {ONSET_TARGET_MS:g} ms", False)
        return
    for figure, what, at in a["late"]:
        at //= 1000
        log(f"{backend}: {what} {figure:+d} ms at {at // 3600 % 24:02d}:{at // 60 % 60:02d}:{at % 60:02d}")
    worst = max(a["onsets"])
    mean = sum(a["onsets"]) / len(a["onsets"])
    over = sum(1 for o in a["onsets"] if o > ONSET_TARGET_MS or o < 0)
    table.add("colon onset", backend,
              f"max {worst:.0f} ms, mean {mean:.2f} ms, {over} over, {len(a['onsets'])} flashes",
              f"<= {ONSET_TARGET_MS:g} ms", over == 0)
    table.add("seconds skipped / doubled", backend,
              f"{a['skipped']} / {a['doubled']} in {a['seconds']} s", "0 / 0",
              a["skipped"] == 0 and a["doubled"] == 0)
    for passes, want_key in ((1_200_000, 5), (240_000, 1), (2_160_000, 9)):
        errs = a["ontimes"].get(passes, [])
        target = f"{passes / PASSES_PER_SECOND:.1f} s +- {ONTIME_TARGET_MS:g} ms"
        if not errs:
            table.add(f"colon on-time, key {want_key}", backend, "no flashes", target, False)
            continue
        worst = max(errs, key=abs)
        mean = sum(errs) / len(errs)
        over = sum(1 for e in errs if abs(e) > ONTIME_TARGET_MS)
        table.add(f"colon on-time, key {want_key}", backend,
                  f"worst {worst:+.0f} ms, mean {mean:+.2f} ms, {over} over, {len(errs)} flashes",
                  target, abs(worst) <= ONTIME_TARGET_MS)
    table.add("processor with --record", backend,
              f"{100.0 * res['ticks'] / TICKS / max(res['elapsed'], 1):.2f} % over the whole run (PNG writes included)",
              "(info)", None)


def run_snapshot(binary, table, work, runs=5):
    worst = 0.0
    for i in range(runs):
        out = os.path.join(work, f"snap{i}.png")
        pid = os.fork()
        if pid == 0:
            try:
                fd = os.open(os.devnull, os.O_WRONLY)
                os.dup2(fd, 1)
                os.dup2(fd, 2)
                os.execv(binary, [binary, "--snapshot", out, "--at", "10:08"])
            finally:
                os._exit(127)
        _, status, usage = os.wait4(pid, 0)
        if os.waitstatus_to_exitcode(status) != 0 or not os.path.exists(out):
            table.add("--snapshot processor time", "snapshot", f"run failed (status {status})",
                      f"< {SNAPSHOT_TARGET_MS:g} ms", False)
            return
        worst = max(worst, (usage.ru_utime + usage.ru_stime) * 1000.0)
    table.add("--snapshot processor time", "snapshot", f"{worst:.1f} ms (worst of {runs})",
              f"< {SNAPSHOT_TARGET_MS:g} ms", worst < SNAPSHOT_TARGET_MS)


# ---------------------------------------------------------------- side by side with the floor
#
# --floor: every figure of the clock beside the same figure of the floor (bench/floor.c, a
# minimal loop that sleeps on an absolute timer to each .000 and .500 and writes the bytes of a
# colon edge), all processes running at once, idle and then under load (stress-ng).

FLOOR_SIZES = ((40, 12), (100, 40), (300, 100), (480, 270))
WINDOW_SIZES = ((640, 480), (1920, 1080))
FLOOR_WINDOW_SIZES = ((640, 480), (3840, 2160))   # the clock's window beside clx_floor_x11
GOAL_CPU_TERMINAL = 1.3     # times the floor, terminal 100 x 40, flashing, idle and under load
GOAL_CPU_HEADLESS = 1.2     # times the floor, headless, flashing
GOAL_CPU_WINDOW = 1.5       # times the X11 floor, window 640 x 480 and 3840 x 2160, flashing
GOAL_SYSCALLS_PER_EDGE = 2.0  # the write and at most one more, terminal flashing
GOAL_SIZE_RATIO = 1.05      # terminal 480 x 270 against 40 x 12, processor
GOAL_RECVMSG = 4.0          # per second on the X socket
GOAL_LATE_P99_MS = 2.0      # colon off edge, idle
GOAL_USS_RATIO = 4.0        # terminal and headless USS against the floor's


def tool_missing(*names):
    return [n for n in names if shutil.which(n) is None]


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def traced_child(pid, deadline=10.0):
    """The process that strace (pid) started."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        c = children(pid)
        if c:
            return c[0]
        time.sleep(0.02)
    raise MeasureError(f"strace {pid} started no program")


def memory(pid):
    out = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                k, _, v = line.partition(":")
                if k in ("Rss", "Pss", "Private_Clean", "Private_Dirty"):
                    out[k] = int(v.split()[0])
        out["Uss"] = out.get("Private_Clean", 0) + out.get("Private_Dirty", 0)
        with open(f"/proc/{pid}/maps") as f:
            out["libs"] = len({l.split()[-1] for l in f if ".so" in l.split()[-1]})
    except (OSError, ValueError, IndexError):
        pass
    return out


class Pane:
    """One program in a tmux server of its own, in a window of cols x rows."""

    def __init__(self, argv, work, name, cols, rows):
        self.sock = f"clxfloor-{os.getpid()}-{name}"
        cmd = " ".join(shquote(a) for a in argv)
        cmd = f"cd {shquote(work)} && exec {cmd} 2>{shquote(os.path.join(work, name + '.err'))}"
        self.tmux("new-session", "-d", "-s", "m", "-x", str(cols), "-y", str(rows), cmd)
        self.pid = int(self.tmux("display-message", "-p", "-t", "m", "#{pane_pid}", capture=True).strip())

    def tmux(self, *args, capture=False):
        r = subprocess.run(["tmux", "-L", self.sock, "-f", "/dev/null", *args],
                           stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        if r.returncode != 0 and args[0] != "kill-server":
            raise MeasureError(f"tmux {args[0]}: {r.stderr.strip()}")
        return r.stdout

    def send(self, key):
        self.tmux("send-keys", "-t", "m", {"space": "Space", "Escape": "Escape"}.get(key, key))

    def cleanup(self):
        self.tmux("kill-server")


class Pipe:
    """A headless program with its standard input on a pipe held open."""

    def __init__(self, argv, work, name):
        r, self.w = os.pipe()
        self.err = open(os.path.join(work, name + ".err"), "wb")
        self.proc = subprocess.Popen(argv, stdin=r, stdout=subprocess.DEVNULL, stderr=self.err, cwd=work)
        os.close(r)
        self.pid = self.proc.pid

    def send(self, key):
        os.write(self.w, {"space": b" ", "Escape": b"\x1b"}.get(key, key.encode()))

    def cleanup(self):
        try:
            os.close(self.w)
        except OSError:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.err.close()


def strace_argv(log, calls):
    """strace in front of a program: only `calls` stop it (seccomp), each with its time."""
    return ["strace", "-f", "-ttt", "-xx", "-s", "1000000", "--seccomp-bpf", "-e", f"trace={calls}", "-o", log]


STRACE_LINE = re.compile(r"^(?:\[pid\s+\d+\]\s+|\d+\s+)?(\d+\.\d+) (\w+)\((\d+)?(.*?)\)\s+= (-?\d+)(?: (\w+))?")


def strace_calls(log):
    """(time, name, fd, rest, result, errno) of each complete call in an strace -ttt log."""
    out = []
    try:
        with open(log, errors="replace") as f:
            for line in f:
                m = STRACE_LINE.match(line)
                if m:
                    out.append((float(m.group(1)), m.group(2), int(m.group(3)) if m.group(3) else None,
                                m.group(4), int(m.group(5)), m.group(6)))
    except OSError:
        pass
    return out


def hex_bytes(text):
    """The bytes of the first string argument of an strace -xx line."""
    m = re.search(r'"((?:\\x[0-9a-f]{2})*)"', text)
    return bytes.fromhex(m.group(1).replace("\\x", "")) if m else b""


def capture_edges(pid, work, name):
    """The bytes of one colon-on and one colon-off edge a running terminal clock writes: a
    short strace of its writes to standard output. (on, off)."""
    log = os.path.join(work, name + ".edges")
    subprocess.run(["timeout", "-s", "INT", "2.4", "strace", "-ttt", "-xx", "-s", "1000000", "-e", "trace=write",
                    "-o", log, "-p", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    on = off = None
    with open(log, errors="replace") as f:
        for line in f:
            # The terminal's bytes: any write but to standard error (the clock may write to a
            # descriptor of its own for the terminal).
            m = re.match(r"(\d+\.\d+) write\((\d+), (.*)", line)
            if not m or m.group(2) == "2":
                continue
            frac = float(m.group(1)) % 1.0
            data = hex_bytes(m.group(3))
            if 0.45 <= frac < 0.75 and on is None:
                on = data
            elif (frac >= 0.95 or frac < 0.25) and off is None:
                off = data
    if on is None or off is None:
        raise MeasureError(f"{name}: no colon edges written in 2.4 s")
    return on, off


def lateness_ms(t, edge):
    """How late after its instant an edge came: edge 'on' is aimed at a .500, 'off' at a .000."""
    frac = t % 1.0
    late = frac - 0.5 if edge == "on" else (frac if frac < 0.5 else frac - 1.0)
    return late * 1000.0


def percentile(values, p):
    if not values:
        return float("nan")
    v = sorted(values)
    return v[min(len(v) - 1, int(math.ceil(p / 100.0 * len(v))) - 1)]


def edge_lateness(calls, fd_test, span, aim):
    """Lateness (ms) of each edge write in span (t0, t1): writes within 0.3 s after a .000 are
    off edges, after a .500 on edges; aim 'off', 'on' or 'both'."""
    out = []
    last = None
    for t, name, fd, rest, result, _ in calls:
        if not (span[0] <= t < span[1]) or not fd_test(name, fd) or result <= 0:
            continue
        if last is not None and t - last < 0.05:
            continue  # the rest of one edge
        last = t
        frac = t % 1.0
        edge = "off" if frac < 0.3 else ("on" if 0.5 <= frac < 0.8 else None)
        if edge is None or (aim != "both" and edge != aim):
            continue
        out.append(lateness_ms(t, edge))
    return out


def colon_own_bytes(width, height):
    """Bytes of the colon's own pixels in a window: its two dots (21 x 9 surface pixels each)
    scaled into the 4:3 box, 4 bytes a pixel."""
    bw = min(width, round(height * 4 / 3))
    bh = min(height, round(width * 3 / 4))
    w = math.ceil(21 * bw / 640)
    h = math.ceil(9 * bh / 200)
    return 2 * w * h * 4


def floor_main(args):
    binary = os.path.abspath(args.binary)
    floor = os.path.join(os.path.dirname(binary), "clx_floor")
    if not os.access(floor, os.X_OK):
        print(f"measure: no floor program at {floor} (make release builds it)", file=sys.stderr)
        return 2
    missing = tool_missing("tmux", "strace")
    if missing:
        print(f"measure: --floor needs {', '.join(missing)}", file=sys.stderr)
        return 2
    with_window = not tool_missing("Xvfb", "xdotool")
    with_load = args.load and not tool_missing("stress-ng")
    S = args.seconds
    work = tempfile.mkdtemp(prefix="clx-floor-")
    run = {}        # name -> runner
    pids = {}       # name -> measured pid
    table = []      # rows: (what, clock, floor, ratio, goal, ok)
    stress = None

    def add(what, clock, floor_fig, ratio, goal, ok):
        table.append((what, clock, floor_fig, ratio, goal, "-" if ok is None else ("pass" if ok else "FAIL")))

    try:
        log("starting the clocks")
        for cols, rows in FLOOR_SIZES:
            for mode in ("flash", "solid"):
                n = f"term-{cols}x{rows}-{mode}"
                run[n] = Pane([binary, "--terminal"], work, n, cols, rows)
                pids[n] = run[n].pid
        # The terminal pair traced for their writes (lateness) and the pair counted by strace -c.
        n = "term-late"
        run[n] = Pane([binary, "--terminal"], work, n, 100, 40)
        pids[n] = run[n].pid
        n = "term-calls"
        run[n] = Pane([binary, "--terminal"], work, n, 100, 40)
        pids[n] = run[n].pid
        for mode in ("flash", "solid"):
            n = f"headless-{mode}"
            run[n] = Pipe([binary, "--headless"], work, n)
            pids[n] = run[n].pid
        floor_x11 = os.path.join(os.path.dirname(binary), "clx_floor_x11")
        with_window_floor = with_window and os.access(floor_x11, os.X_OK)
        if with_window:
            for mode in ("flash", "solid"):
                n = f"window-{mode}"
                run[n] = XScreen([binary, "--window"], work, n, 880, 660)   # a first window of 640 x 480
                pids[n] = run[n].pid
            # The clock's window full screen at 4K, and the X11 floor at both sizes.
            n = "window-3840x2160-flash"
            run[n] = XScreen([binary, "--window", "--fullscreen"], work, n, 3840, 2160)
            pids[n] = run[n].pid
            if with_window_floor:
                for w, h in FLOOR_WINDOW_SIZES:
                    n = f"floor-window-{w}x{h}"
                    screen = (880, 660) if (w, h) == (640, 480) else (w, h)
                    run[n] = XScreen([floor_x11, str(w), str(h)], work, n, *screen)
                    pids[n] = run[n].pid
            for w, h in WINDOW_SIZES:
                n = f"window-x-{w}x{h}"
                argv = strace_argv(os.path.join(work, n + ".strace"), "writev,sendmsg,recvmsg,write")
                argv += [binary, "--window"] + (["--fullscreen"] if (w, h) != (640, 480) else [])
                screen = (880, 660) if (w, h) == (640, 480) else (w, h)
                run[n] = XScreen(argv, work, n, *screen)
                pids[n] = traced_child(run[n].pid)
            n = "window-x-solid"
            run[n] = XScreen(strace_argv(os.path.join(work, n + ".strace"), "writev,sendmsg,recvmsg,write")
                             + [binary, "--window"], work, n, 880, 660)
            pids[n] = traced_child(run[n].pid)
        time.sleep(4.5)
        for n, r in run.items():
            wait_alive(pids[n], n)
            r.send("space")
        time.sleep(1.5)
        for n, r in run.items():
            if n.endswith("solid"):
                r.send("0")

        log("the edges each terminal size writes, for the floors")
        edges = {}
        for cols, rows in FLOOR_SIZES:
            edges[(cols, rows)] = capture_edges(pids[f"term-{cols}x{rows}-flash"], work, f"{cols}x{rows}")
        files = {}
        for size, (on, off) in edges.items():
            for kind, data in (("on", on), ("off", off)):
                path = os.path.join(work, f"edge-{size[0]}x{size[1]}-{kind}.bin")
                with open(path, "wb") as f:
                    f.write(data)
                files[(size, kind)] = path

        def floor_argv(size, solid=False, out=None, watch=False):
            a = [floor, "--on", files[(size, "on")], "--off", files[(size, "off")]]
            return a + (["--solid"] if solid else []) + (["--out", out] if out else []) + (["--watch"] if watch else [])

        for cols, rows in FLOOR_SIZES:
            for mode in ("flash", "solid"):
                n = f"floor-{cols}x{rows}-{mode}"
                run[n] = Pane(floor_argv((cols, rows), mode == "solid"), work, n, cols, rows)
                pids[n] = run[n].pid
        n = "floor-late"
        run[n] = Pane(floor_argv((100, 40)), work, n, 100, 40)
        pids[n] = run[n].pid
        n = "floor-calls"
        run[n] = Pane(floor_argv((100, 40)), work, n, 100, 40)
        pids[n] = run[n].pid
        for mode in ("flash", "solid"):
            n = f"floor-headless-{mode}"
            run[n] = Pipe(floor_argv((100, 40), mode == "solid", os.devnull), work, n)
            pids[n] = run[n].pid
        # The floor that waits as the clock must (keys, signals, the clock's setting, the zone):
        # what the wait itself costs beside the bare sleep.
        n = "floor-100x40-watch"
        run[n] = Pane(floor_argv((100, 40), watch=True), work, n, 100, 40)
        pids[n] = run[n].pid
        n = "floor-headless-watch"
        run[n] = Pipe(floor_argv((100, 40), False, os.devnull, watch=True), work, n)
        pids[n] = run[n].pid
        time.sleep(2.0)

        # The lateness pair is traced from here to the end of the last phase (strace attached
        # to a program in a terminal: started under strace, it would not own the terminal).
        tracers = []
        for n in ("term-late", "floor-late"):
            tracers.append(subprocess.Popen(
                ["strace", "-ttt", "-s", "0", "-e", "trace=write", "-o", os.path.join(work, n + ".strace"),
                 "-p", str(pids[n])], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.0)
        phases = [("idle", None)] + ([("load", os.cpu_count() or 1)] if with_load else [])
        results = {}
        spans = {}
        for phase, cpus in phases:
            if cpus:
                log(f"load: stress-ng --cpu {cpus}")
                stress = subprocess.Popen(["stress-ng", "--cpu", str(cpus), "--timeout", f"{int(S + 30)}s", "--quiet"],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(3.0)
            log(f"{phase}: {S:g} s, all side by side")
            counters = []
            if phase == "idle":
                for n in ("term-calls", "floor-calls"):
                    out = os.path.join(work, n + ".count")
                    counters.append((n, out, subprocess.Popen(
                        ["timeout", "-s", "INT", f"{S:g}", "strace", "-f", "-c", "-o", out, "-p", str(pids[n])],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)))
            for n, p in pids.items():
                wait_alive(p, n)
            before = {n: sample(p) for n, p in pids.items()}
            t0 = time.time()
            time.sleep(S)
            after = {n: sample(p) for n, p in pids.items()}
            t1 = time.time()
            spans[phase] = (t0, t1)
            res = {}
            for n in pids:
                a, b = before[n], after[n]
                span = b["t"] - a["t"]
                res[n] = {"cpu": 100.0 * (b["ns"] - a["ns"]) / 1e9 / span, "wakes": (b["vol"] - a["vol"]) / span,
                          "mem": memory(pids[n]) if phase == "idle" else None}
            for n, out, proc in counters:
                proc.wait()
                res[n]["syscalls"] = strace_count(out) / S
            results[phase] = res
            if stress is not None:
                stress.terminate()
                stress.wait()
                stress = None

        for t in tracers:
            t.send_signal(signal.SIGINT)
            t.wait()

        # ---- the table ----
        def cpu_row(what, c, f, goal=None, phase="idle"):
            rc, rf = results[phase][c]["cpu"], results[phase][f]["cpu"]
            ratio = rc / rf if rf > 0 else float("inf")
            add(f"processor, {what}, {phase}", f"{rc:.4f} %", f"{rf:.4f} %", f"{ratio:.2f} x" if rf > 0 else "",
                f"<= {goal:g} x" if goal else "", ratio <= goal if goal else None)

        for phase, _ in phases:
            for cols, rows in FLOOR_SIZES:
                goal = GOAL_CPU_TERMINAL if (cols, rows) == (100, 40) else None
                cpu_row(f"terminal {cols}x{rows}, flashing", f"term-{cols}x{rows}-flash",
                        f"floor-{cols}x{rows}-flash", goal, phase)
            cpu_row("headless, flashing", "headless-flash", "floor-headless-flash",
                    GOAL_CPU_HEADLESS if phase == "idle" else None, phase)
            cpu_row("terminal 100x40, flashing (floor: clx_floor --watch)", "term-100x40-flash",
                    "floor-100x40-watch", None, phase)
            cpu_row("headless, flashing (floor: clx_floor --watch)", "headless-flash", "floor-headless-watch",
                    None, phase)
            cpu_row("the floor's wait: clx_floor --watch against clx_floor, 100x40", "floor-100x40-watch",
                    "floor-100x40-flash", None, phase)
            for cols, rows in FLOOR_SIZES:
                cpu_row(f"terminal {cols}x{rows}, solid", f"term-{cols}x{rows}-solid", f"floor-{cols}x{rows}-solid",
                        None, phase)
            cpu_row("headless, solid", "headless-solid", "floor-headless-solid", None, phase)
            if with_window:
                for w, h in FLOOR_WINDOW_SIZES:
                    c = "window-flash" if (w, h) == (640, 480) else f"window-{w}x{h}-flash"
                    if with_window_floor:
                        cpu_row(f"window {w}x{h}, flashing (floor: clx_floor_x11)", c, f"floor-window-{w}x{h}",
                                GOAL_CPU_WINDOW if phase == "idle" else None, phase)
                    else:
                        add(f"processor, window {w}x{h}, flashing, {phase}", f"{results[phase][c]['cpu']:.4f} %",
                            "", "", "", None)
                r = results[phase]["window-solid"]["cpu"]
                add(f"processor, window 640x480, solid, {phase}", f"{r:.4f} %", "", "", "", None)
        if with_window_floor:
            for phase, _ in phases:
                res = results[phase]
                big = res["window-3840x2160-flash"]["cpu"] / max(res["window-flash"]["cpu"], 1e-9)
                fbig = res["floor-window-3840x2160"]["cpu"] / max(res["floor-window-640x480"]["cpu"], 1e-9)
                add(f"window 3840x2160 against 640x480, processor, {phase}", f"{big:.2f} x", f"{fbig:.2f} x",
                    f"{big / fbig:.2f} x" if fbig else "", "no more growth than the floor's" if phase == "idle" else "",
                    big <= fbig * 1.05 if phase == "idle" else None)
        idle = results["idle"]
        for phase, _ in phases:
            res = results[phase]
            for what, c, f in ([(f"terminal {cols}x{rows}", f"term-{cols}x{rows}-solid", f"floor-{cols}x{rows}-solid")
                                for cols, rows in FLOOR_SIZES] + [("headless", "headless-solid", "floor-headless-solid")]
                               + ([("window 640x480", "window-solid", None)] if with_window else [])):
                wc = res[c]["wakes"] * 60
                wf = res[f]["wakes"] * 60 if f else None
                add(f"wake-ups, colon solid, {what}, {phase}", f"{wc:.1f} /min",
                    f"{wf:.1f} /min" if wf is not None else "", f"{wc / wf:.2f} x" if wf else "",
                    "<= 1 /min" if phase == "idle" else "", wc <= 1.5 if phase == "idle" else None)
            wc, wf = res["term-100x40-flash"]["wakes"], res["floor-100x40-flash"]["wakes"]
            add(f"wake-ups, terminal 100x40, flashing, {phase}", f"{wc:.2f} /s", f"{wf:.2f} /s",
                f"{wc / wf:.2f} x" if wf else "", "", None)
        sc, sf = idle["term-calls"].get("syscalls", float("nan")), idle["floor-calls"].get("syscalls", float("nan"))
        # Two edges a second: the calls per edge, the write included.
        add("system calls per colon edge, terminal 100x40, flashing (strace -f -c)", f"{sc / 2:.2f}", f"{sf / 2:.2f}",
            f"{sc / sf:.2f} x" if sf else "", f"<= {GOAL_SYSCALLS_PER_EDGE:g} (the write + one)",
            sc / 2 <= GOAL_SYSCALLS_PER_EDGE + 0.05)
        for phase, _ in phases:
            res = results[phase]
            for (bc, br), (sc_, sr) in (((480, 270), (40, 12)), ((300, 100), (100, 40))):
                big = res[f"term-{bc}x{br}-flash"]["cpu"] / max(res[f"term-{sc_}x{sr}-flash"]["cpu"], 1e-9)
                fbig = res[f"floor-{bc}x{br}-flash"]["cpu"] / max(res[f"floor-{sc_}x{sr}-flash"]["cpu"], 1e-9)
                goal = (bc, br) == (480, 270) and phase == "idle"
                add(f"terminal {bc}x{br} against {sc_}x{sr}, processor, {phase}", f"{big:.2f} x", f"{fbig:.2f} x",
                    f"{big / fbig:.2f} x" if fbig else "", f"<= {GOAL_SIZE_RATIO:g} x" if goal else "",
                    big <= GOAL_SIZE_RATIO if goal else None)
        bytes_row = lambda size: len(edges[size][0]) + len(edges[size][1])
        add("terminal bytes per second (one edge on, one off), 480x270 / 300x100 / 100x40 / 40x12",
            " / ".join(f"{bytes_row(s_)} B" for s_ in ((480, 270), (300, 100), (100, 40), (40, 12))),
            "the same bytes", "", "", None)

        if with_window:
            on_x = lambda name, fd: name in ("writev", "sendmsg", "write")
            for w, h in WINDOW_SIZES:
                calls = strace_calls(os.path.join(work, f"window-x-{w}x{h}.strace"))
                t0, t1 = spans["idle"]
                sends = [(t, r) for t, name, fd, _, r, _ in calls if on_x(name, fd) and t0 <= t < t1 and r > 0]
                edges_b = []
                for t, r in sends:
                    if edges_b and t - edges_b[-1][0] < 0.05:
                        edges_b[-1][1] += r
                    else:
                        edges_b.append([t, r])
                sizes_b = sorted(b for _, b in edges_b)
                own = colon_own_bytes(w, h)
                typical = sizes_b[len(sizes_b) // 2] if sizes_b else 0
                add(f"window {w}x{h}, bytes to the X server per colon edge (median of {len(sizes_b)})",
                    f"{typical / 1000:.1f} kB", f"{own / 1000:.1f} kB (the two dots)",
                    f"{typical / own:.2f} x" if own else "", "the changed rectangle, once", None)
                if sizes_b:
                    add(f"window {w}x{h}, largest send (a minute turning)", f"{sizes_b[-1] / 1000:.1f} kB", "", "", "",
                        None)
                for phase, _ in phases:
                    t0, t1 = spans[phase]
                    recv = [c for c in calls if c[1] == "recvmsg" and t0 <= c[0] < t1]
                    empty = sum(1 for c in recv if c[4] < 0)
                    add(f"window {w}x{h}, flashing, recvmsg on the X socket, {phase}",
                        f"{len(recv) / (t1 - t0):.2f} /s ({empty} EAGAIN)", "", "",
                        f"<= {GOAL_RECVMSG:g} /s" if phase == "idle" else "",
                        len(recv) / (t1 - t0) <= GOAL_RECVMSG if phase == "idle" else None)
            calls = strace_calls(os.path.join(work, "window-x-solid.strace"))
            t0, t1 = spans["idle"]
            recv = [c for c in calls if c[1] == "recvmsg" and t0 <= c[0] < t1]
            add("window 640x480, solid, recvmsg on the X socket, idle", f"{len(recv) / (t1 - t0):.2f} /s", "", "",
                "0 when nothing arrives", len(recv) == 0)

        late_c = strace_calls(os.path.join(work, "term-late.strace"))
        late_f = strace_calls(os.path.join(work, "floor-late.strace"))
        to_pty = lambda name, fd: name == "write" and fd != 2

        # A row of edge lateness, the clock's (c) against the floor's (f), in ms; with the goal
        # where `goal` says it holds.
        def add_lateness(what, c, f, goal):
            if not c or not f:
                add(what, "no edges", "", "", "", False)
                return
            over = sum(1 for v in c if v > 2.0)
            add(f"{what} ({len(c)} edges)",
                f"p50 {percentile(c, 50):.2f}, p99 {percentile(c, 99):.2f}, max {max(c):.2f} ms; {over} over 2 ms",
                f"p50 {percentile(f, 50):.2f}, p99 {percentile(f, 99):.2f}, max {max(f):.2f} ms",
                f"p99 +{percentile(c, 99) - percentile(f, 99):.2f} ms",
                f"p99 <= {GOAL_LATE_P99_MS:g} ms" if goal else "",
                percentile(c, 99) <= GOAL_LATE_P99_MS if goal else None)

        for phase, _ in phases:
            for aim in ("off", "on"):
                add_lateness(f"colon {aim} edge lateness, terminal 100x40, {phase}",
                             edge_lateness(late_c, to_pty, spans[phase], aim),
                             edge_lateness(late_f, to_pty, spans[phase], aim),
                             phase == "idle" and aim == "off")
        if with_window:
            # The traced windows' edges: their requests to the X server, against the same floor.
            to_x = lambda name, fd: name in ("writev", "sendmsg")
            for w, h in WINDOW_SIZES:
                calls = strace_calls(os.path.join(work, f"window-x-{w}x{h}.strace"))
                for phase, _ in phases:
                    add_lateness(f"colon off edge lateness, window {w}x{h}, {phase}",
                                 edge_lateness(calls, to_x, spans[phase], "off"),
                                 edge_lateness(late_f, to_pty, spans[phase], "off"),
                                 phase == "idle")
        # ---- memory, each program alone: a page shared with another instance counts half ----
        for r in run.values():
            try:
                r.cleanup()
            except Exception:
                pass
        run.clear()
        log("memory: each program alone")

        def alone(name, make, clock):
            r = make()
            run[name] = r
            pid = r.pid
            if clock:
                time.sleep(4.5)
                r.send("space")
                time.sleep(2.5)
            else:
                time.sleep(1.5)
            m = memory(pid)
            r.cleanup()
            del run[name]
            return m

        mem = {
            "terminal": alone("m-term", lambda: Pane([binary, "--terminal"], work, "m-term", 100, 40), True),
            "floor-terminal": alone("m-floor", lambda: Pane(floor_argv((100, 40)), work, "m-floor", 100, 40), False),
            "headless": alone("m-headless", lambda: Pipe([binary, "--headless"], work, "m-headless"), True),
            "floor-headless": alone("m-floor-h", lambda: Pipe(floor_argv((100, 40), False, os.devnull), work,
                                                                "m-floor-h"), False),
        }
        if with_window:
            mem["window"] = alone("m-window", lambda: XScreen([binary, "--window"], work, "m-window", 880, 660), True)
        for what, c, f in (("terminal 100x40", "terminal", "floor-terminal"), ("headless", "headless", "floor-headless")):
            mc, mf = mem[c], mem[f]
            if "Pss" not in mc or "Pss" not in mf:
                add(f"memory, {what}", "not measured", "", "", "", False)
                continue
            add(f"memory, {what}, alone",
                f"PSS {mc['Pss']} kB, USS {mc['Uss']} kB, RSS {mc['Rss']} kB, {mc['libs']} libraries",
                f"PSS {mf['Pss']} kB, USS {mf['Uss']} kB, RSS {mf['Rss']} kB, {mf['libs']} libraries",
                f"USS {mc['Uss'] / mf['Uss']:.2f} x", f"USS <= {GOAL_USS_RATIO:g} x",
                mc["Uss"] <= GOAL_USS_RATIO * mf["Uss"])
        if with_window and "Pss" in mem["window"]:
            mw = mem["window"]
            add("memory, window 640x480, alone",
                f"PSS {mw['Pss']} kB, USS {mw['Uss']} kB, RSS {mw['Rss']} kB, {mw['libs']} libraries",
                "", "", "", None)
    finally:
        if stress is not None:
            stress.kill()
            stress.wait()
        end_runs(run, work, args.keep)

    print_markdown(("measure", "the clock", "the floor", "clock / floor", "goal", "result"), table)
    if not with_load:
        print("\n(no load phase: stress-ng is not installed, or --no-load)")
    return 1 if any(r[5] == "FAIL" for r in table) else 0


class WestonScreen:
    """A program's window on weston, nested in a private Xvfb of width x height (weston's x11
    backend, whose output fills the Xvfb; the X server's keyboard is weston's seat). The program
    gets WAYLAND_DISPLAY and DISPLAY both, as in a desktop session. Keys by xdotool to weston."""

    def __init__(self, argv, work, name, width, height, env=None):
        self.xvfb = self.weston = self.proc = None
        self.files = []
        try:
            self.start(argv, work, name, width, height, env or {})
        except BaseException:
            self.cleanup()
            raise

    def start(self, argv, work, name, width, height, extra_env):
        rfd, wfd = os.pipe()
        xlog = open(os.path.join(work, name + ".xvfb.log"), "wb")
        self.files.append(xlog)
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{width}x{height}x24",
                                      "-nolisten", "tcp"], pass_fds=(wfd,), stdout=xlog, stderr=xlog)
        os.close(wfd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(rfd, 16)
            if not chunk:
                break
            number += chunk
        os.close(rfd)
        if not number.strip():
            raise MeasureError("Xvfb gave no display number")
        runtime = os.path.join(work, name + ".runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        ini = os.path.join(work, name + ".weston.ini")
        with open(ini, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\nanimation=none\n"
                    "startup-animation=none\nfocus-animation=none\n")
        socket = "wl-" + name
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), XDG_RUNTIME_DIR=runtime)
        self.env.pop("CHRONOLUMINAX_WINDOW", None)
        wlog = open(os.path.join(work, name + ".weston.log"), "wb")
        self.files.append(wlog)
        self.weston = subprocess.Popen(["weston", "--backend=x11-backend.so", "--use-pixman", f"--config={ini}",
                                        f"--socket={socket}", f"--width={width}", f"--height={height}",
                                        "--idle-time=0"], env=self.env, stdout=wlog, stderr=wlog)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(runtime, socket)):
            if time.monotonic() > deadline or self.weston.poll() is not None:
                raise MeasureError("weston did not start")
            time.sleep(0.05)
        r = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--class", "^Weston Compositor$"],
                           env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if not r.stdout.split():
            raise MeasureError("weston's output window did not appear")
        self.wid = r.stdout.split()[0]
        self.env["WAYLAND_DISPLAY"] = socket
        self.env.update(extra_env)
        err = open(os.path.join(work, name + ".err"), "wb")
        self.files.append(err)
        self.proc = subprocess.Popen(argv, env=self.env, cwd=work, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err)
        self.pid = self.proc.pid
        subprocess.run(["xdotool", "windowfocus", self.wid], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
        # The pointer in a corner of weston's output, away from the window.
        subprocess.run(["xdotool", "mousemove", str(width // 2), str(height // 2), "sleep", "0.1",
                        "mousemove", str(width - 1), str(height - 1)], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def send(self, key):
        subprocess.run(["xdotool", "key", key], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def cleanup(self):
        for p in (self.proc, self.weston, self.xvfb):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        for f in self.files:
            f.close()


def client_log_lines(path):
    """The number of lines a client's WAYLAND_DEBUG log holds now (a place in it)."""
    try:
        with open(path, errors="replace") as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


def wayland_commits(path, first_line=0, end_line=None):
    """From a client's WAYLAND_DEBUG log, between two places in it: each commit of the window's
    own surface (the one its xdg_surface is made for) as (bytes of the buffer damaged, 4 a pixel;
    whether a buffer was attached), the bytes damaged with each buffer attached to its
    sub-surfaces (the colon's dots), and the buffers the compositor gave back (wl_buffer.release), the
    messages that come back on the connection the keys come on."""
    request = re.compile(r"-> (wl_surface@\d+)\.(damage_buffer|attach|commit)\(([^)]*)\)")
    toplevel = re.compile(r"-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@\d+, (wl_surface@\d+)\)")
    subsurface = re.compile(r"-> wl_subcompositor@\d+\.get_subsurface\(new id wl_subsurface@\d+, (wl_surface@\d+),")
    out = {"commits": [], "other": [], "releases": 0}
    main, subs, pending, attached = None, set(), {}, {}
    try:
        with open(path, errors="replace") as f:
            for n, line in enumerate(f):
                if end_line is not None and n >= end_line:
                    break
                counted = n >= first_line
                m = toplevel.search(line)
                if m:
                    main = m.group(1)
                    continue
                m = subsurface.search(line)
                if m:
                    subs.add(m.group(1))
                    continue
                if ".release()" in line and "wl_buffer@" in line and " -> " not in line:
                    out["releases"] += counted
                    continue
                m = request.search(line)
                if not m:
                    continue
                surface, what = m.group(1), m.group(2)
                if what == "damage_buffer":
                    x, y, w, h = (int(v) for v in m.group(3).split(","))
                    pending[surface] = pending.get(surface, 0) + 4 * w * h
                elif what == "attach":
                    attached[surface] = "nil" not in m.group(3)
                elif counted:
                    if surface == main:
                        out["commits"].append((pending.get(surface, 0), attached.get(surface, False)))
                    elif surface in subs and attached.get(surface):
                        out["other"].append(pending.get(surface, 0))
                if what == "commit":
                    pending[surface] = 0
                    attached[surface] = False
    except OSError:
        pass
    return out


def window_systems_main(args):
    """--window-systems: the Wayland window (weston nested in Xvfb) beside the X11 window (Xvfb)
    and the X11 floor, side by side, each a first window of 640 x 480, flashing and solid."""
    binary = os.path.abspath(args.binary)
    missing = tool_missing("Xvfb", "xdotool", "weston")
    if missing:
        print(f"measure: --window-systems needs {', '.join(missing)}", file=sys.stderr)
        return 2
    floor_x11 = os.path.join(os.path.dirname(binary), "clx_floor_x11")
    S = args.seconds
    work = tempfile.mkdtemp(prefix="clx-wsys-")
    run, pids, table = {}, {}, []

    def add(what, clock, other, ratio, goal, ok):
        table.append((what, clock, other, ratio, goal, "-" if ok is None else ("pass" if ok else "FAIL")))

    try:
        log("starting the windows")
        for mode in ("flash", "solid"):
            run[f"x11-{mode}"] = XScreen([binary, "--window"], work, f"x11-{mode}", 880, 660)
            run[f"wayland-{mode}"] = WestonScreen([binary, "--window"], work, f"wayland-{mode}", 880, 660)
        if os.access(floor_x11, os.X_OK):
            run["floor"] = XScreen([floor_x11, "640", "480"], work, "floor", 880, 660)
        # The damage of each commit, from the client's own log of its requests (beside the others,
        # not measured for its processor: the log costs time).
        run["wayland-damage"] = WestonScreen([binary, "--window"], work, "wayland-damage", 880, 660,
                                             {"WAYLAND_DEBUG": "client"})
        for n, r in run.items():
            pids[n] = r.pid
        time.sleep(4.5)
        for n, r in run.items():
            wait_alive(pids[n], n)
            if n != "floor":
                r.send("space")
        time.sleep(1.5)
        for n, r in run.items():
            if n.endswith("solid"):
                r.send("0")
        time.sleep(1.5)
        damage_log = os.path.join(work, "wayland-damage.err")
        skip = client_log_lines(damage_log)
        log(f"idle: {S:g} s, side by side")
        measured = [n for n in pids if n != "wayland-damage"]
        before = {n: sample(pids[n]) for n in measured}
        time.sleep(S)
        after = {n: sample(pids[n]) for n in measured}
        res = {}
        for n in measured:
            a, b = before[n], after[n]
            span = b["t"] - a["t"]
            res[n] = {"cpu": 100.0 * (b["ns"] - a["ns"]) / 1e9 / span, "wakes": (b["vol"] - a["vol"]) / span}
        logged = wayland_commits(damage_log, skip, client_log_lines(damage_log))
        for r in run.values():
            r.cleanup()
        run.clear()

        x, wl = res["x11-flash"], res["wayland-flash"]
        ratio = wl["cpu"] / x["cpu"] if x["cpu"] > 0 else float("inf")
        add("processor, window 640x480, flashing", f"{wl['cpu']:.4f} %", f"{x['cpu']:.4f} %", f"{ratio:.2f} x",
            "<= 1.2 x the X11 window", ratio <= 1.2)
        if "floor" in res:
            fl = res["floor"]["cpu"]
            add("processor against the X11 floor (clx_floor_x11 640x480)", f"{wl['cpu']:.4f} %", f"{fl:.4f} %",
                f"{wl['cpu'] / fl:.2f} x" if fl > 0 else "", "", None)
        add("processor, window 640x480, solid", f"{res['wayland-solid']['cpu']:.4f} %",
            f"{res['x11-solid']['cpu']:.4f} %", "", "", None)
        add("wake-ups, flashing", f"{wl['wakes']:.2f} /s", f"{x['wakes']:.2f} /s",
            f"{wl['wakes'] / x['wakes']:.2f} x" if x["wakes"] else "", "2.00 /s", abs(wl["wakes"] - 2.0) <= 0.05)
        ws, xs = res["wayland-solid"]["wakes"] * 60, res["x11-solid"]["wakes"] * 60
        add("wake-ups, colon solid (key 0)", f"{ws:.1f} /min", f"{xs:.1f} /min", "", "<= 1 /min", ws <= 1.5)
        own = colon_own_bytes(640, 480)
        commits = logged["commits"]
        edges = sorted(b for b, _ in commits)
        typical = edges[len(edges) // 2] if edges else 0
        with_buffer = sum(1 for _, a in commits if a)
        add(f"buffer bytes damaged per colon edge (median of {len(edges)} commits)", f"{typical / 1000:.1f} kB",
            f"{own / 1000:.1f} kB (the two dots)", f"{typical / own:.2f} x" if own else "",
            "only the dots", bool(edges) and typical <= own * 1.15)
        if edges:
            add("largest commit's damage (a minute turning)", f"{edges[-1] / 1000:.1f} kB", "", "", "", None)
        span_min = S / 60
        add("commits of the window with a new buffer; without (the dots' stacking)",
            f"{with_buffer / span_min:.1f} /min; {(len(commits) - with_buffer) / span_min:.1f} /min", "", "", "", None)
        add("buffers drawn for the dots' sub-surface; buffers given back (wl_buffer.release)",
            f"{len(logged['other']) / span_min:.1f} /min; {logged['releases'] / span_min:.1f} /min", "", "", "", None)

        log("memory: each window alone")
        mem = {}
        for n, make in (("x11", lambda: XScreen([binary, "--window"], work, "m-x11", 880, 660)),
                        ("wayland", lambda: WestonScreen([binary, "--window"], work, "m-wayland", 880, 660))):
            r = make()
            run[n] = r
            time.sleep(4.5)
            r.send("space")
            time.sleep(2.5)
            mem[n] = memory(r.pid)
            r.cleanup()
            del run[n]
        mw, mx = mem["wayland"], mem["x11"]
        if "Pss" in mw and "Pss" in mx:
            add("memory, window 640x480, alone",
                f"PSS {mw['Pss']} kB, USS {mw['Uss']} kB, RSS {mw['Rss']} kB, {mw['libs']} libraries",
                f"PSS {mx['Pss']} kB, USS {mx['Uss']} kB, RSS {mx['Rss']} kB, {mx['libs']} libraries",
                f"PSS {mw['Pss'] / mx['Pss']:.2f} x", "beside the X11 window's", mw["Pss"] <= mx["Pss"] * 1.2)
    finally:
        end_runs(run, work, args.keep)

    print_markdown(("measure", "Wayland window", "X11 window", "Wayland / X11", "goal", "result"), table)
    return 1 if any(r[5] == "FAIL" for r in table) else 0


def strace_count(path):
    """Total calls in an strace -c summary."""
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if parts and parts[-1] == "total":
                    return int(parts[3]) if len(parts) >= 5 and parts[3].isdigit() else int(parts[2])
    except (OSError, ValueError, IndexError):
        pass
    return float("nan")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("binary", nargs="?", default=os.environ.get("CLX_BIN", os.path.join(REPO, "build/release/chronoluminax")))
    p.add_argument("--seconds", type=float, default=60, help="span of the running-clock measurement (60); 0: no load runs")
    p.add_argument("--state-seconds", type=float, default=10,
                   help="span on the title screen, the quit prompt and the 10x4 terminal (10)")
    p.add_argument("--onset-seconds", type=float, default=600, help="recorded clock with key 5's on-time (600); 0: none")
    p.add_argument("--key-seconds", type=float, default=30, help="recorded clock after key 1 and after key 9 (30 each)")
    p.add_argument("--backend", default="all", choices=["all", *BACKENDS])
    p.add_argument("--onset-backends", default=None,
                   help="comma-separated backends for the recorded runs (default: those of --backend)")
    p.add_argument("--keep", action="store_true", help="keep the work directory with the recorded frames")
    p.add_argument("--floor", action="store_true",
                   help="the clock side by side with the floor (bench/floor.c), idle and under load, as ratios")
    p.add_argument("--no-load", dest="load", action="store_false", help="with --floor: no phase under load")
    p.add_argument("--window-systems", action="store_true",
                   help="the Wayland window (weston nested in Xvfb) beside the X11 window and the X11 floor")
    p.add_argument("--terminal-sizes", default=None,
                   help="comma-separated COLSxROWS: the running clock in terminals of these sizes, side by side "
                        "(with the terminal backend; e.g. 40x12,100x40,300x100)")
    args = p.parse_args()
    if args.floor:
        return floor_main(args)
    if args.window_systems:
        return window_systems_main(args)

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print(f"measure: no program at {binary} (give its path or set CLX_BIN)", file=sys.stderr)
        return 2
    backends = list(BACKENDS) if args.backend == "all" else [args.backend]
    onset_backends = args.onset_backends.split(",") if args.onset_backends else backends
    needs = {"window": ["Xvfb", "xdotool"], "terminal": ["tmux"], "headless": []}
    table = Table()
    work = tempfile.mkdtemp(prefix="clx-measure-")
    try:
        for b in backends if args.seconds > 0 else []:
            missing = [t for t in needs[b] if shutil.which(t) is None]
            if missing:
                table.add("all", b, f"not measured: {', '.join(missing)} missing", "-", False)
                continue
            try:
                d = os.path.join(work, b)
                os.makedirs(d)
                run_load(binary, b, args, table, d)
            except MeasureError as e:
                table.add("all", b, f"not measured: {e}", "-", False)
        if args.terminal_sizes and "terminal" in backends and args.seconds > 0 and shutil.which("tmux"):
            try:
                d = os.path.join(work, "sizes")
                os.makedirs(d)
                run_sizes(binary, args, table, d)
            except MeasureError as e:
                table.add("terminal sizes", "terminal", f"not measured: {e}", "-", False)
        if args.onset_seconds > 0:
            results = {}
            threads = []
            for b in onset_backends:
                if any(shutil.which(t) is None for t in needs[b]):
                    continue
                d = os.path.join(work, "rec-" + b)
                os.makedirs(d)
                th = threading.Thread(target=run_onset, args=(binary, b, args, d, results))
                th.start()
                threads.append(th)
            for th in threads:
                th.join()
            for b in onset_backends:
                if b in results:
                    onset_rows(table, b, results[b], args)
        run_snapshot(binary, table, work)
    finally:
        if args.keep:
            log(f"work directory kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    table.show()
    return 1 if table.missed else 0


if __name__ == "__main__":
    sys.exit(main())
