"""The digest that names a block and the 24-byte stub that movies carry in
place of it: a version word of 0 followed by the digest."""

import hashlib
import struct

DIGEST_SIZE = 20
STUB_SIZE = 24


def block_digest(block_bytes):
    """SHA-1 of the whole block. The loader only compares digests, so any
    stable 20-byte function would do; SHA-1 keeps accidental matches out."""
    return hashlib.sha1(block_bytes).digest()


def make_stub(digest):
    if len(digest) != DIGEST_SIZE:
        raise ValueError("a digest has %d bytes, not %d" % (DIGEST_SIZE, len(digest)))
    return struct.pack("<HH", 0, 0) + bytes(digest)


def stub_for_block(block_bytes):
    return make_stub(block_digest(block_bytes))
