"""Debian's vsftpd, pure-ftpd and proftpd for the mirror's tests (run with /usr/bin/python3, as
root).

debianFtpServer.py ROOT --server vsftpd|pure-ftpd|proftpd --servers DIR
                   [--anonymous --writable FOLDER] [--set KEY=VALUE ...] [--arg=ARG ...]

The servers are run from their packages as scripts/install.sh unpacks them into DIR
(build/debian-servers), never installed: an installed one would start its service on port
21. The helper starts one on a free port of 127.0.0.1 serving ROOT, prints "PORT <n>" once it
takes connections, and runs until it is asked to end (SIGTERM, SIGINT, SIGHUP, or the end of
its standard input), the process that started it ends, or the server ends.

The server runs in a PID namespace of its own, below a first process of the helper's
(serverSpaceInit.py): every process the server starts is in that space, its sessions and a
daemon that forks away from its first process included, whoever its parent is now. However
the helper ends (asked to, its parent gone, an error of its own) it kills that first process
and waits until the system has ended every process of the space with it, stopped ones
included; when the helper itself is killed, the first process ends by its parent-death signal,
and the space with it. A machine where no PID namespace can be made cannot run the servers
(exit code 77, below).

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
stops every process of the server's space for SECONDS once FILE (below ROOT) holds BYTES (a
disk or scanner pause), once, printing "PAUSED" once they are stopped and "RESUMED" once they
go on. A process that ends meanwhile, at any step, is passed over.
--restart-at FILE restarts the server once FILE (below ROOT) exists, each FILE in turn (repeatable;
not with --pause-at): it ends with every process of its space, as a crash or a restart ends
them, and starts again --down SECONDS later (2 by default), printing "RESTARTED" once it was
ended; meanwhile its port takes no connection.
--at-pause-step STEP ACTION is the tests' seam into the pause: at STEP ("listed": a process
found in /proc; "opened": its pidfd opened; "checked": found to be of the server's space;
"stopped": sent SIGSTOP; "paused": every process stopped) ACTION "end-a-process" ends a process
of the space the helper started there for it (it is gone at once, reaped), and "fail" makes the
helper fail with an error of its own.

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
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

USER = "farm"
PASSWORD = "s3cret pass"
PROGRAMS = {"vsftpd": "usr/sbin/vsftpd", "pure-ftpd": "usr/sbin/pure-ftpd", "proftpd": "usr/sbin/proftpd"}
SPACE_INIT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "serverSpaceInit.py")
PR_SET_PDEATHSIG = 1
CLONE_NEWPID = 0x20000000
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
PAUSE_STEPS = ("listed", "opened", "checked", "stopped", "paused")
libc = ctypes.CDLL(None, use_errno=True)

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
parser.add_argument("--at-pause-step", nargs=2, metavar=("STEP", "ACTION"))
parser.add_argument("--restart-at", action="append", default=[], metavar="FILE")
parser.add_argument("--down", type=float, default=2.0)
options = parser.parse_args()
if options.restart_at and options.pause_at:
    parser.error("--restart-at and --pause-at do not go together")
if options.at_pause_step and (options.at_pause_step[0] not in PAUSE_STEPS or
                              options.at_pause_step[1] not in ("end-a-process", "fail")):
    parser.error("--at-pause-step takes a step of %s and end-a-process or fail" % ", ".join(PAUSE_STEPS))
servers = os.path.abspath(options.servers)
root = os.path.abspath(options.root)
server = None  # the first process of the server's space, once started
decoy = None  # the process --at-pause-step ends, while it runs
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
    """The server, started in a PID namespace of its own by the first process of the space
    (serverSpaceInit.py), which is returned: every process the server starts is in the
    space (`space` names it), and ends with that first process, which ends with the helper
    however the helper ends. `variables` are added to the server's environment. What the
    server writes to standard error is read as it comes (proftpd -n writes a line for every
    session: a pipe left full would stop it taking connections), the last lines kept in `said`.
    From here on every process the helper starts is in the space, none once the space has
    ended, and the helper can start no thread (the system refuses a thread whose process
    starts its children in another space): the reader's thread is started first."""
    environment = dict(server_environment(), **(variables or {}))
    reading, written = os.pipe()
    reader = threading.Thread(target=lambda: said.extend(open(reading, errors="replace")), daemon=True)
    reader.start()
    try:
        if libc.unshare(CLONE_NEWPID) != 0:
            skip("no PID namespace can be made for it: %s" % os.strerror(ctypes.get_errno()))
        restarts = ["--restart-pause", str(options.down)] if options.restart_at else []
        process = subprocess.Popen([sys.executable, SPACE_INIT] + restarts + command, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=written, start_new_session=True, env=environment,
                                   preexec_fn=lambda: libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL))
    finally:
        os.close(written)
    process.space = os.stat("/proc/self/ns/pid_for_children")
    process.reader = reader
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


def in_space(pid):
    """Whether the process `pid` is of the server's space (False once it has gone)."""
    try:
        found = os.stat("/proc/%d/ns/pid" % pid)
    except OSError:
        return False
    return (found.st_dev, found.st_ino) == (server.space.st_dev, server.space.st_ino)


def at_pause_step(step, pid=None):
    """The tests' seam (--at-pause-step): at `step` of the pause, for the process `pid` (any
    process at "paused"), ends the decoy or fails."""
    if not options.at_pause_step or options.at_pause_step[0] != step:
        return
    if options.at_pause_step[1] == "fail":
        raise RuntimeError("failing at the pause's step %s, as asked" % step)
    if decoy is not None and pid in (None, decoy.pid):
        decoy.kill()
        decoy.wait()


def stopped_process(pid):
    """A pidfd of the process `pid`, stopped, when it is of the server's space; None when it
    is not, or has gone at any step. The pidfd is taken first: the membership read from
    /proc afterwards is that process's while the pidfd still finds it alive, as its number is
    not given to another process before it is reaped."""
    at_pause_step("listed", pid)
    try:
        pidfd = os.pidfd_open(pid)
    except ProcessLookupError:
        return None
    try:
        at_pause_step("opened", pid)
        if in_space(pid):
            at_pause_step("checked", pid)
            signal.pidfd_send_signal(pidfd, signal.SIGSTOP)
            at_pause_step("stopped", pid)
            return pidfd
    except ProcessLookupError:
        pass
    except BaseException:
        os.close(pidfd)
        raise
    os.close(pidfd)
    return None


def wait_until_stopped(pid, pidfd):
    """Until the process sent SIGSTOP has stopped (till then it may start another, a fork
    under way), or ended; at most a minute. Its state is read from /proc, then the pidfd
    tells that it was this process's (it is still alive)."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            signal.pidfd_send_signal(pidfd, 0)
        except (OSError, IndexError):
            return
        if state in ("T", "t", "Z", "X"):
            return
        time.sleep(0.001)


def stop_space(stopped):
    """Stops every process of the server's space but its first, adding each one's pidfd to
    `stopped` (by process id), until a scan of /proc finds none left to stop once the
    processes stopped before it have stopped (a session may start during a scan), at most 100
    scans."""
    for _ in range(100):
        found = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) in stopped or int(entry) == server.pid:
                continue
            pidfd = stopped_process(int(entry))
            if pidfd is not None:
                found[int(entry)] = pidfd
        stopped.update(found)
        if not found:
            return
        for pid, pidfd in found.items():
            wait_until_stopped(pid, pidfd)


def resume(stopped):
    for pidfd in stopped.values():
        try:
            signal.pidfd_send_signal(pidfd, signal.SIGCONT)
        except ProcessLookupError:  # it ended while stopped
            pass
        os.close(pidfd)


def holds(path, size):
    try:
        return os.stat(path).st_size >= size
    except OSError:
        return False


def pause_at(path, size, seconds):
    """Stops the server with every process of its space for `seconds` once the file at
    `path` holds `size` bytes."""
    global decoy
    if options.at_pause_step and options.at_pause_step[1] == "end-a-process":
        decoy = subprocess.Popen(["sleep", "infinity"])
    while server.poll() is None:
        if holds(path, size):
            stopped = {}
            try:
                stop_space(stopped)
                at_pause_step("paused")
                print("PAUSED", flush=True)
                time.sleep(seconds)
            finally:
                resume(stopped)
            print("RESUMED", flush=True)
            return
        time.sleep(0.01)


def restart_at(paths):
    """Restarts the server once each file of `paths` exists, in turn (serverSpaceInit.py does it
    on SIGUSR1)."""
    for path in paths:
        while not os.path.exists(path):
            if server.poll() is not None:
                return
            time.sleep(0.01)
        server.send_signal(signal.SIGUSR1)
        # Once it was ended: its port takes no connection (for as long as it is down).
        deadline = time.monotonic() + 60
        while takes_connections(port) and time.monotonic() < deadline:
            time.sleep(0.01)
        print("RESTARTED", flush=True)


def end_server():
    """Ends every process of the server's space: the system kills them all, stopped ones
    included, when the space's first process is killed, and that process's wait returns once
    they have ended (a process of the space the helper started itself must be reaped first).
    Whether they ended within a minute."""
    if decoy is not None and decoy.poll() is None:
        decoy.kill()
        decoy.wait()
    if server is None or server.poll() is not None:
        return True
    server.kill()
    try:
        server.wait(60)
        return True
    except subprocess.TimeoutExpired:
        return False


def end_when_input_ends():
    """The helper's standard input ends when the process that started it ends, whoever its
    parent is now: the helper then ends as when asked to."""
    try:
        while os.read(0, 65536):
            pass
    except OSError:
        pass
    signal.pthread_kill(threading.main_thread().ident, signal.SIGTERM)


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
parent = os.getppid()
libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
for number in ENDING_SIGNALS:
    signal.signal(number, lambda *_: sys.exit(0))
if os.getppid() != parent:
    sys.exit(0)
threading.Thread(target=end_when_input_ends, daemon=True).start()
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
    restart_at([os.path.join(root, path) for path in options.restart_at])
    server.wait()
finally:
    # Nothing cuts the end short; no process can be started once the space has ended (see
    # started): the state is removed without one.
    for number in ENDING_SIGNALS:
        signal.signal(number, signal.SIG_IGN)
    ended = end_server()
    shutil.rmtree(state, ignore_errors=True)
    try:
        os.remove(pam_service_file())
    except FileNotFoundError:
        pass
    if not ended:
        sys.exit("processes of %s still run a minute after its space was ended" % options.server)
