"""A local FTP server for the mirror's tests (pyftpdlib, run with /usr/bin/python3).

Serves ROOT on 127.0.0.1 and a free port, prints "PORT <n>" once it listens, and runs
until it is killed. Flavours: --dos lists folders in DOS form, --skew SECONDS dates every
listed entry that many seconds off (a server whose clock is wrong), --stop-after-stores N
ends the process after the Nth upload has been received (a server that goes away in
the middle of a run), --stall-after-stores N answers nothing more once the Nth upload
has been received, neither commands nor new connections (a server that stops answering
but keeps its connections open), --login-delay SECONDS holds every login back (a slow
server), --refuse-uploads refuses every upload but the clock probe "ftptimer" and every
new folder (a server that takes no writes, a full disk), --slow-uploads BYTES reads
uploads at that many bytes a second (a slow line), --refuse-renames onto-existing
refuses to rename onto a file that exists (as some servers do), --refuse-renames all
refuses every rename, and --leave-every-second-store answers nothing to the second
upload and every second one after it, the probe being the first (a server that loses
half its uploads, but never three in a row).
"""
import argparse
import ctypes
import logging
import os
import signal
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("--user", default="farm")
parser.add_argument("--password", default="s3cret pass")
parser.add_argument("--dos", action="store_true")
parser.add_argument("--skew", type=int, default=0)
parser.add_argument("--stop-after-stores", type=int, default=0)
parser.add_argument("--stall-after-stores", type=int, default=0)
parser.add_argument("--login-delay", type=float, default=0)
parser.add_argument("--refuse-uploads", action="store_true")
parser.add_argument("--slow-uploads", type=int, default=0)
parser.add_argument("--refuse-renames", choices=["onto-existing", "all"])
parser.add_argument("--leave-every-second-store", action="store_true")
options = parser.parse_args()

# End with the test that started the server, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class SkewedFS(AbstractedFS):
    """Dates every entry by a clock that is `skew` seconds off."""

    def lstat(self, path):
        st = super().lstat(path)
        fields = list(st[:10])
        fields[8] = int(st.st_mtime) + options.skew
        return os.stat_result(fields)

    stat = lstat


class DosFS(SkewedFS):
    """Lists like a Windows server: "03-05-19  10:15PM       <DIR>          name"."""

    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            try:
                st = self.lstat(os.path.join(basedir, name))
            except OSError:
                if ignore_err:
                    continue
                raise
            when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
            if os.path.isdir(os.path.join(basedir, name)):
                size = "<DIR>         "
            else:
                size = "%14d" % st.st_size
            yield ("%s %s %s\r\n" % (when, size, name)).encode("utf8", self.cmd_channel.unicode_errors)


class Handler(FTPHandler):
    stores = 0
    stalled = False
    store_commands = 0

    def handle(self):
        if not Handler.stalled:
            super().handle()  # the greeting

    def pre_process_command(self, line, cmd, arg):
        if not Handler.stalled:
            super().pre_process_command(line, cmd, arg)

    def on_login(self, username):
        if options.login_delay:
            time.sleep(options.login_delay)

    def ftp_STOR(self, file, mode="w"):
        Handler.store_commands += 1
        if options.leave_every_second_store and Handler.store_commands % 2 == 0:
            return  # no answer: the client waits out its time-out
        if options.refuse_uploads and os.path.basename(file) != "ftptimer":
            self.respond("552 Uploads refused.")
            return
        return super().ftp_STOR(file, mode)

    def ftp_MKD(self, path):
        if options.refuse_uploads:
            self.respond("550 Folders refused.")
            return
        return super().ftp_MKD(path)

    def ftp_RNFR(self, path):
        if options.refuse_renames == "all":
            self.respond("550 Renaming refused.")
            return
        return super().ftp_RNFR(path)

    def ftp_RNTO(self, path):
        if options.refuse_renames == "onto-existing" and self.fs.lexists(path):
            self._rnfr = None
            self.respond("550 File exists.")
            return
        return super().ftp_RNTO(path)

    def on_file_received(self, file):
        Handler.stores += 1
        if options.stop_after_stores and Handler.stores >= options.stop_after_stores:
            os._exit(0)
        if options.stall_after_stores and Handler.stores >= options.stall_after_stores:
            Handler.stalled = True


# Warnings only: a line per command would fill the pipe that nobody reads and stop the
# server.
logging.basicConfig(level=logging.WARNING)
logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

authorizer = DummyAuthorizer()
authorizer.add_user(options.user, options.password, options.root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.abstracted_fs = DosFS if options.dos else SkewedFS
if options.slow_uploads:
    ThrottledDTPHandler.read_limit = options.slow_uploads
    Handler.dtp_handler = ThrottledDTPHandler
Handler.use_gmt_times = False
Handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), Handler)
server.max_cons = 64
print("PORT", server.address[1], flush=True)
server.serve_forever()
