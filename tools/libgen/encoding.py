"""Primitive encodings of the TQB container.

Every multi-byte value is little-endian. The variable-length integers carry 7
value bits per byte, least significant group first, bit 7 set while more bytes
follow; at most five bytes are written, the fifth holding bits 28 and up.
"""

import struct

U30_LIMIT = 1 << 30


class EncodingError(ValueError):
    """A value that its encoding cannot carry."""


class ByteWriter:
    """Appends encoded values to a growing byte string."""

    def __init__(self):
        self._out = bytearray()

    def __len__(self):
        return len(self._out)

    def getvalue(self):
        return bytes(self._out)

    def u8(self, value):
        if not 0 <= value <= 0xFF:
            raise EncodingError("byte out of range: %r" % (value,))
        self._out.append(value)

    def u16(self, value):
        if not 0 <= value <= 0xFFFF:
            raise EncodingError("u16 out of range: %r" % (value,))
        self._out += struct.pack("<H", value)

    def var32(self, value):
        """The shared variable-length form behind u30, u32 and s32. Values up
        to 2^35-1 are accepted so that test blocks can hold over-long u30s."""
        if not 0 <= value < (1 << 35):
            raise EncodingError("variable-length value out of range: %r" % (value,))
        for _ in range(4):
            if value < 0x80:
                self._out.append(value)
                return
            self._out.append((value & 0x7F) | 0x80)
            value >>= 7
        self._out.append(value)

    def u30(self, value, strict=True):
        if strict and not 0 <= value < U30_LIMIT:
            raise EncodingError("u30 out of range: %r" % (value,))
        self.var32(value)

    def u32(self, value):
        if not 0 <= value <= 0xFFFFFFFF:
            raise EncodingError("u32 out of range: %r" % (value,))
        self.var32(value)

    def s32(self, value):
        if not -(1 << 31) <= value < (1 << 31):
            raise EncodingError("s32 out of range: %r" % (value,))
        self.var32(value & 0xFFFFFFFF)

    def d64(self, value):
        self._out += struct.pack("<d", value)

    def s24(self, value):
        if not -(1 << 23) <= value < (1 << 23):
            raise EncodingError("s24 out of range: %r" % (value,))
        self._out += struct.pack("<i", value)[:3]

    def raw(self, data):
        self._out += bytes(data)
