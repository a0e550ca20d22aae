"""One of Debian's FTP servers for the mirror's tests, run from its package unpacked into a
folder of the build (never installed), as /usr/bin/python3 debianFtpServer.py ROOT
--packages DIR [--quota-mb N].

pure-ftpd serves ROOT on 127.0.0.1 and a free port to a virtual user of its own database
(farm, "s3cret pass", the uid of nobody, chrooted to ROOT: no account of the machine is
touched), and the script prints "PORT <n>" once it listens. With --quota-mb N the user may
store N MB (pure-ftpd ends the data connection of a store that passes it and says 552).
The packages are fetched once (apt-get download) into DIR and unpacked there. When the
server cannot start (no root, no package, no network to fetch it) the script says why on
standard error and ends without a port. The server ends with the script.
"""
import argparse
import ctypes
import fcntl
import glob
import os
import signal
import socket
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("--packages", required=True)
parser.add_argument("--quota-mb", type=int, default=0)
options = parser.parse_args()

USER, PASSWORD = "farm", "s3cret pass"
NOBODY = 65534
PR_SET_PDEATHSIG = 1
libc = ctypes.CDLL(None)
libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def give_up(why):
    print(why, file=sys.stderr, flush=True)
    sys.exit(0)


def unpacked(package, program):
    """The program of the package, fetched and unpacked into the packages folder once."""
    unpacked_root = os.path.join(options.packages, "root")
    path = os.path.join(unpacked_root, program.lstrip("/"))
    os.makedirs(options.packages, exist_ok=True)
    with open(os.path.join(options.packages, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(path):
            fetched = subprocess.run(["apt-get", "download", package], cwd=options.packages,
                                     capture_output=True, text=True, timeout=300)
            debs = glob.glob(os.path.join(options.packages, package + "_*.deb"))
            if not debs:
                give_up("%s cannot be fetched: %s" % (package, (fetched.stderr or fetched.stdout).strip()[-300:]))
            subprocess.run(["dpkg", "-x", debs[0], unpacked_root], check=True, timeout=120)
    if not os.access(path, os.X_OK):
        give_up("%s holds no %s" % (package, program))
    return path


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def reachable_by(uid, folder):
    """Lets the server's user reach the served folder (the test's temporary folders are
    private to root) and write in it."""
    parent = os.path.dirname(folder)
    while parent != "/":
        os.chmod(parent, os.stat(parent).st_mode | 0o711)
        parent = os.path.dirname(parent)
    for path, folders, files in os.walk(folder):
        for name in [path] + [os.path.join(path, entry) for entry in folders + files]:
            os.lchown(name, uid, uid)


if os.geteuid() != 0:
    give_up("pure-ftpd needs root to run as the user it serves")
server = unpacked("pure-ftpd", "/usr/sbin/pure-ftpd")
pure_pw = unpacked("pure-ftpd", "/usr/bin/pure-pw")
root = os.path.abspath(options.root)
reachable_by(NOBODY, root)
state = root + ".pure-ftpd"
os.makedirs(state, exist_ok=True)
passwords, database = os.path.join(state, "passwd"), os.path.join(state, "pureftpd.pdb")
# The password hashed as crypt(3) SHA-512 rather than pure-pw's own hash, whose cost holds
# every login back for seconds.
hashed = subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=PASSWORD, text=True, capture_output=True,
                        check=True).stdout.strip()
with open(passwords, "w") as file:
    file.write("%s:%s:%d:%d::%s/./::::::::::::\n" % (USER, hashed, NOBODY, NOBODY, root))
subprocess.run([pure_pw, "mkdb", database, "-f", passwords], capture_output=True, check=True)
port = free_port()
command = [server, "-S", "127.0.0.1,%d" % port, "-l", "puredb:" + database, "-E", "-H"]
if options.quota_mb:
    command += ["-n", "1000:%d" % options.quota_mb]
process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           preexec_fn=lambda: libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM))
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        if process.poll() is not None:
            give_up("pure-ftpd did not start: " + process.stderr.read().decode(errors="replace").strip())
        time.sleep(0.05)
else:
    give_up("pure-ftpd does not answer on port %d" % port)
print("PORT", port, flush=True)
signal.signal(signal.SIGTERM, lambda *_: process.terminate())
process.wait()
