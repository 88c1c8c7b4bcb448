"""The Data Encryption Standard (FIPS 46-3) on one 8-byte block.

The tables below are the standard's, in its own numbering: bit 1 is the most
significant bit of the first byte. Blocks and keys are 8-byte strings; the
parity bit of each key byte is dropped by permuted choice 1, so it is ignored.
Each bit permutation is turned, once, into one lookup table per input byte,
and each S-box with P into one table of 64 words (P is linear, so the words
of the eight boxes are ORed).
"""

# Initial permutation IP and its inverse.
IP = (58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7)
IP_INVERSE = (40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
              38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
              36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
              34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25)

# Expansion E (32 to 48 bits) and permutation P of the cipher function f.
E = (32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13,
     12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
     24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1)
P = (16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25)

# Selection functions S1 to S8: four rows of sixteen columns each.
S = (
    (14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13),
    (15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9),
    (10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12),
    (7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14),
    (2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3),
    (12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13),
    (4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12),
    (13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11),
)

# Key schedule: permuted choice 1 (64 to 56 bits, C then D), permuted
# choice 2 (56 to 48 bits) and the left shifts of C and D in rounds 1 to 16.
PC1 = (57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
       10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
       63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4)
PC2 = (14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
       23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
       44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32)
SHIFTS = (1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1)


class _Permutation:
    """Output bit k is input bit table[k] (both numbered from 1 at the most
    significant end); the input is an integer of in_bits bits."""

    def __init__(self, table: tuple, in_bits: int):
        self._in_bits = in_bits
        out_bits = len(table)
        self._bytes = (in_bits + 7) // 8
        contribution = [0] * (self._bytes * 8)  # output mask of each input bit
        for out_index, in_position in enumerate(table):
            contribution[in_position - 1] |= 1 << (out_bits - 1 - out_index)
        self._lookup = []
        for byte_index in range(self._bytes):
            row = [0] * 256
            for value in range(1, 256):
                low = value & -value
                bit = 7 - (low.bit_length() - 1)  # 0 is the byte's top bit
                row[value] = row[value ^ low] | contribution[byte_index * 8 + bit]
            self._lookup.append(row)

    def __call__(self, value: int) -> int:
        out = 0
        shift = self._in_bits
        for row in self._lookup:
            shift -= 8
            out |= row[(value >> shift) & 0xFF] if shift >= 0 else row[(value << -shift) & 0xFF]
        return out


_ip = _Permutation(IP, 64)
_ip_inverse = _Permutation(IP_INVERSE, 64)
_e = _Permutation(E, 32)
_p = _Permutation(P, 32)
_pc1 = _Permutation(PC1, 64)
_pc2 = _Permutation(PC2, 56)


def _rotate28(value: int, count: int) -> int:
    return ((value << count) | (value >> (28 - count))) & 0xFFFFFFF


def key_schedule(key: bytes) -> list[int]:
    """The 16 round keys (48-bit integers) of an 8-byte key, round 1 first."""
    if len(key) != 8:
        raise ValueError(f"a DES key has 8 bytes, not {len(key)}")
    cd = _pc1(int.from_bytes(key, "big"))
    c, d = cd >> 28, cd & 0xFFFFFFF
    keys = []
    for shift in SHIFTS:
        c, d = _rotate28(c, shift), _rotate28(d, shift)
        keys.append(_pc2((c << 28) | d))
    return keys


def _box_lookup(box: int) -> list[int]:
    """S-box `box` followed by P, indexed by its six input bits: the outer two
    bits choose the row, the inner four the column."""
    lookup = []
    for six in range(64):
        row = ((six >> 4) & 2) | (six & 1)
        value = S[box][row * 16 + ((six >> 1) & 0xF)]
        lookup.append(_p(value << (28 - 4 * box)))
    return lookup


_SP = [_box_lookup(box) for box in range(8)]


def _f(right: int, round_key: int) -> int:
    x = _e(right) ^ round_key
    return (_SP[0][x >> 42] | _SP[1][(x >> 36) & 0x3F] | _SP[2][(x >> 30) & 0x3F]
            | _SP[3][(x >> 24) & 0x3F] | _SP[4][(x >> 18) & 0x3F] | _SP[5][(x >> 12) & 0x3F]
            | _SP[6][(x >> 6) & 0x3F] | _SP[7][x & 0x3F])


def _crypt(block: bytes, round_keys) -> bytes:
    if len(block) != 8:
        raise ValueError(f"a DES block has 8 bytes, not {len(block)}")
    x = _ip(int.from_bytes(block, "big"))
    left, right = x >> 32, x & 0xFFFFFFFF
    for round_key in round_keys:
        left, right = right, left ^ _f(right, round_key)
    return _ip_inverse((right << 32) | left).to_bytes(8, "big")


def encrypt_block(schedule: list[int], block: bytes) -> bytes:
    return _crypt(block, schedule)


def decrypt_block(schedule: list[int], block: bytes) -> bytes:
    return _crypt(block, reversed(schedule))
