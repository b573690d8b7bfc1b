#!/usr/bin/env bash
# How much CPU a door uses while it waits for its caller: starts the door at
# the main menu, leaves it waiting ten seconds and prints the CPU seconds it
# used meanwhile, for a local session (the sysop's terminal a pty) and for a
# remote one (the caller on a pty, the door in the background). Then it
# drops the remote caller's line and prints how long the door took to end.
#   bench/idle_cpu.sh [TROVELL_BINARY]   without one, builds build/trovell
# Target: below 0.05 s of CPU for each ten-second wait.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-}
if [ -z "$binary" ]; then
  "$root/scripts/deps.sh"
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROVELL_TESTS=OFF -DTROVELL_BENCH=OFF >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target trovell sample_data >/dev/null
  binary="$root/build/trovell"
  sample="$root/build/sample/TROVELL/TROVELL.DAT"
else
  sample="$(dirname "$binary")/sample/TROVELL/TROVELL.DAT"
fi
[ -f "$sample" ] || { echo "no sample question file at $sample" >&2; exit 2; }

exec python3 - "$binary" "$sample" <<'PY'
import os, pty, select, shutil, signal, sys, tempfile, time, tty

binary, sample = sys.argv[1], sys.argv[2]
IDLE_SECONDS = 10
TARGET = 0.05
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def read_until(fd, text, seconds=20):
    seen = b""
    until = time.monotonic() + seconds
    while text not in seen:
        left = until - time.monotonic()
        if left <= 0:
            raise SystemExit(f"the door never showed {text!r}")
        if select.select([fd], [], [], left)[0]:
            try:
                seen += os.read(fd, 4096)
            except OSError:
                raise SystemExit("the line closed before the menu")
    return seen


def drain(fd):
    while select.select([fd], [], [], 0)[0]:
        try:
            if not os.read(fd, 4096):
                return
        except OSError:
            return


def door_dir(ini_extra, drop_sys=None):
    d = tempfile.mkdtemp(prefix="trovell-bench.")
    os.makedirs(f"{d}/TROVELL")
    shutil.copy(sample, f"{d}/TROVELL/TROVELL.DAT")
    with open(f"{d}/DALVANE.INI", "w", newline="") as f:
        f.write(f"BBS NAME=Bench Board\r\nNODES=1\r\nNODE1={d}/DOOR.SYS\r\n{ini_extra}"
                "trovell game over=5\r\ntrovell editor level=100\r\n")
    if drop_sys:
        with open(f"{d}/DOOR.SYS", "w", newline="") as f:
            f.write(drop_sys)
    return d


def idle_cpu(pid, fd):
    before = cpu_seconds(pid)
    until = time.monotonic() + IDLE_SECONDS
    while time.monotonic() < until:  # keep the pty drained, as a terminal would
        select.select([fd], [], [], until - time.monotonic())
        drain(fd)
    return cpu_seconds(pid) - before


def end(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)


results = []

# Local: the door on the sysop's terminal, drawing its view with ncurses.
d = door_dir("BBS TYPE=LOCAL\r\n")
pid, sysop = pty.fork()
if pid == 0:
    os.environ.update(DALVANE=f"{d}/DALVANE.INI", TERM="xterm-256color", LINES="25", COLUMNS="80")
    os.execv(binary, [binary, "NODE=1", "LOCAL"])
read_until(sysop, b"=[>")
results.append(("local, sysop's terminal", idle_cpu(pid, sysop)))
end(pid)
os.close(sysop)
shutil.rmtree(d)

# Remote: the caller on a pty standing in for COM1, the door in the background.
master, slave = pty.openpty()
tty.setraw(master)
slave_path = os.ttyname(slave)  # held open until the door has it, so the master reads no hang-up
lines = ["COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "Y", "BENCH CALLER", "NOWHERE", "555-0100",
         "555-0101", "PW", "10", "1", "08/25/92", "0", "60", "GR", "23", "N", "1", "7", "12/31/99",
         "1", "Y", "0", "0", "0", "999999"]
d = door_dir(f"BBS TYPE=PCB\r\nCOMPORT1 DEVICE={slave_path}\r\n", "".join(l + "\r\n" for l in lines))
pid = os.fork()
if pid == 0:
    null = os.open("/dev/null", os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    os.environ["DALVANE"] = f"{d}/DALVANE.INI"
    os.execv(binary, [binary, "NODE=1"])
read_until(master, b"=[>")
os.close(slave)
results.append(("remote, caller on a pty", idle_cpu(pid, master)))

# The caller hangs up while the door waits at the menu.
dropped = time.monotonic()
os.close(master)
_, status = os.waitpid(pid, 0)
gone_after = time.monotonic() - dropped
shutil.rmtree(d)

worst = 0.0
for name, cpu in results:
    worst = max(worst, cpu)
    print(f"{name:26s} {cpu:.3f} s CPU in {IDLE_SECONDS} s at the menu (target < {TARGET} s)")
code = os.waitstatus_to_exitcode(status)
print(f"{'line dropped at the menu':26s} door ended after {gone_after:.2f} s with exit code {code}")
sys.exit(0 if worst < TARGET and code == 0 else 1)
PY
