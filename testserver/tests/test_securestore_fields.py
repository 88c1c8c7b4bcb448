"""Fixed-width text fields and writer information of the store files."""

import getpass
import socket

import pytest

from calder_testserver.securestore import fixed_fields, writer_info


@pytest.mark.parametrize("text, width, field", [
    (b"AB", 4, b"AB  "), (b"ABCDEF", 4, b"ABCD"), (None, 3, b"   "), (b"", 2, b"  "),
    (b"AB", 0, b""), (b"AB", -1, b"")])
def test_pad(text, width, field):
    assert fixed_fields.pad(text, width) == field


@pytest.mark.parametrize("field, text", [
    (b"AB  ", b"AB"), (b"    ", b""), (b"A B ", b"A B"), (b"AB\t ", b"AB\t"), (b"AB\x00", b"AB\x00")])
def test_trim_drops_only_trailing_blanks(field, text):
    assert fixed_fields.trim(field) == text


def test_names_that_cannot_be_read(monkeypatch):
    def unreadable(*_):
        raise OSError("no name")
    monkeypatch.setattr(getpass, "getuser", unreadable)
    monkeypatch.setattr(socket, "gethostname", unreadable)
    packed = writer_info.current(0).pack()
    assert packed[8:32] == b" " * 24
    assert packed[32:56] == b"<Determination failed>  "


def test_times_before_1970_and_far_ahead_keep_their_sign():
    for when in (-1, 0, 2**40, -(2**63)):
        info = writer_info.WriterInfo(when, b"u", b"h")
        assert writer_info.WriterInfo.unpack(info.pack()).time == when
