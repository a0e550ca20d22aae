"""The first process of the PID namespace debianFtpServer.py makes for one server (run with
/usr/bin/python3):

    serverSpaceInit.py [--restart-pause SECONDS] PROGRAM [ARGUMENT ...]

It starts the server and reaps every process of the space that ends: a process whose parent
ended (a daemon that forks away from its first process, vsftpd's background=YES; a session of a
listener that died) comes to the first process of its space. It ends once no process is left
in the space, with the exit code of the server's first process (128 + the signal that ended
it). SIGTERM, SIGINT and SIGHUP leave it running: the helper ends the space by killing this
process with SIGKILL, and the system then kills every process left in the space.

SIGUSR1 restarts the server: every other process of the space is killed (the server with its
sessions, as a crash or a restart ends them), and the server starts again SECONDS later (0 by
default); meanwhile its port takes no connection.
"""
import os
import signal
import subprocess
import sys
import time


class Restart(Exception):
    pass


def restart(*_):
    raise Restart()


# A handler, not SIG_IGN: the server would inherit an ignored signal.
for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, lambda *_: None)
program, pause = sys.argv[1:], 0.0
if program[:1] == ["--restart-pause"]:
    pause, program = float(program[1]), program[2:]
signal.signal(signal.SIGUSR1, restart)
server = subprocess.Popen(program)
code = 0
while True:
    try:
        try:
            pid, status = os.wait()
        except ChildProcessError:  # none left
            break
        if pid == server.pid:
            code = os.waitstatus_to_exitcode(status)
            code = code if code >= 0 else 128 - code
    except Restart:
        signal.signal(signal.SIGUSR1, signal.SIG_IGN)
        os.kill(-1, signal.SIGKILL)  # every process of the space but this one
        try:
            while True:
                os.wait()
        except ChildProcessError:
            pass
        time.sleep(pause)
        signal.signal(signal.SIGUSR1, restart)
        server = subprocess.Popen(program)
sys.exit(code)
