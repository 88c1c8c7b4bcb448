"""The authenticate-and-connect exchange against the test server, driven by
the suite's own logon client: success over one or more AUTHENTICATE rounds,
the record of what the server received, each fault switch, denied logons,
and the requests the server refuses."""

import json
import re
import struct
import subprocess
import sys

import pytest

from calder_testserver import scripted_method as scripted
from calder_testserver.commands import REFUSED_CODE
from calder_testserver.logon import AUTHENTICATION_FAILED
from calder_testserver.protocol import (Location, MessageType, Packet, Part, PartKind,
                                        RequestSegment, SessionContext, decode_error_part,
                                        decode_options, decode_reply, encode_request,
                                        option_value, options_part)
from calder_testserver.protocol.vocabulary import ConnectOption as C
from calder_testserver.testing.client import Channel, ClientError
from calder_testserver.testing.connect_options_model import fill_connect_options, records
from calder_testserver.testing.logon_client import (Credentials, LogonError,
                                                    authenticate_and_connect,
                                                    client_context_part)
from calder_testserver.testing.processes import PACKAGE_ROOT, environment, started

GOOD = Credentials(b"TESTER", "pässword".encode())


def write_credentials(tmp_path, credentials=GOOD):
    path = tmp_path / "credentials.json"
    path.write_text(json.dumps({"user": credentials.user.decode(),
                                "password": credentials.password.decode()}))
    path.chmod(0o600)
    return str(path)


class Server:
    def __init__(self, running, received):
        self.running = running
        self.received_path = received

    @property
    def port(self):
        return self.running.port

    def received(self, record=None):
        lines = [json.loads(x) for x in self.received_path.read_text().splitlines()]
        last = max((x["connection"] for x in lines), default=0)
        return [x for x in lines if x["connection"] == last
                and (record is None or x["record"] == record)]


def start(tmp_path, *args, credentials=True):
    received = tmp_path / "received.jsonl"
    extra = ["--credentials-file", write_credentials(tmp_path)] if credentials else []
    return started("serve", *extra, "--received-file", str(received), *args,
                   tmp_path=tmp_path), received


@pytest.fixture(scope="module")
def server(tmp_path_factory):
    tmp = tmp_path_factory.mktemp("logon")
    context, received = start(tmp)
    with context as running:
        yield Server(running, received)


def logon(port, credentials=GOOD, timeout=5.0, **kw):
    with Channel.tcp(port, timeout=timeout) as channel:
        channel.open()
        return authenticate_and_connect(channel, credentials, **kw)


def first_error(reply):
    (entry,) = decode_error_part(reply.segments[0].find(PartKind.ERROR))
    return entry.code, entry.text.decode()


# ------------------------------------------------------------ success


@pytest.mark.parametrize("rounds, session_ids", [(1, [0]), (3, [0, 0, 1001])])
def test_logon_over_rounds_and_what_the_server_received(tmp_path, rounds, session_ids):
    context, received = start(tmp_path, "--auth-rounds", str(rounds))
    properties = {"COMPRESS": "TRUE", "HEARTBEATSENDER": "SERVER", "HEARTBEATTIME": "60"}
    with context as running:
        result = logon(running.port, properties=properties, application=b"myapp")
        server = Server(running, received)
        assert result.outcome == "connected"
        assert result.reply.session_id == 1001
        auths = server.received("authenticate")
        assert [a["session_id"] for a in auths] == session_ids
        assert {(a["client_version"], a["client_type"], a["application"], a["user"],
                 a["parts"]) for a in auths} == {("2.5.86.1591211272", "ORVEX", "myapp",
                                                 "TESTER", "29,33")}
        (connect,) = server.received("connect")
        assert (connect["session_id"], connect["parts"], connect["client_id"]) == (
            0, "29,33,42,35", "4711@localhost")
        expected = records(fill_connect_options(properties, b"Unknown", b"tester",
                                                b"127.0.0.1"))
        got = [{k: v for k, v in r.items() if k not in ("record", "connection")}
               for r in server.received("connect-option")]
        assert got == expected and connect["options"] == len(expected)
        assert [r["outcome"] for r in server.received("reply")] == ["challenge"] * rounds + [
            "connected"]
        # owner-only, and the password never in it
        assert received.stat().st_mode & 0o777 == 0o600
        assert GOOD.password not in received.read_bytes()
    options = decode_options(result.reply.segments[0].find(PartKind.CONNECTOPTIONS))
    assert option_value(options, C.ConnectionID) == 200001


def test_reply_options_cookie_and_logon_name(tmp_path):
    context, _ = start(tmp_path, "--reply-option", "FlagSet1:INT:0x400",
                       "--reply-option", "44:STRING:9.9", "--cookie", "c" * 32,
                       "--logon-name", "SERVERNAME", "--session-id", "77")
    with context as running:
        result = logon(running.port)
    options = decode_options(result.reply.segments[0].find(PartKind.CONNECTOPTIONS))
    assert (option_value(options, C.FlagSet1), option_value(options, C.FullVersionString)) == (
        0x400, b"9.9")
    assert result.reply.session_id == 77
    assert (result.initiator.cookie, result.initiator.logon_name) == (b"c" * 32, b"SERVERNAME")


def test_replay_context_and_session_context_are_recorded(server):
    context = SessionContext(Location(3, b"primary", 30015), Location(4, b"anchor", 30041))
    assert logon(server.port, workload_replay_context=b"r" * 40000,
                 session_context=context).outcome == "connected"
    (auth,) = server.received("authenticate")
    assert auth["workload_replay_context"] == "r" * 40000
    (connect,) = server.received("connect")
    assert connect["parts"] == "34,29,33,42,35"
    assert [connect[k] for k in ("primary_connection_id", "primary_host", "primary_port",
                                 "anchor_connection_id", "anchor_host", "anchor_port")] == [
        3, "primary", 30015, 4, "anchor", 30041]


# ------------------------------------------------------------ faults


@pytest.mark.parametrize("args, failure, authenticates, connects", [
    (["--fault", "no-auth-part"], "protocol-error", 1, 0),
    (["--fault", "empty-auth-part@authenticate"], "protocol-error-authentication", 1, 0),
    (["--fault", "no-auth-part@connect"], "protocol-error", 1, 1),
    (["--fault", "empty-auth-part@connect"], "protocol-error-authentication", 1, 1),
    (["--fault", "wrong-proof"], "server-proof", 1, 1),
    (["--auth-rounds", "2", "--fault", "empty-auth-part@authenticate:2"],
     "protocol-error-authentication", 2, 0),
    (["--fault", "stall@connect"], "timeout", 1, 1),
    (["--fault", "stall"], "timeout", 1, 0),
    (["--fault", "close"], "shutdown", 1, 0),
])
def test_fault_switches(tmp_path, args, failure, authenticates, connects):
    context, received = start(tmp_path, *args)
    with context as running:
        with pytest.raises((LogonError, ClientError)) as caught:
            logon(running.port, timeout=1.0)
        server = Server(running, received)
        assert caught.value.kind == failure
        assert len(server.received("authenticate")) == authenticates
        assert len(server.received("connect")) == connects


@pytest.mark.parametrize("step, authenticates, connects", [("authenticate", 1, 0),
                                                          ("connect", 1, 1)])
def test_skip_fault_sends_skipped_packets_in_place_of_the_reply(tmp_path, step, authenticates,
                                                                connects):
    context, received = start(tmp_path, "--fault", f"skip@{step}")
    with context as running, Channel.tcp(running.port, timeout=2.0) as channel:
        channel.open()
        if step == "connect":
            channel.send(encode_request(_authenticate()))
            channel.receive()
            channel.send(encode_request(_connect()))
        else:
            channel.send(encode_request(_authenticate()))
        for _ in range(3):
            header = channel.stream.receive_exactly(56)
            assert struct.unpack_from("<h", header, 46)[0] == 17
            assert struct.unpack_from("<I", header, 12)[0] == 24
        if step == "authenticate":  # they pass the client's first-reply check
            assert struct.unpack_from("<qi", header) == (0, 0)
        server = Server(running, received)
        assert len(server.received("authenticate")) == authenticates
        assert len(server.received("connect")) == connects
        assert server.received("reply")[-1]["outcome"] == "skip"


@pytest.mark.parametrize("args, step, code, text", [
    (["--fault", "error", "--error-code", "414", "--error-text", "user is locked"],
     "authenticate", 414, "user is locked"),
    (["--fault", "error@connect"], "connect", AUTHENTICATION_FAILED, "authentication failed"),
])
def test_error_fault(tmp_path, args, step, code, text):
    context, received = start(tmp_path, *args)
    with context as running:
        result = logon(running.port)
        sent = [p.segments[0].message_type for p in result.sent]
    assert result.outcome == "error" and first_error(result.reply) == (code, text)
    assert sent == [MessageType.AUTHENTICATE] + ([MessageType.CONNECT] if step == "connect"
                                                 else [])


@pytest.mark.parametrize("credentials, step", [
    (Credentials(GOOD.user, b"wrong"), MessageType.CONNECT),
    (Credentials(b"OTHER", GOOD.password), MessageType.AUTHENTICATE),
])
def test_denied_logon(server, credentials, step):
    result = logon(server.port, credentials)
    assert result.outcome == "error"
    assert first_error(result.reply) == (AUTHENTICATION_FAILED, "authentication failed")
    assert result.sent[-1].segments[0].message_type == step
    assert server.received("reply")[-1]["outcome"] == "denied"


def test_without_credentials_every_logon_is_denied(tmp_path):
    context, _ = start(tmp_path, credentials=False)
    with context as running:
        result = logon(running.port)
    assert first_error(result.reply)[0] == AUTHENTICATION_FAILED
    assert len(result.sent) == 1


# ------------------------------------------------------------ refusals


def _authenticate(session_id=0, parts=None):
    token = scripted.authenticate_token(GOOD.user, b"n" * 16)
    if parts is None:
        parts = [client_context_part(b"app"), Part(PartKind.AUTHENTICATION, token, 1)]
    return Packet([RequestSegment(MessageType.AUTHENTICATE, parts)], session_id, 0)


def _connect(options=None):
    options = fill_connect_options({}, b"u", b"o") if options is None else options
    token = scripted.connect_token(GOOD.user, bytes(32))
    return Packet([RequestSegment(MessageType.CONNECT, [
        Part(PartKind.CLIENT_CONTEXT), Part(PartKind.AUTHENTICATION, token, 1),
        options_part(PartKind.CONNECTOPTIONS, options),
        Part(PartKind.CLIENTID, b"1@h", 1)])])


NO_FLAGS = [o for o in fill_connect_options({}, b"u", b"o") if o.id != C.FlagSet1]


@pytest.mark.parametrize("requests, reason", [
    ([_connect()], "CONNECT after 0 of 1 AUTHENTICATE"),
    ([_authenticate(session_id=5)], "session id 5 and packet count 0, not 0 and 0"),
    ([_authenticate(parts=[Part(PartKind.AUTHENTICATION, b"\x01\x00\x00", 1)])],
     "parts \\[33\\], not \\[29, 33\\]"),
    ([_authenticate(parts=[client_context_part(b"app"),
                           Part(PartKind.AUTHENTICATION, b"\x01\x00\x00", 1)])],
     "token is not"),
    ([_authenticate(), _connect(NO_FLAGS)], "lacks the options FlagSet1"),
    ([_authenticate(), _authenticate()], "AUTHENTICATE request after the 1 expected"),
])
def test_refused_requests(server, requests, reason):
    with Channel.tcp(server.port, timeout=5) as channel:
        channel.open()
        for packet in requests:
            channel.send(encode_request(packet))
            reply = decode_reply(channel.receive())
    code, text = first_error(reply)
    assert code == REFUSED_CODE
    (refused,) = server.received("refused")
    assert refused["reason"] in text
    assert re.search(reason, refused["reason"])


@pytest.mark.parametrize("args", [["--fault", "wrong-proof@authenticate"],
                                  ["--reply-option", "1:FLOAT:2"],
                                  ["--credentials-file", "/nonexistent/credentials.json"]])
def test_bad_logon_options_are_usage_errors(args):
    done = subprocess.run([sys.executable, "-m", "calder_testserver.serve", "--lifetime", "5",
                           *args], env=environment(), cwd=PACKAGE_ROOT, capture_output=True,
                          timeout=20)
    assert done.returncode == 2 and b"logon options" in done.stderr
