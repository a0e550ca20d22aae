"""Writes container files the way another program would, with Python's gzip, zlib and struct
and the gzip tool only, and beside each the data bytes a reader must find in it
(<name>.expect)."""
import gzip
import random
import struct
import subprocess
import sys
import zlib
from pathlib import Path

from gzip_member import EXTRA_FIELD, gzip_member

folder = Path(sys.argv[1])
TAG = b"kqZP"


def header(type_id, data_size):
    # typeID, dataSize, readSize, inflatePos, 8 reserved, readPos, reserved byte, 3 padding
    return struct.pack("<IiiI8siB3s", type_id, data_size, 0, 0, bytes(8), 0, 0, bytes(3))


def write(name, content, expect=None, raw=False):
    (folder / name).write_bytes(content if raw else gzip.compress(content))
    if expect is not None:
        (folder / (name + ".expect")).write_bytes(expect)


data = bytes((i * 7) % 251 for i in range(1024))
large = random.Random(1).randbytes(3 * 2**20 + 123)

write("normal.kqz", TAG + header(0xDD02, len(data)) + data, data)
write("sizeLies.kqz", TAG + header(0xDD02, 5) + data, data)
write("large.kqz", TAG + header(0xA203, len(large)) + large, large)
write("headerOnly.kqz", TAG + header(0xA203, 0), b"")
write("plain.kqz", TAG + header(0xDD02, len(data)) + data, data, raw=True)
(folder / "twoMembers.kqz").write_bytes(gzip.compress(TAG + header(0xDD02, len(data)) + data[:300]) +
                                       gzip.compress(data[300:]))
(folder / "twoMembers.kqz.expect").write_bytes(data)
write("shortHeader.kqz", TAG + bytes(10))
write("tagOnly.kqz", TAG)
write("empty.kqz", b"")
write("wrongTag.kqz", b"kqZQ" + header(0xDD02, len(data)) + data)

whole = gzip.compress(TAG + header(0xDD02, len(large)) + large)
(folder / "truncated.kqz").write_bytes(whole[: len(whole) // 2])
(folder / "noTrailer.kqz").write_bytes(whole[:-8])
damaged = bytearray(whole)
damaged[-8] ^= 0xFF  # the stored CRC-32 of the content
(folder / "badCrc.kqz").write_bytes(bytes(damaged))
# 1 MiB of data: the content ends where a read of zlib's straight into place would end.
(folder / "noTrailerMiB.kqz").write_bytes(gzip.compress(TAG + header(0xDD02, 2**20) + large[:2**20])[:-8])

record = random.Random(2).randbytes(4000)
write("record.kqz", TAG + record, record)
write("recordShort.kqz", TAG + record[:3000])
write("recordNoTag.kqz", record, record)
write("recordLonger.kqz", TAG + record + b"\0")
whole = gzip.compress(TAG + record)
(folder / "recordNoCheckValue.kqz").write_bytes(whole[:-8])
damaged = bytearray(whole)
damaged[-8] ^= 0xFF
(folder / "recordWrongCheckValue.kqz").write_bytes(bytes(damaged))

# Whole record files as other programs write them, and what may follow the last member.
gzip_written = gzip.compress(TAG + record)
zlib_deflater = zlib.compressobj(9, zlib.DEFLATED, 31)
taken = {
    "recordHeaderFields": gzip_member(TAG + record, name=b"client.kqz", comment=b"written by hand", extra=EXTRA_FIELD,
                                      header_crc=True),
    "recordZlibWritten": zlib_deflater.compress(TAG + record) + zlib_deflater.flush(),
    "recordThreeMembers": gzip.compress(TAG + record[:1000]) + gzip_member(record[1000:3000], name=b"b") +
                          gzip.compress(record[3000:]),
    "recordEmptyMemberAfter": gzip_written + gzip.compress(b""),
    "recordZerosAfter": gzip_written + bytes(512),
    "recordTextAfter": gzip_written + b"not a gzip member\n",
    "recordPlainImageAfter": gzip_written + TAG + record,
    "recordMagicByteAfter": gzip_written + b"\x1f",
}
refused = {
    "recordMemberAfter": gzip_written + gzip.compress(b"\0"),
    "recordWrongMemberAfter": gzip_written + gzip_member(b"", crc=1),
    "recordCutMemberAfter": gzip_written + gzip.compress(b"")[:12],
    "recordForeignMemberAfter": gzip_written + b"\x1f\x8b\x09" + bytes(20),
    "recordWrongLength": gzip_member(TAG + record, length=len(record) + 5),
    "recordCutTrailer": gzip_written[:-3],
}
for name, content in {**taken, **refused}.items():
    (folder / (name + ".kqz")).write_bytes(content)

# Contents that fill 256 KiB, 512 KiB or 1 MiB exactly (zlib's gzread inflates up to 512 KiB at
# a time and, filled to the byte, once took a stream whose trailer was cut for whole), in one
# member or in a second one, written by Python's gzip and zlib and by the gzip tool. The tests
# cut their trailers.
def filled(size, data):
    return TAG + header(0xA203, size - 36) + data[:size - 36]


def gzip_tool(content):
    return subprocess.run(["gzip", "-c", "-n"], input=content, stdout=subprocess.PIPE, check=True).stdout


noise = random.Random(3).randbytes(2**20)
text = b"".join(b"day %6d client render%03d frames %5d done\n" % (i, i % 97, i * 7 % 10007) for i in range(30000))
zlib_gzip = zlib.compressobj(9, zlib.DEFLATED, 31)
filling = {
    "fill256KiB": [gzip.compress(filled(2**18, noise))],
    "fill512KiB": [gzip.compress(filled(2**19, noise))],
    "fill512KiBDeflated": [zlib_gzip.compress(filled(2**19, text)) + zlib_gzip.flush()],
    "fill512KiBGzipTool": [gzip_tool(filled(2**19, text))],
    "fill1MiB": [gzip.compress(filled(2**20, text[:2**19] + noise))],
    "fill512KiBInSecondMember": [gzip.compress(filled(1000, noise)), gzip.compress(noise[:2**19])],
    "fill256KiBInEachMember": [gzip_tool(filled(2**18, text)), gzip_tool(text[:2**18])],
}
for name, members in filling.items():
    (folder / (name + ".kqz")).write_bytes(b"".join(members))
    (folder / (name + ".kqz.expect")).write_bytes(gzip.decompress(b"".join(members))[36:])
