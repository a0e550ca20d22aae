"""A relay in front of an FTP server that breaks chosen data connections (run with
/usr/bin/python3).

dataConnectionBreaker.py [STORE --at MOMENT --how HOW] [--break N MOMENT HOW ...]
                         [--break-from N MOMENT HOW] --to PORT --passive FIRST LAST [--plain] [--gone-at FILE]
                         [--address ADDRESS] [--log LOG]

It listens on a free port of ADDRESS (127.0.0.2 by default), prints "PORT <n>" once it listens,
and runs until it is killed. Every connection to that port goes on to the server on
127.0.0.1:PORT, and every connection to ADDRESS on a port from FIRST to LAST (the server's
passive ports: a client takes the data connection's address from the control connection) goes
on to the same port of 127.0.0.1, byte for byte: the TLS of both stays the client's and the
server's. The relay reads only the headers of the TLS records of data connections (with
--plain, data connections carry no TLS: their bytes count as they come).

Which data connection breaks:
  STORE --at MOMENT --how HOW   the first whose server answers the client's hello while the
                                file STORE exists (the server made it for the store it took);
  --break N MOMENT HOW          the Nth data connection of the relay, counted from 1 in the
                                order they come (repeatable);
  --break-from N MOMENT HOW     the Nth data connection and every one after it.
MOMENT:
  client-hello   the server's hello does not go on: the client heard nothing (--plain: the
                 connection breaks as it comes, before any byte);
  server-hello   the server's hello goes to the client, nothing after it (--plain: as
                 client-hello);
  stall          the server's hello goes to the client, and then nothing more either way until
                 the client ends the connection (--plain: nothing at all);
  first-record   the handshake goes through, and the first record after the client's Finished
                 goes on, whichever side sends it (under TLS 1.3 the server's may be a session
                 ticket), nothing after it (--plain: the first bytes either side sends);
  middle         4096 bytes after the client's Finished go on (--plain: of the connection),
                 cut inside a record where it ends there; or, where the connection ends before,
                 all but the second half of the last record (--plain: of the last bytes) before
                 its end, which does not go on either (nor an alert such as TLS's close), the
                 last record being the one no other follows within half a second;
  (a connection that ends before its moment breaks at its end, which does not go on)
HOW: "reset" (both sides read a reset) or "close" (both sides read the connection's end).

--gone-at FILE: once the file FILE exists the server is gone for good, as far as the client can
tell: every connection the relay holds is reset, and every new one is taken and closed at once.

LOG gets a line "control" for each control connection relayed, "broken N MOMENT HOW" for each
data connection broken (N its number), "gone" once FILE exists, and "attempt" for each
connection taken and closed after it.
"""
import argparse
import ctypes
import os
import select
import signal
import socket
import struct
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("--to", type=int, required=True)
parser.add_argument("--passive", nargs=2, type=int, required=True, metavar=("FIRST", "LAST"))
parser.add_argument("store", nargs="?")
MOMENTS = ["client-hello", "server-hello", "stall", "first-record", "middle"]
parser.add_argument("--at", choices=MOMENTS)
parser.add_argument("--how", choices=["reset", "close"])
parser.add_argument("--break", dest="breaks", nargs=3, action="append", default=[], metavar=("N", "MOMENT", "HOW"))
parser.add_argument("--break-from", nargs=3, metavar=("N", "MOMENT", "HOW"))
parser.add_argument("--plain", action="store_true")
parser.add_argument("--gone-at")
parser.add_argument("--address", default="127.0.0.2")
parser.add_argument("--log")
options = parser.parse_args()
if options.store and not (options.at and options.how):
    parser.error("STORE takes --at and --how")
numbered = {}
for number, moment, how in options.breaks + ([options.break_from] if options.break_from else []):
    if moment not in MOMENTS or how not in ("reset", "close"):
        parser.error("--break takes a number, a moment of %s and reset or close" % ", ".join(MOMENTS))
    numbered[int(number)] = (moment, how)
break_from = int(options.break_from[0]) if options.break_from else None

# End with the test that started the relay, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

TLS_CHANGE_CIPHER_SPEC = 20
TLS_ALERT = 21
TLS_HANDSHAKE = 22
# The random of a server hello that asks for another client hello (TLS 1.3's HelloRetryRequest).
HELLO_RETRY = bytes.fromhex("CF21AD74E59A6111BE1D8C021E65B891C2A211167ABB8C5E079E09E2C8A8339C")
MIDDLE = 4096
state = threading.Lock()
broken = False  # the data connection of STORE was found
data_connections = 0
held = set()  # every connection the relay holds, ended when the server is gone
gone = threading.Event()


def note(line):
    if options.log:
        with state, open(options.log, "a") as log:
            log.write(line + "\n")


def hold(connection):
    with state:
        held.add(connection)


def end(connection, how):
    with state:
        held.discard(connection)
    try:
        if how == "reset":
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        else:
            connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    connection.close()


class Break(Exception):
    pass


class Records:
    """The TLS records of one direction, as their headers show them (with --plain, every
    chunk as it came)."""

    def __init__(self):
        self.pending = b""

    def split(self, data):
        """The whole records of what came so far, each as its bytes."""
        if options.plain:
            return [data]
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
        end(client, "close")
        end(server, "close")


class Doomed:
    """A data connection to break at `moment`: what of it went on so far."""

    def __init__(self, moment):
        self.moment = moment
        self.heard = False  # the server sent its first bytes
        self.retry = False  # the server's first hello asked for another hello (TLS 1.3)
        self.after_change = -1  # the client's records since its ChangeCipherSpec (1: its Finished)
        self.passed = 0  # bytes after the client's Finished that went on (middle)
        self.last = {}  # by side: the record held back (middle), which goes once another comes

    def forward(self, side, target, record):
        """Sends what of `record` goes on; raises Break where the connection breaks."""
        moment = self.moment
        if side == "server" and not self.heard:
            self.heard = True
            self.retry = record[0] == TLS_HANDSHAKE and record[11:43] == HELLO_RETRY
            if moment == "client-hello":
                raise Break()
            if moment in ("server-hello", "stall"):
                target.sendall(record)
                raise Break()
        if side == "client" and not options.plain:
            if record[0] == TLS_CHANGE_CIPHER_SPEC:
                self.after_change = 0
            elif self.retry and record[0] == TLS_HANDSHAKE:
                self.retry = False  # its second hello, after its ChangeCipherSpec
            elif self.after_change >= 0:
                self.after_change += 1
        after_finished = options.plain or self.after_change >= 1
        if not after_finished or (side == "client" and self.after_change == 1):
            target.sendall(record)
            return
        if moment == "first-record":
            target.sendall(record)
            raise Break()
        # middle: TLS's close (any alert) does not go on, nor more than half of the last record
        # before the end.
        if record[0] == TLS_ALERT and not options.plain:
            self.cut_at_end(side, target)
        held_back = self.last.pop(side, None)
        if held_back is not None:
            room = MIDDLE - self.passed
            if len(held_back) >= room:
                target.sendall(held_back[:room])
                raise Break()
            target.sendall(held_back)
            self.passed += len(held_back)
        self.last[side] = record

    def cut_at_end(self, side, target):
        """`side` ends its connection before its moment: half of what it held back goes on, to
        cut the last record (under TLS) or line (a listing's) in its middle, and it breaks."""
        held_back = self.last.pop(side, b"")
        target.sendall(held_back[:len(held_back) // 2])
        raise Break()


def stall(client):
    """Nothing more either way until the client ends the connection."""
    try:
        while True:
            ready, _, _ = select.select([client], [], [], 120)
            if not ready or not client.recv(65536):
                return
    except OSError:
        pass


def relay_data(client, port, number):
    """A data connection, broken where it is the one chosen: by its number, or the store's (the
    server answers the client's hello only once it took the store's command, and made the
    file)."""
    global broken
    try:
        server = socket.create_connection(("127.0.0.1", port))
    except OSError:
        end(client, "reset")
        return
    hold(client)
    hold(server)
    chosen = numbered.get(number) or (numbered[break_from] if break_from and number >= break_from else None)
    if not chosen and not options.store:
        pipe(client, server)
        return
    doomed = Doomed(chosen[0]) if chosen else None
    how = chosen[1] if chosen else options.how
    from_client, from_server = Records(), Records()
    try:
        if doomed and options.plain and doomed.moment in ("client-hello", "server-hello", "stall"):
            raise Break()  # no handshake: as the connection comes
        while True:
            # A record held back in the middle of a small transfer: the last before its end where
            # no other comes (a server may await the client's TLS close before it ends its side).
            held = doomed is not None and doomed.moment == "middle" and doomed.last
            ready, _, _ = select.select([client, server], [], [], 0.5 if held else 120)
            if not ready:
                if held:
                    side = next(iter(doomed.last))
                    doomed.cut_at_end(side, server if side == "client" else client)
                return
            for side in ready:
                data = side.recv(65536)
                if not data:
                    if doomed:  # before its moment: its end does not go on
                        doomed.cut_at_end("client" if side is client else "server", server if side is client else client)
                    return
                if side is server and doomed is None:
                    with state:
                        if not broken and os.path.exists(options.store):
                            broken = True
                            doomed = Doomed(options.at)
                    if doomed is None:
                        # Not the store's: the rest goes as it comes.
                        client.sendall(data)
                        server.sendall(from_client.pending)
                        threading.Thread(target=pipe, args=(client, server), daemon=True).start()
                        return
                if side is client:
                    for record in from_client.split(data):
                        if doomed:
                            doomed.forward("client", server, record)
                        else:
                            server.sendall(record)
                else:
                    for record in from_server.split(data):
                        doomed.forward("server", client, record)
    except Break:
        if doomed.moment == "stall":
            stall(client)
            how = "close"
        note("broken %d %s %s" % (number, doomed.moment, how))
        end(client, how)
        end(server, how)
    except OSError:
        end(client, "close")
        end(server, "close")


def relay_control(client):
    note("control")
    try:
        server = socket.create_connection(("127.0.0.1", options.to))
    except OSError:
        end(client, "reset")
        return
    hold(client)
    hold(server)
    pipe(client, server)


def watch_gone():
    while not os.path.exists(options.gone_at):
        time.sleep(0.01)
    note("gone")
    gone.set()
    with state:
        connections = list(held)
    for connection in connections:
        end(connection, "reset")


def listen(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((options.address, port))
    listener.listen(16)
    return listener


listeners = {listen(port): port for port in range(options.passive[0], options.passive[1] + 1)}
control = listen(0)
if options.gone_at:
    threading.Thread(target=watch_gone, daemon=True).start()
print("PORT", control.getsockname()[1], flush=True)
while True:
    ready, _, _ = select.select(list(listeners) + [control], [], [])
    for listener in ready:
        connection, _ = listener.accept()
        if gone.is_set():
            note("attempt" if listener is control else "data attempt")
            end(connection, "close")
        elif listener is control:
            threading.Thread(target=relay_control, args=(connection,), daemon=True).start()
        else:
            data_connections += 1
            threading.Thread(target=relay_data, args=(connection, listeners[listener], data_connections),
                             daemon=True).start()
