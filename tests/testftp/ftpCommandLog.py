"""The command log of the tests' FTP servers (ftpTestServer.py, hostileFtpServer.py).

Every command a server receives goes to the log, one line each:
"<COMMAND>\t<argument>\t<the server path it names, or ->" (tab-separated), the password
of PASS as "********". The tests read it (ftpTestServer.h) to see what a run asked of the
server.
"""

PATH_COMMANDS = {"CWD", "LIST", "NLST", "MLSD", "STOR", "RETR", "DELE", "RMD", "MKD", "SIZE", "MDTM", "RNFR", "RNTO"}


class CommandLog:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1, encoding="utf-8", errors="backslashreplace") if path else None

    def write(self, handler, cmd, arg):
        """Logs the command `cmd` with `arg` as `handler` (an FTPHandler) received it."""
        if self.file is None:
            return
        named = "-"
        if cmd in PATH_COMMANDS:
            target = arg if arg and not arg.startswith("-") else ""
            named = handler.fs.ftpnorm(target) if target else handler.fs.cwd
        shown = "********" if cmd == "PASS" else arg
        self.file.write("%s\t%s\t%s\n" % (cmd, shown, named))
