"""A relay on the loopback that records what clients send (run with /usr/bin/python3).

loopbackCapture.py CAPTURE --to PORT listens on a free port of 127.0.0.1, prints
"PORT <n>" once it listens, relays every connection to 127.0.0.1:PORT and appends every
byte a client sends to the file CAPTURE, as it went over the wire: the tests read there
whether a password went out in clear. It runs until it is killed.

--answer-auth-tls plain|close makes it a machine in the middle that pretends to take TLS:
it answers the client's AUTH itself with "234" (the server never sees it) and then goes on
in plain text ("331 Please specify the password.") or closes the connection.

--auth-reply CODE passes the server's answer to AUTH on with CODE in place of its "234"
("334": accepted, security data needed), and everything else as it came.

--then-to PORT relays every connection after the first to 127.0.0.1:PORT instead (another
server answering for the first one, with a certificate of its own).
"""
import argparse
import ctypes
import signal
import socket
import threading

parser = argparse.ArgumentParser()
parser.add_argument("capture")
parser.add_argument("--to", type=int, required=True)
parser.add_argument("--answer-auth-tls", choices=["plain", "close"])
parser.add_argument("--auth-reply")
parser.add_argument("--then-to", type=int)
options = parser.parse_args()

# End with the test that started the relay, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

capture = open(options.capture, "ab", buffering=0)
capture_lock = threading.Lock()
connections = 0


def pump(source, target, record, auth):
    """`auth`: a connection's list of the client's AUTH commands the server has yet to answer."""
    answered = False  # the client's AUTH, by the relay itself
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if record:
                with capture_lock:
                    capture.write(data)
                if data.upper().startswith(b"AUTH "):
                    auth.append(data)
            elif auth and options.auth_reply and data.startswith(b"234"):
                auth.clear()
                data = options.auth_reply.encode() + data[3:]
            if record and options.answer_auth_tls and not answered and data.upper().startswith(b"AUTH "):
                answered = True
                source.sendall(b"234 Proceed with negotiation.\r\n")
                if options.answer_auth_tls == "close":
                    break
                source.sendall(b"331 Please specify the password.\r\n")
            if not answered:
                target.sendall(data)
    except OSError:
        pass
    finally:
        for side in (source, target):
            try:
                side.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def relay(client, port):
    try:
        server = socket.create_connection(("127.0.0.1", port))
    except OSError:
        client.close()
        return
    auth = []
    threading.Thread(target=pump, args=(server, client, False, auth), daemon=True).start()
    pump(client, server, True, auth)


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("PORT", listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    port = options.then_to if options.then_to and connections > 0 else options.to
    connections += 1
    threading.Thread(target=relay, args=(connection, port), daemon=True).start()
