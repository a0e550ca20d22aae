#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets of the farm server's answers (fuzz/corpus/answer/,
joblist/, userlist/ and clientlist/): each input is a plan, packed as the target's
AnswerPlan, and one seed stands for each way an answer is read, taken or refused. A seed whose
name starts with "refused_" holds an answer the reader refuses; the others hold whole answers
only (sound seeds).

Usage: fuzz/makeNetworkSeeds.py   (replaces the seeds of both targets)
"""

import pathlib
import shutil
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def patch(area=0, offset=0, data=b""):
    """A FuzzPatch: up to four bytes at an offset of an area (the target names its areas)."""
    assert len(data) <= 4 and offset < 1 << 30
    return struct.pack("<IB4s", area << 30 | offset, len(data), data)


def patches(count, given):
    return b"".join(given) + patch() * (count - len(given))


def u16(value):
    return struct.pack("<H", value)


# ---- The answer target: AnswerPlan of fuzz/answerFuzzer.cpp, then the data block's bytes.

STATUS_CODE, EXACT_TARGET, SMALL_TARGET, WORK_BUFFER, GLOBAL_INFO = range(5)
PASSWORD = 0x80
COMPRESSED, SCRAMBLED, LAST_BYTE_MISSING = 1, 2, 4
INPUT_BYTES, GLOBAL_INFO_RECORD = 0, 1
DT_CLIENT_MULTI, DT_STATUS_ID, DT_USER_LIST, DT_GLOBAL_INFO, DT_JOB_LIST = 2, 10, 21, 24, 26

# Offsets in the global-information record (KQ_DataTypes/records/kqGlobalInfo.h).
LISTS_AT, LIST_SIZE, LIST_ENTRY_SIZE, LIST_NAME_AT = 40, 17408, 116, 8
BLOCK_AT, BLOCK_ENTRY_SIZE, BLOCK_TEXT_AT = 53864, 196, (0, 56)


def answer(request, data_type, data=b"", encoding=0, content=INPUT_BYTES, length_off=0, crc_off=0,
           adler_off=0, size_raw_off=0, size_wire_off=0, cut=0, header=(), data_patches=()):
    plan = struct.pack("<BBBBhBBbbH", request, encoding, data_type, content, length_off, crc_off, adler_off,
                       size_raw_off, size_wire_off, cut)
    return plan + patches(2, header) + patches(4, data_patches) + data


TEXT = b"The farm's answer, long enough to travel compressed. " * 6

ANSWER_SEEDS = {
    "status_success": answer(STATUS_CODE, DT_STATUS_ID, bytes([1, 0, 0, 0, 0, 0])),
    "status_refused": answer(STATUS_CODE, DT_STATUS_ID, bytes([11, 0, 0, 0, 0, 0])),
    "status_partly": answer(STATUS_CODE, DT_STATUS_ID, bytes([14, 0, 3, 0, 2, 0])),
    "status_scrambled": answer(STATUS_CODE | PASSWORD, DT_STATUS_ID, bytes([12, 0, 0, 0, 0, 0]), SCRAMBLED),
    "refused_no_data": answer(EXACT_TARGET, DT_USER_LIST, encoding=COMPRESSED),
    "raw_plain": answer(EXACT_TARGET, DT_USER_LIST, b"thirty bytes of plain data...."),
    "raw_compressed": answer(EXACT_TARGET | PASSWORD, DT_USER_LIST, TEXT, COMPRESSED | SCRAMBLED),
    "refused_raw_size_off": answer(EXACT_TARGET, DT_USER_LIST, TEXT, COMPRESSED, size_raw_off=-1),
    "refused_raw_cut_short": answer(EXACT_TARGET, DT_USER_LIST, TEXT, COMPRESSED, cut=9),
    "refused_raw_stream_patched": answer(EXACT_TARGET, DT_USER_LIST, TEXT, COMPRESSED, data_patches=[patch(3, 20, b"\xff")]),
    # Plain data beyond the 1,024 bytes the CRC-32 covers, whole and without its last byte.
    "raw_plain_long": answer(EXACT_TARGET, DT_USER_LIST, TEXT, length_off=1200),
    "refused_raw_plain_long_last_byte_missing": answer(EXACT_TARGET, DT_USER_LIST, TEXT, LAST_BYTE_MISSING,
                                               length_off=1200),
    "refused_work_buffer_plain_long_last_byte_missing": answer(WORK_BUFFER, DT_JOB_LIST, TEXT, LAST_BYTE_MISSING,
                                                       length_off=1200),
    "refused_small_target": answer(SMALL_TARGET, DT_CLIENT_MULTI, TEXT[:24]),
    "work_buffer": answer(WORK_BUFFER | PASSWORD, DT_JOB_LIST, TEXT, COMPRESSED | SCRAMBLED),
    "refused_work_buffer_wrong_crc": answer(WORK_BUFFER, DT_JOB_LIST, TEXT, COMPRESSED, crc_off=1),
    "refused_header_cut": answer(EXACT_TARGET, DT_USER_LIST, TEXT[:20], cut=140),
    "refused_header_older_version": answer(EXACT_TARGET, DT_USER_LIST, TEXT[:20], header=[patch(0, 0, u16(0x0D05))]),
    "global_info": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED, content=GLOBAL_INFO_RECORD),
    "global_info_scrambled": answer(GLOBAL_INFO | PASSWORD, DT_GLOBAL_INFO, encoding=COMPRESSED | SCRAMBLED,
                                    content=GLOBAL_INFO_RECORD),
    # Texts of their full capacity, at the first and last places each kind of text takes.
    "global_info_full_texts": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED, content=GLOBAL_INFO_RECORD,
                                     data_patches=[
                                         patch(0, LISTS_AT + LIST_NAME_AT, u16(50)),
                                         patch(0, LISTS_AT + 2 * LIST_SIZE + 149 * LIST_ENTRY_SIZE + LIST_NAME_AT,
                                               u16(50)),
                                         patch(0, BLOCK_AT + BLOCK_TEXT_AT[0], u16(25)),
                                         patch(0, BLOCK_AT + 99 * BLOCK_ENTRY_SIZE + BLOCK_TEXT_AT[1], u16(25)),
                                     ]),
    # Texts one longer than their capacity, and the longest a length can say.
    "global_info_texts_beyond_capacity": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED,
                                                content=GLOBAL_INFO_RECORD, data_patches=[
                                                    patch(0, LISTS_AT + LIST_NAME_AT, u16(51)),
                                                    patch(0, BLOCK_AT + BLOCK_TEXT_AT[1], u16(0xFFFF)),
                                                ]),
    "refused_global_info_wrong_crc": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED, content=GLOBAL_INFO_RECORD,
                                    crc_off=0x20),
    "refused_global_info_wrong_check_value": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED,
                                            content=GLOBAL_INFO_RECORD, adler_off=1),
    "refused_global_info_other_version": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED, content=GLOBAL_INFO_RECORD,
                                        data_patches=[patch(0, 0, u16(0xC502))]),
    "refused_global_info_short": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=COMPRESSED, content=GLOBAL_INFO_RECORD,
                                length_off=-1),
    "refused_global_info_as_status": answer(GLOBAL_INFO, DT_STATUS_ID, bytes([1, 0, 0, 0, 0, 0])),
    "refused_global_info_plain_last_byte_missing": answer(GLOBAL_INFO, DT_GLOBAL_INFO, encoding=LAST_BYTE_MISSING,
                                                  content=GLOBAL_INFO_RECORD),
}

# ---- The job-list target: up to three AnswerPlans of fuzz/jobListFuzzer.cpp.

WRONG_CHECK_VALUE, STREAM_CUT, BYTE_AFTER_STREAM = 1, 2, 4
MIN_INFO, BASICS, NO_CLIENT_DATA, SEND = 0, 1, 2, 3
LEAD, ENTRIES, TAIL, RECORDS = range(4)
# An entry's size; where its user, project and renderer texts start, and their capacities.
ENTRY_SIZE = 296
ENTRY_TEXTS = ((22, 25), (78, 50), (184, 25))
SEND_SIZE = 77468


def job_list(count=8, jobs=range(1, 9), status=(1, 2, 4, 8, 16, 1, 2, 1), data_class=MIN_INFO, records=(),
             job_count=None, faults=0, size_off=0, given=(), relist=False):
    """relist: the entries name the jobs the earlier answers named first, then `jobs`."""
    jobs, records = list(jobs), list(records)
    assert len(jobs) <= 8 and len(records) <= 4
    return struct.pack("<BbhhBB8s8s4s", faults, size_off, count, len(records) if job_count is None else job_count,
                       data_class, len(records), bytes(jobs), bytes(status), bytes(records)) + patches(4, given) + \
        bytes([relist])


HOLDING = job_list(data_class=BASICS, records=[1, 2])

JOB_LIST_SEEDS = {
    "min_info_only": job_list(),
    "no_jobs": job_list(count=0, jobs=[]),
    "basics": HOLDING,
    "send": job_list(data_class=SEND, records=[3, 1]),
    "no_client_data": job_list(data_class=NO_CLIENT_DATA),
    "many_entries_of_one_held_job": job_list(count=3000, jobs=[0, 0, 5], data_class=BASICS, records=[0]),
    "same_job_twice": job_list(data_class=SEND, records=[2, 2]),
    "record_of_unlisted_job": job_list(count=2, data_class=BASICS, records=[7, 40]),
    # The first entry's texts of their full capacity, and the record's last byte set.
    "full_texts": job_list(data_class=SEND, records=[1], given=[
        patch(ENTRIES, at, u16(capacity)) for at, capacity in ENTRY_TEXTS
    ] + [patch(RECORDS, SEND_SIZE - 1, b"\x7f")]),
    # The second entry's texts one longer than their capacity, the third's user the longest a
    # length can say: taken, clamped.
    "texts_beyond_capacity": job_list(data_class=SEND, records=[2], given=[
        patch(ENTRIES, ENTRY_SIZE + at, u16(capacity + 1)) for at, capacity in ENTRY_TEXTS
    ] + [patch(ENTRIES, 2 * ENTRY_SIZE + ENTRY_TEXTS[0][0], u16(0xFFFF))]),
    # A list that holds records, then answers that change it.
    "update": HOLDING + job_list(count=5, jobs=[2, 5, 6, 7, 8], data_class=BASICS, records=[2, 5])
    + job_list(count=3, jobs=[5, 6, 2], data_class=SEND, records=[6, 2]),
    # Answers that bring the records of jobs the list holds again, of the same kind: rewritten
    # in place.
    "basics_rewritten": job_list(data_class=BASICS, records=[1, 2, 3])
    + job_list(data_class=BASICS, records=[3, 2, 1]) + job_list(data_class=BASICS, records=[2]),
    "send_rewritten": job_list(data_class=SEND, records=[1, 2])
    + job_list(data_class=SEND, records=[2, 1]) + job_list(data_class=SEND, records=[1, 2]),
    # Jobs an answer no longer lists, listed again by the next: held by their basics, by their
    # full record or by their entry alone, dropped by an answer of each data class, and listed
    # again by one without their records or with a record of the other kind (beside a held
    # job's record rewritten).
    "dropped_basics_by_send_relisted": job_list(data_class=BASICS, records=[7, 8])
    + job_list(count=6, data_class=SEND, records=[1]) + job_list(relist=True),
    "dropped_send_by_basics_relisted": job_list(data_class=SEND, records=[7, 8])
    + job_list(count=6, data_class=BASICS, records=[1]) + job_list(data_class=BASICS, records=[1, 7], relist=True),
    "dropped_basics_by_min_info_relisted": job_list(data_class=BASICS, records=[1, 8])
    + job_list(count=6, jobs=range(2, 8)) + job_list(data_class=SEND, records=[8], relist=True),
    "dropped_send_by_no_client_data_relisted": job_list(data_class=SEND, records=[2, 3])
    + job_list(count=4, jobs=range(4, 8), data_class=NO_CLIENT_DATA) + job_list(relist=True),
    "dropped_entries_by_basics_relisted": job_list()
    + job_list(count=4, data_class=BASICS, records=[1]) + job_list(data_class=BASICS, records=[1, 8], relist=True),
    # A list that holds records, then an update it must refuse whole, one for each check.
    "refused_check_value": HOLDING + job_list(data_class=BASICS, records=[2, 1], faults=WRONG_CHECK_VALUE),
    "refused_announced_size": HOLDING + job_list(data_class=BASICS, records=[2], size_off=1),
    "refused_counted_size": HOLDING + job_list(data_class=BASICS, records=[1, 2], job_count=3),
    "refused_stream_cut": HOLDING + job_list(data_class=BASICS, records=[1], faults=STREAM_CUT | 0x30),
    "refused_byte_after_stream": HOLDING + job_list(data_class=BASICS, records=[2], faults=BYTE_AFTER_STREAM),
    "refused_version": HOLDING + job_list(given=[patch(LEAD, 0, u16(0xC705))]),
    "refused_count": HOLDING + job_list(count=-1),
    "refused_job_count": HOLDING + job_list(data_class=BASICS, records=[], job_count=-2),
    # Refused by a list that never took an answer: its times are still none.
    "refused_first": job_list(data_class=BASICS, records=[1], faults=WRONG_CHECK_VALUE),
}

# ---- The user-list target: up to three AnswerPlans of fuzz/userListFuzzer.cpp.

HEAD, FIXED, USERS = range(3)
USER_SIZE = 1000
# Offsets of texts in a user record (KQ_DataTypes/records/kqUserSettings.h).
USER_NAME, USER_EMAIL, USER_MAP_LOCAL, USER_LOGIN = 0, 206, 470, 630


def user_list(users=2, version_xor=0, size_off=0, text_lengths=0, given=(), dropped=None):
    """users: -128 and 127 stand for the least and the most a count can be; dropped: the user of
    the list they come from (users + 1 of them) that is not sent."""
    return struct.pack("<HbhB", version_xor, users, size_off, text_lengths) + patches(4, given) + \
        bytes([0 if dropped is None else dropped + 1])


TWO_USERS = user_list(2)

USER_LIST_SEEDS = {
    "no_users": user_list(0),
    "two_users": TWO_USERS,
    "counts_changing": user_list(3) + user_list(3, text_lengths=40) + user_list(1),
    # A user dropped and listed again: the first, then one in the middle.
    "dropped_then_listed_again": user_list(3) + user_list(2, dropped=0) + user_list(3),
    "dropped_in_the_middle_then_listed_again": user_list(3) + user_list(2, dropped=1) + user_list(3),
    # Texts of their full capacity, and beyond it.
    "texts_at_and_beyond_capacity": user_list(2, given=[
        patch(USERS, USER_NAME, u16(100)),
        patch(USERS, USER_SIZE + USER_LOGIN, u16(51)),
        patch(FIXED, USER_MAP_LOCAL, u16(0xFFFF)),
        patch(FIXED, USER_SIZE + USER_EMAIL, u16(100)),
    ]),
    "bytes_after_the_users": user_list(1, size_off=7),
    # A list of users, then an answer it must refuse, one for each check.
    "refused_version": TWO_USERS + user_list(2, version_xor=0x0100),
    "refused_last_user_cut": TWO_USERS + user_list(3, size_off=-1),
    "refused_negative_count": TWO_USERS + user_list(-1),
    "refused_least_count": TWO_USERS + user_list(-128),
    "refused_fixed_records_cut": TWO_USERS + user_list(0, size_off=-1),
    "refused_one_byte": TWO_USERS + user_list(0, size_off=-3015),
    "refused_first": user_list(1, version_xor=1),
}

# ---- The client-list target: up to three AnswerPlans of fuzz/clientListFuzzer.cpp.

TAKE_COUNTS = 1
# Job-slot statuses (KQ_DataTypes/records/kqClientStatusText.h).
FREE, RENDERING = 1, 3
ANSWER_HEAD, CLIENTS, CONNECTORS, ORDER = range(4)
CLIENT_SIZE, CONNECTOR_SIZE = 928, 96160
# Offsets of the texts in a status record's head (KQ_DataTypes/records/kqClientStatus.h).
STATUS_NAME, STATUS_VERSION, STATUS_LOGGED_USER = 6, 60, 78
SORT_NAME, SORT_SERVER_ORDER, SORT_STATUS, SORT_CPU = 0, 1, 2, 4


def client_list(clients=3, connectors=1, take_counts=True, version_xor=0, entry_off=0, turn=0, size_off=0,
                text_lengths=0, sort=(SORT_SERVER_ORDER, 0), given=(), dropped=None, relisted=False,
                slot_status=None):
    """dropped: the counted client that changes places with the first not counted; relisted: the
    answer offered once more with it listed again; slot_status: every job slot's status."""
    return struct.pack("<BHhhhBbBBB", TAKE_COUNTS if take_counts else 0, version_xor, clients, connectors, entry_off,
                       turn, size_off, text_lengths, *sort) + patches(4, given) + \
        bytes([0 if dropped is None else dropped + 1, relisted, 0 if slot_status is None else slot_status + 1])


FOUR_ENTRIES = client_list()

CLIENT_LIST_SEEDS = {
    "three_clients_one_connector": FOUR_ENTRIES,
    "no_entries": client_list(0, 0),
    "turned_sorted_by_name": client_list(5, 2, turn=2, sort=(SORT_NAME, 1)),
    "every_entry": client_list(1500, 30, sort=(SORT_CPU, 0)),
    # Texts of their full capacity, and beyond it.
    "texts_at_and_beyond_capacity": client_list(given=[
        patch(CLIENTS, STATUS_NAME, u16(50)),
        patch(CLIENTS, CLIENT_SIZE + STATUS_LOGGED_USER, u16(26)),
        patch(CONNECTORS, STATUS_VERSION, u16(0xFFFF)),
        patch(CONNECTORS, STATUS_LOGGED_USER, u16(25)),
    ]),
    "bytes_after_the_order": client_list(size_off=5),
    # A list, then an answer whose counts it keeps: records renewed, the order the same or another.
    "counts_kept_order_same": FOUR_ENTRIES + client_list(take_counts=False, text_lengths=9),
    "counts_kept_order_other": FOUR_ENTRIES + client_list(5, 2, take_counts=False, turn=1),
    "counts_changing": FOUR_ENTRIES + client_list(2, 3, sort=(SORT_NAME, 0)),
    # A client dropped for another and listed again, with the counts taken and kept.
    "dropped_then_listed_again": FOUR_ENTRIES + client_list(dropped=1) + FOUR_ENTRIES,
    "dropped_then_listed_again_counts_kept": FOUR_ENTRIES + client_list(take_counts=False, dropped=0)
    + client_list(take_counts=False, sort=(SORT_NAME, 0)),
    # The same answer offered again (nothing dropped), and every job slot's status changing.
    "relisted": FOUR_ENTRIES + client_list(relisted=True),
    "slots_rendering_then_free": client_list(slot_status=RENDERING, sort=(SORT_STATUS, 0))
    + client_list(slot_status=FREE, sort=(SORT_STATUS, 1)),
    # A list, then an answer it must refuse, one for each check.
    "refused_version": FOUR_ENTRIES + client_list(version_xor=0x0001),
    "refused_cut": FOUR_ENTRIES + client_list(size_off=-1),
    "refused_clients": FOUR_ENTRIES + client_list(1501, 0),
    "refused_connectors": FOUR_ENTRIES + client_list(0, -1),
    "refused_entries": FOUR_ENTRIES + client_list(1500, 30, entry_off=1),
    "refused_order": FOUR_ENTRIES + client_list(given=[patch(ORDER, 2, u16(1500))]),
    "refused_order_counts_kept": FOUR_ENTRIES + client_list(take_counts=False, given=[patch(ORDER, 6, u16(10030))]),
}


def write(name, seeds):
    folder = CORPUS / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for seed, data in seeds.items():
        (folder / seed).write_bytes(data)


if __name__ == "__main__":
    write("answer", ANSWER_SEEDS)
    write("joblist", JOB_LIST_SEEDS)
    write("userlist", USER_LIST_SEEDS)
    write("clientlist", CLIENT_LIST_SEEDS)
