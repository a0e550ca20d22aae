"""A relay in front of an FTP server over TLS that breaks the data connection of one store
(run with /usr/bin/python3).

dataConnectionBreaker.py STORE --to PORT --passive FIRST LAST --at MOMENT --how HOW
                         [--address ADDRESS] [--log LOG]

It listens on a free port of ADDRESS (127.0.0.2 by default), prints "PORT <n>" once it listens,
and runs until it is killed. Every connection to that port goes on to the server on
127.0.0.1:PORT, and every connection to ADDRESS on a port from FIRST to LAST (the server's
passive ports: a client takes the data connection's address from the control connection) goes
on to the same port of 127.0.0.1, byte for byte: the TLS of both stays the client's and the
server's. The relay reads only the headers of the TLS records of data connections.

The first data connection whose server answers the client's hello while the file STORE exists
(the server made it for the store it took) is broken at MOMENT:
  client-hello   the server's hello does not go on: the client heard nothing;
  server-hello   the server's hello goes to the client, nothing after it;
  first-record   the handshake goes through, and the first record of the client's data after
                 it (what follows its Finished) goes on, nothing after it;
by HOW: "reset" (both sides read a reset) or "close" (both sides read the connection's end).
LOG gets a line "control" for each control connection and "broken MOMENT HOW" for the one
broken.
"""
import argparse
import ctypes
import os
import select
import signal
import socket
import struct
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--to", type=int, required=True)
parser.add_argument("--passive", nargs=2, type=int, required=True, metavar=("FIRST", "LAST"))
parser.add_argument("store")
parser.add_argument("--at", choices=["client-hello", "server-hello", "first-record"], required=True)
parser.add_argument("--how", choices=["reset", "close"], required=True)
parser.add_argument("--address", default="127.0.0.2")
parser.add_argument("--log")
options = parser.parse_args()

# End with the test that started the relay, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

TLS_CHANGE_CIPHER_SPEC = 20
state = threading.Lock()
broken = False  # the one data connection to break was found


def note(line):
    if options.log:
        with state, open(options.log, "a") as log:
            log.write(line + "\n")


def end(connection, how):
    try:
        if how == "reset":
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        else:
            connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    connection.close()


class Records:
    """The TLS records of one direction, as their headers show them."""

    def __init__(self):
        self.pending = b""

    def split(self, data):
        """The whole records of what came so far, each as its bytes."""
        self.pending += data
        whole = []
        while len(self.pending) >= 5:
            size = 5 + int.from_bytes(self.pending[3:5], "big")
            if len(self.pending) < size:
                break
            whole.append(self.pending[:size])
            self.pending = self.pending[size:]
        return whole


def pipe(client, server):
    """Both ways, byte for byte, until both sides ended: the end of one goes to the other as
    its end (a store's client ends its side and awaits the server's)."""
    open_sides = [client, server]
    try:
        while open_sides:
            ready, _, _ = select.select(open_sides, [], [], 120)
            if not ready:
                return
            for side in ready:
                other = server if side is client else client
                data = side.recv(65536)
                if data:
                    other.sendall(data)
                    continue
                open_sides.remove(side)
                other.shutdown(socket.SHUT_WR)
    except OSError:
        pass
    finally:
        client.close()
        server.close()


def relay_data(client, port):
    """A data connection, broken where it is the store's: the server answers the client's hello
    only once it took the store's command, and made the file."""
    global broken
    try:
        server = socket.create_connection(("127.0.0.1", port))
    except OSError:
        client.close()
        return
    from_client, from_server = Records(), Records()
    doomed = False
    after_change = -1  # the client's records since its ChangeCipherSpec
    try:
        while True:
            ready, _, _ = select.select([client, server], [], [], 120)
            if not ready:
                return
            for side in ready:
                data = side.recv(65536)
                if not data:
                    return
                if side is client:
                    for record in from_client.split(data):
                        server.sendall(record)
                        if record[0] == TLS_CHANGE_CIPHER_SPEC:
                            after_change = 0
                        elif after_change >= 0:
                            after_change += 1
                        if doomed and options.at == "first-record" and after_change == 2:
                            raise Break()
                    continue
                if not doomed:
                    with state:
                        doomed = not broken and os.path.exists(options.store)
                        broken = broken or doomed
                    if not doomed:
                        # Not the store's: the rest goes as it comes.
                        client.sendall(data)
                        server.sendall(from_client.pending)
                        threading.Thread(target=pipe, args=(client, server), daemon=True).start()
                        return
                for record in from_server.split(data):
                    if options.at == "client-hello":
                        raise Break()
                    client.sendall(record)
                    if options.at == "server-hello":
                        raise Break()
    except Break:
        note("broken %s %s" % (options.at, options.how))
        end(client, options.how)
        end(server, options.how)
    except OSError:
        client.close()
        server.close()


class Break(Exception):
    pass


def relay_control(client):
    note("control")
    try:
        server = socket.create_connection(("127.0.0.1", options.to))
    except OSError:
        client.close()
        return
    pipe(client, server)


def listen(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((options.address, port))
    listener.listen(16)
    return listener


listeners = {listen(port): port for port in range(options.passive[0], options.passive[1] + 1)}
control = listen(0)
print("PORT", control.getsockname()[1], flush=True)
while True:
    ready, _, _ = select.select(list(listeners) + [control], [], [])
    for listener in ready:
        connection, _ = listener.accept()
        if listener is control:
            threading.Thread(target=relay_control, args=(connection,), daemon=True).start()
        else:
            threading.Thread(target=relay_data, args=(connection, listeners[listener]), daemon=True).start()
