#!/usr/bin/env python3
"""A scripted modem for tests: plays a device on a pseudo-terminal whose path it prints on its
first line, answers each command (ended by a carriage return) from the table below, and prints
each command it got on a line of its own. Ends when its standard input closes.

    tests/support/modem.py
"""
import os
import pty
import select
import sys
import time
import tty

# Command -> the pieces of its reply, each after a pause in seconds: a delayed reply, a reply
# split over several reads, one that never comes and a flood before the final OK.
REPLIES = {
    b"ATZ": [(0, b"\r\nOK\r\n")],
    b"AT+SLOW": [(0.3, b"\r\nOK\r\n")],
    b"AT+CSQ": [(0, b"\r\n+CS"), (0.1, b"Q: 20,99\r\n"), (0.1, b"\r\nOK\r\n")],
    b"AT+MUTE": [],
    b"AT+FLOOD": [(0, b"x" * 200000), (0, b"\r\nOK\r\n")],
}
ERROR = [(0, b"\r\nERROR\r\n")]


def main():
    master, slave = pty.openpty()
    tty.setraw(slave)
    print(os.ttyname(slave), flush=True)
    # The port opens the device by its path; a descriptor of ours would make it look in use.
    os.close(slave)
    line = b""
    while True:
        ready, _, _ = select.select([master, sys.stdin.fileno()], [], [], 0.05)
        if sys.stdin.fileno() in ready and not os.read(sys.stdin.fileno(), 4096):
            break
        if master not in ready:
            continue
        try:
            data = os.read(master, 4096)
        except OSError:  # nobody has the device open yet: look again soon
            time.sleep(0.05)
            continue
        line += data
        while b"\r" in line:
            command, line = line.split(b"\r", 1)
            print(command.decode("latin-1"), flush=True)
            for pause, piece in REPLIES.get(command, ERROR):
                time.sleep(pause)
                os.write(master, piece)


if __name__ == "__main__":
    main()
