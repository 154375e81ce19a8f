#!/usr/bin/env bash
# A terminal that nobody reads (a terminal program stopped, a pty whose other side went
# quiet), end to end: the clock's output fills the terminal's queue and a write can go no
# further. SIGTERM then ends the run at once anyway, with status 0, and the terminal is put
# back: the queued frames nobody will see are dropped, so that the sequence that leaves the
# clock's screen reaches it, and the line settings are those the terminal had (echo, lines).
# Usage: bash stalled_terminal.sh /path/to/chronoluminax
set -u
bin=$(realpath "${1:?usage: stalled_terminal.sh /path/to/chronoluminax}")
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/stalled.py" <<'PY'
import fcntl, os, pty, select, signal, struct, subprocess, sys, termios, time
program = sys.argv[1]
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 50, 160, 0, 0))
before = termios.tcgetattr(slave)
env = dict(os.environ, TERM='xterm-256color', LC_ALL='C.UTF-8')
err = open(sys.argv[2], 'w')
child = subprocess.Popen([program, '--terminal'], stdin=slave, stdout=slave, stderr=err, env=env)

def fail(why):
    child.kill()
    child.wait()
    print('FAIL: ' + why)
    sys.exit(1)

# Nobody reads the master: the clock fills the queue and its writes stop. Looked at until the
# program sleeps in a write (the numerals' drawing alone is far more than the queue takes).
for _ in range(200):
    try:
        wchan = open('/proc/%d/wchan' % child.pid).read()
    except OSError:
        fail('the clock ended before its output was stalled')
    if child.poll() is not None:
        fail('the clock ended before its output was stalled: status %d' % child.returncode)
    # Blocked in the terminal's write, or waiting beside the signal pipe for room.
    if 'tty' in wchan or 'wait_woken' in wchan or 'poll' in wchan:
        queued = fcntl.ioctl(master, termios.FIONREAD, b'\0\0\0\0')
        if struct.unpack('i', queued)[0] >= 2048:
            break
    time.sleep(0.05)
else:
    fail('the output never stalled')
time.sleep(0.3)
child.send_signal(signal.SIGTERM)
for _ in range(100):
    if child.poll() is not None:
        break
    time.sleep(0.05)
else:
    fail('SIGTERM did not end a clock whose terminal is not read')
if child.returncode != 0:
    fail('status %d after SIGTERM' % child.returncode)
# What the terminal is left with: read it now.
os.set_blocking(master, False)
tail = b''
while True:
    try:
        chunk = os.read(master, 65536)
    except (BlockingIOError, OSError):
        break
    if not chunk:
        break
    tail = (tail + chunk)[-4096:]
if b'\x1b[?1049l' not in tail:
    fail('the clock screen was not left: the terminal ends with %r' % tail[-80:])
after = termios.tcgetattr(slave)
if after[3] != before[3] or after[0] != before[0]:
    fail('the line settings were not put back')
print('ok: SIGTERM ends the clock on a terminal nobody reads, and the terminal is put back')
PY
python3 "$work/stalled.py" "$bin" "$work/err" || { cat "$work/err"; exit 1; }
[ ! -s "$work/err" ] || { echo "FAIL: wrote on standard error: $(cat "$work/err")"; exit 1; }
echo PASS
