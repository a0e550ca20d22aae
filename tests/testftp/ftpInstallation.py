"""Writes a farm installation for kqtestFtp (run with /usr/bin/python3).

    ftpInstallation.py ROOT --port N [--path FOLDER] [--website]

ROOT gets what a farm program needs to start (sub/version.info and
sub/cfg_global/globalconfig.ini) with the FTP section set for the local test server
(ftpTestServer.py: user "farm", the password stored scrambled) on 127.0.0.1 and port N.
With --website the job data folder ROOT/kqJobdata is filled with a small farm website:
the global tables, the page layout, a user and a project table and two job sites with
their pages and pictures; every file there is one the upload takes.
"""
import argparse
import io
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "config"))
from scrambled_values import scramble  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("root")
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--path", default="site")
parser.add_argument("--user", default="farm")
parser.add_argument("--password", default="s3cret pass")
parser.add_argument("--website", action="store_true")
options = parser.parse_args()


def write(relative, content):
    path = os.path.join(options.root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(content if isinstance(content, bytes) else content.encode("utf-8"))


def picture(kind, size, colour):
    buffer = io.BytesIO()
    Image.new("RGB", size, colour).save(buffer, kind)
    return buffer.getvalue()


def page(title, body):
    return ("<html><head><title>%s</title><link rel=\"stylesheet\" href=\"/_layout/style.css\"></head>"
            "<body><h1>%s</h1>%s</body></html>\n" % (title, title, body))


ftp = {
    "fFtpUpload": "false",
    # The port goes with the server: fServerPort takes no port above 20000.
    "fServer": "127.0.0.1:%d" % options.port,
    "fServerPort": "21",
    "fUser": options.user,
    "fPass": scramble(options.password.encode("latin-1")),
    "fPath": options.path,
    "fUploadGlobalTables": "true",
    "fUploadProjectTables": "true",
    "fUploadUserTables": "true",
    "fUploadJobSites": "true",
    "fUploadImgStats": "true",
    "fUploadImgRGBsmall": "true",
    "fUploadImgRGB": "false",
    "fUploadImgAlpha": "false",
    "fUploadQuicktimes": "false",
    "fNoHtDelete": "true",
}
write("sub/version.info", "8.3.03\n")
write("sub/cfg_global/globalconfig.ini",
      "[FTP]\r\n" + "".join("%s=%s\r\n" % item for item in ftp.items()))

if options.website:
    jobs = {"Teaser_shot010_light": (180, 40, 40), "Teaser_shot020_comp": (40, 90, 180)}
    write("kqJobdata/index.htm", page("Render farm", "".join(
        "<p><a href=\"%s/index.htm\">%s</a></p>" % (job, job) for job in jobs)))
    write("kqJobdata/__global/jobs.htm", page("All jobs", "<table><tr><td>2 jobs</td></tr></table>"))
    write("kqJobdata/_layout/style.css", "body { font-family: sans-serif; background: #202020; color: #e0e0e0; }\n")
    write("kqJobdata/_layout/logo.png", picture("PNG", (64, 16), (230, 120, 20)))
    write("kqJobdata/_u_ada/index.htm", page("Jobs of Ada", "<p>Teaser_shot010_light</p>"))
    write("kqJobdata/_p_teaser/index.htm", page("Project Teaser", "<p>2 jobs</p>"))
    for job, colour in jobs.items():
        write("kqJobdata/%s/index.htm" % job, page(job, "<img src=\"stat.png\"><img src=\"p0001_t.jpg\">"))
        write("kqJobdata/%s/stat.png" % job, picture("PNG", (120, 40), colour))
        write("kqJobdata/%s/framebar.png" % job, picture("PNG", (200, 8), colour))
        for frame in (1, 2):
            write("kqJobdata/%s/p%04d_t.jpg" % (job, frame), picture("JPEG", (64, 36), colour))
        write("kqJobdata/%s/frame info/frames.htm" % job, page(job + " frames", "<p>frames 1 to 2</p>"))
