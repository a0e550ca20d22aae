"""The Debian server helper (debianFtpServer.py) itself, run as root with /usr/bin/python3:
its pause passes over a process of the server that ends at any step, however the helper ends
while the server is stopped nothing of the server is left, and a restart ends the server's
sessions and takes connections again after its time.

What is left is found by two marks the helper does not choose: the server's PID namespace
(held open here, so that no later one takes its number) and a variable of the helper's
environment, which every process it starts inherits (proftpd writes its process title over
it, vsftpd and pure-ftpd keep it). Exit code 77 (ctest: skipped) where the servers cannot run.
"""
import ftplib
import os
import queue
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
HELPER = os.path.join(HERE, "debianFtpServer.py")
SERVERS = os.path.join(os.environ.get("KQ_SOURCE_DIR", os.path.join(HERE, "..", "..")), "build", "debian-servers")
USER, PASSWORD = "farm", "s3cret pass"
MARK = "KQ_HELPER_TEST"
# However long a busy machine takes to start a server, or to end one.
BOUND = 120


def read(path):
    """The file's bytes, None once it has gone (a file of /proc: its process has)."""
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


def proc_file(pid, name):
    return read("/proc/%d/%s" % (pid, name))


def processes():
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def in_space(pid, space):
    try:
        found = os.stat("/proc/%d/ns/pid" % pid)
    except OSError:
        return False
    held = os.fstat(space)
    return (found.st_dev, found.st_ino) == (held.st_dev, held.st_ino)


def state_of(pid):
    """The process's state letter ("T": stopped), None once it has gone."""
    stat = proc_file(pid, "stat")
    return stat.rsplit(b")", 1)[1].split()[0].decode() if stat else None


def parent_of(pid):
    stat = proc_file(pid, "stat")
    return int(stat.rsplit(b")", 1)[1].split()[1]) if stat else None


def first_of_its_space(pid):
    """Whether the process is the first of its PID namespace (its number there is 1)."""
    status = proc_file(pid, "status") or b""
    return any(line.startswith(b"NSpid:") and line.split()[-1] == b"1" for line in status.splitlines())


def kill(pidfd):
    try:
        signal.pidfd_send_signal(pidfd, signal.SIGKILL)
    except ProcessLookupError:
        pass


def ended(pidfd, seconds=0):
    return bool(select.select([pidfd], [], [], seconds)[0])


def wait_for(what, condition):
    """Until `condition()` holds, at most BOUND seconds (a subject, not a time: the bound is
    for a helper that never gets there); `what` (or what it gives) names it."""
    for _ in range(BOUND * 20):
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("not within %d s: %s" % (BOUND, what() if callable(what) else what))


class Helper:
    """debianFtpServer.py serving a folder of its own, from a servers folder of its own (its
    files are found there), with a mark of its own in its environment; `through_parent`: as
    the child of a shell that the test may kill."""

    def __init__(self, test, server, options, through_parent=False):
        self.work = tempfile.mkdtemp(prefix="kq-helper-")
        self.helper = self.space = None
        test.addCleanup(self.clean_up)
        self.root, self.servers = os.path.join(self.work, "root"), os.path.join(self.work, "servers")
        os.makedirs(self.root)
        os.makedirs(self.servers)
        os.symlink(os.path.join(SERVERS, "usr"), os.path.join(self.servers, "usr"))
        self.mark = uuid.uuid4().hex
        command = ["/usr/bin/python3", HELPER, self.root, "--server", server, "--servers", self.servers] + options
        if through_parent:
            command = ["/bin/sh", "-c", '"$@"; exit $?', "sh"] + command
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=dict(os.environ, **{MARK: self.mark}))
        self.lines = queue.Queue()
        threading.Thread(target=self.read_lines, daemon=True).start()
        self.errors = []
        threading.Thread(target=lambda: self.errors.extend(self.process.stderr), daemon=True).start()
        line = self.next_line()
        if line is None and self.process.wait(BOUND) == 77:
            test.skipTest(self.said())
        test.assertTrue(line and line.startswith("PORT "), "%r %s" % (line, self.said()))
        self.port = int(line.split()[1])
        self.pid = self.process.pid
        if through_parent:
            self.pid = next(pid for pid in processes() if parent_of(pid) == self.process.pid)
        self.helper = os.pidfd_open(self.pid)
        self.space = os.open("/proc/%d/ns/pid_for_children" % self.pid, os.O_RDONLY)

    def read_lines(self):
        for line in self.process.stdout:
            self.lines.put(line.decode().strip())
        self.lines.put(None)

    def next_line(self):
        """The helper's next line on standard output, None once it has ended."""
        try:
            return self.lines.get(timeout=BOUND)
        except queue.Empty:
            return "(nothing within %d s)" % BOUND

    def said(self):
        return b"".join(self.errors).decode(errors="replace")

    def login(self):
        session = ftplib.FTP(timeout=BOUND)
        session.connect("127.0.0.1", self.port)
        session.login(USER, PASSWORD)
        return session

    def pause(self):
        with open(os.path.join(self.root, "trigger"), "w") as written:
            written.write("x")

    def space_processes(self):
        return [pid for pid in processes() if in_space(pid, self.space)]

    def marked(self):
        entry = ("%s=%s" % (MARK, self.mark)).encode()
        return [pid for pid in processes() if entry in (proc_file(pid, "environ") or b"").split(b"\0")]

    def stopped_server(self):
        """The processes of the server's space but its first, once every one is stopped (or
        has ended: a session whose parent was stopped before it could reap it stays a zombie)."""
        def every_one_stopped():
            server = [pid for pid in self.space_processes() if not first_of_its_space(pid)]
            return server and all(state_of(pid) in ("T", "Z", None) for pid in server)
        wait_for(lambda: "every process of the server stopped: %s" % [
            (pid, state_of(pid), proc_file(pid, "cmdline")) for pid in self.space_processes()], every_one_stopped)
        return [pid for pid in self.space_processes() if not first_of_its_space(pid)]

    def files(self):
        """What the helper left in its servers folder, and PAM services naming it."""
        left = sorted(set(os.listdir(self.servers)) - {"usr", "vsftpd-empty"})
        for service in os.listdir("/etc/pam.d"):
            if service.startswith("kqftp-") and self.servers.encode() in (read("/etc/pam.d/" + service) or b""):
                left.append("/etc/pam.d/" + service)
        return left

    def clean_up(self):
        """Ends what a failed test left running, the helper and every process of its server's
        space, and removes the helper's files."""
        self.process.kill()
        self.process.wait()
        if self.helper is not None:
            kill(self.helper)
            os.close(self.helper)
        if self.space is not None:
            for pid in self.space_processes():
                try:
                    pidfd = os.pidfd_open(pid)
                except ProcessLookupError:
                    continue
                if in_space(pid, self.space):
                    kill(pidfd)
                os.close(pidfd)
            wait_for("the server's space ended", lambda: not self.space_processes())
            os.close(self.space)
        for service in self.files():
            if service.startswith("/etc/"):
                os.remove(service)
        shutil.rmtree(self.work)


def close_input(helper):
    helper.process.stdin.close()


def signal_helper(number):
    return lambda helper: os.kill(helper.pid, number)


def kill_parent(helper):
    os.kill(helper.process.pid, signal.SIGKILL)


# How the helper is made to end while its server is stopped, and what it then exits with
# (None: the helper is not the test's child).
WAYS = {
    "SIGTERM": (signal_helper(signal.SIGTERM), 0),
    "SIGINT": (signal_helper(signal.SIGINT), 0),
    "SIGHUP": (signal_helper(signal.SIGHUP), 0),
    "its standard input ends": (close_input, 0),
    "the process that started it ends": (kill_parent, None),
    "an error of its own": (None, 1),
    "SIGKILL": (signal_helper(signal.SIGKILL), -signal.SIGKILL),
}


class DebianFtpServerHelper(unittest.TestCase):
    def test_a_process_that_ends_at_any_step_of_the_pause_is_passed_over(self):
        # proftpd: its sessions go on after a pause (vsftpd's privileged half takes a stopped
        # session for one that ended).
        for step in ("listed", "opened", "checked", "stopped", "paused"):
            with self.subTest(step=step):
                helper = Helper(self, "proftpd", ["--pause-at", "trigger", "1", "1",
                                                  "--at-pause-step", step, "end-a-process"])
                session = helper.login()
                # The process the helper ends at that step: its own child in the space, beside
                # the space's first.
                def started_by_the_helper():
                    return [pid for pid in helper.space_processes()
                            if parent_of(pid) == helper.pid and not first_of_its_space(pid)]
                wait_for("the helper's process in the space", started_by_the_helper)
                ending = os.pidfd_open(started_by_the_helper()[0])
                helper.pause()
                self.assertEqual(helper.next_line(), "PAUSED", helper.said())
                self.assertTrue(ended(ending))
                self.assertEqual(helper.next_line(), "RESUMED", helper.said())
                self.assertIsNone(helper.process.poll(), helper.said())
                self.assertTrue(session.voidcmd("NOOP").startswith("200"))
                helper.login().quit()
                os.kill(helper.pid, signal.SIGTERM)
                self.assertEqual(helper.process.wait(BOUND), 0, helper.said())
                self.assertNotIn("Traceback", helper.said())
                self.assertEqual(helper.space_processes(), [])
                os.close(ending)
                session.close()

    def test_a_restart_ends_every_session_and_takes_connections_again(self):
        for server in ("vsftpd", "proftpd", "pure-ftpd"):
            with self.subTest(server=server):
                helper = Helper(self, server, ["--restart-at", "trigger", "--down", "2"])
                session = helper.login()
                before = set(helper.space_processes())
                helper.pause()
                self.assertEqual(helper.next_line(), "RESTARTED", helper.said())
                with self.assertRaises((EOFError, OSError, ftplib.Error)):
                    session.voidcmd("NOOP")
                # Its port takes a login once it is back.
                def logs_in():
                    try:
                        helper.login().quit()
                        return True
                    except OSError:
                        return False
                wait_for("a login after the restart", logs_in)
                # Only the space's first process is the one from before.
                self.assertEqual([pid for pid in before & set(helper.space_processes()) if not first_of_its_space(pid)],
                                 [])
                os.kill(helper.pid, signal.SIGTERM)
                self.assertEqual(helper.process.wait(BOUND), 0, helper.said())
                self.assertEqual(helper.space_processes(), [])
                session.close()

    def test_nothing_of_the_server_is_left_however_the_helper_ends_while_it_is_stopped(self):
        cases = [(way, "vsftpd", []) for way in WAYS]
        # Every server's way of starting sessions; vsftpd as a daemon that forks away from
        # the process the helper started.
        cases += [("SIGTERM", "pure-ftpd", []), ("SIGTERM", "proftpd", []), ("SIGTERM", "vsftpd", ["--set=background=YES"])]
        for way, server, options in cases:
            with self.subTest(way=way, server=server, options=options):
                end, exit_code = WAYS[way]
                if end is None:
                    options = options + ["--at-pause-step", "paused", "fail"]
                helper = Helper(self, server, ["--pause-at", "trigger", "1", "600"] + options,
                                through_parent=way == "the process that started it ends")
                session = helper.login()
                helper.pause()
                if end is not None:
                    self.assertEqual(helper.next_line(), "PAUSED", helper.said())
                    # The listener and the session at least.
                    self.assertGreaterEqual(len(helper.stopped_server()), 2)
                    end(helper)
                self.assertTrue(ended(helper.helper, BOUND), "the helper still runs")
                if exit_code is not None:
                    self.assertEqual(helper.process.wait(), exit_code, helper.said())
                if end is None:
                    self.assertIn("failing at the pause's step paused, as asked", helper.said())
                if way == "SIGKILL":
                    # The space's first process ends by its parent-death signal, and the space
                    # with it; the helper's files stay.
                    wait_for("the server's space ended", lambda: not helper.space_processes())
                else:  # the helper waited for it
                    self.assertEqual(helper.files(), [])
                self.assertEqual(helper.space_processes(), [])
                self.assertEqual(helper.marked(), [])
                session.close()


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("the servers cannot run here: the test must run as root", file=sys.stderr)
        sys.exit(77)
    if not os.path.isdir(os.path.join(SERVERS, "usr")):
        print("the servers cannot run here: scripts/install.sh unpacks them into " + SERVERS, file=sys.stderr)
        sys.exit(77)
    unittest.main()
