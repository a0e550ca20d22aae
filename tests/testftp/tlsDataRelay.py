"""A TLS relay in front of a plain FTP server (run with /usr/bin/python3).

tlsDataRelay.py PEM --to PORT listens on a free port of 127.0.0.1, prints "PORT <n>" once it
listens, and runs until it is killed. It takes a client's AUTH TLS, PBSZ and PROT itself, with
the certificate and key of the file PEM, and relays every other command to the FTP server on
127.0.0.1:PORT in clear, and each data connection through a port of its own, which its answer
to PASV names: to the client, a server that speaks TLS.

--data plain keeps data connections plain after PROT P was taken: what the client sends on
one, its TLS hello too, goes to the server as it came once the server announced the transfer
("150"), and what the server sends goes to the client (a server that speaks no TLS there);
--data PEM2 shows the certificate of the file PEM2 on every data connection in place of PEM's;
--stores-only does what --data asks on the data connections of stores alone, but the clock
probe's ("ftptimer"), which say nothing to the client (a plain one's TLS hello becomes the file).
"""
import argparse
import ctypes
import re
import select
import signal
import socket
import ssl
import threading

parser = argparse.ArgumentParser()
parser.add_argument("certificate")
parser.add_argument("--to", type=int, required=True)
parser.add_argument("--data", default="")
parser.add_argument("--stores-only", action="store_true")
options = parser.parse_args()

# End with the test that started the relay, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def server_context(pem):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem)
    return context


control_context = server_context(options.certificate)
data_context = control_context if options.data in ("", "plain") else server_context(options.data)


def received(connection):
    """What the connection brings next, all its TLS layer holds of it; b"" at its end."""
    try:
        data = connection.recv(65536)
        while data and isinstance(connection, ssl.SSLSocket) and connection.pending():
            data += connection.recv(connection.pending())
        return data
    except (OSError, ssl.SSLError):
        return b""


def more_lines(connection, pending):
    """The whole lines of `pending` and of what the connection brings next (None at its end),
    and what is left of a line after them."""
    data = received(connection)
    if not data:
        return None, pending
    lines = (pending + data).split(b"\n")
    return [line + b"\n" for line in lines[:-1]], lines[-1]


def close(connection):
    try:
        connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    connection.close()


def pipe(client, server, began=None):
    """Relays both ways until one side ends; what the client sends, once `began` is set."""
    try:
        while True:
            waiting = [server] if began is not None and not began.wait(0.05) else [client, server]
            ready, _, _ = select.select(waiting, [], [], 60 if len(waiting) == 2 else 0.05)
            if not ready and len(waiting) == 2:
                return
            for side in ready:
                data = received(side)
                if not data:
                    return
                (server if side is client else client).sendall(data)
    except OSError:
        pass
    finally:
        close(client)
        close(server)


class Transfer:
    """The transfer of one data connection: its command, once the client sent it, and whether
    the server announced it."""

    def __init__(self, protected):
        self.protected = protected
        self.command = b""
        self.sent = threading.Event()
        self.began = threading.Event()

    def altered(self):
        """Whether --data holds for this data connection (one under PROT P)."""
        store = self.command.upper().startswith(b"STOR") and not self.command.rstrip().endswith(b"ftptimer")
        return self.protected and options.data != "" and (store or not options.stores_only)

    def plain(self):
        return options.data == "plain" and self.altered()


def relay_data(listener, server_port, transfer):
    listener.settimeout(30)
    try:
        client, _ = listener.accept()
    except OSError:
        return
    finally:
        listener.close()
    try:
        server = socket.create_connection(("127.0.0.1", server_port))
        if options.stores_only:
            transfer.sent.wait(30)  # which command it serves
        if transfer.protected and not transfer.plain():
            context = data_context if transfer.altered() else control_context
            client = context.wrap_socket(client, server_side=True)
    except (OSError, ssl.SSLError):
        close(client)
        return
    pipe(client, server, transfer.began if transfer.plain() else None)


def data_port_answer(line, transfer):
    """The answer to PASV with a port of the relay's own, whose connections go to the server's."""
    numbers = re.search(rb"(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", line)
    if not numbers:
        return line
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    server_port = int(numbers.group(5)) * 256 + int(numbers.group(6))
    threading.Thread(target=relay_data, args=(listener, server_port, transfer), daemon=True).start()
    return b"227 Entering passive mode (127,0,0,1,%d,%d).\r\n" % (port // 256, port % 256)


def relay_control(client):
    try:
        server = socket.create_connection(("127.0.0.1", options.to))
    except OSError:
        client.close()
        return
    protected = False
    transfer = Transfer(False)  # of the last data connection
    from_client = from_server = b""
    try:
        while True:
            ready, _, _ = select.select([client, server], [], [], 120)
            if not ready:
                return
            if server in ready:
                lines, from_server = more_lines(server, from_server)
                if lines is None:
                    return
                for line in lines:
                    if line.startswith(b"227"):
                        transfer = Transfer(protected)
                        line = data_port_answer(line, transfer)
                    elif line.startswith((b"150", b"125")):
                        transfer.began.set()
                    client.sendall(line)
            if client in ready:
                lines, from_client = more_lines(client, from_client)
                if lines is None:
                    return
                for line in lines:
                    verb = line.strip().upper()
                    if verb.startswith(b"AUTH "):
                        client.sendall(b"234 AUTH TLS successful.\r\n")
                        client = control_context.wrap_socket(client, server_side=True)
                    elif verb.startswith(b"PBSZ"):
                        client.sendall(b"200 PBSZ=0 successful.\r\n")
                    elif verb.startswith(b"PROT"):
                        protected = verb.endswith(b"P")
                        client.sendall(b"200 Protection set.\r\n")
                    else:
                        if verb.startswith((b"STOR", b"LIST", b"NLST", b"RETR", b"MLSD")):
                            transfer.command = line.strip()
                            transfer.sent.set()
                        server.sendall(line)
    except (OSError, ssl.SSLError):
        pass
    finally:
        close(client)
        close(server)


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("PORT", listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=relay_control, args=(connection,), daemon=True).start()
