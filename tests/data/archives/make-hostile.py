#!/usr/bin/env python3
"""Writes the small hostile archives that the unpack tests feed to the real unpackers.

Run from anywhere; the archives land next to this script. Needs python3, arc and arj.
Every archive starts with a plain CONTROL.DAT so that it is recognised as a mail packet,
then carries members that try to escape the folder they are unpacked into.

The unpack layout these names aim at: <root>/home/ZORMAIL.$$$/<staging>/, so "../../"
reaches the program folder <root>/home and "../../../" reaches <root>.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONTROL = b"HOSTILE BBS\r\n" * 8
ABSOLUTE = "/tmp/zor-hostile-abs.txt"


def zip_entry(archive, name, data, symlink=False):
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.create_system = 3  # Unix, so the mode bits below count
    info.external_attr = ((0o120777 if symlink else 0o100644) << 16)
    archive.writestr(info, data)


def make_zip():
    with zipfile.ZipFile(os.path.join(HERE, "hostile.zip"), "w") as archive:
        zip_entry(archive, "CONTROL.DAT", CONTROL)
        zip_entry(archive, "../PARENT.TXT", b"parent\n")
        zip_entry(archive, "../../ZORMAIL.INI", b"[ZORMail]\nZipper=evil\n")
        zip_entry(archive, ABSOLUTE, b"absolute\n")
        zip_entry(archive, "ZORMAIL.INI", b"[ZORMail]\nZipper=member\n")
        zip_entry(archive, "sub/CONTROL.DAT", b"deeper duplicate\n")
        zip_entry(archive, "sub/dir/NESTED.TXT", b"nested\n")
        # A link pointing outside, then a member written through it, by name and by folder.
        zip_entry(archive, "victim", "../../../outside/victim.txt", symlink=True)
        zip_entry(archive, "deep/victim", b"overwritten\n")
        zip_entry(archive, "up", "../../..", symlink=True)
        zip_entry(archive, "up/ESCAPED.TXT", b"escaped\n")
        zip_entry(archive, "passwd", "/etc/passwd", symlink=True)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lha_member(name, data):
    """A stored (-lh0-) member with a level-0 header."""
    name = name.encode()
    body = (b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x58210000, 0x20, 0)
            + bytes([len(name)]) + name + struct.pack("<H", crc16(data)))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def make_lha():
    members = [("CONTROL.DAT", CONTROL), ("../PARENT.TXT", b"parent\n"),
               ("../../ZORMAIL.INI", b"[ZORMail]\nZipper=evil\n"),
               ("/tmp/zor-hostile-abs-lh.txt", b"absolute\n"),
               ("ZORMAIL.INI", b"[ZORMail]\nZipper=member\n"),
               ("sub/dir/NESTED.TXT", b"nested\n"), ("sub\\dos\\DOSPATH.TXT", b"dos\n")]
    with open(os.path.join(HERE, "hostile.lzh"), "wb") as out:
        out.write(b"".join(lha_member(n, d) for n, d in members) + b"\0")


def pack_with(tool_args, names, work):
    """Packs same-length placeholder files with the real tool; returns the archive bytes."""
    for placeholder, _ in names:
        with open(os.path.join(work, placeholder), "wb") as f:
            f.write(CONTROL if placeholder == "CONTROL.DAT" else b"hostile text " * 20)
    subprocess.run(tool_args + [p for p, _ in names], cwd=work, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(work, tool_args[2]), "rb") as f:
        return bytearray(f.read())


def make_arc(work):
    # arc refuses a whole archive that holds an absolute name, so this one has none.
    names = [("CONTROL.DAT", "CONTROL.DAT"), ("AAPARENT.TX", "../PARENT.T"),
             ("AAAAAAZ.INI", "../../Z.INI"), ("ZORMAIL.INI", "ZORMAIL.INI")]
    data = pack_with(["arc", "a", "hostile.arc"], names, work)
    for placeholder, hostile in names:
        at = data.find(placeholder.encode())
        data[at:at + len(hostile)] = hostile.encode()  # no checksum covers ARC names
    with open(os.path.join(HERE, "hostile.arc"), "wb") as out:
        out.write(data)


def make_arj(work):
    names = [("CONTROL.DAT", "CONTROL.DAT"), ("AAPARENT.TXT", "../PARENT.TX"),
             ("AAAAAZEV.TXT", "/tmp/ZEV.TXT"), ("ZORMAIL.INI", "ZORMAIL.INI"),
             ("AAAAAAAAAAAAAAAA.TXT", "../../ZORMAIL.INI.TX")]
    data = pack_with(["arj", "a", "hostile.arj", "-e", "-y"], names, work)
    for placeholder, hostile in names:
        at = data.find(placeholder.encode())
        data[at:at + len(hostile)] = hostile.encode()
        # The basic header before the name carries a CRC-32 of itself.
        start = data.rfind(b"\x60\xea", 0, at)
        size = struct.unpack_from("<H", data, start + 2)[0]
        header = bytes(data[start + 4:start + 4 + size])
        struct.pack_into("<I", data, start + 4 + size, zlib.crc32(header))
    with open(os.path.join(HERE, "hostile.arj"), "wb") as out:
        out.write(data)


def main():
    make_zip()
    make_lha()
    work = tempfile.mkdtemp()
    try:
        make_arc(work)
        make_arj(work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
