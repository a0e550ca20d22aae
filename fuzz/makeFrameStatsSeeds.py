#!/usr/bin/env python3
"""Writes the seeds of the frame-statistics fuzz target (fuzz/corpus/framestats/): each input
is up to two plans, packed as the target's FilePlan, and one seed stands for each way a file
is read or refused. A seed whose name starts with "refused_" holds a file the reader refuses.

Usage: fuzz/makeFrameStatsSeeds.py   (replaces the target's seeds)
"""

import struct
import sys

sys.dont_write_bytecode = True  # no cache of the module below left in the tree
from makeNetworkSeeds import patch, patches, u16, write  # noqa: E402

CURRENT, OLDER = 0, 1
CURRENT_SIZE, OLDER_SIZE, CHUNK = 120, 100, 4096
CLIENT_AT = 12


def frame_file(kind=CURRENT, records=3, size_off=0, client_lengths=0, given=()):
    """A file's plan; a patch's offset counts from the file's start."""
    return struct.pack("<BHbB", kind, records, size_off, client_lengths) + patches(6, given)


SEEDS = {
    "current": frame_file(),
    "current_many": frame_file(records=5000, client_lengths=20),
    "older": frame_file(OLDER, 7),
    # Three whole chunks of older records and a fourth of one record.
    "older_chunks": frame_file(OLDER, 3 * CHUNK + 1),
    # 600 bytes fit both record sizes: read as current records.
    "older_read_as_current": frame_file(OLDER, 6),
    # Client names of their full capacity, one longer, and the longest a length can say.
    "client_names_at_and_beyond_capacity": frame_file(OLDER, 3, given=[
        patch(0, CLIENT_AT, u16(47)),
        patch(0, OLDER_SIZE + CLIENT_AT, u16(48)),
        patch(0, 2 * OLDER_SIZE + CLIENT_AT, u16(0xFFFF)),
    ]),
    "refused_empty": frame_file(records=0),
    "refused_size": frame_file(records=3, size_off=1),
    # A file read, then one refused, and the other way round.
    "refused_after_one_read": frame_file(OLDER, CHUNK + 1) + frame_file(records=2, size_off=-1),
    "refused_then_read": frame_file(records=1, size_off=5) + frame_file(OLDER, 3),
}

if __name__ == "__main__":
    write("framestats", SEEDS)
