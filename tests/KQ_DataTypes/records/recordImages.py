"""Byte images of the farm's records, written at the offsets of the record tables with
Python's struct module, for the records tests to read through the C++ model.

Usage: recordImages.py <output folder>
"""
import json
import os
import random
import struct
import sys

out = sys.argv[1]


def put(buf, offset, fmt, *values):
    struct.pack_into("<" + fmt, buf, offset, *values)


def wide(buf, offset, capacity, text, length=None):
    """A wide fixed string: u16 length, u16 zero, capacity + 1 UTF-16 units."""
    units = list(text.encode("utf-16-le"))
    count = len(units) // 2
    put(buf, offset, "HH", count if length is None else length, 0)
    buf[offset + 4:offset + 4 + len(units)] = bytes(units)
    assert count <= capacity


def str8(buf, offset, capacity, data, length=None):
    """An 8-bit fixed string: u16 length, capacity + 1 bytes."""
    assert len(data) <= capacity
    put(buf, offset, "H", len(data) if length is None else length)
    buf[offset + 2:offset + 2 + len(data)] = data


def write(name, buf):
    with open(os.path.join(out, name), "wb") as f:
        f.write(buf)


# ---- client status records and the ClientMulti answer --------------------------------

CLIENTS, CONNECTORS, ENTRIES = 1500, 30, 1530
CLIENT_SIZE, CONNECTOR_SIZE = 928, 96160
CLIENTS_AT, CONNECTORS_AT, ORDER_AT = 20, 1392020, 4276820
ANSWER_SIZE = 4279880


def client_at(i):
    return CLIENTS_AT + i * CLIENT_SIZE


def connector_at(i):
    return CONNECTORS_AT + i * CONNECTOR_SIZE


def head(buf, at, name=b"", version=b"", kind=0x80, user="", cpu=0, temp=0, threads=1, name_length=None):
    put(buf, at + 0, "IH", 0x0205, 2)
    str8(buf, at + 6, 50, name, name_length)
    str8(buf, at + 60, 10, version)
    put(buf, at + 74, "B", kind)
    wide(buf, at + 78, 25, user)
    put(buf, at + 140, "B", cpu)
    put(buf, at + 143, "b", temp)
    put(buf, at + 144, "H", threads)


def slot(buf, record_at, index, job=0, status=0, counter=0, memory=0):
    at = record_at + 160 + 96 * index
    put(buf, at + 0, "Q", job)
    put(buf, at + 58, "h", counter)
    put(buf, at + 66, "b", status)
    put(buf, at + 72, "i", memory)


def answer_head(buf, entries, clients, connectors, order):
    put(buf, 0, "H", 0xC106)
    put(buf, 4, "q", 1700000000)
    put(buf, 12, "hhh", entries, clients, connectors)
    for j, value in enumerate(order):
        put(buf, ORDER_AT + 2 * j, "H", value)


def client_list_answer():
    buf = bytearray(ANSWER_SIZE)
    answer_head(buf, 3, 2, 1, [1, 0, 10000] + [0xFFFF] * (ENTRIES - 3))
    buf[2:4] = b"\xab\xcd"
    buf[18:20] = b"\x12\x34"

    c0 = client_at(0)
    head(buf, c0, b"render01", b"8.0.3", 0x80, "Zo\u00eb \u0100", cpu=255, temp=-3, threads=2)
    put(buf, c0 + 75, "B", 1)
    put(buf, c0 + 134, "hhH", 5, -2, 1234)
    put(buf, c0 + 141, "BB", 51, 9)
    put(buf, c0 + 146, "B", 70)
    buf[c0 + 147:c0 + 160] = bytes(range(1, 14))
    slot(buf, c0, 0, job=0x0001E24000050701, status=3, counter=12, memory=16000)
    s0 = c0 + 160
    put(buf, s0 + 8, "ddd", 1.0, 100.0, 2.0)
    put(buf, s0 + 32, "i", 1)
    put(buf, s0 + 40, "i", 100)
    put(buf, s0 + 48, "i", 2)
    put(buf, s0 + 56, "bB", -1, 1)
    put(buf, s0 + 67, "B", 128)
    put(buf, s0 + 76, "i", 2048)
    buf[s0 + 84:s0 + 96] = bytes(range(200, 212))
    slot(buf, c0, 1, job=0x0001E24000050702 + 10000 * 256, status=3)

    c1 = client_at(1)
    head(buf, c1, b"x" * 50, b"8.0.3", 0x80, threads=1, name_length=900)
    slot(buf, c1, 0, status=1, counter=900)

    n0 = connector_at(0)
    head(buf, n0, b"cloud-east", b"8.1", 0x00, threads=12)
    slot(buf, n0, 999, job=999, status=2, memory=77)
    write("clientlist.bin", buf)


def text_key(data):
    return tuple(data)


def random_client_list(rng, index, entries):
    """A random answer and, for every sort asked, the order values in sorted order."""
    buf = bytearray(ANSWER_SIZE)
    values = list(range(CLIENTS)) + [10000 + k for k in range(CONNECTORS)]
    rng.shuffle(values)
    answer_head(buf, entries, rng.randint(0, CLIENTS), rng.randint(0, CONNECTORS), values)

    letters = [b"a", b"A", b"b", b"\xe9", b"~"]
    units = ["A", "a", "\u0100", "\uffff"]
    keys = {}
    for value in values:
        at = client_at(value) if value < 10000 else connector_at(value - 10000)
        name = b"".join(rng.choice(letters) for _ in range(rng.randint(0, 3)))
        version = b"".join(rng.choice(letters) for _ in range(rng.randint(0, 2)))
        user = "".join(rng.choice(units) for _ in range(rng.randint(0, 2)))
        status = rng.choice([0, 3, 127, 128, 255])
        cpu = rng.choice([0, 128, 255])
        memory = rng.choice([-2**31, -5, 0, 7, 2**31 - 1])
        temp = rng.choice([0, 0x7F, 0x80, 0xFF])
        head(buf, at, name, version, 0x80, user, cpu=cpu, temp=temp - 256 if temp > 127 else temp)
        slot(buf, at, 0, status=status - 256 if status > 127 else status, memory=memory)
        keys[value] = {
            0: text_key(name), 2: status, 4: cpu, 5: memory,
            7: tuple(ord(u) for u in user), 8: text_key(version), 9: temp,
        }
    write("sort_%d.bin" % index, buf)

    cases = []
    positions = list(range(entries))
    for column in [0, 1, 2, 3, 4, 5, 7, 8, 9, 99]:
        for direction in [0, 1, 2]:
            if column in keys[values[0]]:
                ranked = sorted(positions, key=lambda p: (keys[values[p]][column], p), reverse=direction != 0)
            else:
                ranked = positions[::-1] if direction == 1 else positions
            cases.append({"column": column, "direction": direction, "order": [values[p] for p in ranked]})
    return {"file": "sort_%d.bin" % index, "entries": entries, "cases": cases}


def sort_cases():
    rng = random.Random(20240605)
    lists = [random_client_list(rng, i, entries) for i, entries in enumerate([1530, 1, 2, 700])]
    with open(os.path.join(out, "sort_cases.json"), "w") as f:
        json.dump(lists, f)


# ---- render application and job settings -------------------------------------------


def render_app(buf, at):
    put(buf, at + 0, "hhB", 2018, 7, 2)
    wide(buf, at + 6, 25, "Blender")
    wide(buf, at + 62, 25, "Cycles")
    wide(buf, at + 118, 25, "kept as it is")
    wide(buf, at + 174, 15, "3D")
    wide(buf, at + 210, 15, "4.1", length=999)
    str8(buf, at + 246, 15, b"50000")


def custom_data_block(entries):
    """count, end, values start and the 4,000 bytes of a custom-data block."""
    headers, values = bytearray(), bytearray()
    encoded = []
    for name, value in entries:
        kind = b"u" if any(ord(c) > 255 for c in value) else b"c"
        data = value.encode("utf-16-be") if kind == b"u" else value.encode("latin-1")
        encoded.append((kind, name.encode("latin-1"), data, len(value)))
    values_start = sum(6 + len(name) for _, name, _, _ in encoded)
    for kind, name, data, length in encoded:
        headers += kind + struct.pack(">HH", values_start + len(values), length) + name + b"\0"
        values += data
    block = bytes(headers + values)
    return len(entries), len(block), values_start, block + bytes(4000 - len(block))


SETTINGS_ENTRIES = [("Renderer", "vray"), ("UserInfo", "Zo\u00eb"), ("Title", "\u0100\u65e5\u672c"), ("userinfo", "x")]


def settings(buf, at):
    put(buf, at + 0, "I", 0xA1B2C3D4)
    put(buf, at + 4, "ddd", 1.0, 250.0, -10.0)
    str8(buf, at + 28, 150, b"1-10,20,30-40x2")
    put(buf, at + 182, "HB", 5, 0x5A)
    count, end, values_start, block = custom_data_block(SETTINGS_ENTRIES)
    put(buf, at + 188, "iii", count, end, values_start)
    buf[at + 200:at + 4200] = block
    put(buf, at + 4200, "?", True)

    put(buf, at + 4204, "I", 0x01020304)
    wide(buf, at + 4208, 25, "alice", length=300)
    wide(buf, at + 4264, 50, "carried")
    wide(buf, at + 4370, 50, "seq010")
    wide(buf, at + 4476, 50, "shot020")
    wide(buf, at + 4582, 50, "v003")
    wide(buf, at + 4688, 50, "Project \u00c4")
    wide(buf, at + 4794, 25, "mail")
    wide(buf, at + 4850, 150, "render01")
    put(buf, at + 5156, "bBHHb", -4, 2, 3, 9, 70)
    for i in range(40):
        entry = at + 5164 + 64 * i
        str8(buf, entry, 50, b"cmd%d" % i)
        put(buf, entry + 54, "BBII", i, 255 - i, 1000 + i, 2000 + i)
    put(buf, at + 7724, "B", 40)
    for i in range(44):
        put(buf, at + 7725 + i, "B", i % 3 == 0)
    for i in range(30):
        entry = at + 7772 + 60 * i
        str8(buf, entry, 50, b"option%d" % i)
        put(buf, entry + 54, "B", i)
        put(buf, entry + 56, "I", 3000 + i)
    put(buf, at + 9572, "B", 30)
    buf[at + 9573:at + 9597] = bytes(range(100, 124))
    buf[at + 9600:at + 9840] = bytes(i % 251 for i in range(240))
    for i in range(15):
        put(buf, at + 9840 + 2 * i, "H", 40000 + i)
    put(buf, at + 9872, "q", 1700000500)
    for i in range(28):
        put(buf, at + 9880 + 4 * i, "i", i * 1000 - 5000)
    buf[at + 9992:at + 10010] = bytes(range(50, 68))


def render_app_and_settings():
    buf = bytearray(264)
    render_app(buf, 0)
    write("renderapp.bin", buf)

    buf = bytearray(10012)
    settings(buf, 0)
    write("settings.bin", buf)

    # The block the model must write for Renderer = vray on an empty block.
    count, end, values_start, block = custom_data_block([("Renderer", "vray")])
    write("customdata_renderer.bin", struct.pack("<iii", count, end, values_start) + block)


# ---- exchange records ---------------------------------------------------------------


def min_info(buf, at, job, queue, flags, user, project, renderer, user_length=None):
    put(buf, at + 0, "Qq", job, 1699999999)
    put(buf, at + 16, "iBB", queue, flags, 0x77)
    wide(buf, at + 22, 25, user, user_length)
    wide(buf, at + 78, 50, project)
    wide(buf, at + 184, 25, renderer)
    wide(buf, at + 240, 25, "carried")


def job_list_answer():
    buf = bytearray(15392020)
    put(buf, 0, "H", 0xC706)
    put(buf, 4, "q", 1700001000)
    put(buf, 12, "h", 3)
    min_info(buf, 16, 0x0001E24000050701, 0, 2, "alice", "Project \u00c4", "Blender")
    min_info(buf, 16 + 296, 42, 1, 16, "b" * 25, "p", "r", user_length=1000)
    min_info(buf, 16 + 2 * 296, 0xFFFFFFFFFFFFFFFF, 2, 5, "", "", "")
    put(buf, 15392016, "hB", 7, 3)
    write("joblist.bin", buf)


def global_info():
    buf = bytearray(73476)
    put(buf, 0, "H", 0xC503)
    put(buf, 4, "qh", 1700002000, -1)
    put(buf, 16, "fq", 2.5, 1700002100)
    put(buf, 28, "H", 17)
    put(buf, 32, "II", 3600, 0xCAFEBABE)
    for table, at in enumerate([40, 17448, 34856]):
        entry = at + 116 * 149
        put(buf, entry, "iHBB", -table, 500 + table, 1, 2)
        wide(buf, entry + 8, 50, "group%d" % table)
        put(buf, entry + 114, "H", 60000)
        put(buf, at + 17400, "II", 150, table)
    buf[52264:53864] = bytes(i % 256 for i in range(1600))
    entry = 53864 + 196 * 99
    wide(buf, entry, 25, "left")
    wide(buf, entry + 56, 25, "right", length=400)
    put(buf, 53864 + 19600, "H", 99)
    put(buf, 53864 + 19604, "q", 1700002200)
    write("globalinfo.bin", buf)


def user_settings():
    buf = bytearray(1000)
    wide(buf, 0, 100, "Alice \u0100")
    str8(buf, 206, 100, b"alice@example.com")
    str8(buf, 310, 50, b"carried")
    put(buf, 364, "B", 9)
    str8(buf, 366, 100, b"\\\\server\\share")
    str8(buf, 470, 50, b"X:")
    wide(buf, 524, 50, "artists")
    wide(buf, 630, 50, "alice", length=777)
    str8(buf, 736, 50, b"carried too")
    put(buf, 790, "??qqH", True, False, 1600000000, 1700000000, 4242)
    for at, size in [(810, 20), (830, 20), (850, 20), (870, 4), (874, 20), (894, 20), (914, 20), (935, 5), (940, 60)]:
        buf[at:at + size] = bytes((at + i) % 256 for i in range(size))
    put(buf, 934, "?", True)
    write("usersettings.bin", buf)


def requests():
    buf = bytearray(488)
    put(buf, 8, "H", 0xC605)
    put(buf, 477, "B", 255)
    write("joblistrequest_fresh.bin", buf)

    put(buf, 0, "q", 1700000123)
    wide(buf, 10, 75, "frame")
    wide(buf, 166, 50, "proj")
    wide(buf, 272, 25, "bob")
    wide(buf, 328, 25, "Blender")
    put(buf, 477, "BB", 5, 3)
    put(buf, 480, "Q", 0x1122334455667788)
    write("joblistrequest.bin", buf)

    buf = bytearray(80044)
    put(buf, 0, "HHH", 0xCA01, 3, 0xFFFF)
    put(buf, 8, "QQQ", 1, 2, 0x0001E24000050701)
    put(buf, 80008, "B", 7)
    put(buf, 80012, "Q", 0xDEADBEEF)
    write("jobcommand.bin", buf)

    buf = bytearray(100032)
    put(buf, 0, "HHHH", 0x0905, 1, 2, 0xFFFF)
    put(buf, 8, "QQ", 5, 6)
    put(buf, 80008 + 4, "d", 10.0)
    put(buf, 80008 + 5162, "b", 50)
    put(buf, 90020 + 4, "d", 1.0)
    put(buf, 90020 + 5162, "b", 1)
    write("jobsettingsend.bin", buf)


# ---- job basics and job send records ---------------------------------------------

BASICS_SIZE, SEND_SIZE = 29184, 77468
SETTINGS_AT = 24980
SUBMIT_AT = SETTINGS_AT + 4204
COUNT_AT, STARTS_AT, NAMES_AT, EXTS_AT, POOL_AT, USED_AT = 8377, 8378, 8578, 8778, 8978, 24978


def basics_cleared(buf):
    """A job basics record as clearing leaves it: one frame, OS 1, four frame digits."""
    put(buf, 0, "HH", 0x0408, 1)
    put(buf, 20, "B", 1)
    put(buf, 3255, "B", 4)
    put(buf, SETTINGS_AT + 4, "dd", 1.0, 1.0)
    put(buf, SETTINGS_AT + 182, "H", 1)


def channels(buf, entries, count=None, used=None, stale=""):
    """The channel pool: each (name, extension) in turn, texts without terminators.
    `stale` is the pool text before an edit: its units past the new end stay."""
    text = ""
    for i, (name, ext) in enumerate(entries):
        put(buf, STARTS_AT + 2 * i, "h", len(text))
        put(buf, NAMES_AT + 2 * i, "h", len(name))
        put(buf, EXTS_AT + 2 * i, "h", len(ext))
        text += name + ext
    data = (text + stale[len(text):]).encode("utf-16-le")
    buf[POOL_AT:POOL_AT + len(data)] = data
    put(buf, COUNT_AT, "B", len(entries) if count is None else count)
    put(buf, USED_AT, "H", len(text) if used is None else used)


TWO_CHANNELS = [("C:\\out\\beauty.", ".exr"), ("C:\\out\\depth.", ".tif")]


def job_basics():
    write("jobbasics_fresh.bin", basics_fresh())

    buf = basics_fresh()
    render_app(buf, 22)
    put(buf, 22 + 210, "H", 3)  # the renderer version as a farm server writes it
    wide(buf, 286, 150, "cam_main")
    wide(buf, 592, 150, "beauty")
    wide(buf, 898, 100, "rgba")
    put(buf, 2228, "HH", 1920, 1080)
    put(buf, 2272, "b", 2)
    put(buf, 3132, "Q", 0x0001E24000050701)
    put(buf, 3140, "BB", 7, 2)
    put(buf, 3142, "BB", 11, 12)
    str8(buf, 3174, 50, b"SG-1234")
    wide(buf, 3284, 500, "P:\\project1\\scenes\\shot010.mb")
    wide(buf, 6302, 500, "C:\\out\\")
    wide(buf, 7308, 250, "beauty.####.exr")
    wide(buf, 8320, 25, ".exr")
    put(buf, SETTINGS_AT + 4, "ddd", 1.0, 100.0, 0.0)
    put(buf, SETTINGS_AT + 182, "H", 2)
    channels(buf, TWO_CHANNELS)
    write("jobbasics_channels.bin", buf)

    old = "".join(n + e for n, e in TWO_CHANNELS)
    shrunk = bytearray(buf)
    channels(shrunk, [(TWO_CHANNELS[0][0], ".ex"), TWO_CHANNELS[1]], stale=old)
    write("jobbasics_channels_shrunk.bin", shrunk)
    grown = bytearray(buf)
    channels(grown, [TWO_CHANNELS[0], ("C:\\render\\depth_pass.", ".tif")])
    write("jobbasics_channels_grown.bin", grown)

    # Counts and positions no farm server writes, and texts longer than their room.
    bad = basics_fresh()
    wide(bad, 3284, 500, "P:\\scene.mb", length=2000)
    put(bad, 3141, "B", 200)
    channels(bad, [("abcde", ""), ("x", ".exr"), ("y" * 5, ".tif"), ("z", ""), ("w", ".png")], count=255, used=65535)
    put(bad, STARTS_AT + 2 * 1, "h", -3)
    put(bad, NAMES_AT + 2 * 2, "h", 600)
    put(bad, STARTS_AT + 2 * 3, "h", 7990)
    put(bad, NAMES_AT + 2 * 3, "h", 20)
    put(bad, NAMES_AT + 2 * 4, "h", -4)
    write("jobbasics_badchannels.bin", bad)
    clamped = bytearray(bad)
    put(clamped, 3284, "H", 500)
    put(clamped, 3141, "B", 30)
    put(clamped, COUNT_AT, "B", 100)
    put(clamped, USED_AT, "H", 7999)
    write("jobbasics_badchannels_clamped.bin", clamped)


def basics_fresh():
    buf = bytearray(BASICS_SIZE)
    basics_cleared(buf)
    return buf


def job_send():
    """A new job send record; the three times that depend on the clock stay 0."""
    buf = bytearray(SEND_SIZE)
    basics_cleared(buf)
    put(buf, 4, "HHHHHH", 0x050B, 1, 0x0612, 1, 0x070B, 1)
    wide(buf, SETTINGS_AT + 4208, 25, "none")
    for at in (4370, 4476, 4582):
        wide(buf, SETTINGS_AT + at, 50, "<auto>")
    put(buf, SETTINGS_AT + 5158, "HHb", 10, 25, 50)
    for index, value in ((0, 5), (1, 1500), (5, 30), (6, 30)):
        put(buf, SETTINGS_AT + 9880 + 4 * index, "i", value)
    put(buf, 35060, "B", 1)
    wide(buf, 53064, 250, "none")
    put(buf, 75960, "ii", -1, 1)
    put(buf, 77254, "H", 20)
    put(buf, 77316, "qqiiii", -9999, -9999, 1, 1, 1, 0)
    put(buf, 77348, "i", -1)
    put(buf, 77406, "H", 7200)
    put(buf, 77416, "i", 1)
    write("jobsend_fresh.bin", buf)

    # A sequence 1..100 step 2 with two images per frame; 30 frames done.
    seq = bytearray(buf)
    put(seq, SETTINGS_AT + 4, "ddd", 1.0, 100.0, 0.0)
    put(seq, SETTINGS_AT + 182, "H", 2)
    put(seq, 2272, "b", 2)
    put(seq, 75920, "i", 30)
    wide(seq, 53064, 250, "X:\\jobs\\A1")
    write("jobsend_sequence.bin", seq)


client_list_answer()
sort_cases()
job_basics()
job_send()
render_app_and_settings()
job_list_answer()
global_info()
user_settings()
requests()
