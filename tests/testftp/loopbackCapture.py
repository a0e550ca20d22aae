"""A relay on the loopback that records what clients send (run with /usr/bin/python3).

loopbackCapture.py CAPTURE --to PORT listens on a free port of 127.0.0.1, prints
"PORT <n>" once it listens, relays every connection to 127.0.0.1:PORT and appends every
byte a client sends to the file CAPTURE, as it went over the wire: the tests read there
whether a password went out in clear. It runs until it is killed.

--answer-auth-tls plain|close makes it a machine in the middle that pretends to take TLS:
it answers the client's AUTH itself with "234" (the server never sees it) and then goes on
in plain text ("331 Please specify the password.") or closes the connection;
--answer-auth-tls refuse answers every AUTH itself with a refusal, as a server without TLS
does, and passes everything else on.

--auth-reply CODE passes the server's answer to AUTH on with CODE in place of its "234"
("334": accepted, security data needed), and everything else as it came; with
--answer-auth-tls plain|close the relay's own answer has that CODE.

--from-connection N keeps --answer-auth-tls and --auth-reply to the Nth connection and
those after it (a server that spoke TLS to the first connection and then no longer does).

--then-to PORT relays every connection after the first to 127.0.0.1:PORT instead (another
server answering for the first one, with a certificate of its own).

--log FILE gets a line "connection" for each connection a client makes; one the server does
not take the relay closes at once (a front whose server is down).
"""
import argparse
import ctypes
import signal
import socket
import threading

parser = argparse.ArgumentParser()
parser.add_argument("capture")
parser.add_argument("--to", type=int, required=True)
parser.add_argument("--answer-auth-tls", choices=["plain", "close", "refuse"])
parser.add_argument("--auth-reply")
parser.add_argument("--from-connection", type=int, default=1)
parser.add_argument("--then-to", type=int)
parser.add_argument("--log")
options = parser.parse_args()

# End with the test that started the relay, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

capture = open(options.capture, "ab", buffering=0)
capture_lock = threading.Lock()
connections = 0


def pump(source, target, record, auth, faulty):
    """`auth`: a connection's list of the client's AUTH commands the server has yet to answer;
    `faulty`: the connection gets the relay's faults."""
    answered = False  # the client's AUTH, by the relay itself
    auth_reply = options.auth_reply if faulty else None
    answer_auth_tls = options.answer_auth_tls if faulty else None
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
            elif auth and auth_reply and data.startswith(b"234"):
                auth.clear()
                data = auth_reply.encode() + data[3:]
            if record and answer_auth_tls == "refuse" and data.upper().startswith(b"AUTH "):
                source.sendall(b"500 This security scheme is not implemented.\r\n")
                continue
            if record and answer_auth_tls and not answered and data.upper().startswith(b"AUTH "):
                answered = True
                source.sendall((auth_reply or "234").encode() + b" Proceed with negotiation.\r\n")
                if answer_auth_tls == "close":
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


def relay(client, port, faulty):
    try:
        server = socket.create_connection(("127.0.0.1", port))
    except OSError:
        client.close()
        return
    auth = []
    threading.Thread(target=pump, args=(server, client, False, auth, faulty), daemon=True).start()
    pump(client, server, True, auth, faulty)


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print("PORT", listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    if options.log:
        with open(options.log, "a") as log:
            log.write("connection\n")
    port = options.then_to if options.then_to and connections > 0 else options.to
    connections += 1
    threading.Thread(target=relay, args=(connection, port, connections >= options.from_connection),
                     daemon=True).start()
