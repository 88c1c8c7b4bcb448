"""The bridge through which the client library's tests use the codec: its
commands and the lines they print."""

import importlib.util
import pathlib
import subprocess
import sys

import pytest

from calder_testserver.protocol import (MessageType, Packet, Part, PartKind, RequestSegment,
                                        catalogue, client_info_part, encode_reply,
                                        encode_request, fetch_size_part, profile_part,
                                        valid_replies)

BRIDGE = (pathlib.Path(__file__).resolve().parents[2] /
          "interfaces/orvex/impl/protocol/testing/codec_bridge.py")
_spec = importlib.util.spec_from_file_location("codec_bridge", BRIDGE)
bridge = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bridge)


def run(*args: str) -> list[str]:
    done = subprocess.run([sys.executable, str(BRIDGE), *args], capture_output=True,
                          text=True, timeout=60, check=True,
                          env={"PYTHONPATH": str(BRIDGE.parents[5] / "testserver"),
                               "PYTHONDONTWRITEBYTECODE": "1"})
    return done.stdout.splitlines()


def test_reply_command_prints_the_hex_and_the_reading():
    lines = run("reply", "error_warnings_and_errors")
    data = catalogue()["error_warnings_and_errors"]
    assert lines[:3] == ["reply error_warnings_and_errors", "hex " + data.hex().upper(),
                         "valid"]
    assert lines[3:5] == ["packet session=81985529216486895 count=4 segments=1",
                          "segment kind=5 function=2 parts=2"]
    assert [line for line in lines if line.startswith(("error", "flags"))] == [
        "error 1347 0 0 3031303030 " + b"not recommended".hex().upper(),
        "error 301 7 1 3233303030 " + b"unique constraint violated".hex().upper(),
        "error -10807 0 2  " + b"Connection down".hex().upper(),
        "error 0 0 0  ",
        "flags 4 -"]
    assert lines[-1] == "end"
    assert run("reply-list") == list(catalogue())
    every = run("replies")
    assert every.count("end") == len(catalogue())
    assert every[every.index("reply error_warnings_and_errors"):][:len(lines)] == lines


@pytest.mark.parametrize("name, expected", [
    ("error_text_past_part.single", ["error-stop 1"]),
    ("error_text_past_part.second_entry", ["error 1347 0 0 3031303030 "
                                           + b"not recommended".hex().upper(),
                                           "error-stop 2", "flags 4 -"]),
    ("return_segment_with_error_part", ["error-ignored"]),
    ("error_segment_with_two_error_parts", ["error 301 0 1 3233303030 72656164",
                                            "error-ignored"]),
    ("error_segment_without_error_part", ["error-missing", "sequence-info "
                                          + bytes(range(1, 21)).hex().upper()]),
    ("flags_committed_write_started", ["flags 7 -"]),
    ("flags_ddl_commit_mode_false", ["flags 0 0"]),
    ("ddl", ["flags 3 1"]),
    ("statement_context_sequence_info_second", ["sequence-info 736571"]),
])
def test_reading_lines_of_named_replies(name, expected):
    lines = bridge.reading_lines(catalogue()[name])
    assert [line for line in lines if line.startswith(("error", "flags", "sequence"))] == \
        expected


@pytest.mark.parametrize("name, valid", [
    ("missing_pad.last_part_5", True), ("missing_pad.last_part_8", False),
    ("missing_pad.not_last_part", False), ("part_count_32768", False),
    ("bytes_31", False), ("empty", True), ("varpart_length_16_as_received", False),
    ("query_result_set.segment[0].part[0].buffer_size.negative", True),
    ("query_result_set.segment[0].part[0].buffer_length.negative", False),
])
def test_broken_replies_are_refused_or_read_as_the_client_must(name, valid):
    assert bridge.reading_lines(catalogue()[name])[0] == ("valid" if valid else "invalid")


def test_the_reading_of_a_valid_reply_extends_its_description():
    for name, packet in valid_replies().items():
        if name in ("return_segment_with_error_part", "error_segment_with_two_error_parts"):
            continue  # entries the client does not read: above
        data = encode_reply(packet)
        described = bridge.describe(packet, request=False, contents=True)
        reading = bridge.reading_lines(data)
        extra = ("flags ", "sequence-info ", "copy ", "error-missing")
        assert [line for line in reading[1:-1] if not line.startswith(extra)] == described, name


def test_every_truncation_of_a_reply_is_refused():
    lines = run("reply-truncations", "query_result_set")
    assert lines == ["truncation %d invalid" % k
                     for k in range(len(catalogue()["query_result_set"]))]


def test_request_descriptions_carry_client_info_pairs_and_int32_arguments(tmp_path):
    request = encode_request(Packet([RequestSegment(MessageType.FETCHNEXT, [
        client_info_part([(b"K", b""), (b"NULLED", None)]),
        fetch_size_part(-3), fetch_size_part(7, PartKind.OUTPUT_STREAM_RESULT),
        client_info_part([(b"VAR", b"1")], PartKind.SESSION_VARIABLE),
        Part(PartKind.COMMAND, b"x", 1)])]))
    path = tmp_path / "request"
    path.write_bytes(request)
    lines = run("contents-request", str(path))
    added = ("pair", "int32", "session-parts")
    assert [line for line in lines if line.startswith(added)] == [
        "session-parts 1", "pair 4B ", "pair 4E554C4C4544 NULL", "int32 -3", "int32 7",
        "pair 564152 31"]
    # the earlier command prints what it printed before
    assert [line for line in lines if not line.startswith(added)] == run(
        "describe-request", str(path))


def test_session_parts_out_of_order_are_named():
    segment = RequestSegment(MessageType.EXECUTEDIRECT, [
        Part(PartKind.COMMAND, b"x", 1), profile_part()])
    assert bridge.session_parts_line(segment).startswith(
        "session-parts refused: PROFILE part after")


def test_the_earlier_commands_still_work(tmp_path):
    lines = run("samples")
    assert sum(line.startswith("sample ") for line in lines) == lines.count("end") == 6
    path = tmp_path / "reply"
    path.write_bytes(catalogue()["two_segments"])
    assert run("describe-reply", str(path))[0] == "packet session=81985529216486895 " \
        "count=4 segments=2"
    assert run("read-reply", str(path))[:2] == [
        "valid", "packet session=81985529216486895 count=4 segments=2"]
