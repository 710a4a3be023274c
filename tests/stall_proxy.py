#!/usr/bin/env python3
"""A TCP forwarder on loopback that can stall: it keeps every connection open and stops passing
bytes either way while stalled (SIGUSR1 stalls, SIGUSR2 passes again), as a stuck router or
proxy does. Prints the port it listens on, then runs until LIFETIME seconds have passed.

usage: stall_proxy.py TARGET_PORT [LIFETIME]"""
import selectors
import signal
import socket
import sys
import time

target = int(sys.argv[1])
lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 300.0
stalled = False


def stall(*_):
    global stalled
    stalled = True


def go_on(*_):
    global stalled
    stalled = False


signal.signal(signal.SIGUSR1, stall)
signal.signal(signal.SIGUSR2, go_on)
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
listener.setblocking(False)
print(listener.getsockname()[1], flush=True)
chooser = selectors.DefaultSelector()
chooser.register(listener, selectors.EVENT_READ)
peers = {}
ends = time.monotonic() + lifetime
while time.monotonic() < ends:
    for key, _ in chooser.select(timeout=0.2):
        if key.fileobj is listener:
            client, _ = listener.accept()
            server = socket.create_connection(("127.0.0.1", target))
            peers[client] = server
            peers[server] = client
            chooser.register(client, selectors.EVENT_READ)
            chooser.register(server, selectors.EVENT_READ)
            continue
        if stalled:
            continue  # the bytes wait in the kernel; nothing is passed on
        source = key.fileobj
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        other = peers.get(source)
        if not data or other is None:
            for end in (source, other):
                if end is not None and end in peers:
                    chooser.unregister(end)
                    peers.pop(end, None)
                    end.close()
            continue
        other.sendall(data)
    if stalled:
        time.sleep(0.05)  # a stalled proxy reads nothing: the selector would say so at once
