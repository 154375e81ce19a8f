"""The terminal program on terminals of several kinds and sizes, as a terminal emulator shows it.

    terminal_kinds.py /path/to/chronoluminax

Each case runs the program on a pseudo-terminal of its own, all cases at once, and feeds every
byte the program writes into pyte, a terminal emulator, and into a strict reader of the byte
stream that accepts only what the program means to write (printable ASCII, UTF-8 characters
where the locale is UTF-8, and the few control sequences it uses). The cases then look at what
the emulator shows:

  sizes    UTF-8 quadrants, 40 x 12: the title as text, the clock, the quit prompt as one line
           of text at row 6, column 11; resized to 12 x 5 the notice in three lines, the prompt
           in three; 9 x 1 and 1 x 1; "y" ends it, status 0.
  ascii    LC_ALL=C: only ASCII bytes, the clock in #, " and _.
  linux    TERM=linux: only half and full blocks.
  colours  --color amber as true colour (COLORTERM=truecolor), from the 256-colour palette
           (TERM=xterm-256color) and as the nearest of 16 (TERM=xterm), on black.
  dumb     TERM=dumb: refused with one line naming --headless and --snapshot, status 1,
           nothing written to the terminal; the same without --terminal.

Every wait polls against a deadline, long enough for a sanitizer build on a busy machine.
Exit status 0 when every check holds, 1 otherwise.
"""

import fcntl
import os
import select
import signal
import struct
import sys
import tempfile
import termios
import time

import pyte

STEP = 45.0  # seconds any one step may take (the start-up drawing of the numerals included)
BLOCKS = set("▘▝▀▖▌▞▛▗▚▐▜▄▙▟█")
HALF = set("▀▄█")

failures = []


def fail(case, message):
    failures.append(f"{case.name}: {message}")
    raise CaseFailed(message)


class CaseFailed(Exception):
    pass


class Reader:
    """Reads the byte stream strictly; anything the program does not mean to write is a fault."""

    MODES = {b"?1049", b"?25", b"?2004", b"?7", b"?2026"}

    def __init__(self, utf8):
        self.utf8 = utf8
        self.pending = b""
        self.faults = []

    def feed(self, data):
        data = self.pending + data
        i = 0
        n = len(data)
        while i < n:
            b = data[i]
            if b == 0x1B:
                if i + 1 >= n:
                    break
                if data[i + 1] != ord("["):
                    self.fault(data, i, "ESC not followed by [")
                    i += 1
                    continue
                j = i + 2
                while j < n and not 0x40 <= data[j] <= 0x7E:
                    j += 1
                if j >= n:
                    break
                params, final = data[i + 2:j], chr(data[j])
                if final == "H":
                    ok = all(p.isdigit() for p in params.split(b";")) and params.count(b";") == 1
                elif final == "m":
                    ok = all(p.isdigit() for p in params.split(b";"))
                elif final == "J":
                    ok = params == b"2"
                elif final in "hl":
                    ok = params in self.MODES
                else:
                    ok = False
                if not ok:
                    self.fault(data, i, f"sequence {params!r}{final}")
                i = j + 1
            elif 0x20 <= b <= 0x7E:
                i += 1
            elif b >= 0x80:
                if not self.utf8:
                    self.fault(data, i, f"byte {b:#x} in an ASCII terminal")
                    i += 1
                    continue
                length = 2 if b >> 5 == 0b110 else 3 if b >> 4 == 0b1110 else 4 if b >> 3 == 0b11110 else 0
                if length == 0:
                    self.fault(data, i, f"byte {b:#x} starts no UTF-8 character")
                    i += 1
                    continue
                if i + length > n:
                    break
                try:
                    data[i:i + length].decode("utf-8")
                except UnicodeDecodeError:
                    self.fault(data, i, f"bad UTF-8 {data[i:i + length]!r}")
                i += length
            else:
                self.fault(data, i, f"control byte {b:#x}")
                i += 1
        self.pending = data[i:]

    def fault(self, data, at, what):
        if len(self.faults) < 5:
            self.faults.append(f"{what} near {data[max(0, at - 10):at + 10]!r}")


class Run:
    """The program on a pseudo-terminal of its own, its output read into pyte."""

    def __init__(self, work, name, binary, args, env, cols, rows, utf8=True):
        self.name = name
        self.cols, self.rows = cols, rows
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.reader = Reader(utf8)
        self.bytes = 0
        self.status = None
        self.err_path = os.path.join(work, f"err.{name}")
        self.master, slave = os.openpty()
        self.set_size(slave, cols, rows)
        full_env = {k: v for k, v in os.environ.items()
                    if k.startswith(("ASAN_", "LSAN_", "UBSAN_")) or k in ("PATH", "HOME")}
        full_env.update(env)
        err = os.open(self.err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        self.pid = os.fork()
        if self.pid == 0:  # the child: the pseudo-terminal as its controlling terminal
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                os.dup2(slave, 0)
                os.dup2(slave, 1)
                os.dup2(err, 2)
                os.closerange(3, 256)
                os.execve(binary, [binary, *args], full_env)
            finally:
                os._exit(127)
        os.close(slave)
        os.close(err)

    @staticmethod
    def set_size(fd, cols, rows):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def resize(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.screen.resize(rows, cols)
        self.set_size(self.master, cols, rows)  # the program's process group gets SIGWINCH

    def pump(self):
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        if data:
            self.bytes += len(data)
            self.reader.feed(data)
            self.stream.feed(data)
        return bool(data)

    def reap(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def keys(self, data):
        os.write(self.master, data)

    def lines(self):
        """The rows of the screen with the blanks around their text taken off; empty rows left out."""
        return [line.strip() for line in self.screen.display if line.strip()]

    def cells(self):
        return [ch for row in range(self.rows) for ch in
                (self.screen.buffer[row][col] for col in range(self.cols))]

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def kill(self):
        if self.reap() is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass


def until(what, test, seconds=STEP):
    """Yields to the scheduler until test() holds; the case fails after `seconds`."""
    end = time.monotonic() + seconds
    while not test():
        if time.monotonic() > end:
            raise TimeoutError(what)
        yield


def pause(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        yield


def clock_shows(run, ink):
    return sum(1 for ch in run.cells() if ch.data in ink) > 20 and not any("CHRONOLUMINAX" in l for l in run.lines())


def ended(run, status):
    yield from until("the program to end", lambda: run.reap() is not None)
    if run.status != status:
        fail(run, f"exit status {run.status}, not {status}; standard error: {run.stderr()!r}")


def wait_title(run):
    yield from until("the title screen", lambda: "CHRONOLUMINAX 2.51" in run.lines() and "Press any key" in run.lines())


def case_sizes(run):
    yield from wait_title(run)
    lines = run.lines()
    if lines[0] != "CHRONOLUMINAX 2.51" or lines[-1] != "Press any key" or len(lines) != 12:
        fail(run, f"the title at 40 x 12 is not twelve lines of text: {lines}")
    run.keys(b" ")
    yield from until("the clock", lambda: clock_shows(run, BLOCKS))
    run.keys(b"\x1b")
    prompt = "Quit program? (Y/N)"
    yield from until("the quit prompt at 40 x 12", lambda: run.lines() == [prompt])
    row = next(r for r, line in enumerate(run.screen.display) if line.strip())
    col = run.screen.display[row].index("Q")
    if (row, col) != (5, 10):
        fail(run, f"the prompt at row {row + 1}, column {col + 1}, not row 6, column 11")
    run.keys(b"n")
    yield from until("the clock again", lambda: clock_shows(run, BLOCKS))
    run.resize(12, 5)
    notice = ["Terminal too", "small for", "the clock"]
    yield from until("the notice at 12 x 5", lambda: run.lines() == notice)
    if [line[:12] for line in run.screen.display] != ["            ", "Terminal too", " small for  ", " the clock  ", "            "]:
        fail(run, f"the notice is not centred: {run.screen.display}")
    run.keys(b"\x1b")
    yield from until("the prompt at 12 x 5", lambda: run.lines() == ["Quit", "program?", "(Y/N)"])
    run.keys(b"n")
    yield from until("the notice again", lambda: run.lines() == notice)
    run.resize(9, 1)
    yield from until("the notice at 9 x 1", lambda: run.screen.display == ["Too small"])
    run.resize(1, 1)
    yield from until("a blank 1 x 1", lambda: run.screen.display == [" "])
    run.resize(40, 12)
    yield from until("the clock at 40 x 12 again", lambda: clock_shows(run, BLOCKS))
    run.keys(b"\x1b")
    yield from until("the prompt before the end", lambda: run.lines() == [prompt])
    run.keys(b"y")
    yield from ended(run, 0)


def case_ascii(run):
    yield from wait_title(run)
    run.keys(b" ")
    yield from until("the clock in ASCII", lambda: clock_shows(run, set('#"_')))
    other = {ch.data for ch in run.cells()} - set(' #"_')
    if other:
        fail(run, f"the ASCII clock shows {sorted(other)}")
    run.keys(b"\x1b")
    yield from until("the prompt", lambda: run.lines() == ["Quit program? (Y/N)"])
    run.keys(b"y")
    yield from ended(run, 0)


def case_linux(run):
    yield from wait_title(run)
    run.keys(b" ")
    yield from until("the clock in half blocks", lambda: clock_shows(run, HALF))
    other = {ch.data for ch in run.cells()} - HALF - {" "}
    if other:
        fail(run, f"the Linux console's clock shows {sorted(other)}")
    run.keys(b"\x1b")
    yield from pause(0.2)
    run.keys(b"y")
    yield from ended(run, 0)


def case_colour(run, fg, bg):
    yield from wait_title(run)
    run.keys(b" ")
    yield from until("the clock", lambda: clock_shows(run, BLOCKS))
    ink = {(ch.fg, ch.bg) for ch in run.cells() if ch.data in BLOCKS}
    if ink != {(fg, bg)}:
        fail(run, f"the blocks are drawn in {sorted(ink)}, not {fg} on {bg}")
    paper = {ch.bg for ch in run.cells()}
    if paper != {bg}:
        fail(run, f"the background is {sorted(paper)}, not {bg} everywhere")
    run.keys(b"\x1b")
    yield from pause(0.2)
    run.keys(b"y")
    yield from ended(run, 0)


def case_dumb(run):
    yield from ended(run, 1)
    err = run.stderr()
    if err.count("\n") != 1 or "TERM=dumb" not in err or "--headless" not in err or "--snapshot" not in err:
        fail(run, f"standard error is not one line naming TERM=dumb, --headless and --snapshot: {err!r}")
    yield from pause(0.1)
    run.pump()
    if run.bytes != 0:
        fail(run, f"{run.bytes} bytes were written to the dumb terminal")


def main():
    binary = sys.argv[1]
    utf8 = {"LC_ALL": "C.UTF-8", "TERM": "xterm-256color"}
    with tempfile.TemporaryDirectory() as work:
        plan = [
            ("sizes", ["--terminal"], utf8, 40, 12, True, case_sizes),
            ("ascii", ["--terminal"], {"LC_ALL": "C", "TERM": "xterm"}, 80, 25, False, case_ascii),
            ("linux", ["--terminal"], {"LC_ALL": "C.UTF-8", "TERM": "linux"}, 80, 25, True, case_linux),
            ("truecolour", ["--terminal", "--color", "amber"], dict(utf8, COLORTERM="truecolor"), 40, 12, True,
             lambda r: case_colour(r, "ffb000", "000000")),
            ("palette", ["--terminal", "--color=amber"], utf8, 40, 12, True,
             lambda r: case_colour(r, "ffaf00", "000000")),
            ("sixteen", ["--terminal", "--color", "amber"], {"LC_ALL": "C.UTF-8", "TERM": "xterm"}, 40, 12, True,
             lambda r: case_colour(r, "brown", "black")),
            ("dumb", ["--terminal"], {"LC_ALL": "C.UTF-8", "TERM": "dumb"}, 80, 25, True, case_dumb),
            ("dumb-auto", [], {"LC_ALL": "C.UTF-8", "TERM": "dumb"}, 80, 25, True, case_dumb),
        ]
        runs, steps = [], []
        try:
            for name, args, env, cols, rows, is_utf8, case in plan:
                run = Run(work, name, binary, args, env, cols, rows, is_utf8)
                runs.append(run)
                steps.append(case(run))
            live = list(zip(runs, steps))
            while live:
                ready, _, _ = select.select([r.master for r, _ in live], [], [], 0.05)
                for run, _ in live:
                    if run.master in ready:
                        while run.pump() and select.select([run.master], [], [], 0)[0]:
                            pass
                still = []
                for run, step in live:
                    try:
                        next(step)
                        still.append((run, step))
                    except StopIteration:
                        if run.reader.faults:
                            failures.append(f"{run.name}: stray bytes: {run.reader.faults}")
                        else:
                            print(f"ok: {run.name}")
                    except TimeoutError as e:
                        failures.append(f"{run.name}: no {e} within {STEP:.0f} s; the screen shows "
                                        f"{run.screen.display}; standard error {run.stderr()!r}")
                    except CaseFailed:
                        pass
                live = still
        finally:
            for run in runs:
                run.kill()
    for f in failures:
        print("FAIL:", f)
    print("PASS" if not failures else "FAILED")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
