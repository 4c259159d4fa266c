#!/usr/bin/env python3
"""Writes the legal-database contents fixture into tests/data/legaldb/ (deterministic; the
result is committed, so the test run needs no Python).

    python3 tests/legaldb/make-fixture.py

Pointer and data file pairs with stored, fixed and dynamic deflate members, a hand-built
back-reference of exactly 16,384 bytes, ":)" long names and a "*BZIP2*" part; picture stores;
subject lists (".lst" scrambled with the library's mask, ".ptr", ".abc", ".mix"); old comment
files."""

import bz2
import os
import re
import shutil
import sqlite3
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "tests", "data", "legaldb")

# The mask is the library's own constant.
with open(os.path.join(ROOT, "legaldb", "LegalDbContents.h"), encoding="utf-8") as header:
    MASK = int(re.search(r"XL_LST_MASK = (0x[0-9A-Fa-f]+);", header.read()).group(1), 16)


def write(relative, data):
    path = os.path.join(OUT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def raw_deflate(data, level=9, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -14, 9, strategy)
    return c.compress(data) + c.flush()


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def bits(self, value, count):  # least significant bit first
        self.acc |= value << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def huff(self, code, length):  # Huffman codes go most significant bit first
        self.bits(int(format(code, "0%db" % length)[::-1], 2), length)

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def fixed_literal(w, byte):
    if byte < 144:
        w.huff(0x30 + byte, 8)
    else:
        w.huff(0x190 + byte - 144, 9)


def back_reference(distance_extra, distance_code):
    """A fixed-code block: 16,384 literals, then a 10-byte match at 12,289 + extra back."""
    w = BitWriter()
    w.bits(1, 1)  # final block
    w.bits(1, 2)  # fixed codes
    literals = bytes((i * 7 + i // 251) % 256 for i in range(16384))
    for b in literals:
        fixed_literal(w, b)
    w.huff(264 - 256, 7)  # length 10
    w.huff(distance_code, 5)
    w.bits(distance_extra, 12)
    w.huff(0, 7)  # end of block
    distance = 12289 + distance_extra
    out = bytearray(literals)
    for _ in range(10):
        out.append(out[-distance] if distance <= len(out) else 0)
    return w.done(), bytes(out)


def text(n, seed):
    words = [b"torvenyszek", b"cegjegyzek", b"hatarozat", b"kerelem", b"alapito", b"okirat", b"tag", b"\xe1ll\xf3"]
    parts = []
    for i in range(n):
        parts.append(words[(i * seed + i // 3) % len(words)])
    return b" ".join(parts) + b"\r\n"


def record(offset, packed, unpacked, name):
    return struct.pack("<III", offset, packed, unpacked) + name.ljust(13, b"\0")[:13]


def pair(prefix, members):
    """members: (record name, data bytes or None for a marker, extra line, packer, size fixes)."""
    ptr = bytearray()
    dat = bytearray()
    for m in members:
        name, payload = m["name"], m.get("data")
        if payload is None:
            ptr += record(0, 0, 0, name)
            continue
        packed = m["pack"](payload) if "pack" in m else m["packed"]
        offset = len(dat)
        dat += packed
        packed_size = m.get("packed_size", len(packed))
        ptr += record(m.get("offset", offset), packed_size, m.get("unpacked", len(payload)), name)
        if "line" in m:
            ptr += m["line"]
    write(prefix + ".ptr", bytes(ptr))
    write(prefix + ".dat", bytes(dat))


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)

    stored = text(300, 3)
    fixed = text(500, 5)
    dynamic = text(4000, 7)
    long_text = text(200, 11)
    back_stream, back_data = back_reference(4095, 27)  # exactly 16,384 back
    bz_data = text(2500, 13)
    pair("pairs/mixed", [
        {"name": b"STORED.TXT", "data": stored, "pack": lambda d: raw_deflate(d, 0)},
        {"name": b"fixed.txt", "data": fixed, "pack": lambda d: raw_deflate(d, 9, zlib.Z_FIXED)},
        {"name": b"dynamic.txt", "data": dynamic, "pack": raw_deflate},
        {"name": b":)", "data": long_text, "pack": raw_deflate, "line": b"Hosszu Nevu Abra.BML\r\n"},
        {"name": b"back16k.bin", "data": back_data, "packed": back_stream},
        {"name": b"short.txt", "data": dynamic, "pack": raw_deflate, "packed_size": 200},
        {"name": b"wrongsz.txt", "data": fixed, "pack": raw_deflate, "unpacked": len(fixed) - 1},
        {"name": b"bigger.txt", "data": fixed, "pack": raw_deflate, "unpacked": len(fixed) + 1},
        {"name": b"pastend.txt", "data": fixed, "pack": raw_deflate, "offset": 10_000_000},
        {"name": b"*BZIP2*"},
        {"name": b"bz.txt", "data": bz_data, "pack": lambda d: bz2.compress(d, 9)},
        {"name": b"bzcut.txt", "data": bz_data, "pack": lambda d: bz2.compress(d, 9), "packed_size": 100},
        {"name": b"bzwrong.txt", "data": bz_data, "pack": lambda d: bz2.compress(d, 9), "unpacked": 100},
    ])
    # The packed members decode to these.
    write("pairs/expected/stored.txt", stored)
    write("pairs/expected/fixed.txt", fixed)
    write("pairs/expected/dynamic.txt", dynamic)
    write("pairs/expected/long.txt", long_text)
    write("pairs/expected/back16k.bin", back_data)
    write("pairs/expected/bz.txt", bz_data)

    pair("pairs/bzfirst", [{"name": b"*BZIP2*"}, {"name": b"first.txt", "data": stored,
                                                   "pack": lambda d: bz2.compress(d, 9)}])
    # A distance one past the 16 KiB window: distance code 28 with extra 0 is 16,385.
    w = BitWriter()
    w.bits(1, 1)
    w.bits(1, 2)
    for b in back_data[:16384]:
        fixed_literal(w, b)
    w.huff(264 - 256, 7)
    w.huff(28, 5)
    w.bits(0, 13)
    w.huff(0, 7)
    pair("pairs/far", [{"name": b"far.bin", "data": back_data, "packed": w.done()}])
    # Stored block whose length and complement disagree.
    bad_stored = bytes([0x01, 0x05, 0x00, 0xFA, 0xFE]) + b"hello"
    pair("pairs/corrupt", [
        {"name": b"badstor.txt", "data": b"hello", "packed": bad_stored},
        {"name": b"garbage.txt", "data": b"x" * 50, "packed": bytes([0xFF] * 40)},
        {"name": b"*BZIP2*"},
        {"name": b"badbz.txt", "data": b"x" * 50, "packed": b"BZh91AY&SY" + bytes(30)},
    ])
    write("pairs/empty.ptr", b"")
    write("pairs/empty.dat", b"")
    # A partial record after a whole one ends the scan.
    write("pairs/truncated.ptr", record(0, 5, 5, b"one.txt") + record(5, 5, 5, b"two.txt")[:20])
    write("pairs/truncated.dat", raw_deflate(b"abcde"))
    # ":)" at the end without its line.
    write("pairs/noline.ptr", record(0, 5, 5, b":)") + b"Abc.BML")
    write("pairs/noline.dat", b"")

    # ---- Pictures -------------------------------------------------------------------------
    kep = bytes((i * 13) % 256 for i in range(5000))
    write("pictures/expected/kep1.bml", kep)
    pair("pictures/pair/pictbml1", [{"name": b"kep1.bml", "data": kep, "pack": raw_deflate},
                                    {"name": b"abra.gif", "data": b"GIF89a" + kep[:100], "pack": raw_deflate}])

    def store(relative, rows, with_version=True, with_index=True):
        path = os.path.join(OUT, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        db = sqlite3.connect(path)
        if with_version:
            db.execute("create table version (id integer primary key autoincrement, name varchar(64) not null, "
                       "type varchar(64) not null, value varchar(64), inserted varchar(32) not null default "
                       "(datetime('now','localtime')))")
            db.execute("insert into version (name,type,value,inserted) values ('created','version','1.0',"
                       "'2024-01-01 00:00:00')")
        db.execute("create table pic (id integer primary key autoincrement, name varchar(2048) not null unique, "
                   "orig_size integer not null, md5 varchar(40), inserted varchar(32) not null default "
                   "(datetime('now','localtime')), data blob )")
        if with_index:
            db.execute("create index pic_name on pic(name);")
        for name, data, size in rows:
            db.execute("insert into pic (name,orig_size,inserted,data) values (?,?,'2024-01-01 00:00:00',?)",
                       (name, size, data))
        db.commit()
        db.close()

    rows = [("kep1.bml", raw_deflate(kep), len(kep)),
            ("rossz.gif", raw_deflate(kep), len(kep) + 5),
            ("it's.gif", raw_deflate(b"quote"), 5)]
    store("pictures/store/norvik.db", rows)
    # Store and only the pointer file of the pair: the store serves.
    store("pictures/storeonly/norvik.db", rows)
    write("pictures/storeonly/pictbml1.ptr", b"")
    # Store and the complete pair: the pair serves.
    store("pictures/both/norvik.db", [("kep1.bml", raw_deflate(b"from the store"), 14)])
    pair("pictures/both/pictbml1", [{"name": b"kep1.bml", "data": kep, "pack": raw_deflate}])
    store("pictures/noversion/norvik.db", rows, with_version=False)
    write("pictures/notsqlite/norvik.db", b"This is not an SQLite database.\r\n" * 4)

    # ---- Subject lists --------------------------------------------------------------------
    def scramble(line):
        out = bytearray()
        for c in line:
            exempt = c in (0x0A, MASK, MASK ^ 0x0D, MASK ^ 0x0A)
            out.append(c if exempt else c ^ MASK)
        return bytes(out)

    def subject_list(stem, lines, ptr_fix=None, abc=None):
        lst = bytearray()
        offsets = []
        for line in lines:
            offsets.append(len(lst))
            lst += scramble(line) + b"\n"
        if ptr_fix:
            offsets = ptr_fix(offsets)
        write("subjects/" + stem + ".lst", bytes(lst))
        write("subjects/" + stem + ".ptr", b"".join(struct.pack("<I", o) for o in offsets))
        write("subjects/" + stem + ".abc", abc if abc is not None else collation())

    def collation():
        weights = bytearray(range(256))
        weights[0] = 0
        for c in b"-.":
            weights[c] = 0  # ignored when headings are compared
        for c in range(ord("a"), ord("z") + 1):
            weights[c] = c - 32  # letter case does not count
        return bytes(weights)

    subject_list("05mutato", [b"Ado#10", b"Csod#20", b"Zalog#30"])
    # A database whose partner carries a merged list.
    subject_list("06mutato", [b"Berlet#1", b"Ingatlan#2"])
    write("subjects/07mutato.mix", b"Berlet#0\nHaszonber#-1\nIngatlan#1\n")
    write("subjects/bad/07mutato.mix", b"Berlet#0\nno number here\nIngatlan#1\n")
    # Bad sets: offsets past the list, a short collation table.
    subject_list("bad/08mutato", [b"Egy#1", b"Ketto#2"], ptr_fix=lambda o: o + [1_000_000])
    subject_list("bad/09mutato", [b"Egy#1"], abc=b"\x01" * 100)

    # ---- Old comments ---------------------------------------------------------------------
    idx = bytearray()
    dat = bytearray()
    for i, (number, key, textbytes) in enumerate([(57, b"TV1998_12", b"Elso megjegyzes"),
                                                  (58, b"TV2001_3", b"Masodik \xe1llom\xe1s"),
                                                  (12, b"K5", b"Harmadik")]):
        idx += bytes([number]) + key.ljust(13, b"\0") + struct.pack("<I", i)
        dat += textbytes.ljust(1024, b"\0")
    write("comments/comment.idx", bytes(idx) + b"\x05PARTIAL")
    write("comments/comment.dat", bytes(dat))


if __name__ == "__main__":
    main()
