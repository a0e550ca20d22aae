"""One gzip member written with zlib's raw deflate, with the header fields Python's gzip
module never writes (a comment, an extra field, a header CRC) and, for damaged files, a
check value or length of one's choosing."""
import struct
import zlib


def gzip_member(content, name=None, comment=None, extra=None, header_crc=False, crc=None, length=None, level=6):
    flags = (2 if header_crc else 0) | (4 if extra is not None else 0) | (8 if name is not None else 0) | \
        (16 if comment is not None else 0)
    header = bytearray(b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", 1394841600) + b"\x00\x03")
    if extra is not None:
        header += struct.pack("<H", len(extra)) + extra
    if name is not None:
        header += name + b"\0"
    if comment is not None:
        header += comment + b"\0"
    if header_crc:
        header += struct.pack("<H", zlib.crc32(header) & 0xFFFF)
    deflater = zlib.compressobj(level, zlib.DEFLATED, -15)
    body = deflater.compress(content) + deflater.flush()
    trailer = struct.pack("<II", zlib.crc32(content) if crc is None else crc,
                          len(content) & 0xFFFFFFFF if length is None else length)
    return bytes(header) + body + trailer


# An extra field of one subfield, as RFC 1952 lays it out: two id bytes, a length, the data.
EXTRA_FIELD = b"KQ" + struct.pack("<H", 4) + b"farm"
