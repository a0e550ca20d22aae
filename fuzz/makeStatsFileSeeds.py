#!/usr/bin/env python3
"""Writes the seeds of the container, server, daily and client statistics fuzz targets
(fuzz/corpus/container/, serverstats/, dailystats/, clientstats/): each input is a plan,
packed as the target's plan struct, or for the container target a file or a plan of one, and
one seed stands for each way a file is taken or refused. A seed whose name starts with
"refused_" holds a file the reader refuses; the others hold whole files only (sound seeds).

Usage: fuzz/makeStatsFileSeeds.py   (replaces the seeds of the four targets)
"""

import gzip
import struct
import zlib

from makeNetworkSeeds import patch, patches, write


# ---- The container (fuzz/fuzzContainer.h): ContainerPlan

PLAIN, WRONG_TAG, WRONG_CHECK_VALUE, WRONG_LENGTH, TWO_MEMBERS, NAME_FIELD, WRONG_LAST_CHECK_VALUE = \
    1, 2, 4, 8, 16, 32, 64
DAMAGED_DATA, DAMAGED_LAST_HEADER = 128, 256


def container(choices=0, cut=0, extra=0, split=0, damage_at=0):
    return struct.pack("<HBHHH", choices, cut, extra, split, damage_at)


# ---- The container target: a file as it is, or "plan", a ContainerPlan, the template's 64 KiB
# pieces behind the input's other bytes, and those bytes.

TAG = b"kqZP"


def buffer_header(type_id, data_size):
    return struct.pack("<Ii", type_id, data_size) + bytes(24)


def member(content):
    return gzip.compress(content, mtime=0)


def planned(box, bulk, content):
    return b"plan" + box + bytes([bulk]) + content


RECORD = TAG + bytes(i % 256 for i in range(4096))
BUFFER = TAG + buffer_header(0xDD02, 200) + bytes(range(200))
BUFFER_HEAD = TAG + buffer_header(0xDD02, 64) + bytes(range(64))
# A header with every optional field: extra field, file name, comment, header CRC.
FIELDS_HEADER = b"\x1f\x8b\x08\x1e" + bytes(6) + struct.pack("<H", 4) + b"KQ\x00\x00" + b"farmclient.kqz\0comment\0"
FIELDS_HEADER += struct.pack("<H", zlib.crc32(FIELDS_HEADER) & 0xFFFF)
RAW_DEFLATE = zlib.compressobj(6, zlib.DEFLATED, -15)
RECORD_WITH_FIELDS = FIELDS_HEADER + RAW_DEFLATE.compress(RECORD) + RAW_DEFLATE.flush() + \
    struct.pack("<II", zlib.crc32(RECORD), len(RECORD))


def trailer_changed(file, crc=0, length=0):
    crc_now, length_now = struct.unpack("<II", file[-8:])
    return file[:-8] + struct.pack("<II", crc_now ^ crc, length_now ^ length)


CONTAINER_SEEDS = {
    "buffer.gz": member(BUFFER),
    "buffer_two_members.gz": member(BUFFER[:100]) + member(BUFFER[100:]),
    "header_only.gz": member(TAG + buffer_header(0xA203, 0)),
    "plain": TAG + buffer_header(0xDD02, 16) + bytes(16),
    "record.gz": member(RECORD),
    "record_empty_member_after.gz": member(RECORD) + member(b""),
    "record_header_fields.gz": RECORD_WITH_FIELDS,
    "record_zeros_after.gz": member(RECORD) + bytes(64),
    # Planned: content past the 512 KiB the reader inflates at a time for small reads (with 16
    # pieces, past the 1 MiB a buffer loads at a time too), in one member or two.
    "plan_buffer_bulk": planned(container(), 12, BUFFER_HEAD[4:]),
    "plan_buffer_bulk_two_members": planned(container(TWO_MEMBERS, split=6), 12, BUFFER_HEAD[4:]),
    "plan_buffer_bulk_name_field": planned(container(NAME_FIELD), 16, BUFFER_HEAD[4:]),
    "plan_record": planned(container(), 0, RECORD[4:]),
    # The second member's content fills 512 KiB to the byte, its trailer cut: zlib's gzread, its
    # inflated bytes filled exactly, took it for whole.
    "refused_plan_buffer_bulk_two_members_cut": planned(container(TWO_MEMBERS, cut=4, split=6), 12, BUFFER_HEAD[4:]),
    "refused_record_cut.gz": member(RECORD)[:-3],
    "refused_record_wrong_check_value.gz": trailer_changed(member(RECORD), crc=1),
    "refused_record_wrong_length.gz": trailer_changed(member(RECORD), length=1),
    "refused_record_wrong_last_check_value.gz": member(RECORD[:2000]) + trailer_changed(member(RECORD[2000:]), crc=1),
}


# ---- The server statistics target: ServerStatsPlan of fuzz/serverStatsFuzzer.cpp

DAYS, MONTHS, YEARS = range(3)
BLOCK_END = 3  # the patches' area of the save times, carried bytes and load mark


def entry(table=DAYS, index=0, old_counters=(0, 0, 0), job_buffer=0):
    return struct.pack("<BH3II", table, index, *old_counters, job_buffer)


def server(crc_off=0, size_off=0, entries=(), block_patches=()):
    given = list(entries) + [entry(index=i) for i in range(len(entries), 4)]
    return struct.pack("<Bh", crc_off, size_off) + b"".join(given) + patches(4, block_patches)


LAST_ENTRIES = [entry(DAYS, 959, (7, 0, 9), 5000), entry(MONTHS, 959, (0, 8, 0), 3073),
                entry(YEARS, 959, (1, 2, 3), 3072), entry(MONTHS, 0, (0, 0, 0), 0xFFFFFFFF)]

SERVER_SEEDS = {
    "template": server(),
    "last_entries": server(entries=LAST_ENTRIES),
    "load_mark_set": server(block_patches=[patch(BLOCK_END, 48, b"\x01")]),
    "refused_crc": server(crc_off=1, entries=LAST_ENTRIES),
    "refused_short": server(size_off=-1),
    "refused_long": server(size_off=1),
}


# ---- The daily statistics target: DailyFilePlan of fuzz/dailyStatsFuzzer.cpp, one or two files

A203, A202, A201, NO_TYPE, A204 = range(5)
HEADER, RECORDS = 0, 1  # the patches' areas


def daily(type_id=A203, records=(), box=None, file_patches=(), bulk=0):
    """bulk: records of the target's own template after the planned ones (71 take the content
    past the 512 KiB the reader inflates at a time for small reads)."""
    records = list(records)
    assert len(records) <= 6
    given = [struct.pack("<BH", kind, length) for kind, length in records]
    given += [struct.pack("<BH", 0, 0)] * (6 - len(records))
    return (box or container()) + struct.pack("<BB", type_id, len(records)) + b"".join(given) + \
        patches(3, file_patches) + bytes([bulk])


# One record of each list, one of a type no list takes; names empty, full, too long.
EVERY_TYPE = [(0, 5), (1, 50), (2, 60), (7, 3), (1, 0)]

DAILY_SEEDS = {
    "every_type": daily(records=EVERY_TYPE),
    "older_layout": daily(A202, EVERY_TYPE),
    "no_records": daily(),
    "plain": daily(records=EVERY_TYPE, box=container(PLAIN)),
    "two_members_inside_a_record": daily(records=EVERY_TYPE, box=container(TWO_MEMBERS, split=3)),
    "name_field": daily(records=EVERY_TYPE[:2], box=container(NAME_FIELD)),
    "names_patched": daily(records=EVERY_TYPE, file_patches=[patch(RECORDS, 1, b"\xff"), patch(RECORDS, 7408 + 4, b"\0\0")]),
    # Content past the 512 KiB the reader inflates at a time, in one member (past 1 MiB, or not)
    # and in two split inside the bulk: the second member behind 256 KiB, or behind 512 KiB (pieces:
    # tag, header, each planned record as two, the bulk's records); so that a fault of the last
    # trailer is one choice away from being met after more than 512 KiB came.
    "bulk": daily(records=EVERY_TYPE, bulk=150),
    "bulk_older_layout": daily(A202, EVERY_TYPE[:2], bulk=127),
    "bulk_two_members": daily(records=EVERY_TYPE, box=container(TWO_MEMBERS, split=50), bulk=80),
    "bulk_two_members_split_late": daily(records=EVERY_TYPE, box=container(TWO_MEMBERS, split=86), bulk=80),
    "refused_old_version": daily(A201, EVERY_TYPE),
    "refused_no_type": daily(NO_TYPE, EVERY_TYPE),
    "refused_unknown_type": daily(A204, EVERY_TYPE),
    "refused_record_cut_short": daily(records=EVERY_TYPE, box=container(extra=100)),
    "refused_plain_cut": daily(records=EVERY_TYPE, box=container(PLAIN, cut=1)),
    "refused_wrong_tag": daily(records=EVERY_TYPE, box=container(WRONG_TAG)),
    "refused_wrong_check_value": daily(records=EVERY_TYPE, box=container(WRONG_CHECK_VALUE)),
    "refused_wrong_length": daily(records=EVERY_TYPE, box=container(WRONG_LENGTH)),
    # The last record alone in a second member (pieces: tag, header, each record as two).
    "refused_wrong_last_check_value": daily(records=EVERY_TYPE,
                                            box=container(TWO_MEMBERS | WRONG_LAST_CHECK_VALUE, split=10)),
    "refused_check_value_cut": daily(records=EVERY_TYPE, box=container(cut=3)),
    "refused_stream_cut": daily(records=EVERY_TYPE, box=container(cut=60)),
    # The same model reads a second file: nothing of the first may stay.
    "then_older_layout": daily(records=EVERY_TYPE) + daily(A202, [(2, 9), (0, 1)]),
    "refused_after_one_read": daily(records=EVERY_TYPE) + daily(records=EVERY_TYPE, box=container(cut=1)),
}


# ---- The client statistics target: ClientStatsPlan of fuzz/clientStatsFuzzer.cpp

A103, A102, A101 = range(3)
ERROR_TEXT = 3  # the patches' area of the error text's and padding's bytes


def day(index=0, day_set=1, number=20000, sample=0, hour=0, status=(0,) * 8, successful=(0,) * 8):
    return struct.pack("<BBiHB8b8b", index, day_set, number, sample, hour, *status, *successful)


def client(structure=A103, missing=0, days=(), box=None, image_patches=()):
    days = list(days) + [day()] * (3 - len(days))
    return (box or container()) + struct.pack("<BH", structure, missing) + b"".join(days) + \
        patches(4, image_patches)


# The first, a middle and the last day; slots in use from none to all eight.
DAYS_PLANNED = [day(0, 1, 19000, 0, 0, (0, 1, -1, 3, 0, 0, 0, 0), (1, -1, 0, 0, 0, 0, 0, 0)),
                day(90, 0, 19090, 1440, 12, (5,) * 8, (1,) * 8),
                day(179, 255, -1, 2879, 23, (-1,) + (1,) * 7, (-128,) * 8)]

CLIENT_SEEDS = {
    # The plan's other bytes zero: the image of the template, day 0 planned with every slot in use.
    "container_plan_only": container(),
    "three_days": client(days=DAYS_PLANNED),
    "older_structure": client(A102, days=DAYS_PLANNED),
    "plain": client(days=DAYS_PLANNED, box=container(PLAIN)),
    "two_members": client(days=DAYS_PLANNED, box=container(TWO_MEMBERS, split=181)),
    "name_field": client(box=container(NAME_FIELD)),
    "days_patched": client(days=DAYS_PLANNED, image_patches=[patch(1, 12 + 76 * 7, b"\x80"),
                                                             patch(ERROR_TEXT, 0, b"\xff\xff")]),
    "refused_structure": client(A101, days=DAYS_PLANNED),
    "refused_image_short": client(missing=1),
    "refused_image_longer": client(box=container(extra=1)),
    "refused_plain_cut": client(box=container(PLAIN, cut=1)),
    "refused_wrong_tag": client(box=container(WRONG_TAG)),
    "refused_wrong_check_value": client(box=container(WRONG_CHECK_VALUE)),
    "refused_wrong_length": client(box=container(WRONG_LENGTH)),
    # The error text's bytes alone in a second member (pieces: tag, structure id, 180 day
    # headers, 179 bodies whole and the planned day's in 54 chunks, the error text, the extra).
    "refused_wrong_last_check_value": client(box=container(TWO_MEMBERS | WRONG_LAST_CHECK_VALUE, split=415)),
    "refused_check_value_cut": client(box=container(cut=4)),
    "refused_stream_cut": client(box=container(cut=200)),
}


if __name__ == "__main__":
    write("container", CONTAINER_SEEDS)
    write("serverstats", SERVER_SEEDS)
    write("dailystats", DAILY_SEEDS)
    write("clientstats", CLIENT_SEEDS)
