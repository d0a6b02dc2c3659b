"""RGBA PNG files made in memory: large pictures from small files, files that claim more than they hold, and a
pattern whose pixels a test can check."""

import struct
import zlib


def _png_file(width, height, lines):
    """A PNG of 8-bit RGBA whose filtered `lines` (each with its filter byte) are compressed as they come."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    compressor = zlib.compressobj(9)
    data = b"".join(compressor.compress(line) for line in lines) + compressor.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def rgba_png(width, height, pixels):
    """A PNG of `pixels`, 8-bit RGBA, line after line."""
    stride = width * 4
    return _png_file(width, height, (b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height)))


def png(width, height, row=None):
    """An RGBA PNG whose every line is `row` (transparent black by default): small files for big pictures."""
    line = b"\0" + (row if row is not None else bytes(width * 4))
    return _png_file(width, height, (line for _ in range(height)))


def claiming_png(width, height):
    """A small PNG whose header declares `width` x `height` while its data holds far fewer pixels."""
    return _png_file(width, height, [bytes(64)])


def pattern_png(width, height):
    """Pixel (x, y) is (x % 256, y % 256, (x + y) % 256, 255)."""
    ramp = bytes(range(256)) * (width // 256 + 2)

    def line(y):
        pixels = bytearray(width * 4)
        pixels[0::4] = ramp[:width]
        pixels[1::4] = bytes([y % 256]) * width
        pixels[2::4] = ramp[y % 256:y % 256 + width]
        pixels[3::4] = b"\xff" * width
        return b"\0" + bytes(pixels)

    return _png_file(width, height, (line(y) for y in range(height)))
