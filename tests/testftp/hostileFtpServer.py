r"""A hostile FTP server for the mirror's tests (pyftpdlib, run with /usr/bin/python3).

Serves ROOT on 127.0.0.1 and a free port like ftpTestServer.py, prints "PORT <n>" once it
listens and runs until it is killed, but lists what a broken or compromised server
would. Every command it receives goes to the command log (ftpCommandLog.py).

    --log FILE              the command log
    --inject FOLDER=LINE    one more listing line in FOLDER ("/site"), with Python's backslash
                            escapes ("\x00" for a zero byte, "\\" for a backslash); repeatable
    --endless FOLDER=KIND   the listing of FOLDER never ends: KIND "entries" (distinct
                            files, one line each) or "junk" (lines that are no entry)
    --follow-links          list what symbolic links point to (a linked folder as a folder)
    --refuse-all            answer 550 to every command after the login
    --banner TEXT           the greeting line
    --login-folder PATH     the folder every session starts in (the account's home of a
                            server without chroot); its PWD answer as it is
    --user, --password      the login (default farm / "s3cret pass")
    --echo-refused-password a login refused for its password is answered with that password
"""
import argparse
import codecs
import ctypes
import itertools
import logging
import signal

from ftpCommandLog import CommandLog
from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("--log", required=True)
parser.add_argument("--inject", action="append", default=[])
parser.add_argument("--endless", action="append", default=[])
parser.add_argument("--follow-links", action="store_true")
parser.add_argument("--refuse-all", action="store_true")
parser.add_argument("--banner", default="hostile server ready")
parser.add_argument("--login-folder", default="/")
parser.add_argument("--user", default="farm")
parser.add_argument("--password", default="s3cret pass")
parser.add_argument("--echo-refused-password", action="store_true")
options = parser.parse_args()

# End with the test that started the server, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def by_folder(pairs):
    table = {}
    for pair in pairs:
        folder, _, value = pair.partition("=")
        table.setdefault(folder.rstrip("/") or "/", []).append(value)
    return table


injected = by_folder(options.inject)
endless = {folder: kinds[0] for folder, kinds in by_folder(options.endless).items()}
command_log = CommandLog(options.log)


def endless_listing(kind):
    if kind == "entries":
        for number in itertools.count():
            yield ("-rw-r--r--   1 owner    group           5 Jan 01  2020 flood%09d\r\n" % number).encode()
    else:
        block = b"total 0\r\n" * 100000
        while True:
            yield block


class HostileFS(AbstractedFS):
    if options.follow_links:
        lstat = AbstractedFS.stat

    def format_list(self, basedir, listing, ignore_err=True):
        folder = self.fs2ftp(basedir).rstrip("/") or "/"
        if folder in endless:
            return endless_listing(endless[folder])
        extra = [codecs.decode(line, "unicode_escape").encode("latin-1") + b"\r\n" for line in injected.get(folder, [])]
        return itertools.chain(super().format_list(basedir, listing, ignore_err), extra)


class Handler(FTPHandler):
    def on_login(self, username):
        self.fs.cwd = options.login_folder

    def pre_process_command(self, line, cmd, arg):
        command_log.write(self, cmd, arg)
        if options.refuse_all and self.authenticated and cmd not in ("USER", "PASS", "QUIT"):
            self.respond("550 Not today.")
            return
        super().pre_process_command(line, cmd, arg)


# Warnings only: a line per command would fill the pipe that nobody reads and stop the
# server.
logging.basicConfig(level=logging.WARNING)
logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

class EchoingAuthorizer(DummyAuthorizer):
    """Says what password it refused, as a careless server may."""

    def validate_authentication(self, username, password, handler):
        try:
            super().validate_authentication(username, password, handler)
        except AuthenticationFailed:
            raise AuthenticationFailed("Login incorrect: %s is not the password of %s." % (password, username))


authorizer = EchoingAuthorizer() if options.echo_refused_password else DummyAuthorizer()
authorizer.add_user(options.user, options.password, options.root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.abstracted_fs = HostileFS
Handler.banner = options.banner
Handler.use_gmt_times = False
Handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), Handler)
server.max_cons = 64
print("PORT", server.address[1], flush=True)
server.serve_forever()
