"""Debian's own FTP servers for the tests, unpacked, never installed (run with /usr/bin/python3, as root).

debianFtpServer.py ROOT --server vsftpd|pure-ftpd --packages DIR [--set KEY=VALUE ...] [--arg=ARG ...]

Fetches the server's package once into DIR (apt-get download, dpkg -x; several tests may
ask at once), starts the server on a free port of 127.0.0.1 serving ROOT as its login
folder (chrooted), prints "PORT <n>" once it listens, and runs until it is killed or the
process that started it ends; then it ends the server. The login is the tests' own:
user "farm", password "s3cret pass", files written as the system account "kqftptest"
(made once, if the machine lacks it: no password, no shell, "/" as its home, which vsftpd
enters before the login folder), to which ROOT is given. vsftpd is Debian's with its own defaults (local_umask 077: new files 0600)
and the config lines of --set (cmds_allowed=..., deny_file=...); pure-ftpd runs with
"-E -A" and the arguments of --arg ("-x", "-U", "177:077"). When the server cannot be
had or started here (no root, no package, no network for apt-get), the reason goes to
standard error and the exit code is 77: the test skips, saying why.

vsftpd checks the login through a PAM service of its own, /etc/pam.d/kqftp-<id> (id: of
DIR), which reads it from a Berkeley DB file in DIR (pam_userdb); pure-ftpd through a
PureDB file in DIR.
"""
import argparse
import ctypes
import dbm.ndbm
import fcntl
import hashlib
import os
import pwd
import signal
import socket
import subprocess
import sys
import time
import warnings

USER = "farm"
PASSWORD = "s3cret pass"
ACCOUNT = "kqftptest"
PACKAGES = {"vsftpd": "vsftpd", "pure-ftpd": "pure-ftpd"}

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("--server", choices=sorted(PACKAGES), required=True)
parser.add_argument("--packages", required=True)
parser.add_argument("--set", action="append", default=[])
parser.add_argument("--arg", action="append", default=[])
options = parser.parse_args()


server = None  # the server process, once started


def skip(reason):
    print("%s cannot run here: %s" % (options.server, reason), file=sys.stderr, flush=True)
    if server is not None and server.poll() is None:
        os.killpg(server.pid, signal.SIGKILL)
    sys.exit(77)


def locked():
    """The lock of the files --packages holds for every helper: held while it is open."""
    base = os.path.abspath(options.packages)
    os.makedirs(base, exist_ok=True)
    lock = open(os.path.join(base, ".lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    return lock


def unpacked(package):
    """The folder the package is unpacked in, below --packages; fetched and unpacked once."""
    base = os.path.abspath(options.packages)
    target = os.path.join(base, package)
    with locked():
        if os.path.isdir(os.path.join(target, "usr")):
            return target
        debs = os.path.join(base, "debs-" + package)
        os.makedirs(debs, exist_ok=True)
        fetched = subprocess.run(["apt-get", "download", package], cwd=debs, capture_output=True, text=True,
                                 timeout=300)
        files = [name for name in os.listdir(debs) if name.endswith(".deb")]
        if fetched.returncode != 0 or not files:
            skip("apt-get download %s failed: %s" % (package, (fetched.stderr or fetched.stdout).strip()[-300:]))
        for name in files:
            subprocess.run(["dpkg", "-x", os.path.join(debs, name), target], check=True)
        return target


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until_listening(port, server):
    for _ in range(100):
        if server.poll() is not None:
            skip("it ended at once (exit code %d): %s" % (server.returncode, server.stderr.read().strip()[-300:]))
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as connection:
                if connection.recv(4).startswith(b"220"):
                    return
        except OSError:
            pass
        time.sleep(0.1)
    skip("it does not listen on port %d" % port)


def account():
    """The account the servers write as; made when missing (another helper may make it meanwhile)."""
    try:
        return pwd.getpwnam(ACCOUNT)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/", "--shell", "/usr/sbin/nologin",
                        ACCOUNT], capture_output=True)
    try:
        return pwd.getpwnam(ACCOUNT)
    except KeyError:
        skip("the account %s cannot be made (useradd)" % ACCOUNT)


def give_to(owner, root):
    """ROOT and what it holds belong to the account, and the folders above it let it pass."""
    for folder, names, files in os.walk(root):
        os.chown(folder, owner.pw_uid, owner.pw_gid)
        for name in files:
            os.lchown(os.path.join(folder, name), owner.pw_uid, owner.pw_gid)
    above = os.path.dirname(os.path.abspath(root))
    while above != "/":
        mode = os.stat(above).st_mode
        if not mode & 0o001:
            os.chmod(above, (mode & 0o7777) | 0o001)
        above = os.path.dirname(above)


def started(command):
    """The server process, in a session of its own, which ends when this helper ends however it ends (a
    test's server is killed, not asked to stop)."""
    def end_with_helper():
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG

    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            start_new_session=True, preexec_fn=end_with_helper)


def start_vsftpd(folder, port, owner):
    # The login, in a Berkeley DB file of Python's dbm.ndbm, read by pam_userdb.
    identity = "kqftp-" + hashlib.sha256(os.path.abspath(options.packages).encode()).hexdigest()[:8]
    users = os.path.join(os.path.abspath(options.packages), identity + "-users")
    service = "/etc/pam.d/" + identity
    # Written once, while no other helper writes them or a server of theirs reads them.
    with locked():
        if not os.path.exists(users + ".db"):
            with dbm.ndbm.open(users + ".new", "n", 0o600) as database:
                database[USER] = PASSWORD
            os.rename(users + ".new.db", users + ".db")
        if not os.path.exists(service):
            with open(service + ".new", "w") as written:
                written.write("auth required pam_userdb.so db=%s\naccount required pam_userdb.so db=%s\n"
                              % (users, users))
            os.rename(service + ".new", service)
    empty = os.path.join(os.path.abspath(options.packages), "vsftpd-empty")
    os.makedirs(empty, exist_ok=True)
    config = os.path.join(os.path.abspath(options.packages), "vsftpd-%d.conf" % port)
    lines = ["listen=YES", "listen_address=127.0.0.1", "listen_port=%d" % port, "background=NO",
             "anonymous_enable=NO", "local_enable=YES", "write_enable=YES", "guest_enable=YES",
             "guest_username=" + ACCOUNT, "virtual_use_local_privs=YES", "pam_service_name=" + identity,
             "local_root=" + os.path.abspath(options.root), "chroot_local_user=YES", "allow_writeable_chroot=YES",
             "secure_chroot_dir=" + empty, "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
             "userlist_enable=NO", "pasv_address=127.0.0.1"] + options.set
    with open(config, "w") as written:
        written.write("\n".join(lines) + "\n")
    return started([os.path.join(folder, "usr/sbin/vsftpd"), config])


def start_pure_ftpd(folder, port, owner):
    base = os.path.abspath(options.packages)
    passwd = os.path.join(base, "pureftpd-%d.passwd" % port)
    database = os.path.join(base, "pureftpd-%d.pdb" % port)
    for stale in (passwd, database):
        if os.path.exists(stale):
            os.remove(stale)
    # The login with a SHA-512 crypt hash: pure-pw's own (argon2) takes seconds a login.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import crypt
        hashed = crypt.crypt(PASSWORD, crypt.mksalt(crypt.METHOD_SHA512))
    with open(passwd, "w") as written:
        written.write("%s:%s:%d:%d::%s/./%s\n" % (USER, hashed, owner.pw_uid, owner.pw_gid, os.path.abspath(options.root),
                                                ":" * 12))
    subprocess.run([os.path.join(folder, "usr/bin/pure-pw"), "mkdb", database, "-f", passwd], check=True,
                   capture_output=True)
    return started([os.path.join(folder, "usr/sbin/pure-ftpd"), "-S", "127.0.0.1,%d" % port, "-l",
                    "puredb:" + database, "-E", "-A", "-H"] + options.arg)


if os.geteuid() != 0:
    skip("it must be started as root (it switches users)")
# End with the test that started the helper, also when it crashes.
ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
folder = unpacked(PACKAGES[options.server])
owner = account()
give_to(owner, options.root)
port = free_port()
server = (start_vsftpd if options.server == "vsftpd" else start_pure_ftpd)(folder, port, owner)


def stop(*_):
    raise SystemExit(0)


# Asked to end, the helper ends the server and its sessions (nothing of theirs needs to be
# kept) and the files of this run.
signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
try:
    wait_until_listening(port, server)
    print("PORT", port, flush=True)
    server.wait()
finally:
    if server.poll() is None:
        os.killpg(server.pid, signal.SIGKILL)
        server.wait()
    for made in os.listdir(options.packages):
        if "-%d." % port in made:
            os.remove(os.path.join(options.packages, made))
