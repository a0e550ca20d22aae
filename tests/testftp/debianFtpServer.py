"""Debian's vsftpd, pure-ftpd and proftpd for the mirror's tests (run with /usr/bin/python3, as
root).

debianFtpServer.py ROOT --server vsftpd|pure-ftpd|proftpd --servers DIR
                   [--anonymous --writable FOLDER] [--set KEY=VALUE ...] [--arg=ARG ...]

The servers are run from their packages as scripts/install.sh unpacks them into DIR
(build/debian-servers), never installed: an installed one would start its service on port
21. The helper starts one on a free port of 127.0.0.1 serving ROOT, prints "PORT <n>" once it
takes connections, and runs until it is asked to end (SIGTERM) or the process that started it
ends; then it ends the server with every session of it.

Each login changes the machine as little as its case allows:
- pure-ftpd: the tests' user ("farm", "s3cret pass") from a PureDB file of the helper's,
  written as the uid of nobody and chrooted to ROOT, which is given to nobody: no account of
  the machine is touched. --arg adds pure-ftpd's arguments ("-x"; "-U", "177:077"; "-n",
  "1000:1" for a quota of 1 MB).
- vsftpd --anonymous: user "anonymous" (any password), sessions as the account "daemon" that
  every Debian system has; ROOT stays root's (vsftpd refuses a root its sessions can write)
  and FOLDER of --writable, below it, is given to daemon.
- vsftpd otherwise: the tests' user as a virtual (guest) user with a local user's rights
  (SITE CHMOD, and Debian's local_umask 077: new files 0600), written as daemon, chrooted to
  ROOT, which is given to daemon. vsftpd checks the login through PAM: pam_userdb reads it
  from a Berkeley DB file of this server's, named by the PAM service /etc/pam.d/kqftp-<id>
  (id: of this server's folder in DIR), the one file written outside the build folder (PAM
  reads services from there only). It is removed when the server ends; one left by a helper
  that was killed names a database that is gone, and the next helper removes it.
- proftpd: the tests' user as a virtual user from an AuthUserFile of the helper's (no PAM, no
  account of the machine), with the uid and gid of daemon, chrooted to ROOT, which is given to
  daemon; the server drops to daemon too. Its libraries that Debian does not install by
  default are unpacked beside it in DIR, where the dynamic linker is told to find them.
--set adds vsftpd's or proftpd's configuration lines, after the helper's own, which they
override ("cmds_allowed=...", "ssl_enable=YES", "vsftpd_log_file=..."; for proftpd
"Umask 077", or a block "<Directory />\nAllowOverwrite off\nHideFiles ^\\.\n</Directory>").
--tls-only 1.2|1.3 lets the server speak that TLS version alone (OpenSSL's system default,
from a configuration of this server's named by OPENSSL_CONF). --pause-at FILE BYTES SECONDS
stops the server with every session of it for SECONDS once FILE (below ROOT) holds BYTES (a
disk or scanner pause), once.

When the server cannot run here (not root, not unpacked) the reason goes to standard error and
the exit code is 77: the test skips, saying why. Any other failure is the test's.
"""
import argparse
import collections
import ctypes
import dbm.ndbm
import glob
import hashlib
import os
import pwd
import re
import signal
import socket
import subprocess
import sys
import threading
import time

USER = "farm"
PASSWORD = "s3cret pass"
PROGRAMS = {"vsftpd": "usr/sbin/vsftpd", "pure-ftpd": "usr/sbin/pure-ftpd", "proftpd": "usr/sbin/proftpd"}
PR_SET_PDEATHSIG = 1

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("--server", choices=sorted(PROGRAMS), required=True)
parser.add_argument("--servers", required=True)
parser.add_argument("--anonymous", action="store_true")
parser.add_argument("--writable")
parser.add_argument("--set", action="append", default=[])
parser.add_argument("--arg", action="append", default=[])
parser.add_argument("--tls-only", choices=["1.2", "1.3"])
parser.add_argument("--pause-at", nargs=3, metavar=("FILE", "BYTES", "SECONDS"))
options = parser.parse_args()
servers = os.path.abspath(options.servers)
root = os.path.abspath(options.root)
server = None  # the server process, once started
said = collections.deque(maxlen=20)  # the last lines it wrote to standard error


def skip(reason):
    print("%s cannot run here: %s" % (options.server, reason), file=sys.stderr, flush=True)
    sys.exit(77)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def give_to(uid, gid, folder):
    """The folder and what it holds belong to the sessions' account, and the folders above
    it let the account pass (a test's temporary folders are private to root)."""
    for path, folders, files in os.walk(folder):
        for name in [path] + [os.path.join(path, entry) for entry in folders + files]:
            os.lchown(name, uid, gid)
    above = os.path.dirname(folder)
    while above != "/":
        mode = os.stat(above).st_mode
        if not mode & 0o001:
            os.chmod(above, (mode & 0o7777) | 0o001)
        above = os.path.dirname(above)


def started(command, variables=None):
    """The server, in a process group of its own that its sessions join, ending with the
    helper however the helper ends; `variables` are added to its environment. What it writes
    to standard error is read as it comes (proftpd -n writes a line for every session: a
    pipe left full would stop it taking connections), the last lines kept in `said`."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               start_new_session=True, env=dict(server_environment(), **(variables or {})),
                               preexec_fn=lambda: ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM))
    process.reader = threading.Thread(target=lambda: said.extend(process.stderr), daemon=True)
    process.reader.start()
    return process


def server_environment():
    """The helper's environment, with OpenSSL's configuration of --tls-only."""
    environment = dict(os.environ)
    if options.tls_only:
        config = os.path.join(state, "openssl.cnf")
        with open(config, "w") as written:
            written.write("openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = versions\n"
                          "[versions]\nMinProtocol = TLSv%s\nMaxProtocol = TLSv%s\n" % (options.tls_only, options.tls_only))
        environment["OPENSSL_CONF"] = config
    return environment


PAM_SERVICES = "/etc/pam.d/kqftp-"


def pam_service_file():
    return PAM_SERVICES + hashlib.sha256(state.encode()).hexdigest()[:8]


def remove_stale_pam_services():
    """Services of helpers that were killed: each names a database that is gone."""
    for service in glob.glob(PAM_SERVICES + "*"):
        try:  # another helper may remove it meanwhile
            with open(service) as read:
                databases = re.findall(r"\bdb=(\S+)", read.read())
            if databases and not any(os.path.exists(database + ".db") for database in databases):
                os.remove(service)
        except FileNotFoundError:
            pass


def pam_service():
    """The PAM service of the tests' user, and its Berkeley DB file, for this server alone."""
    remove_stale_pam_services()
    users = os.path.join(state, "users")
    with dbm.ndbm.open(users, "n", 0o600) as database:
        database[USER] = PASSWORD
    service = pam_service_file()
    with open(service + ".new", "w") as written:
        written.write("auth required pam_userdb.so db=%s\naccount required pam_userdb.so db=%s\n" % (users, users))
    os.rename(service + ".new", service)
    return os.path.basename(service)


def start_vsftpd(program, port, state):
    daemon = pwd.getpwnam("daemon")
    empty = os.path.join(servers, "vsftpd-empty")
    os.makedirs(empty, exist_ok=True)
    lines = ["listen=YES", "listen_address=127.0.0.1", "listen_port=%d" % port, "background=NO",
             "write_enable=YES", "secure_chroot_dir=" + empty, "pasv_address=127.0.0.1",
             # Debian's 3.0.3 sandbox kills sessions on the system calls of newer C libraries;
             # namespaces for each session are not what the tests look at, and not every machine
             # lets a process make them.
             "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO"]
    if options.anonymous:
        if options.writable:
            give_to(daemon.pw_uid, daemon.pw_gid, os.path.abspath(options.writable))
        lines += ["anonymous_enable=YES", "local_enable=NO", "anon_upload_enable=YES",
                  "anon_mkdir_write_enable=YES", "anon_other_write_enable=YES", "anon_umask=022",
                  "anon_root=" + root, "ftp_username=daemon"]
    else:
        give_to(daemon.pw_uid, daemon.pw_gid, root)
        lines += ["anonymous_enable=NO", "local_enable=YES", "guest_enable=YES", "guest_username=daemon",
                  "virtual_use_local_privs=YES", "pam_service_name=" + pam_service(), "local_root=" + root,
                  "chroot_local_user=YES", "allow_writeable_chroot=YES", "userlist_enable=NO"]
    config = os.path.join(state, "vsftpd.conf")
    with open(config, "w") as written:
        written.write("\n".join(lines + options.set) + "\n")
    return started([program, config])


def hashed_password():
    """The tests' password hashed as crypt(3) SHA-512 (pure-pw's own hash costs every login
    seconds)."""
    return subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=PASSWORD, text=True, capture_output=True,
                          check=True).stdout.strip()


def start_pure_ftpd(program, port, state):
    nobody = pwd.getpwnam("nobody")
    give_to(nobody.pw_uid, nobody.pw_gid, root)
    passwords, database = os.path.join(state, "passwd"), os.path.join(state, "pureftpd.pdb")
    hashed = hashed_password()
    with open(passwords, "w") as written:
        written.write("%s:%s:%d:%d::%s/./::::::::::::\n" % (USER, hashed, nobody.pw_uid, nobody.pw_gid, root))
    subprocess.run([os.path.join(servers, "usr/bin/pure-pw"), "mkdb", database, "-f", passwords], capture_output=True,
                   check=True)
    return started([program, "-S", "127.0.0.1,%d" % port, "-l", "puredb:" + database, "-E", "-H"] + options.arg)


def start_proftpd(program, port, state):
    daemon = pwd.getpwnam("daemon")
    give_to(daemon.pw_uid, daemon.pw_gid, root)
    users, groups = os.path.join(state, "passwd"), os.path.join(state, "group")
    hashed = hashed_password()
    # proftpd refuses files of logins that others may read.
    with open(os.open(users, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as written:
        written.write("%s:%s:%d:%d::%s:/bin/false\n" % (USER, hashed, daemon.pw_uid, daemon.pw_gid, root))
    with open(os.open(groups, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as written:
        written.write("daemon:x:%d:\n" % daemon.pw_gid)
    lines = ["ServerType standalone", "DefaultAddress 127.0.0.1", "SocketBindTight on", "Port %d" % port,
             "UseIPv6 off", "User daemon", "Group daemon", "PidFile " + os.path.join(state, "proftpd.pid"),
             "ScoreboardFile " + os.path.join(state, "scoreboard"), "DelayTable none", "WtmpLog off",
             "TransferLog none", "UseReverseDNS off", "ServerIdent off",
             "AuthOrder mod_auth_file.c", "AuthUserFile " + users, "AuthGroupFile " + groups,
             "RequireValidShell off", "DefaultRoot ~", "Umask 022",
             "ExtendedLog %s ALL" % os.path.join(state, "commands.log")]
    config = os.path.join(state, "proftpd.conf")
    with open(config, "w") as written:
        written.write("\n".join(lines + options.set) + "\n")
    return started([program, "-n", "-c", config],
                   {"LD_LIBRARY_PATH": os.path.join(servers, "usr/lib/x86_64-linux-gnu")})


def server_processes():
    """The server and every process it started (vsftpd's sessions leave its process group)."""
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError):
            continue
    found = [server.pid]
    for pid in found:
        found += [child for child, parent in parents.items() if parent == pid]
    return found


def pause_at(path, size, seconds):
    """Stops the server and its sessions for `seconds` once the file at `path` holds `size`
    bytes."""
    while server.poll() is None:
        if os.path.exists(path) and os.path.getsize(path) >= size:
            stopped = server_processes()
            for pid in stopped:
                os.kill(pid, signal.SIGSTOP)
            time.sleep(seconds)
            for pid in stopped:
                os.kill(pid, signal.SIGCONT)
            return
        time.sleep(0.01)


def takes_connections(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


if os.geteuid() != 0:
    skip("it must be started as root (it changes roots and users)")
program = os.path.join(servers, PROGRAMS[options.server])
if not os.access(program, os.X_OK):
    skip("%s is missing: scripts/install.sh unpacks Debian's package there" % program)
# End with the test that started the helper, also when it crashes.
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
port = free_port()
state = os.path.join(servers, "run-%d-%d" % (os.getpid(), port))  # this server's files
os.makedirs(state)
try:
    starts = {"vsftpd": start_vsftpd, "pure-ftpd": start_pure_ftpd, "proftpd": start_proftpd}
    server = starts[options.server](program, port, state)
    # However long a busy machine takes: until it takes connections, or ends.
    while not takes_connections(port):
        if server.poll() is not None:
            server.reader.join(1)  # until it read the end of what the server wrote
            print("%s ended at once (exit code %d): %s" % (options.server, server.returncode,
                                                          "".join(said).strip()[-300:]), file=sys.stderr)
            sys.exit(1)
        time.sleep(0.05)
    print("PORT", port, flush=True)
    if options.pause_at:
        pause_at(os.path.join(root, options.pause_at[0]), int(options.pause_at[1]), float(options.pause_at[2]))
    server.wait()
finally:
    if server is not None and server.poll() is None:
        os.killpg(server.pid, signal.SIGKILL)
        server.wait()
    subprocess.run(["rm", "-rf", state, pam_service_file()])
