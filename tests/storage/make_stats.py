"""Writes the farm's statistics files the way the farm's own programs lay them out, with
Python's struct, gzip and zlib only, and beside each file <name>.json with the values
packed into it, for the readers' tests.

Every field of a record gets a value of its own (a running counter), so that a field
read from the wrong offset shows as a wrong value.

    make_stats.py <folder> <kind>...   kinds: frame, rendertime, daily, server, client"""
import gzip
import json
import struct
import sys
import zlib
from itertools import count
from pathlib import Path

from gzip_member import EXTRA_FIELD, gzip_member

folder = Path(sys.argv[1])
kinds = set(sys.argv[2:])
TAG = b"kqZP"
_counter = count(1)


def distinct(fmt):
    """The next counter value, fitted to the field's type."""
    n = next(_counter)
    if fmt == "f":
        return n + 0.25  # exactly representable in single precision
    if fmt in "bB":
        return n % 100 + 1 if fmt == "b" else n % 250 + 1
    if fmt in "hH":
        return n * 7 % 30000 + 1
    return n * 1000003 % 2000000000 + 1


def fill(image, base, fields):
    """Packs a distinct value into every (name, format, offset) field; returns the values."""
    values = {}
    for name, fmt, offset in fields:
        values[name] = distinct(fmt)
        struct.pack_into("<" + fmt, image, base + offset, values[name])
    return values


def wide_name(image, offset, text, length=None):
    """A _kqString<N> image: u16 length, u16 padding, then UTF-16 units."""
    struct.pack_into("<H", image, offset, len(text) if length is None else length)
    encoded = text.encode("utf-16-le")
    image[offset + 4: offset + 4 + len(encoded)] = encoded


def buffer_header(type_id, data_size):
    # typeID, dataSize, readSize, inflatePos, 8 reserved, readPos, reserved byte, 3 padding
    return struct.pack("<IiiI8siB3s", type_id, data_size, 0, 0, bytes(8), 0, 0, bytes(3))


def trailer_changed(member, at):
    """The member with a byte of its trailer changed: at -8 its check value, at -4 its length."""
    changed = bytearray(member)
    changed[at] ^= 0xFF
    return bytes(changed)


def reserved_flag_set(member):
    """The member with a flag in its header that no gzip writer sets (0x20, reserved)."""
    return member[:3] + bytes([member[3] | 0x20]) + member[4:]


def damaged_files(prefix, content):
    """The content as a file whose check value is wrong, one whose length is wrong, and one of two
    members whose last one has a reserved header flag."""
    whole = gzip.compress(content)
    (folder / (prefix + "WrongCheckValue.kqz")).write_bytes(trailer_changed(whole, -8))
    (folder / (prefix + "WrongLength.kqz")).write_bytes(trailer_changed(whole, -4))
    (folder / (prefix + "ReservedFlag.kqz")).write_bytes(
        gzip.compress(content[:40]) + reserved_flag_set(gzip.compress(content[40:])))


def buffer_file(name, type_id, data, expect=None, compress=True):
    content = TAG + buffer_header(type_id, len(data)) + data
    (folder / name).write_bytes(gzip.compress(content) if compress else content)
    if expect is not None:
        (folder / (name + ".json")).write_text(json.dumps(expect))


# ---- Frame statistics: 120-byte records, the older 100-byte ones

FRAME_FIELDS = [("logFileStart", "I", 0), ("logFileStartFrame", "i", 4), ("renderTime5Sec", "H", 8),
                ("frameNrJob", "H", 10), ("carried62", "H", 62), ("carried64", "B", 64),
                ("carried65", "B", 65), ("averageValue", "B", 66), ("carried67", "B", 67)]
PART_FIELDS = [("jobMemoryMB", "H", 0), ("jobCPU", "B", 2), ("nonJobCPU", "B", 3), ("renderThreads", "B", 4)]


def frame_record(size, part_size, client, client_length=None):
    image = bytearray(size)
    values = fill(image, 0, FRAME_FIELDS)
    client_bytes = client.encode("latin-1")
    struct.pack_into("<H", image, 12, len(client_bytes) if client_length is None else client_length)
    image[14:14 + len(client_bytes)] = client_bytes
    values["client"] = client
    values["parts"] = []
    for k in range(5):
        base = 68 + k * part_size
        part = fill(image, base, PART_FIELDS)
        image[base + 5: base + part_size] = bytes(range(0xA1, 0xA1 + part_size - 5))  # reserved / dropped
        part["reserved"] = list(range(0xA1, 0xA6)) if part_size == 10 else [0] * 5  # the converted ones are zero
        values["parts"].append(part)
    return bytes(image), values


def frame_file(name, records, part_size):
    (folder / name).write_bytes(b"".join(image for image, _ in records))
    (folder / (name + ".json")).write_text(json.dumps([values for _, values in records]))


def write_frame():
    frame_file("frames.stat", [frame_record(120, 10, c) for c in ("render-01", "r\u00e9nder-02", "x" * 47)], 10)
    old = [frame_record(100, 6, c) for c in ("old-01", "old-02")]
    for image, values in old:
        values["carried65"] = values["carried67"] = 0  # not taken over by the conversion
    frame_file("framesOld.stat", old, 6)
    # 600 bytes: five current records, also a multiple of the old size.
    frame_file("frames600.stat", [frame_record(120, 10, "n%d" % i) for i in range(5)], 10)
    # A client length beyond the field: the name reads as its 47 bytes.
    frame_file("framesLongClient.stat", [frame_record(120, 10, "y" * 47, client_length=300)], 10)
    (folder / "frames250.stat").write_bytes(bytes(250))
    (folder / "framesEmpty.stat").write_bytes(b"")


# ---- Render-time statistics: a buffer container of type 0xDD02

LAYER_SIZE = 608


def layer_record(name, jobs_added, name_length=None):
    image = bytearray(LAYER_SIZE)
    wide_name(image, 0, name, name_length)
    struct.pack_into("<B", image, 206, jobs_added)
    times = [(i * 37 + jobs_added) % 65536 for i in range(100)]
    second = [(i * 11 + 5000) % 65536 for i in range(100)]
    struct.pack_into("<100H", image, 208, *times)
    struct.pack_into("<100H", image, 408, *second)
    return bytes(image), {"name": name[:100], "jobsAdded": jobs_added, "frameTimes": times, "secondTable": second}


def project_bytes(name, last_used, layers, name_length=None, layer_count=None):
    head = bytearray(116)
    wide_name(head, 0, name, name_length)
    struct.pack_into("<qh", head, 106, last_used, len(layers) if layer_count is None else layer_count)
    return bytes(head) + b"".join(image for image, _ in layers)


def write_rendertime():
    projects = [("Project \u00c5ngstr\u00f6m", 1394841600, [layer_record("beauty", 180), layer_record("shadow", 3)]),
                ("p2", 1400000000, [layer_record("L" * 100, 100)]),
                ("\u65e5\u672c", -5, [layer_record("a", 0), layer_record("b", 1), layer_record("c", 99)])]
    render_data = struct.pack("<h", len(projects)) + b"".join(project_bytes(*p) for p in projects)
    buffer_file("renderTime.kqz", 0xDD02, render_data,
                [{"name": name, "lastUsed": used, "layers": [values for _, values in layers]}
                 for name, used, layers in projects])
    buffer_file("renderTimeEmpty.kqz", 0xDD02, struct.pack("<h", 0), [])
    buffer_file("renderTimePlain.kqz", 0xDD02, render_data, compress=False)
    buffer_file("renderTimeWrongType.kqz", 0xDD03, render_data)
    buffer_file("renderTime251.kqz", 0xDD02, struct.pack("<h", 251))
    buffer_file("renderTimeNegative.kqz", 0xDD02, struct.pack("<h", -1))
    buffer_file("renderTimeNoCount.kqz", 0xDD02, b"\x01")
    one_layer = [layer_record("x", 1)]
    buffer_file("renderTimeNoLayers.kqz", 0xDD02,
                struct.pack("<h", 2) + project_bytes("a", 1, one_layer) + project_bytes("b", 1, [], layer_count=0))
    buffer_file("renderTime10001.kqz", 0xDD02, struct.pack("<h", 1) + project_bytes("a", 1, one_layer, layer_count=10001))
    # Names whose stored length passes the field: 50 units for projects, 100 for layers.
    long_layer = layer_record("N" * 100, 4, name_length=400)
    buffer_file("renderTimeLongNames.kqz", 0xDD02,
                struct.pack("<h", 1) + project_bytes("P" * 50, 1, [long_layer], name_length=900))
    # Cut inside project 1 (in its name, its time, its layer count) and in layer 1 of project 2.
    start1 = 2 + 116 + 2 * LAYER_SIZE
    start2 = start1 + 116 + LAYER_SIZE
    for name, end in (("renderTimeCutName.kqz", start1 + 50), ("renderTimeCutTime.kqz", start1 + 110),
                      ("renderTimeCutCount.kqz", start1 + 115), ("renderTimeCutLayer.kqz", start2 + 116 + LAYER_SIZE + 300)):
        buffer_file(name, 0xDD02, render_data[:end])
    damaged_files("renderTime", TAG + buffer_header(0xDD02, len(render_data)) + render_data)


# ---- Daily statistics: a buffer container of 7,408-byte day records

SAMPLE_FIELDS = [("jobsWaiting", "H", 0), ("jobsDisabled", "H", 2), ("jobsIdle", "H", 4), ("jobsRendering", "H", 6),
                 ("jobsDone", "H", 8), ("avMemUsageMB", "I", 12), ("maxMemUsageMB", "I", 16),
                 ("avFrameTime", "I", 20), ("avPSUsage", "f", 28), ("maxPSUsage", "f", 32),
                 ("framesRendered", "I", 36), ("framesLeft", "I", 40), ("timesSended", "H", 44),
                 ("timesFinished", "H", 46), ("PSneeded", "f", 48), ("renderLicNeeded", "f", 52)]
DAY_SIZE = 7408
CHECKED_SAMPLES = (0, 41, 95)


def day_record(name, record_type, older=False, name_length=None):
    image = bytearray(DAY_SIZE)
    if older:  # 50 units from 0, the length at 102
        encoded = name.encode("utf-16-le")[:100]
        image[0:len(encoded)] = encoded
        struct.pack_into("<H", image, 102, len(name) if name_length is None else name_length)
    else:
        wide_name(image, 0, name, name_length)
    struct.pack_into("<B", image, 106, record_type)
    samples = {}
    for s in CHECKED_SAMPLES:
        samples[s] = fill(image, 112 + s * 76, SAMPLE_FIELDS)
    return bytes(image), {"name": name[:50], "type": record_type, "samples": samples}


def daily_file(name, type_id, records):
    expect = [[values for _, values in records if values["type"] == t] for t in range(3)]
    buffer_file(name, type_id, b"".join(image for image, _ in records), expect)


def write_daily():
    daily_file("140315.kqz", 0xA203, [day_record("alice", 0), day_record("Projekt \u00c4", 1),
                                      day_record("ignored", 7), day_record("bob", 0), day_record("maya", 2)])
    daily_file("140316.kqz", 0xA202, [day_record("carol", 2, older=True), day_record("d" * 50, 0, older=True),
                                      day_record("dave", 1, older=True)])
    daily_file("140317.kqz", 0xA203, [day_record("Z" * 50, 1, name_length=3000)])
    daily_file("140318.kqz", 0xA202, [day_record("Y" * 50, 0, older=True, name_length=3000)])
    buffer_file("dailyBadSize.kqz", 0xA203, bytes(DAY_SIZE + 1))
    buffer_file("dailyType0.kqz", 0, bytes(DAY_SIZE))
    buffer_file("dailyOld.kqz", 0xA201, bytes(DAY_SIZE))
    buffer_file("dailyForeign.kqz", 0xBEEF, bytes(DAY_SIZE))
    (folder / "dailyNoTag.kqz").write_bytes(gzip.compress(b"kqZX" + buffer_header(0xA203, 0)))
    damaged_files("daily", TAG + buffer_header(0xA203, DAY_SIZE) + day_record("alice", 0)[0])


# ---- Server statistics: CRC-32 + 288,052-byte block, not compressed

ENTRY_FIELDS = [("slot_used", "B", 0), ("clients_needed", "f", 4), ("framesPer90s", "f", 8),
                ("average0", "f", 12), ("average1", "f", 16), ("average2", "f", 20),
                ("clients_free", "H", 24), ("client_rendering", "H", 26), ("clients_disabled", "H", 28),
                ("cpuProcess", "H", 30), ("cpuMachine", "H", 32), ("serverTemperature", "H", 34),
                ("avclientTemperature", "H", 36), ("jobs_unfinished", "I", 44), ("jobs_rendering", "I", 48),
                ("jobs_total", "I", 52), ("memUsageMachine", "I", 56), ("memUsageProcess", "I", 60),
                ("tCPMemUsageSocket", "I", 64), ("tCPMemUsageData", "I", 68), ("jobBufferMemUsageJobs", "I", 72),
                ("tCPMemUsageDataCompressed", "I", 76), ("av_frame_time", "I", 80), ("frames_to_do", "I", 84)]
BLOCK_SIZE = 288052
LISTS = {"days": 0, "months": 96000, "years": 192000}


def server_file(name, block, expect=None, crc=None):
    stored = zlib.crc32(block) if crc is None else crc
    (folder / name).write_bytes(struct.pack("<I", stored) + bytes(block))
    if expect is not None:
        (folder / (name + ".json")).write_text(json.dumps(expect))


def write_server():
    block = bytearray(BLOCK_SIZE)
    server_expect = {"entries": [], "lastSave": []}
    for list_name, base in LISTS.items():
        for index in (0, 517, 959):
            values = fill(block, base + index * 100, ENTRY_FIELDS)
            values["jobBufferMemUsageJobs"] %= 3000  # at most 3,072: no repair of it
            struct.pack_into("<I", block, base + index * 100 + 72, values["jobBufferMemUsageJobs"])
            server_expect["entries"].append({"list": list_name, "index": index, "values": values})
    for offset in (288000, 288008, 288016):
        value = distinct("q") * 3
        struct.pack_into("<q", block, offset, value)
        server_expect["lastSave"].append(value)
    block[288024:288052] = bytes(range(1, 29))  # carried, with the load mark at 288,048 set
    server_file("server_stats.db", block, server_expect)

    # Entries of older servers: integer averages at 88..99, shifted job-buffer figures.
    repair = bytearray(BLOCK_SIZE)
    for list_name, base in LISTS.items():
        entry = base + 3 * 100
        struct.pack_into("<f", repair, entry + 12, 1.5)
        struct.pack_into("<f", repair, entry + 16, 2.5)
        struct.pack_into("<3I", repair, entry + 88, 7, 0, 123456)
        struct.pack_into("<I", repair, entry + 72, 0x80000000)
        struct.pack_into("<I", repair, base + 4 * 100 + 72, 3072)
    server_file("server_stats_old.db", repair)
    server_file("server_stats_badcrc.db", block, crc=zlib.crc32(block) ^ 1)
    (folder / "server_stats_short.db").write_bytes(struct.pack("<I", zlib.crc32(block[:-1])) + bytes(block[:-1]))


# ---- Client statistics: a record container of the 39,607,712-byte image

IMAGE_SIZE = 39607712
DAY_BYTES = 220040
CLIENT_SAMPLE_FIELDS = [("userLoggedIn", "B", 0), ("cpuTotal", "B", 1), ("memTotal10MB", "h", 8)]
THREAD_FIELDS = [("status", "b", 0), ("cpuRender", "B", 1), ("memRender10MB", "H", 2), ("jobIDShort", "I", 4)]
HOURLY_FIELDS = [("framesDone", "H", 0), ("jobCrashed", "B", 2), ("jobAborted", "B", 3), ("jobSuccessful", "b", 4)]


def client_image(structure_id):
    image = bytearray(IMAGE_SIZE)
    struct.pack_into("<I", image, 0, structure_id)
    days = []
    for d in (0, 57, 179):
        base = 4 + d * DAY_BYTES
        day = {"index": d, "values": fill(image, base, [("daySet", "B", 0), ("day", "i", 4)]),
               "samples": [], "hourly": []}
        for s in (0, 1234, 2879):
            sample = base + 8 + s * 76
            entry = {"index": s, "values": fill(image, sample, CLIENT_SAMPLE_FIELDS), "jobThreads": []}
            for t in (0, 7):
                entry["jobThreads"].append({"index": t, "values": fill(image, sample + 12 + t * 8, THREAD_FIELDS)})
            day["samples"].append(entry)
        for h in (0, 23):
            hour = base + 218888 + h * 48
            day["hourly"].append({"index": h, "jobThreads": [
                {"index": t, "values": fill(image, hour + t * 6, HOURLY_FIELDS)} for t in (0, 7)]})
        days.append(day)
    image[39607204:IMAGE_SIZE] = b"\xff" * (IMAGE_SIZE - 39607204)  # the stored error text means nothing
    return image, {"StructureID": structure_id, "days": days}


def client_file(name, content, expect=None):
    (folder / name).write_bytes(gzip.compress(bytes(content), compresslevel=1))
    if expect is not None:
        (folder / (name + ".json")).write_text(json.dumps(expect))


def write_client():
    image, expect = client_image(0xA102)
    client_file("client.kqz", TAG + image, expect)
    # The same image as other writers may lay it out: every header field, two members, bytes
    # after the last member that are no gzip member (ignored).
    content = TAG + image
    (folder / "clientHeaderFields.kqz").write_bytes(
        gzip_member(content, name=b"client.kqz", comment=b"written by hand", extra=EXTRA_FIELD, header_crc=True, level=1))
    first, last = (gzip.compress(part, compresslevel=1) for part in (content[:IMAGE_SIZE // 3], content[IMAGE_SIZE // 3:]))
    (folder / "clientTwoMembers.kqz").write_bytes(first + last)
    whole = (folder / "client.kqz").read_bytes()
    (folder / "clientZerosAfter.kqz").write_bytes(whole + bytes(512))

    client_file("clientShort.kqz", TAG + image[:IMAGE_SIZE // 2])
    client_file("clientOneByteShort.kqz", TAG + image[:-1])
    client_file("clientNoTag.kqz", b"kqZX" + image)
    client_file("clientLonger.kqz", TAG + image + b"\0")
    client_file("clientEmptyContent.kqz", b"")
    (folder / "clientZeroBytes.kqz").write_bytes(b"")
    (folder / "clientNoCheckValue.kqz").write_bytes(whole[:-8])  # every byte of the image, not its CRC-32
    (folder / "clientCutTrailer.kqz").write_bytes(whole[:-3])
    (folder / "clientWrongCheckValue.kqz").write_bytes(trailer_changed(whole, -8))
    (folder / "clientWrongLength.kqz").write_bytes(trailer_changed(whole, -4))
    (folder / "clientReservedFlag.kqz").write_bytes(first + reserved_flag_set(last))
    struct.pack_into("<I", image, 0, 0xA101)
    client_file("clientA101.kqz", TAG + image)


for kind in kinds:
    globals()["write_" + kind]()
