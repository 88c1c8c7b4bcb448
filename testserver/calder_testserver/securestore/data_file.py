"""The data file: a plain sequence of records without a file header.

Every number is big-endian. One record:

| offset | size | field |
|---|---|---|
| 0 | 12 | "StashBoxData" |
| 12 | 4 | record length R = 176 + payload length (readers refuse R > 98640) |
| 16 | 1 | record type, 1 |
| 17 | 7 | reserved, zero |
| 24 | 64 | record key, blank-padded |
| 88 | 56 | writer information |
| 144 | 1 | deletion indicator: 1 deleted, 0 active |
| 145 | 1 | plaintext indicator: 1 plain text, 0 enciphered envelope |
| 146 | 1 | raw-data indicator, 0 |
| 147 | 9 | reserved, zero |
| 156 | 20 | HMAC-SHA1 over bytes 24 to 155 and the payload |
| 176 | R - 176 | payload |

Bytes 0 to 23 (magic, length, type, reserved) are not covered by the
checksum: a reader checks the magic, the length bound and the type only.

A file that ends in a fragment shorter than 24 bytes reads as if the fragment
were absent. Records are only appended; a write marks the older active
records of its key deleted (byte 144 set to 1) and appends the new one.
"""

import os
from dataclasses import dataclass

from . import cipher, envelope, fixed_fields
from .errors import (DAMAGED, INVALID_KEY, NOT_FOUND, TOO_LONG, WRONG_KEY, StoreError)
from .hashes import hmac
from .key_material import KeyMaterial
from .writer_info import WriterInfo

MAGIC = b"StashBoxData"
PREAMBLE_SIZE = 24
DATA_HEADER_SIZE = 152
HEADER_SIZE = PREAMBLE_SIZE + DATA_HEADER_SIZE
MAX_RECORD_LENGTH = 98640
RECORD_TYPE = 1
KEY_WIDTH = 64
DELETION_OFFSET = 144
CHECKSUM_OFFSET = 156
CHECKSUM_COVERED_HEADER = slice(PREAMBLE_SIZE, CHECKSUM_OFFSET)  # 132 bytes

KEY_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_/0123456789.-_"
MAX_PLAIN_TEXT = 32768
MAX_SECRET_TEXT = 128
MAX_READ_TEXT = 32768

# Which key deciphered a secret record.
KEY_USED_KEY_FILE = 1
KEY_USED_DEFAULT = 2
KEY_USED_EXTRA = 3


@dataclass
class Record:
    """One record as found in the file; payload may be short when the file
    ends inside it (complete tells)."""
    offset: int
    length: int
    header: bytes  # the 152 bytes at offsets 24 to 175
    payload: bytes

    @property
    def complete(self) -> bool:
        return len(self.payload) == self.length - HEADER_SIZE

    @property
    def key_field(self) -> bytes:
        return self.header[0:KEY_WIDTH]

    @property
    def key(self) -> bytes:
        return fixed_fields.trim(self.key_field)

    @property
    def writer(self) -> WriterInfo:
        return WriterInfo.unpack(self.header[64:120])

    @property
    def deleted(self) -> int:
        return self.header[DELETION_OFFSET - PREAMBLE_SIZE]

    @property
    def plaintext(self) -> int:
        return self.header[145 - PREAMBLE_SIZE]

    @property
    def raw(self) -> int:
        return self.header[146 - PREAMBLE_SIZE]

    @property
    def stored_checksum(self) -> bytes:
        return self.header[CHECKSUM_OFFSET - PREAMBLE_SIZE:]


def comparison_key(key: bytes) -> bytes:
    """A key as compared with the key field: padded (or cut) to 64 bytes,
    every byte of 0x80 and above replaced by '#'."""
    return bytes(b if b < 0x80 else 0x23 for b in fixed_fields.pad(key, KEY_WIDTH))


def checksum(material: KeyMaterial, covered_header: bytes, payload: bytes) -> bytes:
    return hmac(cipher.record_hmac_key(material), covered_header + payload)


def checksum_ok(record: Record, material: KeyMaterial, as_written: bool = False) -> bool:
    """Whether the stored checksum matches the record's bytes. Marking a record
    deleted changes a covered byte without a new checksum, so with as_written
    a deleted record also matches with its deletion indicator taken as 0."""
    covered = bytearray(record.header[:CHECKSUM_OFFSET - PREAMBLE_SIZE])
    if checksum(material, bytes(covered), record.payload) == record.stored_checksum:
        return True
    if not (as_written and record.deleted == 1):
        return False
    covered[DELETION_OFFSET - PREAMBLE_SIZE] = 0
    return checksum(material, bytes(covered), record.payload) == record.stored_checksum


def scan(data: bytes):
    """Yields the records of a data file in order; raises StoreError(-6) where
    the framing is broken (records before it have been yielded)."""
    position = 0
    while len(data) - position >= PREAMBLE_SIZE:
        preamble = data[position:position + PREAMBLE_SIZE]
        if preamble[:12] != MAGIC:
            raise StoreError(DAMAGED, f"Record at file position {position} does not start "
                             "with preamble; maybe file is no StashBox file")
        length = int.from_bytes(preamble[12:16], "big")
        if length > MAX_RECORD_LENGTH:
            raise StoreError(DAMAGED, f"Record length read at file position {position} "
                             f"({length}) exceeds the maximum expected record length "
                             f"({MAX_RECORD_LENGTH})")
        if preamble[16] != RECORD_TYPE:
            raise StoreError(DAMAGED, f"Record type indicator {preamble[16]} read from header "
                             f"at file position {position} not supported")
        header = data[position + PREAMBLE_SIZE:position + HEADER_SIZE]
        if len(header) < DATA_HEADER_SIZE:
            raise StoreError(DAMAGED, "Premature end of file when reading data header")
        if length < HEADER_SIZE:
            # The next record would start inside this one, or at it again.
            raise StoreError(DAMAGED, f"Record length read at file position {position} "
                             f"({length}) is below the record header size ({HEADER_SIZE})")
        payload = data[position + HEADER_SIZE:position + length]
        yield Record(position, length, header, payload)
        position += length


@dataclass
class Found:
    text: bytes
    plaintext: int
    writer: WriterInfo
    key_used: int
    record: Record


def decode_payload(record: Record, store_key: bytes, material: KeyMaterial,
                   extra_keys=()) -> tuple[bytes, int]:
    """The text of a record whose checksum was checked, and the key used
    (None for plain text)."""
    if record.plaintext == 1:
        return record.payload, None
    if len(record.payload) % envelope.UNIT != 0:
        raise StoreError(DAMAGED, "Payload length of encrypted record is no multiple of 128")
    first = KEY_USED_DEFAULT if store_key == cipher.DEFAULT_KEY_MARKER else KEY_USED_KEY_FILE
    attempts = [(store_key, first), (cipher.DEFAULT_KEY_MARKER, KEY_USED_DEFAULT)]
    attempts += [(key, KEY_USED_EXTRA) for key in extra_keys]
    for key, used in attempts:
        plain = cipher.store_decrypt(key, record.payload, material)
        if envelope.verifies(plain):
            length = envelope.text_length(plain)
            if length > MAX_READ_TEXT:
                raise StoreError(DAMAGED, f"Read data length {length} is bigger than the "
                                 "expected maximum value")
            return envelope.text(plain), used
    raise StoreError(WRONG_KEY, f"Record \"{record.key.decode('latin-1')}\" was inserted with "
                     "an encryption key that was different from the current one; when you "
                     "still know the old one, you can try the \"migrate\" operation of the "
                     "\"stashctl\" utility")


def read_record(record: Record, store_key: bytes, material: KeyMaterial,
                extra_keys=()) -> Found:
    """Reads one record as the store's reader does once it has found it."""
    if not record.complete:
        raise StoreError(DAMAGED, f"Premature end of file when reading "
                         f"{record.length - HEADER_SIZE} bytes of payload data")
    if not checksum_ok(record, material):
        raise StoreError(DAMAGED, "Checksum over data header and payload incorrect")
    text, used = decode_payload(record, store_key, material, extra_keys)
    return Found(text, 1 if record.plaintext == 1 else 0, record.writer, used, record)


def get_record(data: bytes, key: bytes, store_key: bytes, material: KeyMaterial,
               extra_keys=()) -> Found:
    """The first active record of the key; StoreError(1) when there is none."""
    wanted = comparison_key(key)
    for record in scan(data):
        if record.key_field == wanted and record.deleted != 1:
            return read_record(record, store_key, material, extra_keys)
    raise StoreError(NOT_FOUND, f"Record with key \"{key.decode('latin-1')}\" not found in "
                     "secure storage")


def check_key_for_write(key: bytes) -> None:
    text = key.decode("latin-1")
    for index, character in enumerate(text):
        if character not in KEY_CHARACTERS:
            raise StoreError(INVALID_KEY, f"Record key \"{text}\" contains illegal character "
                             f"at index {index}. Allowed are only \"{KEY_CHARACTERS}\"")
    if "/" not in text or text[0] == "/":
        raise StoreError(INVALID_KEY, f"Record key \"{text}\" either does not contain a \"/\" "
                         "character at all or it contains it at the very first position. Valid "
                         "record keys start with a non-initial namespace prefix, followed by "
                         "the slash character, followed by other characters.")


def _check_key_length(key: bytes) -> None:
    if len(key) > KEY_WIDTH:
        raise StoreError(INVALID_KEY, f"Record key \"{key.decode('latin-1')}\" is longer than "
                         f"the permitted length of {KEY_WIDTH} characters")


def build_record(key: bytes, text: bytes, plaintext: bool, store_key: bytes,
                 material: KeyMaterial, writer: WriterInfo, random_bytes=os.urandom) -> bytes:
    """One active record, checksummed, ready to append."""
    if plaintext:
        payload = text
    else:
        payload = cipher.store_encrypt(store_key, envelope.build(text, random_bytes), material)
    covered = (fixed_fields.pad(key, KEY_WIDTH) + writer.pack()
               + bytes([0, 1 if plaintext else 0, 0]) + bytes(9))
    preamble = (MAGIC + (HEADER_SIZE + len(payload)).to_bytes(4, "big") + bytes([RECORD_TYPE])
                + bytes(7))
    return preamble + covered + checksum(material, covered, payload) + payload


def _mark_deleted(data: bytes, key: bytes) -> tuple[bytearray, int]:
    wanted = comparison_key(key)
    out = bytearray(data)
    marked = 0
    for record in scan(data):
        if record.key_field == wanted and record.deleted == 0:
            out[record.offset + DELETION_OFFSET] = 1
            marked += 1
    return out, marked


def put_record(data: bytes, key: bytes, text: bytes, plaintext: bool, store_key: bytes,
               material: KeyMaterial, writer: WriterInfo, random_bytes=os.urandom,
               limits: bool = True) -> bytes:
    """The data file after writing the record: older active records of the key
    marked deleted, the new one appended at the end of the file."""
    _check_key_length(key)
    check_key_for_write(key)
    if limits:
        limit, kind = ((MAX_PLAIN_TEXT, "plaintext") if plaintext
                       else (MAX_SECRET_TEXT, "encrypted"))
        if len(text) > limit:
            raise StoreError(TOO_LONG, f"Record data for key \"{key.decode('latin-1')}\" is "
                             f"longer than the permitted length of {limit} characters for "
                             f"{kind} character data")
    out, _ = _mark_deleted(data, key)
    return bytes(out) + build_record(key, text, plaintext, store_key, material, writer,
                                     random_bytes)


def delete_record(data: bytes, key: bytes) -> bytes:
    """The data file with every active record of the key marked deleted;
    StoreError(1) when there was none."""
    _check_key_length(key)
    out, marked = _mark_deleted(data, key)
    if not marked:
        raise StoreError(NOT_FOUND, f"Record with key \"{key.decode('latin-1')}\" not found in "
                         "secure storage")
    return bytes(out)
