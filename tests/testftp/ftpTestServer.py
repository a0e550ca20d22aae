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

Settings that servers people run have: --login-folder PATH starts every session in PATH
below ROOT (a server without chroot, whose login folder is the account's home),
--refuse-overwrites refuses to store or rename onto an existing file (proftpd's
AllowOverwrite off), --hide-dot-files lists no name that begins with "." and answers MLST
and STAT of one with nothing but a first and a last line (proftpd's HideFiles), --real-pwd names the folder a session is in by its real path (PWD),
as vsftpd, pure-ftpd and proftpd do (a link changed into is named by where it leads),
--refuse-dot-names refuses to store, rename to or create a name
that begins with "." and --refuse-names REGEX one that matches REGEX, --quota BYTES
answers 552 once the files below ROOT would pass BYTES (the upload is cut there).
And faults: --stall-after-renames N answers nothing more once the Nth rename is done,
--lose-rename-answer N does the Nth rename but never answers it (the client gives up
and connects again), --refuse-stores-in FOLDER refuses every upload into FOLDER,
--fail-stores-with REPLY creates the file of every upload but the probe, says "150" and
then REPLY without taking its data (as vsftpd does when the data connection's TLS fails:
"522 SSL connection failed: session reuse required"; with --fail-stores-of REGEX only the
uploads whose names match REGEX: "451 Failure writing to local file.", a full disk),
--keep-part-of-stores REGEX BYTES REPLY COUNT keeps BYTES bytes of the first COUNT uploads
(0: every one) of each name matching REGEX under that name, then ends the data connection with
the rest unread and answers REPLY ("552 Quota exceeded.", "451 Disk full."),
--quota-discards answers a store that passes --quota as pure-ftpd does ("552 Quota exceeded:
[name] won't be saved.") and removes what it took of it,
--answer VERB REGEX REPLY COUNT answers REPLY to the first COUNT commands VERB ("STOR", "RNFR", "SITE CHMOD") that name a
file matching REGEX, each name counted alone (0: every one), without carrying them out
("450 File busy, try again.": a file busy for a moment; repeatable; a CWD or a LIST names
the folder it changes to or lists; an empty REPLY answers nothing: the client waits out its
time-out), --cut-listing REGEX COUNT sends the first COUNT listings of each folder matching
REGEX cut in the middle of a line and says "226" (0: every one), with --cut-after-lf cut inside
its last name after a "\n" its lines do not end with (a name that holds one),
--list-twice REGEX lists every entry whose name matches REGEX twice (the same line),
--dot-entries WHERE lists "." and ".." first in the listings of the folders that hold
something (WHERE "entries"), of those whose name matches WHERE (a REGEX; "" for the top) or of
none ("none", as proftpd with ListOptions "-l" strict), while MLSD lists every folder's own
entry ("type=cdir") and its parent's first, and STAT of a folder shows "." and ".." first
(as proftpd does),
--empty-listing REGEX KIND lists nothing of the folders whose names match REGEX (a line-less
listing, "226"), and of them MLSD and STAT show: KIND "unreadable" a folder the server may not
read (MLSD "550 <path>: Permission denied.", STAT its first and last line alone, as proftpd
does), "hidden" an empty folder (MLSD its own entry and its parent's alone, STAT "." and ".."
alone), "list-only" what the folder holds (LIST alone misses it); repeatable,
--stat-inner-reply REGEX answers STAT of a folder whose name matches REGEX with an inner line
"213 x" after its "." and ".." (as a file named "x\r\n213 x" would make it), its other lines
and its last after it, in one piece,
--drop-after-rnto N closes the connection without an answer after the Nth RNTO and every
Nth after it, carried out or refused, and --mlst-mode-form FORM writes MLST's unix.mode
fact as the example FORM is written ("644", "0644", "00644", "100644", "-rw-r--r--"; no
other fact but type and size).

Encryption: --tls PEM (a certificate and its key) offers TLS (AUTH TLS) with that
certificate, --tls-required refuses a login and data connections without it, --implicit-tls
speaks TLS from the connection's start (ftps://), --tls-only 1.2|1.3 speaks that version
alone, --require-client-certificate ends a handshake whose client shows no certificate, and --refuse-tls13-data [REPLY] answers every listing and upload whose control
connection is under TLS 1.3 with "150", ends its data connection and answers REPLY, by default
"522 SSL connection failed: session reuse required" (as vsftpd does to a data connection that
takes up no session; proftpd's is "425 Unable to build data connection: Operation not
permitted"); it resumes no TLS session.

Settings of real servers with consequences for what a replacement leaves: --rename-refusal
REPLY is the reply to a refused RNFR of --refuse-renames all ("502 Command not
implemented.", as vsftpd without RNFR in cmds_allowed); --keep-pending-rename keeps a
RNFR pending after a refused RNTO, and a refused RNFR leaves the one before pending (as
pure-ftpd does), --refuse-dot-names then refuses RNFR of a dot name too; --new-file-mode
MODE gives every file a STOR creates that mode (octal, as a server with umask 077 gives
0600), --refuse-site-chmod answers SITE CHMOD with 500, --site-chmod-reply REGEX=REPLY
answers REPLY to the SITE CHMOD of a name that matches REGEX, without doing it (a "550" for
a file of another owner, an unclear "150"), --refuse-renames dot-names refuses (550) to
rename a name that begins with "." but stores it; --answer-rnto REPLY answers every
RNTO with REPLY (a preliminary "150", an intermediate "350", a code outside 100-599)
after doing the rename, or without doing it with --rnto-undone; --late-rnto-answer SECONDS
then sends the real answer ("250 Renaming ok.") that many seconds after it, before it reads
the next command (a client that kept the connection reads it as that command's). Without
--answer-rnto, --late-rnto-answer SECONDS does the rename and sends its only answer ("250
Renaming ok.") that many seconds later, reading nothing more of that session meanwhile
while it serves the others (a rename that takes its time); --late-rnto-name REGEX keeps
that to the RNTOs whose new name matches REGEX; --late-answer VERB REGEX SECONDS does the
same for the commands VERB ("SIZE") that name a file matching REGEX, whatever they answer
(repeatable). --stop-reading-after BYTES reads no more
of an upload once BYTES of it came, and keeps its data connection open (a server that
stops taking an upload in the middle; its data connections take 128 kB in their buffers, so
that what waits for it stays with the client). Uploads taken in the server's own time:
--pause-reading-at BYTES SECONDS reads nothing more of the first upload that reaches BYTES
for SECONDS or until the client ends its data connection, then the rest, and answers "226"
to whatever end it finds, a reset too (as pyftpdlib does: a disk or scanner pause; its data
connections take 128 kB in their buffers too), or --answer-reset TEXT to a reset (proftpd's
"426 Transfer aborted. Data connection closed."); --slow-after BYTES RATE reads every upload at
full speed up to BYTES and RATE bytes a second after it (what the server's own buffers
hold, read slowly); --answer-uploads-late SECONDS sends the "226" of every upload, the
probe's too, that many seconds after its last byte (a server that scans each file before
it answers); --upload-ends FILE writes a line for each upload: its server path, the bytes
it took and how its data connection ended ("end", under TLS its close; "reset"; "eof", the
connection's end without TLS's close; or "open": the server closed it first).
--cut-uploads-at BYTES close|reset ends the data connection of every upload but the probe a
moment (0.2 s) after BYTES of it came, the rest unread (what the client sent meanwhile waits in
the buffers), and answers "226 Transfer complete." all the same: "close"
closes it as a server would (its system resets it where our bytes wait unread, or ends it
before they came), "reset" resets it (SO_LINGER 0).

--windows-rules names files as Windows servers (IIS) do: a name is found whatever its
case and with the dots and blanks it ends with dropped, a file stored over another keeps
the other's name, a rename onto another file is refused (one in case only is done), and a
path that holds a character Windows forbids in names (:*?"<>|) is refused whatever the
command.
--refuse-commands VERBS answers 502 to each of the comma-separated verbs (MDTM, MLST: a
server that tells no time to the second), or the reply --command-refusal gives ("550 SIZE
not allowed.": a server whose SIZE works for no file).
--close-after-refusal ends the control connection right after each such refusal.
"""
import argparse
import ctypes
import logging
import os
import re
import signal
import socket
import stat
import struct
import time

from ftpCommandLog import CommandLog
from OpenSSL import SSL
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler, TLS_DTPHandler, TLS_FTPHandler, \
    _FileReadWriteError
from pyftpdlib.ioloop import _ERRNOS_DISCONNECTED, RetryError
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
parser.add_argument("--refuse-renames", choices=["onto-existing", "all", "dot-names"])
parser.add_argument("--leave-every-second-store", action="store_true")
parser.add_argument("--login-folder", default="/")
parser.add_argument("--refuse-overwrites", action="store_true")
parser.add_argument("--hide-dot-files", action="store_true")
parser.add_argument("--refuse-dot-names", action="store_true")
parser.add_argument("--real-pwd", action="store_true")
parser.add_argument("--refuse-names")
parser.add_argument("--quota", type=int, default=0)
parser.add_argument("--stall-after-renames", type=int, default=0)
parser.add_argument("--lose-rename-answer", type=int, default=0)
parser.add_argument("--refuse-stores-in")
parser.add_argument("--refuse-folder-paths", default="")
parser.add_argument("--fail-stores-with")
parser.add_argument("--fail-stores-of", default="")
parser.add_argument("--answer", nargs=4, action="append", default=[], metavar=("VERB", "REGEX", "REPLY", "COUNT"))
parser.add_argument("--cut-listing", nargs=2, metavar=("REGEX", "COUNT"))
parser.add_argument("--cut-after-lf", action="store_true")
parser.add_argument("--list-twice")
parser.add_argument("--dot-entries")
parser.add_argument("--empty-listing", nargs=2, action="append", default=[], metavar=("REGEX", "KIND"))
parser.add_argument("--stat-inner-reply")
parser.add_argument("--keep-part-of-stores", nargs=4, metavar=("REGEX", "BYTES", "REPLY", "COUNT"))
parser.add_argument("--quota-discards", action="store_true")
parser.add_argument("--drop-after-rnto", type=int, default=0)
parser.add_argument("--mlst-mode-form", choices=["644", "0644", "00644", "100644", "-rw-r--r--"])
parser.add_argument("--tls")
parser.add_argument("--tls-required", action="store_true")
parser.add_argument("--implicit-tls", action="store_true")
parser.add_argument("--tls-only", choices=["1.2", "1.3"])
parser.add_argument("--refuse-tls13-data", nargs="?", const="522 SSL connection failed: session reuse required")
parser.add_argument("--require-client-certificate", action="store_true")
parser.add_argument("--rename-refusal", default="550 Renaming refused.")
parser.add_argument("--keep-pending-rename", action="store_true")
parser.add_argument("--new-file-mode", type=lambda text: int(text, 8))
parser.add_argument("--refuse-site-chmod", action="store_true")
parser.add_argument("--site-chmod-reply")
parser.add_argument("--answer-rnto")
parser.add_argument("--rnto-undone", action="store_true")
parser.add_argument("--late-rnto-answer", type=float)
parser.add_argument("--late-rnto-name")
parser.add_argument("--late-answer", nargs=3, action="append", default=[], metavar=("VERB", "REGEX", "SECONDS"))
parser.add_argument("--stop-reading-after", type=int, default=0)
parser.add_argument("--pause-reading-at", nargs=2, type=float, metavar=("BYTES", "SECONDS"))
parser.add_argument("--slow-after", nargs=2, type=int, metavar=("BYTES", "RATE"))
parser.add_argument("--answer-uploads-late", type=float)
parser.add_argument("--answer-reset")
parser.add_argument("--upload-ends")
parser.add_argument("--cut-uploads-at", nargs=2, metavar=("BYTES", "HOW"))
parser.add_argument("--windows-rules", action="store_true")
parser.add_argument("--refuse-commands", default="")
parser.add_argument("--command-refusal", default="502 Command not implemented.")
parser.add_argument("--close-after-refusal", action="store_true")
parser.add_argument("--log")
options = parser.parse_args()
command_log = CommandLog(options.log)
refused_path_commands = set(filter(None, options.refuse_folder_paths.split(",")))
refused_commands = set(filter(None, options.refuse_commands.split(",")))

# End with the test that started the server, also when it crashes.
PR_SET_PDEATHSIG = 1
ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def used_bytes():
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(options.root) for name in names)


class StoreEnded(OSError):
    """A store the server ends once it took `room` bytes of it, with `reply`; `discards`: what
    it took goes."""

    def __init__(self, reply, discards):
        super().__init__(122, reply)
        self.reply, self.discards = reply, discards


class PartFile:
    """A file being stored that takes `room` bytes, then ends the store with `reply`."""

    def __init__(self, file, room, reply, discards=False):
        self.file, self.room, self.reply, self.discards = file, room, reply, discards

    def write(self, data):
        if len(data) > self.room:
            self.file.write(data[:max(self.room, 0)])
            self.room = 0
            raise StoreEnded(self.reply, self.discards)
        self.room -= len(data)
        return self.file.write(data)

    def __getattr__(self, name):
        return getattr(self.file, name)


def quota_file(file, filename):
    """A file being stored that takes no byte beyond the quota."""
    if options.quota_discards:
        reply = "552 Quota exceeded: [%s] won't be saved." % os.path.basename(filename)
    else:
        reply = "552 Exceeded storage allocation."
    return PartFile(file, options.quota - used_bytes(), reply, options.quota_discards)


class PartDTPHandler(DTPHandler):
    """Answers a store that its file ended (PartFile) as that file says, as servers with quotas
    or full disks do."""

    def handle_error(self):
        try:
            raise
        except _FileReadWriteError as err:
            if isinstance(err.args[0], StoreEnded):
                ended = err.args[0]
                self._resp = (ended.reply, logging.warning)
                name = self.file_obj.name
                self.close()
                if ended.discards:
                    os.remove(name)
                return
        except Exception:
            pass
        super().handle_error()


class SkewedFS(AbstractedFS):
    """Dates every entry by a clock that is `skew` seconds off."""

    def lstat(self, path):
        st = super().lstat(path)
        fields = list(st[:10])
        fields[8] = int(st.st_mtime) + options.skew
        return os.stat_result(fields)

    stat = lstat

    def getmtime(self, path):
        return super().getmtime(path) + options.skew

    def ftp2fs(self, ftppath):
        path = super().ftp2fs(ftppath)
        return windows_path(os.path.normpath(self.root), path) if options.windows_rules else path

    def listdir(self, path):
        names = super().listdir(path)
        return [name for name in names if not name.startswith(".")] if options.hide_dot_files else names

    def open(self, filename, mode):
        file = super().open(filename, mode)
        if "w" not in mode:
            return file
        if options.quota:
            return quota_file(file, filename)
        if options.keep_part_of_stores:
            names, room, reply, count = options.keep_part_of_stores
            name = os.path.basename(filename)
            if re.search(names, name) and counted(("part", name), count):
                return PartFile(file, int(room), reply)
        return file


def hold_little(sock):
    """The server's side of a data connection takes 128 kB in its buffers: what the server
    does not read stays with the client, whose side holds as much as its system gives it."""
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)


class StoppingDTPHandler(ThrottledDTPHandler):
    """Reads no more of an upload once --stop-reading-after bytes of it came, and keeps its
    connection open."""

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self.taken = 0
        hold_little(self.socket)

    def recv(self, buffer_size):
        chunk = super().recv(buffer_size)
        self.taken += len(chunk)
        if self.taken >= options.stop_reading_after:
            self.del_channel()
            self.add_channel = lambda *args, **kwargs: None  # not even after the throttle's pause
        return chunk


TCP_ESTABLISHED, TCP_CLOSE = 1, 7  # Linux's TCP states (TCP_INFO)


class TimedDTPHandler(ThrottledDTPHandler):
    """Takes uploads in its own time (--pause-reading-at, --slow-after,
    --answer-uploads-late) and says how each data connection ended (--upload-ends)."""

    paused = False  # the one pause of --pause-reading-at came
    ends = open(options.upload_ends, "a", buffering=1) if options.upload_ends else None

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self.taken = 0
        self.ended = "open"
        self.resume_at = None  # while it pauses
        if options.pause_reading_at:
            hold_little(self.socket)

    def recv(self, buffer_size):
        slow = options.slow_after and self.taken >= options.slow_after[0]
        if slow:
            buffer_size = options.slow_after[1] // 10  # what a tenth of a second takes
        try:
            chunk = self.socket.recv(buffer_size)
        except (BlockingIOError, SSL.WantReadError):
            self._ssl_want_read = True
            raise RetryError
        except SSL.WantWriteError:
            self._ssl_want_write = True
            raise RetryError
        except SSL.ZeroReturnError:  # TLS's close
            chunk = b""
        except (ConnectionResetError, SSL.SysCallError) as error:
            self.ended = "reset" if isinstance(error, ConnectionResetError) or error.args[0] in _ERRNOS_DISCONNECTED \
                else "eof"
            chunk = b""
        if not chunk:
            if self.ended == "open":
                self.ended = "end"
            self.handle_close()
            return chunk
        self.taken += len(chunk)
        if self.read_limit:
            self._throttle_bandwidth(len(chunk), self.read_limit)
        if slow:
            self.pause(0.1)
        elif options.pause_reading_at and not TimedDTPHandler.paused and self.taken >= options.pause_reading_at[0]:
            TimedDTPHandler.paused = True
            self.pause(options.pause_reading_at[1], until_the_client_ends=True)
        return chunk

    def pause(self, seconds, until_the_client_ends=False):
        """Reads nothing for `seconds`, or until the client ends the data connection."""
        self._cancel_throttler()
        self.del_channel()
        self.resume_at = time.monotonic() + seconds
        self.until_the_client_ends = until_the_client_ends
        self.resume_later()

    def modify_ioloop_events(self, events, logdebug=False):
        if self.resume_at is None:  # the TLS layer would take it up again during the pause
            super().modify_ioloop_events(events, logdebug)

    def resume_later(self):
        self._throttler = self.ioloop.call_later(0.05, self.resume, _errback=self.handle_error)

    def resume(self):
        client_ended = self.until_the_client_ends and self.tcp_state() != TCP_ESTABLISHED
        if time.monotonic() < self.resume_at and not client_ended:
            return self.resume_later()
        self.resume_at = None
        self.add_channel(events=self.ioloop.READ)

    def tcp_state(self):
        return self.socket.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 1)[0]

    def close(self):
        if self._closed or not self.receive or self.file_obj is None:
            return super().close()
        if self.ended == "open" and self.tcp_state() == TCP_CLOSE:  # reset before the server read its end
            self.ended = "reset"
        if self.ended == "reset" and options.answer_reset and self._resp:
            self._resp = (options.answer_reset, self._resp[1])
        if TimedDTPHandler.ends:
            TimedDTPHandler.ends.write("%s\t%d\t%s\n" % (self.cmd_channel.fs.fs2ftp(self.file_obj.name), self.taken,
                                                        self.ended))
        if not options.answer_uploads_late or not self.transfer_finished or not self._resp:
            return super().close()
        answer, self._resp = self._resp[0], None
        channel = self.cmd_channel
        super().close()
        self.ioloop.call_later(options.answer_uploads_late, lambda: channel._closed or channel.respond(answer),
                               _errback=channel.handle_error)


class CuttingDTPHandler(TimedDTPHandler):
    """Ends every upload but the probe's once --cut-uploads-at BYTES of it came, the rest
    unread, and says "226" all the same."""

    cutting = False

    def recv(self, buffer_size):
        cut_at = int(options.cut_uploads_at[0])
        chunk = super().recv(max(min(buffer_size, cut_at - self.taken), 1))
        if not self.cutting and self.taken >= cut_at and self.file_obj is not None and \
                os.path.basename(self.file_obj.name) != "ftptimer":
            self.cutting = True
            self.del_channel()
            self.add_channel = lambda *args, **kwargs: None  # nothing more is read
            self.ioloop.call_later(0.2, self.cut, _errback=self.handle_error)
        return chunk

    def cut(self):
        if options.cut_uploads_at[1] == "reset":
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.transfer_finished = True
        self._resp = ("226 Transfer complete.", logging.debug)
        self._error = True  # under TLS: no close of its own, the socket's alone
        self.close()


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


class EarlyHandshakeDTPHandler(TLS_DTPHandler):
    """Takes a data connection's TLS handshake that comes before the command it serves (as
    libcurl's does), where pyftpdlib would take the early bytes for a disconnection."""

    def readable(self):
        if not self.receive and not self._initialized:
            return self._ssl_accepting or self._ssl_want_read
        return super().readable()


class TimedTlsDTPHandler(TimedDTPHandler, EarlyHandshakeDTPHandler):
    """The same under TLS, whose close is the clean end ("eof": the connection ended
    without it)."""


class CuttingTlsDTPHandler(CuttingDTPHandler, TimedTlsDTPHandler):
    """The same under TLS."""


def windows_name(name):
    """A name as Windows takes it: without the dots and blanks it ends with."""
    return name.rstrip(". ") or name


def windows_path(root, path):
    """The file a Windows server finds for a path below root: each name without the dots
    and blanks it ends with, found whatever its case (the exact name first)."""
    found = root
    for part in os.path.relpath(path, root).split(os.sep):
        if part == ".":
            continue
        part = windows_name(part)
        try:
            names = os.listdir(found)
        except OSError:
            names = []
        same = [name for name in names if name == part] or [name for name in names if name.lower() == part.lower()]
        found = os.path.join(found, same[0] if same else part)
    return found


answered = {}  # by (VERB, REGEX, name): how often --answer answered it


def counted(key, count):
    """Whether the command of `key` is among the first `count` (0: every one) of its key."""
    answered[key] = answered.get(key, 0) + 1
    return int(count) == 0 or answered[key] <= int(count)


def given_answer(cmd, arg, folder):
    """The reply --answer gives to the command, or None; `folder` is the one the session
    is in, which a LIST without a path lists."""
    verb, path = cmd, arg
    if cmd == "SITE":
        words = arg.split(" ")
        verb, path = "SITE " + words[0].upper(), words[-1]
    if cmd in ("LIST", "MLSD") and (not arg or arg.startswith("-")):
        path = folder
    for answer_verb, names, reply, count in options.answer:
        if answer_verb != verb or not re.search(names, os.path.basename(path.rstrip("/"))):
            continue
        if counted((answer_verb, names, os.path.basename(path.rstrip("/"))), count):
            return reply
    return None


def answer_delay(cmd, arg):
    """How many seconds --late-answer holds the answer to the command back, or None."""
    for verb, names, seconds in options.late_answer:
        if verb == cmd and re.search(names, os.path.basename(arg)):
            return float(seconds)
    return None


def mode_form(st):
    """The file's mode as --mlst-mode-form writes it."""
    mode = st.st_mode & 0o777
    return {"644": "%o" % mode, "0644": "%04o" % mode, "00644": "%05o" % mode, "100644": "%o" % st.st_mode,
            "-rw-r--r--": stat.filemode(st.st_mode)}[options.mlst_mode_form]


def refused_name(path):
    name = os.path.basename(path)
    return (options.refuse_dot_names and name.startswith(".")) or \
        (options.refuse_names is not None and re.search(options.refuse_names, name))


class Handler(TLS_FTPHandler if options.tls else FTPHandler):
    stores = 0
    stalled = False
    store_commands = 0
    renames = 0
    rntos = 0

    def handle(self):
        if options.implicit_tls:
            self.secure_connection(self.ssl_context)
        if not Handler.stalled:
            super().handle()  # the greeting

    def pre_process_command(self, line, cmd, arg):
        if Handler.stalled:
            return
        command_log.write(self, cmd, arg)
        self.given_name = os.path.basename(arg)
        if cmd in refused_commands:
            self.respond(options.command_refusal)
            if options.close_after_refusal:
                self.close_when_done()
            return
        if options.windows_rules and cmd not in ("USER", "PASS") and re.search(r'[:*?"<>|]', arg):
            self.respond("550 The filename, directory name, or volume label syntax is incorrect.")
            return
        if options.refuse_tls13_data and cmd in ("LIST", "NLST", "RETR", "STOR") and \
                isinstance(self.socket, SSL.Connection) and self.socket.get_protocol_version_name() == "TLSv1.3":
            self.respond("150 Ok to send data.")
            self.refuse_data_connection(options.refuse_tls13_data, time.monotonic() + 5)
            return
        if cmd in refused_path_commands and "/" in arg:
            self.respond("550 Paths refused: a name in the current folder, please.")
            return
        reply = given_answer(cmd, arg, self.fs.cwd if self.fs else "/")
        if reply is not None:
            if reply:
                self.respond(reply)
            return
        delay = answer_delay(cmd, arg)
        if delay is not None:
            answers = []
            self.respond = lambda resp, *args, **kwargs: answers.append(resp)
            try:
                super().pre_process_command(line, cmd, arg)
            finally:
                del self.respond
            if answers:
                self.answer_later(delay, answers[-1])
            return
        super().pre_process_command(line, cmd, arg)

    def refuse_data_connection(self, reply, deadline):
        """Ends the data connection once its handshake completed, as vsftpd and proftpd end one
        whose session they do not take up, then answers `reply`; a connection that did not
        come, or whose handshake did not complete, by `deadline` is ended as it stands."""
        channel = self.data_channel
        if (channel is None or not channel._ssl_established) and time.monotonic() < deadline and \
                not self._closed:
            self.ioloop.call_later(0.005, self.refuse_data_connection, reply, deadline, _errback=self.handle_error)
            return
        if channel is not None:
            channel.close()
        if not self._closed:
            self.respond(reply)

    def dot_entries(self, path, names):
        """The "." and ".." that --dot-entries lists in front of a folder's names."""
        folder = os.path.basename(self.fs.fs2ftp(path).rstrip("/"))
        if options.dot_entries == "none":
            return []
        listed = bool(names) if options.dot_entries == "entries" else re.fullmatch(options.dot_entries, folder)
        return [".", ".."] if listed else []

    def empty_listing(self, path):
        """What --empty-listing makes of the folder at `path`: its KIND, or None."""
        folder = os.path.basename(self.fs.fs2ftp(path).rstrip("/"))
        kinds = [kind for names, kind in options.empty_listing if re.search(names, folder)]
        return kinds[0] if kinds and self.fs.isdir(path) else None

    def ftp_LIST(self, path):
        if self.empty_listing(path):
            self.push_dtp_data(b"", isproducer=False, cmd="LIST")
            return path
        folder = os.path.basename(self.fs.fs2ftp(path).rstrip("/"))
        cuts = options.cut_listing and re.search(options.cut_listing[0], folder) and \
            counted(("cut", folder), options.cut_listing[1])
        if not cuts and not options.list_twice and options.dot_entries is None:
            return super().ftp_LIST(path)
        names = sorted(self.fs.listdir(path))
        if options.dot_entries is not None:
            names = self.dot_entries(path, names) + names
        if options.list_twice:
            names = [twice for name in names for twice in [name] * (2 if re.search(options.list_twice, name) else 1)]
        listing = b"".join(self.fs.format_list(path, names))
        if cuts and options.cut_after_lf:
            # The last name as if it went on after a "\n": "...p001.htm\r\n" becomes "...p00\n".
            listing = listing[:-4] + b"\n"
        elif cuts:
            cut = len(listing) // 2
            while cut > 0 and listing[cut - 1:cut] in (b"\r", b"\n"):
                cut -= 1
            listing = listing[:cut]
        self.push_dtp_data(listing, isproducer=False, cmd="LIST")
        return path

    def hides(self, path):
        return options.hide_dot_files and os.path.basename(path).startswith(".")

    def ftp_MLST(self, path):
        line = self.fs.fs2ftp(path)
        if self.hides(path):
            self.push("250-Start of list for %s\r\n" % line)
            self.respond("250 End of list")
            return
        if not options.mlst_mode_form:
            return super().ftp_MLST(path)
        try:
            st = self.fs.stat(path)
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return
        self.push("250-Listing %s\r\n type=file;size=%d;unix.mode=%s; %s\r\n" % (line, st.st_size, mode_form(st), line))
        self.respond("250 End MLST.")

    def ftp_STAT(self, path):
        if path and self.hides(path):
            self.push("213-Status of %s:\r\n" % self.fs.fs2ftp(path))
            self.respond("213 End of status")
            return
        kind = path and self.empty_listing(path)
        if path and options.stat_inner_reply and self.fs.isdir(path) and \
                re.search(options.stat_inner_reply, os.path.basename(self.fs.fs2ftp(path).rstrip("/"))):
            names = [".", ".."] + sorted(self.fs.listdir(path))
            lines = [line.decode("utf8") for line in self.fs.format_list(path, names)]
            self.push("213-Status of %s:\r\n%s213 x\r\n%s213 End of status.\r\n" %
                      (self.fs.fs2ftp(path), "".join(lines[:2]), "".join(lines[2:])))
            return
        if path and (options.dot_entries is not None or kind) and self.fs.isdir(path):
            names = {"unreadable": None, "hidden": []}.get(kind, sorted(self.fs.listdir(path)))
            self.push("213-Status of %s:\r\n" % self.fs.fs2ftp(path))
            for line in self.fs.format_list(path, [".", ".."] + names) if names is not None else []:
                self.push(line.decode("utf8"))
            self.respond("213 End of status.")
            return
        return super().ftp_STAT(path)

    def ftp_MLSD(self, path):
        kind = self.empty_listing(path)
        if kind == "unreadable":
            self.respond("550 %s: Permission denied." % self.fs.fs2ftp(path))
            return
        if (options.dot_entries is None and kind != "hidden") or not self.fs.isdir(path):
            return super().ftp_MLSD(path)
        listing = [".", ".."] + ([] if kind == "hidden" else self.fs.listdir(path))
        facts = self.fs.format_mlsx(path, listing, self.authorizer.get_perms(self.username), self._current_facts)
        self.push_dtp_data(b"".join(facts), isproducer=False, cmd="MLSD")
        return path

    def on_login(self, username):
        self.fs.cwd = options.login_folder
        if options.login_delay:
            time.sleep(options.login_delay)

    def ftp_STOR(self, file, mode="w"):
        Handler.store_commands += 1
        if options.leave_every_second_store and Handler.store_commands % 2 == 0:
            return  # no answer: the client waits out its time-out
        if options.refuse_uploads and os.path.basename(file) != "ftptimer":
            self.respond("552 Uploads refused.")
            return
        if refused_name(file):
            self.respond("553 File name not allowed.")
            return
        if options.refuse_overwrites and self.fs.lexists(file):
            self.respond("550 Overwrite permission denied.")
            return
        if options.refuse_stores_in and self.fs.fs2ftp(os.path.dirname(file)) == options.refuse_stores_in:
            self.respond("550 Uploads refused in this folder.")
            return
        if options.fail_stores_with and os.path.basename(file) != "ftptimer" and \
                re.search(options.fail_stores_of, os.path.basename(file)):
            self.fs.open(file, "wb").close()
            self.respond("150 Ok to send data.")
            if self.data_channel is not None:
                self.data_channel.close()
            self.respond(options.fail_stores_with)
            return
        created = not self.fs.lexists(file)
        stored = super().ftp_STOR(file, mode)
        if created and options.new_file_mode is not None and self.fs.lexists(file):
            os.chmod(file, options.new_file_mode)
        return stored

    def ftp_PWD(self, line):
        if not options.real_pwd:
            return super().ftp_PWD(line)
        real = os.path.realpath(self.fs.ftp2fs(self.fs.cwd))
        folder = "/" + os.path.relpath(real, os.path.realpath(self.fs.root)).replace(os.sep, "/")
        self.respond('257 "%s" is the current directory.' % os.path.normpath(folder).replace('"', '""'))

    def ftp_SITE_CHMOD(self, path, mode):
        if options.refuse_site_chmod:
            self.respond("500 Unknown SITE command.")
            return
        if options.site_chmod_reply:
            names, _, reply = options.site_chmod_reply.partition("=")
            if re.search(names, os.path.basename(path)):
                self.respond(reply)
                return
        return super().ftp_SITE_CHMOD(path, mode)

    def ftp_MKD(self, path):
        if options.refuse_uploads or refused_name(path):
            self.respond("550 Folders refused.")
            return
        return super().ftp_MKD(path)

    def ftp_RNFR(self, path):
        if options.refuse_renames == "all" or \
                (options.refuse_renames == "dot-names" and os.path.basename(path).startswith(".")):
            self.respond(options.rename_refusal)
            return
        if options.keep_pending_rename and refused_name(path):
            self.respond("553 Prohibited file name.")
            return  # the RNFR before stays pending
        return super().ftp_RNFR(path)

    def ftp_RNTO(self, path):
        Handler.rntos += 1
        if options.drop_after_rnto and Handler.rntos % options.drop_after_rnto == 0:
            self.respond = lambda *args, **kwargs: None  # the answer never goes
            self.rename_to(path)
            self.close()
            return
        return self.rename_to(path)

    def rename_to(self, path):
        if options.windows_rules and self._rnfr:
            if self.fs.lexists(path) and os.path.realpath(path) != os.path.realpath(self._rnfr):
                self._rnfr = None
                self.respond("550 Cannot create a file when that file already exists.")
                return
            # A new name, or the same in another case, as the client wrote it.
            path = os.path.join(os.path.dirname(path), windows_name(self.given_name))
        if (options.refuse_renames == "onto-existing" or options.refuse_overwrites) and self.fs.lexists(path) \
                or refused_name(path):
            if not options.keep_pending_rename:
                self._rnfr = None
            self.respond("550 Rename refused.")
            return
        if not self._rnfr:
            return super().ftp_RNTO(path)
        if options.late_rnto_answer is not None and not options.answer_rnto and \
                re.search(options.late_rnto_name or "", os.path.basename(path)):
            self.fs.rename(self._rnfr, path)
            self._rnfr = None
            self.answer_later(options.late_rnto_answer, "250 Renaming ok.")
            return
        if options.answer_rnto:
            if not options.rnto_undone:
                self.fs.rename(self._rnfr, path)
            self._rnfr = None
            self.respond(options.answer_rnto)
            if options.late_rnto_answer is not None:
                time.sleep(options.late_rnto_answer)
                self.respond("250 Renaming ok.")
            return
        Handler.renames += 1
        if Handler.renames == options.lose_rename_answer:
            self.fs.rename(self._rnfr, path)
            self._rnfr = None
            return  # done, but the answer never comes
        done = super().ftp_RNTO(path)
        if done and Handler.renames == options.stall_after_renames:
            Handler.stalled = True
        return done

    def answer_later(self, seconds, reply):
        """Sends `reply` `seconds` from now, reading nothing of this session until then."""
        def answer():
            self.add_channel()
            self.respond(reply)
        self.del_channel()
        self.ioloop.call_later(seconds, answer, _errback=self.handle_error)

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
if options.stop_reading_after:
    Handler.dtp_handler = StoppingDTPHandler
if options.pause_reading_at or options.slow_after or options.answer_uploads_late or options.upload_ends:
    Handler.dtp_handler = TimedDTPHandler
if options.cut_uploads_at:
    Handler.dtp_handler = CuttingDTPHandler
if options.quota or options.keep_part_of_stores:
    Handler.dtp_handler = PartDTPHandler
if options.tls:
    Handler.certfile = options.tls
    Handler.tls_control_required = Handler.tls_data_required = options.tls_required
    # Data connections take up the control connection's TLS session, as clients do
    # (OpenSSL refuses a session taken up without a context for it).
    Handler.get_ssl_context().set_session_id(b"kqtestFtp")
    if options.refuse_tls13_data:
        # As a server whose refusal is that of a session it does not resume: it resumes none.
        Handler.get_ssl_context().set_options(SSL.OP_NO_TICKET)
        Handler.get_ssl_context().set_session_cache_mode(SSL.SESS_CACHE_OFF)
    if options.require_client_certificate:
        Handler.get_ssl_context().set_verify(SSL.VERIFY_PEER | SSL.VERIFY_FAIL_IF_NO_PEER_CERT, lambda *_: True)
    if options.tls_only:
        version = {"1.2": SSL.TLS1_2_VERSION, "1.3": SSL.TLS1_3_VERSION}[options.tls_only]
        Handler.get_ssl_context().set_min_proto_version(version)
        Handler.get_ssl_context().set_max_proto_version(version)
    Handler.dtp_handler = {TimedDTPHandler: TimedTlsDTPHandler, CuttingDTPHandler: CuttingTlsDTPHandler}.get(
        Handler.dtp_handler, EarlyHandshakeDTPHandler)
Handler.use_gmt_times = False
Handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), Handler)
server.max_cons = 64
print("PORT", server.address[1], flush=True)
server.serve_forever()
