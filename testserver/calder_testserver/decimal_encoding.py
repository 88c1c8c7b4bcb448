"""The IEEE 754-2008 decimal interchange formats decimal64 and decimal128 in
both encodings of section 3.5.2, binary integer decimal (BID) and densely
packed decimal (DPD), as a reference for the client's decimal kernel.

A value is held as ``Fields``: sign (0 or 1), kind ("finite", "infinity",
"qnan", "snan"), coefficient (the significand as an integer; the payload of a
NaN; 0 for an infinity) and exponent (unbiased; 0 for NaN and infinity).
An encoding is a Python int holding the k-bit pattern, its most significant
bit the sign bit (``to_memory`` gives the bytes in machine order: one
little-endian 64-bit word, or two little-endian words with the low word
first, which is the same as one little-endian 128-bit integer).

The layout (k bits): sign S, combination field G of w + 5 bits, trailing
significand field T of t = 10 * J bits.

- G0..G4 = 11111: NaN, G5 set for a signalling NaN; the payload is T (BID: a
  binary integer; DPD: declets). G0..G4 = 11110: infinity.
- BID, G0 G1 not 11: the biased exponent is G0..G(w+1), the significand
  G(w+2)..G(w+4) followed by T. G0 G1 = 11: the exponent is G2..G(w+3), the
  significand 100, G(w+4) and T.
- DPD, G0 G1 not 11: exponent high bits G0 G1, leading digit G2 G3 G4;
  G0 G1 = 11: exponent high bits G2 G3, leading digit 8 + G4. The exponent's
  other w bits are G5..G(w+4); T holds J declets of three digits each.

Decoding reads non-canonical forms as the standard says: a BID significand
above 10^p - 1 is 0, a NaN payload above 10^(p-1) - 1 is 0, the bits of an
infinity below G0..G4 do not matter, and every one of the 1024 declets has a
value. Encoding always writes the canonical form.
"""

from __future__ import annotations

import decimal
from dataclasses import dataclass

FINITE = "finite"
INFINITY = "infinity"
QNAN = "qnan"
SNAN = "snan"


@dataclass(frozen=True)
class Format:
    name: str
    bits: int  # k
    digits: int  # p
    bias: int
    continuation_bits: int  # w: exponent continuation width
    declets: int  # J

    @property
    def trailing_bits(self) -> int:
        return 10 * self.declets

    @property
    def combination_bits(self) -> int:
        return self.continuation_bits + 5

    @property
    def max_biased_exponent(self) -> int:
        return 3 * 2**self.continuation_bits - 1

    @property
    def emax(self) -> int:
        """Largest exponent of a value written as d.ddd (IEEE emax)."""
        return self.max_biased_exponent - self.bias + self.digits - 1

    @property
    def max_coefficient(self) -> int:
        return 10**self.digits - 1

    @property
    def max_payload(self) -> int:
        return 10**(self.digits - 1) - 1

    def context(self, rounding: str = decimal.ROUND_HALF_EVEN) -> decimal.Context:
        """Python's decimal context of this interchange format."""
        return decimal.Context(prec=self.digits, Emax=self.emax, Emin=1 - self.emax,
                               clamp=1, rounding=rounding, traps=[])


DECIMAL64 = Format("decimal64", 64, 16, 398, 8, 5)
DECIMAL128 = Format("decimal128", 128, 34, 6176, 12, 11)


@dataclass(frozen=True)
class Fields:
    sign: int
    kind: str
    coefficient: int = 0
    exponent: int = 0

    def is_finite(self) -> bool:
        return self.kind == FINITE


# Declets (IEEE 754-2008 tables 3.3 and 3.4). Bits of a declet from the most
# significant: p q r s t u v w x y (b9..b0).

def declet_to_digits(declet: int) -> int:
    """The value 0..999 of any of the 1024 declets (table 3.3)."""
    bit = [(declet >> (9 - i)) & 1 for i in range(10)]
    p, q, r, s, t, u, v, w, x, y = bit
    pqr = (p << 2) | (q << 1) | r
    stu = (s << 2) | (t << 1) | u
    wxy = (w << 2) | (x << 1) | y
    if v == 0:
        d1, d2, d3 = pqr, stu, wxy
    elif (w, x) == (0, 0):
        d1, d2, d3 = pqr, stu, 8 + y
    elif (w, x) == (0, 1):
        d1, d2, d3 = pqr, 8 + u, (s << 2) | (t << 1) | y
    elif (w, x) == (1, 0):
        d1, d2, d3 = 8 + r, stu, (p << 2) | (q << 1) | y
    elif (s, t) == (0, 0):
        d1, d2, d3 = 8 + r, 8 + u, (p << 2) | (q << 1) | y
    elif (s, t) == (0, 1):
        d1, d2, d3 = 8 + r, (p << 2) | (q << 1) | u, 8 + y
    elif (s, t) == (1, 0):
        d1, d2, d3 = pqr, 8 + u, 8 + y
    else:
        d1, d2, d3 = 8 + r, 8 + u, 8 + y
    return 100 * d1 + 10 * d2 + d3


def digits_to_declet(value: int) -> int:
    """The canonical declet of 0..999 (table 3.4)."""
    if not 0 <= value <= 999:
        raise ValueError(f"{value} is not three digits")
    d1, d2, d3 = value // 100, value // 10 % 10, value % 10
    a, b, c, d = (d1 >> 3) & 1, (d1 >> 2) & 1, (d1 >> 1) & 1, d1 & 1
    e, f, g, h = (d2 >> 3) & 1, (d2 >> 2) & 1, (d2 >> 1) & 1, d2 & 1
    i, j, k, m = (d3 >> 3) & 1, (d3 >> 2) & 1, (d3 >> 1) & 1, d3 & 1
    rows = {
        (0, 0, 0): (b, c, d, f, g, h, 0, j, k, m),
        (0, 0, 1): (b, c, d, f, g, h, 1, 0, 0, m),
        (0, 1, 0): (b, c, d, j, k, h, 1, 0, 1, m),
        (1, 0, 0): (j, k, d, f, g, h, 1, 1, 0, m),
        (1, 1, 0): (j, k, d, 0, 0, h, 1, 1, 1, m),
        (1, 0, 1): (f, g, d, 0, 1, h, 1, 1, 1, m),
        (0, 1, 1): (b, c, d, 1, 0, h, 1, 1, 1, m),
        (1, 1, 1): (0, 0, d, 1, 1, h, 1, 1, 1, m),
    }
    out = 0
    for bit in rows[(a, e, i)]:
        out = (out << 1) | bit
    return out


def _declets_to_int(fmt: Format, trailing: int) -> int:
    value = 0
    for n in reversed(range(fmt.declets)):
        value = value * 1000 + declet_to_digits((trailing >> (10 * n)) & 0x3FF)
    return value


def _int_to_declets(fmt: Format, value: int) -> int:
    trailing = 0
    for n in range(fmt.declets):
        trailing |= digits_to_declet(value % 1000) << (10 * n)
        value //= 1000
    return trailing


def _split(fmt: Format, bits: int):
    if not 0 <= bits < 2**fmt.bits:
        raise ValueError(f"{bits:#x} is not a {fmt.name} bit pattern")
    sign = bits >> (fmt.bits - 1)
    combination = (bits >> fmt.trailing_bits) & (2**fmt.combination_bits - 1)
    trailing = bits & (2**fmt.trailing_bits - 1)
    return sign, combination, trailing


def _top(fmt: Format, combination: int, count: int) -> int:
    """The first count bits of the combination field."""
    return combination >> (fmt.combination_bits - count)


def _special(fmt: Format, sign: int, combination: int, payload: int):
    """Fields of an infinity or NaN, else None."""
    g5 = _top(fmt, combination, 5)
    if g5 == 0b11110:
        return Fields(sign, INFINITY)
    if g5 == 0b11111:
        kind = SNAN if _top(fmt, combination, 6) & 1 else QNAN
        return Fields(sign, kind, payload if payload <= fmt.max_payload else 0)
    return None


def _pack(fmt: Format, sign: int, combination: int, trailing: int) -> int:
    return (sign << (fmt.bits - 1)) | (combination << fmt.trailing_bits) | trailing


def _special_combination(fmt: Format, value: Fields) -> int:
    lead = {INFINITY: 0b11110, QNAN: 0b111110, SNAN: 0b111111}[value.kind]
    width = 5 if value.kind == INFINITY else 6
    return lead << (fmt.combination_bits - width)


def _check(fmt: Format, value: Fields) -> None:
    if value.sign not in (0, 1):
        raise ValueError(f"sign {value.sign}")
    if value.kind == FINITE:
        if not 0 <= value.coefficient <= fmt.max_coefficient:
            raise ValueError(f"coefficient {value.coefficient} does not fit {fmt.name}")
        biased = value.exponent + fmt.bias
        if not 0 <= biased <= fmt.max_biased_exponent:
            raise ValueError(f"exponent {value.exponent} does not fit {fmt.name}")
    elif value.kind in (QNAN, SNAN):
        if not 0 <= value.coefficient <= fmt.max_payload:
            raise ValueError(f"payload {value.coefficient} does not fit {fmt.name}")
    elif value.kind != INFINITY:
        raise ValueError(f"kind {value.kind}")


def encode_bid(fmt: Format, value: Fields) -> int:
    _check(fmt, value)
    if value.kind != FINITE:
        payload = value.coefficient if value.kind != INFINITY else 0
        return _pack(fmt, value.sign, _special_combination(fmt, value), payload)
    biased = value.exponent + fmt.bias
    significand = value.coefficient
    trailing = significand & (2**fmt.trailing_bits - 1)
    high = significand >> fmt.trailing_bits  # bits in front of T
    if high < 8:  # small form: exponent, then three significand bits
        combination = (biased << 3) | high
    else:  # large form: 11, exponent, the significand's bit behind 100
        combination = (0b11 << (fmt.combination_bits - 2)) | (biased << 1) | (high & 1)
    return _pack(fmt, value.sign, combination, trailing)


def decode_bid(fmt: Format, bits: int) -> Fields:
    sign, combination, trailing = _split(fmt, bits)
    special = _special(fmt, sign, combination, trailing)
    if special is not None:
        return special
    if _top(fmt, combination, 2) == 0b11:
        biased = (combination >> 1) & (2**(fmt.continuation_bits + 2) - 1)
        significand = ((0b1000 | (combination & 1)) << fmt.trailing_bits) | trailing
    else:
        biased = combination >> 3
        significand = ((combination & 0b111) << fmt.trailing_bits) | trailing
    if significand > fmt.max_coefficient:
        significand = 0
    return Fields(sign, FINITE, significand, biased - fmt.bias)


def encode_dpd(fmt: Format, value: Fields) -> int:
    _check(fmt, value)
    if value.kind != FINITE:
        payload = _int_to_declets(fmt, value.coefficient) if value.kind != INFINITY else 0
        return _pack(fmt, value.sign, _special_combination(fmt, value), payload)
    biased = value.exponent + fmt.bias
    lead = value.coefficient // 10**(fmt.digits - 1)
    rest = value.coefficient % 10**(fmt.digits - 1)
    high_bits = biased >> fmt.continuation_bits
    continuation = biased & (2**fmt.continuation_bits - 1)
    if lead < 8:
        g5 = (high_bits << 3) | lead
    else:
        g5 = 0b11000 | (high_bits << 1) | (lead & 1)
    combination = (g5 << fmt.continuation_bits) | continuation
    return _pack(fmt, value.sign, combination, _int_to_declets(fmt, rest))


def decode_dpd(fmt: Format, bits: int) -> Fields:
    sign, combination, trailing = _split(fmt, bits)
    special = _special(fmt, sign, combination, _declets_to_int(fmt, trailing))
    if special is not None:
        return special
    g5 = _top(fmt, combination, 5)
    if g5 >> 3 == 0b11:
        high_bits, lead = (g5 >> 1) & 0b11, 8 + (g5 & 1)
    else:
        high_bits, lead = g5 >> 3, g5 & 0b111
    continuation = combination & (2**fmt.continuation_bits - 1)
    biased = (high_bits << fmt.continuation_bits) | continuation
    coefficient = lead * 10**(fmt.digits - 1) + _declets_to_int(fmt, trailing)
    return Fields(sign, FINITE, coefficient, biased - fmt.bias)


def dpd_to_bid(fmt: Format, bits: int) -> int:
    return encode_bid(fmt, decode_dpd(fmt, bits))


def bid_to_dpd(fmt: Format, bits: int) -> int:
    return encode_dpd(fmt, decode_bid(fmt, bits))


def to_memory(fmt: Format, bits: int) -> bytes:
    """The bytes in machine order (little-endian words, low word first)."""
    return bits.to_bytes(fmt.bits // 8, "little")


def from_memory(fmt: Format, data: bytes) -> int:
    if len(data) != fmt.bits // 8:
        raise ValueError(f"{len(data)} bytes are no {fmt.name}")
    return int.from_bytes(data, "little")


def hex_bits(fmt: Format, bits: int) -> str:
    """The bit pattern as upper-case hexadecimal, most significant first."""
    return f"{bits:0{fmt.bits // 4}X}"


# Python's decimal.Decimal as the text side of a value.

def fields_from_decimal(value: decimal.Decimal) -> Fields:
    sign, digits, exponent = value.as_tuple()
    coefficient = int("".join(map(str, digits))) if digits else 0
    if exponent == "F":
        return Fields(sign, INFINITY)
    if exponent in ("n", "N"):
        return Fields(sign, SNAN if exponent == "N" else QNAN, coefficient)
    return Fields(sign, FINITE, coefficient, exponent)


def decimal_from_fields(value: Fields) -> decimal.Decimal:
    digits = tuple(int(c) for c in str(value.coefficient))
    if value.kind == INFINITY:
        return decimal.Decimal((value.sign, (0,), "F"))
    if value.kind in (QNAN, SNAN):
        code = "N" if value.kind == SNAN else "n"
        return decimal.Decimal((value.sign, digits if value.coefficient else (), code))
    return decimal.Decimal((value.sign, digits, value.exponent))
