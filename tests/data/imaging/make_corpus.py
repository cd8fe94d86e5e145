#!/usr/bin/env python3
"""Writes the imaging test corpus: one valid PNG and JPEG and the broken files made from
them. Deterministic; run it from anywhere to regenerate the files next to it."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


SIG = b"\x89PNG\r\n\x1a\n"


def ihdr(w, h, depth=8, colour=6):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 0))


def valid_png_parts():
    """A 48x40 RGBA picture, filter type 0 on every row, IDAT split in two chunks."""
    w, h = 48, 40
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(((x * 5) & 255, (y * 6) & 255, ((x + y) * 3) & 255, 255 - x))
    z = zlib.compress(bytes(raw), 9)
    half = len(z) // 2
    return [SIG, ihdr(w, h), chunk(b"IDAT", z[:half]), chunk(b"IDAT", z[half:]), chunk(b"IEND", b"")]


def flip_crc(c):
    return c[:-1] + bytes([c[-1] ^ 0xFF])


def tiny_jpeg():
    """64x64 grey baseline JPEG, every block DC 0 (grey 128) with single-code Huffman tables:
    each block is the two bits '0' (DC difference 0) and '0' (end of block)."""
    def seg(marker, payload):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload

    out = b"\xff\xd8"
    out += seg(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += seg(0xDB, b"\x00" + bytes([1] * 64))
    out += seg(0xC0, struct.pack(">BHHB", 8, 64, 64, 1) + b"\x01\x11\x00")
    counts = bytes([1] + [0] * 15)
    out += seg(0xC4, b"\x00" + counts + b"\x00")  # DC table 0: symbol 0 (difference 0)
    out += seg(0xC4, b"\x10" + counts + b"\x00")  # AC table 0: symbol 0x00 (end of block)
    out += seg(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    scan = bytes(16)  # 64 blocks x 2 bits
    return out, scan


def main():
    files = {}
    parts = valid_png_parts()
    png = b"".join(parts)
    files["valid.png"] = png
    files["signature_only.png"] = SIG
    files["truncated_in_signature.png"] = png[:5]
    files["truncated_in_ihdr.png"] = png[:20]
    first_idat_at = len(parts[0]) + len(parts[1])
    files["truncated_in_idat.png"] = png[: first_idat_at + len(parts[2]) // 2]
    files["truncated_between_idats.png"] = png[: first_idat_at + len(parts[2])]
    files["truncated_in_second_idat.png"] = png[: first_idat_at + len(parts[2]) + len(parts[3]) - 3]
    files["truncated_before_iend.png"] = png[:-12]
    files["bad_crc_ihdr.png"] = parts[0] + flip_crc(parts[1]) + b"".join(parts[2:])
    files["bad_crc_idat.png"] = b"".join(parts[:2]) + flip_crc(parts[2]) + b"".join(parts[3:])
    files["zero_width.png"] = SIG + ihdr(0, 40) + b"".join(parts[2:])
    files["zero_height.png"] = SIG + ihdr(48, 0) + b"".join(parts[2:])
    # 200000 x 200000 RGBA would take 160 GB: a decoder that trusts the header before
    # checking it tries to allocate that. The compressed data is a valid but short stream.
    files["huge_200000x200000.png"] = (SIG + ihdr(200000, 200000) +
                                       chunk(b"IDAT", zlib.compress(bytes(64))) + chunk(b"IEND", b""))
    garbage_z = bytes((i * 37 + 11) & 255 for i in range(300))
    files["bad_zlib.png"] = SIG + parts[1] + chunk(b"IDAT", garbage_z) + chunk(b"IEND", b"")
    short_raw = b"".join(b"\x00" + bytes(48 * 4) for _ in range(10))  # 10 of 40 rows
    files["short_image_data.png"] = (SIG + parts[1] + chunk(b"IDAT", zlib.compress(short_raw)) +
                                     chunk(b"IEND", b""))

    head, scan = tiny_jpeg()
    jpeg = head + scan + b"\xff\xd9"
    files["valid.jpg"] = jpeg
    files["truncated_in_header.jpg"] = jpeg[:40]
    files["truncated_in_scan.jpg"] = head + scan[:6]

    state = 12345
    garbage = bytearray()
    for _ in range(512):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        garbage.append((state >> 16) & 255)
    garbage[0] = 0x42  # neither a PNG nor a JPEG signature
    files["garbage.bin"] = bytes(garbage)
    files["empty.bin"] = b""

    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
