#!/usr/bin/env python3
"""The far end of a serial line for tests and trials: runs a program (by default an interactive
Python) on a terminal of its own, as a board runs its console, and joins that terminal to a
pseudo-terminal whose device path it prints on its first line. Open that device in Ravelin as
a port. Ends when the program ends or when its standard input closes.

    tests/support/far_end.py [program [arguments...]]
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import tty


def main():
    command = sys.argv[1:] or [sys.executable, "-q", "-i"]
    device_master, device_slave = pty.openpty()
    # Raw until the port sets its own modes, so nothing is echoed or translated on this side.
    tty.setraw(device_slave)
    print(os.ttyname(device_slave), flush=True)
    # The port opens the device by its path; a descriptor of ours would make it look in use.
    os.close(device_slave)

    pid, program = pty.fork()
    if pid == 0:
        # Started in the background, this helper may have inherited Ctrl+C ignored; the
        # program must get it as a terminal's program does.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        os.environ["TERM"] = "xterm-256color"
        os.execvp(command[0], command)

    device_open = True
    try:
        while True:
            readers = [program, sys.stdin.fileno()] + ([device_master] if device_open else [])
            # While nobody has the device open its master reads as hung up: look again soon.
            ready, _, _ = select.select(readers, [], [], None if device_open else 0.05)
            device_open = True
            if sys.stdin.fileno() in ready and not os.read(sys.stdin.fileno(), 4096):
                break
            if device_master in ready:
                try:
                    os.write(program, os.read(device_master, 4096))
                except OSError:
                    device_open = False
            if program in ready:
                try:
                    data = os.read(program, 4096)
                except OSError:  # the program ended: its terminal hangs up
                    break
                if not data:
                    break
                os.write(device_master, data)
    finally:
        try:
            os.kill(pid, signal.SIGHUP)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
