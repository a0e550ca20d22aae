"""The first process of the PID namespace debianFtpServer.py makes for one server (run with
/usr/bin/python3):

    serverSpaceInit.py PROGRAM [ARGUMENT ...]

It starts the server and reaps every process of the space that ends: a process whose parent
ended (a daemon that forks away from its first process, vsftpd's background=YES; a session of a
listener that died) comes to the first process of its space. It ends once no process is left
in the space, with the exit code of the server's first process (128 + the signal that ended
it). SIGTERM, SIGINT and SIGHUP leave it running: the helper ends the space by killing this
process with SIGKILL, and the system then kills every process left in the space.
"""
import os
import signal
import subprocess
import sys

# A handler, not SIG_IGN: the server would inherit an ignored signal.
for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(number, lambda *_: None)
server = subprocess.Popen(sys.argv[1:])
code = 0
while True:
    try:
        pid, status = os.wait()
    except ChildProcessError:  # none left
        break
    if pid == server.pid:
        code = os.waitstatus_to_exitcode(status)
        code = code if code >= 0 else 128 - code
sys.exit(code)
