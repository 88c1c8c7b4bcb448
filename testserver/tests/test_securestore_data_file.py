"""The data file, byte for byte: the record layout, the checksum's coverage,
the secret payload's envelope, and the record layer's reading and writing
rules with their edge cases."""

import hashlib
import hmac
import itertools
import struct

import pytest
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from calder_testserver.securestore import cipher, data_file, envelope
from calder_testserver.securestore.errors import (DAMAGED, INVALID_KEY, NOT_FOUND, TOO_LONG,
                                                  WRONG_KEY, StoreError)
from calder_testserver.securestore.testing.key_material import FIXED, other
from calder_testserver.securestore.writer_info import WriterInfo

WRITER = WriterInfo(1700000000, b"alice", b"build-host")
MARKER = bytes(24)
STORE_KEY = bytes.fromhex("0123456789ABCDEF" "FEDCBA9876543210" "89ABCDEF01234567")
CHECKSUM_MESSAGE = "Checksum over data header and payload incorrect"


def counting_bytes():
    """A random source that returns 0, 1, 2, ... so that envelopes are known."""
    counter = itertools.count()
    return lambda n: bytes(next(counter) & 0xFF for _ in range(n))


def put(data, key, text, plaintext=False, store_key=MARKER, writer=WRITER, **options):
    return data_file.put_record(data, key, text, plaintext, store_key, FIXED, writer, **options)


def get(data, key, store_key=MARKER, material=FIXED):
    return data_file.get_record(data, key, store_key, material)


def fails(code, message=None):
    """pytest.raises for a StoreError with the code (and the exact message)."""
    class Check:
        def __enter__(self):
            self._raises = pytest.raises(StoreError)
            self._info = self._raises.__enter__()
            return self._info

        def __exit__(self, *exc):
            handled = self._raises.__exit__(*exc)
            assert self._info.value.code == code, self._info.value
            if message is not None:
                assert self._info.value.message == message
            return handled
    return Check()


def openssl_cbc(key, data, decrypt=False):
    worker = Cipher(algorithms.TripleDES(key), modes.CBC(bytes(8)))
    worker = worker.decryptor() if decrypt else worker.encryptor()
    return worker.update(data) + worker.finalize()


def openssl_hmac_key():
    scramble = Cipher(algorithms.TripleDES(FIXED.checksum_scrambling_key), modes.ECB()).decryptor()
    key = scramble.update(FIXED.checksum_scrambling_value) + scramble.finalize()
    return openssl_cbc(key, FIXED.checksum_key_value)


# The layout, read back with struct and the standard library only.

def test_plain_record_layout():
    record = put(b"", b"WYD/K/DB_USER", b"SYSTEM", plaintext=True)
    magic, length, kind, reserved = struct.unpack(">12sIB7s", record[:24])
    assert (magic, length, kind, reserved) == (b"StashBoxData", 176 + 6, 1, bytes(7))
    assert len(record) == length
    assert record[24:88] == b"WYD/K/DB_USER".ljust(64, b" ")
    time, user, host = struct.unpack(">q24s24s", record[88:144])
    assert (time, user, host) == (1700000000, b"alice".ljust(24), b"build-host".ljust(24))
    assert record[144:156] == bytes([0, 1, 0]) + bytes(9)
    assert record[156:176] == hmac.new(openssl_hmac_key(), record[24:156] + record[176:],
                                       hashlib.sha1).digest()
    assert record[176:] == b"SYSTEM"


def test_secret_record_layout_and_its_envelope():
    record = put(b"", b"WYD/K/DB_PASSWORD", b"secret", store_key=STORE_KEY,
                 random_bytes=counting_bytes())
    assert struct.unpack(">I", record[12:16])[0] == len(record) == 176 + 128
    assert record[144:147] == bytes([0, 0, 0])
    assert record[156:176] == hmac.new(openssl_hmac_key(), record[24:156] + record[176:],
                                       hashlib.sha1).digest()
    k1, k2, k3 = STORE_KEY[:8], STORE_KEY[8:16], STORE_KEY[16:]
    plain = openssl_cbc(k1, openssl_cbc(k2, openssl_cbc(k3, record[176:], True)), True)
    assert plain[:8] == bytes(range(8))
    assert struct.unpack(">I", plain[8:12])[0] == 6
    assert plain[32:38] == b"secret"
    assert plain[38:] == bytes(range(8, 8 + 90))
    assert plain[12:32] == hashlib.sha1(plain[:12] + plain[32:]).digest()


@pytest.mark.parametrize("text_length, size", [
    (0, 128), (1, 128), (96, 128), (97, 256), (128, 256), (224, 256), (225, 384)])
def test_envelope_sizes(text_length, size):
    assert envelope.size_for(text_length) == size
    built = envelope.build(b"x" * text_length)
    assert len(built) == size and envelope.verifies(built)


def test_writer_names_are_cut_to_23_bytes_and_blank_padded():
    long = WriterInfo(-5, b"u" * 30, b"h" * 23)
    packed = long.pack()
    assert packed[:8] == (-5).to_bytes(8, "big", signed=True)
    assert packed[8:32] == b"u" * 23 + b" " and packed[32:56] == b"h" * 23 + b" "
    assert WriterInfo.unpack(packed) == WriterInfo(-5, b"u" * 23, b"h" * 23)


# Writing and reading.

def test_first_secret_write_to_an_empty_store_uses_the_default_key():
    data = put(b"", b"WYD/K/DB_PASSWORD", b"pw")
    found = get(data, b"WYD/K/DB_PASSWORD")
    assert (found.text, found.plaintext, found.key_used, found.writer) == (b"pw", 0, 2, WRITER)


def test_writing_a_key_twice_marks_the_first_record_deleted():
    data = put(put(b"", b"WYD/K/DB_USER", b"one", True), b"WYD/K/DB_USER", b"two", True)
    first, second = data_file.scan(data)
    assert (first.deleted, second.deleted) == (1, 0)
    assert data[144] == 1
    assert get(data, b"WYD/K/DB_USER").text == b"two"


def test_the_first_active_record_of_a_key_wins():
    one = data_file.build_record(b"WYD/K/X", b"one", True, MARKER, FIXED, WRITER)
    two = data_file.build_record(b"WYD/K/X", b"two", True, MARKER, FIXED, WRITER)
    assert get(one + two, b"WYD/K/X").text == b"one"


def test_delete_marks_every_active_record_and_a_second_delete_finds_none():
    one = data_file.build_record(b"WYD/K/X", b"one", True, MARKER, FIXED, WRITER)
    two = data_file.build_record(b"WYD/K/X", b"two", True, MARKER, FIXED, WRITER)
    other_key = data_file.build_record(b"WYD/K/Y", b"y", True, MARKER, FIXED, WRITER)
    data = data_file.delete_record(one + other_key + two, b"WYD/K/X")
    assert [r.deleted for r in data_file.scan(data)] == [1, 0, 1]
    message = "Record with key \"WYD/K/X\" not found in secure storage"
    with fails(NOT_FOUND, message):
        data_file.delete_record(data, b"WYD/K/X")
    with fails(NOT_FOUND, message):
        get(data, b"WYD/K/X")
    assert get(data, b"WYD/K/Y").text == b"y"


@pytest.mark.parametrize("key, message", [
    (b"WYD/" + b"A" * 61, "Record key \"WYD/" + "A" * 61 + "\" is longer than the permitted "
     "length of 64 characters"),
    (b"ABC", "Record key \"ABC\" either does not contain a \"/\" character at all or it contains "
     "it at the very first position. Valid record keys start with a non-initial namespace "
     "prefix, followed by the slash character, followed by other characters."),
    (b"/ABC", None),
    (b"WYD/abc", "Record key \"WYD/abc\" contains illegal character at index 4. Allowed are "
     "only \"ABCDEFGHIJKLMNOPQRSTUVWXYZ_/0123456789.-_\""),
    (b"WYD/A B", None)])
def test_invalid_record_keys_are_refused_for_writing(key, message):
    with fails(INVALID_KEY, message):
        put(b"", key, b"x", True)


def test_key_length_is_checked_for_deletions_too_and_the_character_rules_are_not():
    with fails(INVALID_KEY):
        data_file.delete_record(b"", b"WYD/" + b"A" * 61)
    with fails(NOT_FOUND):
        data_file.delete_record(b"", b"abc")


def test_a_key_of_64_characters_and_all_permitted_characters_are_accepted():
    for key in (b"WYD/A.B-C_1", b"WYD/" + b"A" * 60):
        assert get(put(b"", key, b"x", True), key).text == b"x"


@pytest.mark.parametrize("plaintext, length, ok", [
    (False, 128, True), (False, 129, False), (True, 32768, True), (True, 32769, False)])
def test_text_length_limits(plaintext, length, ok):
    text = b"t" * length
    if ok:
        data = put(b"", b"WYD/K/X", text, plaintext)
        assert get(data, b"WYD/K/X").text == text
        if not plaintext:
            assert len(data) == 176 + 256
        return
    kind = "plaintext" if plaintext else "encrypted"
    with fails(TOO_LONG, f"Record data for key \"WYD/K/X\" is longer than the permitted length "
               f"of {length - 1} characters for {kind} character data"):
        put(b"", b"WYD/K/X", text, plaintext)


def test_reading_accepts_longer_envelopes_up_to_32768_text_bytes():
    text = b"s" * 32768
    data = put(b"", b"WYD/K/X", text, limits=False)
    assert get(data, b"WYD/K/X").text == text


def test_a_verified_envelope_with_a_text_length_above_32768_is_refused():
    text = b"s" * 32769
    data = put(b"", b"WYD/K/X", text, limits=False)
    with fails(DAMAGED, "Read data length 32769 is bigger than the expected maximum value"):
        get(data, b"WYD/K/X")


def test_an_enciphered_payload_that_is_no_multiple_of_128_is_refused():
    record = bytearray(put(b"", b"WYD/K/X", b"x"))
    payload = bytes(record[176:-8])
    covered = bytes(record[24:156])
    record = (record[:12] + (176 + len(payload)).to_bytes(4, "big") + record[16:156]
              + data_file.checksum(FIXED, covered, payload) + payload)
    with fails(DAMAGED, "Payload length of encrypted record is no multiple of 128"):
        get(bytes(record), b"WYD/K/X")


def test_key_bytes_of_0x80_and_above_compare_as_hash_signs():
    # Written by another writer: "#" is no character of a written key.
    data = data_file.build_record(b"WYD/#/X", b"x", True, MARKER, FIXED, WRITER)
    assert get(data, b"WYD/\xe4/X").text == b"x"
    unreachable = data_file.build_record(b"WYD/\xe4/X", b"x", True, MARKER, FIXED, WRITER)
    with fails(NOT_FOUND):
        get(unreachable, b"WYD/\xe4/X")
    assert data_file.comparison_key(b"A\xff") == b"A#" + b" " * 62


# Keys.

def test_a_record_written_under_another_key_gives_wrong_key_with_the_record_key():
    data = put(b"", b"WYD/K/DB_PASSWORD", b"pw", store_key=STORE_KEY)
    assert get(data, b"WYD/K/DB_PASSWORD", STORE_KEY).key_used == 1
    with fails(WRONG_KEY, "Record \"WYD/K/DB_PASSWORD\" was inserted with an encryption key that "
               "was different from the current one; when you still know the old one, you can "
               "try the \"migrate\" operation of the \"stashctl\" utility"):
        get(data, b"WYD/K/DB_PASSWORD", bytes(reversed(STORE_KEY)))


def test_a_record_written_under_the_default_key_is_read_once_a_key_file_exists():
    data = put(b"", b"WYD/K/DB_PASSWORD", b"pw")
    found = get(data, b"WYD/K/DB_PASSWORD", STORE_KEY)
    assert (found.text, found.key_used) == (b"pw", 2)


def test_further_keys_are_tried_after_the_store_key_and_the_default_key():
    record = next(data_file.scan(put(b"", b"WYD/K/X", b"pw", store_key=STORE_KEY)))
    assert data_file.decode_payload(record, bytes(range(24)), FIXED, [STORE_KEY]) == (b"pw", 3)


def test_another_installations_material_reads_nothing():
    data = put(b"", b"WYD/K/X", b"pw", True)
    with fails(DAMAGED, CHECKSUM_MESSAGE):
        get(data, b"WYD/K/X", material=other())


# Damage.

def sample_store() -> bytes:
    data = put(b"", b"WYD/K/DB_CON_ENV", b"host:30015", True)
    return put(data, b"WYD/K/DB_PASSWORD", b"pw", store_key=STORE_KEY)


def test_a_flipped_byte_anywhere_in_a_record_fails_its_read():
    """Every byte from offset 24 on is covered by the checksum; of the first
    24 the magic, the length and the type are checked; only the reserved
    bytes 17 to 23 go unnoticed. A deletion indicator flipped to 1 hides the
    record, and so does a flipped key byte: the record is then found under
    the flipped key (and fails its checksum there), or, with a byte of 0x80
    and above, under no key at all."""
    data = sample_store()
    records = list(data_file.scan(data))
    for record, offset, mask in itertools.product(records, range(max(r.length for r in records)),
                                                  (0x01, 0x80)):
        if offset >= record.length:
            continue
        damaged = bytearray(data)
        damaged[record.offset + offset] ^= mask
        read = lambda: get(bytes(damaged), record.key, STORE_KEY)
        where = f"offset {offset} of the record at {record.offset}, mask {mask:#x}"
        if 17 <= offset < 24:
            assert read().text == get(data, record.key, STORE_KEY).text, where
        elif offset == 144 and mask == 0x01:
            with fails(NOT_FOUND):
                read()
        elif 24 <= offset < 88:
            with fails(NOT_FOUND):
                read()
            flipped = bytes(damaged[record.offset + 24:record.offset + 88]).rstrip(b" ")
            if mask == 0x01:
                with fails(DAMAGED, CHECKSUM_MESSAGE):
                    get(bytes(damaged), flipped, STORE_KEY)
        elif offset >= 24:
            with fails(DAMAGED, CHECKSUM_MESSAGE):
                read()
        else:
            with fails(DAMAGED):
                read()


@pytest.mark.parametrize("change, message", [
    (lambda d: d[:3] + b"x" + d[4:],
     "Record at file position 0 does not start with preamble; maybe file is no StashBox file"),
    (lambda d: d[:12] + (98641).to_bytes(4, "big") + d[16:],
     "Record length read at file position 0 (98641) exceeds the maximum expected record length "
     "(98640)"),
    (lambda d: d[:16] + b"\x02" + d[17:],
     "Record type indicator 2 read from header at file position 0 not supported"),
    (lambda d: d[:100], "Premature end of file when reading data header"),
    (lambda d: d[:-1], "Premature end of file when reading 10 bytes of payload data")])
def test_framing_damage(change, message):
    data = put(b"", b"WYD/K/X", b"host:30015", True)
    with fails(DAMAGED, message):
        get(change(data), b"WYD/K/X")


def test_a_record_length_of_98640_passes_the_bound():
    data = put(b"", b"WYD/K/X", b"p" * (98640 - 176), True, limits=False)
    assert len(get(data, b"WYD/K/X").text) == 98640 - 176


@pytest.mark.parametrize("length", [0, 24, 175])
def test_a_record_length_below_the_header_ends_the_scan(length):
    # Taken as it stands, a length of 0 would read the same record forever.
    data = put(b"", b"WYD/K/X", b"host:30015", True)
    data = data[:12] + length.to_bytes(4, "big") + data[16:]
    with fails(DAMAGED, f"Record length read at file position 0 ({length}) is below the record "
               "header size (176)"):
        list(itertools.islice(data_file.scan(data), 3))


@pytest.mark.parametrize("fragment", [1, 12, 23])
def test_a_trailing_fragment_shorter_than_24_bytes_reads_as_absent(fragment):
    data = put(b"", b"WYD/K/X", b"x", True)
    tail = b"StashBoxData" + (300).to_bytes(4, "big") + b"\x01" + bytes(7)
    with fails(NOT_FOUND):
        get(data + tail[:fragment], b"WYD/K/Y")
    assert get(data + tail[:fragment], b"WYD/K/X").text == b"x"
    with fails(DAMAGED, "Premature end of file when reading data header"):
        get(data + tail, b"WYD/K/Y")


def test_a_truncated_record_of_another_key_does_not_hide_earlier_records():
    data = put(b"", b"WYD/K/X", b"x", True)
    data = put(data, b"WYD/K/Y", b"yyyy", True)[:-2]
    assert get(data, b"WYD/K/X").text == b"x"
    with fails(NOT_FOUND):
        get(data, b"WYD/K/Z")


def test_a_record_appended_after_a_fragment_is_out_of_frame():
    # The record layer appends at the end of the file whatever lies before:
    # after a remnant of a cut-off append the new record cannot be read.
    data = put(b"", b"WYD/K/X", b"x", True) + b"StashBox"
    data = put(data, b"WYD/K/Y", b"y", True)
    assert get(data, b"WYD/K/X").text == b"x"
    with fails(DAMAGED, "Record at file position 177 does not start with preamble; maybe file "
               "is no StashBox file"):
        get(data, b"WYD/K/Y")
