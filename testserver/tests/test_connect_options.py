"""The client's CONNECTOPTIONS part: the options the client's rules give
for each kind of connect properties (through the model the suite's client
sends), on the wire and decoded by the codec's table check, and the faults
that check finds."""

import dataclasses
import json

import pytest

from calder_testserver.protocol import (CLIENT_ROWS, MessageType, Option, Packet, Part,
                                        PartKind, ProtocolError, RequestSegment, TypeCode,
                                        connect_options_part, decode_connect_options,
                                        decode_request, encode_request, options_part)
from calder_testserver.protocol.vocabulary import ConnectOption as C
from calder_testserver.testing.connect_options_model import (fill_connect_options, records,
                                                             row_slot_image_types)
from calder_testserver.testing.connect_options_model import main as model_main

B, I, S = TypeCode.BOOLEAN, TypeCode.INT, TypeCode.STRING

# No properties at all: the options in their order, with their values.
NO_PROPERTIES = [
    (C.CompleteArrayExecution, False), (C.DataFormatVersion, 1), (C.DataFormatVersion2, 8),
    (C.LargeNumberOfParametersSupport, False), (C.ActiveActiveProtocolVersion, 2),
    (C.ActiveActiveConnectionOriginSite, 0), (C.SelectForUpdateSupported, True),
    (C.MasterCommitRedirectionSupported, True), (C.ImplicitXASessionSupported, True),
    (C.NonTransactionalPrepare, False), (C.DistributionProtocolVersion, 6),
    (C.OSUser, b"appuser"), (C.UpdateTopologyAnwhere, True), (C.QueryTimeoutSupported, True),
    (C.XOpenXAProtocolSupported, True), (C.FullVersionString, b"2.5.86.1591211272"),
    (C.BuildPlatform, 9), (C.Endianness, 1), (C.CompressionLevelAndFlags, 0x100),
    (C.ClientSideColumnEncryptionVersion, 3), (C.ClientSideReExecutionSupported, True),
    (C.QUILMPingTime, 0), (C.FlagSet1, 0xC9F), (C.IPAddress, b"127.0.0.1"),
]


def filled(properties: dict, application_user: bytes = b"appuser") -> dict:
    """The options for the properties, sent and decoded: {id: value}, after
    checking that the codec accepts the part."""
    options = fill_connect_options(properties, application_user, b"osuser", b"127.0.0.1")
    request = encode_request(Packet([RequestSegment(MessageType.CONNECT, [
        connect_options_part(options)])]))
    decoded = decode_connect_options(decode_request(request).segments[0].parts[0])
    assert decoded == options
    return {o.id: o.value for o in decoded}


def test_no_properties_in_order_on_the_wire():
    options = fill_connect_options({}, b"appuser", b"osuser", b"127.0.0.1")
    assert [(o.id, o.value) for o in options] == NO_PROPERTIES
    # the first options byte by byte: id, type code, little-endian value
    assert connect_options_part(options).data.startswith(
        b"\x02\x1c\x00" b"\x0c\x03\x01\x00\x00\x00" b"\x17\x03\x08\x00\x00\x00")
    assert connect_options_part(options).argument_count == len(NO_PROPERTIES)


@pytest.mark.parametrize("properties, expected", [
    ({"DATAFORMATSUPPORT": "3"}, {C.DataFormatVersion: 3, C.DataFormatVersion2: None}),
    ({"DATAFORMATSUPPORT": "5"}, {C.DataFormatVersion: 1, C.DataFormatVersion2: 5}),
    ({"DATAFORMATSUPPORT": "265"}, {C.DataFormatVersion: 1, C.DataFormatVersion2: None}),
    ({"DATAFORMATSUPPORT": "257"}, {C.DataFormatVersion: 1, C.DataFormatVersion2: 1}),
    ({"SYSTEMREPLICATION_PROTOCOL_VERSION": "7"}, {C.ActiveActiveProtocolVersion: 2}),
    ({"systemreplication_protocol_version": "no"}, {C.ActiveActiveProtocolVersion: 0}),
    ({"SYSTEMREPLICATION_PROTOCOL_VERSION": "1"}, {C.ActiveActiveProtocolVersion: 1}),
    ({"SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE": "3"}, {C.ActiveActiveConnectionOriginSite: 3}),
    ({"SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE": "4"}, {C.ActiveActiveConnectionOriginSite: 0}),
    ({"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION": "FALSE"},
     {C.ClientSideColumnEncryptionVersion: 0}),
    ({"CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION": "9"}, {C.ClientSideColumnEncryptionVersion: 3}),
    ({"COMPRESS": "TRUE"}, {C.CompressionLevelAndFlags: 0x300}),
    ({"COMPRESS": "yes", "COMPRESSLOCAL": "1"}, {C.CompressionLevelAndFlags: 0x700}),
    ({"COMPRESSLOCAL": "TRUE"}, {C.CompressionLevelAndFlags: 0x700}),
    ({"COMPRESS": "FALSE", "COMPRESSLOCAL": "TRUE"}, {C.CompressionLevelAndFlags: None}),
    ({"HEARTBEATTIME": "0"}, {C.QUILMPingTime: None, C.FlagSet1: 0x9F}),
    ({"WEBSOCKETURL": "/ws"}, {C.QUILMPingTime: None, C.FlagSet1: 0x9F}),
    ({"HEARTBEATTIME": "30", "HEARTBEATSENDER": "client"},
     {C.QUILMPingTime: None, C.FlagSet1: 0xC9F}),
    ({"HEARTBEATTIME": "30", "HEARTBEATSENDER": "Server"},
     {C.QUILMPingTime: 30, C.FlagSet1: 0x9F}),
    ({"HEARTBEATTIME": "30", "HEARTBEATSENDER": "BOTH"},
     {C.QUILMPingTime: None, C.FlagSet1: 0x9F}),
    ({"tableInputParameterSupport": "TRUE"}, {C.FlagSet1: 0xE9F}),
    ({"TABLEINPUTPARAMETERSUPPORT": "1", "HEARTBEATTIME": "0"}, {C.FlagSet1: 0x29F}),
    ({"DISTRIBUTION": "Statement_Only"},
     {C.DistributionEnabled: True, C.ClientDistributionMode: 2}),
    ({"DISTRIBUTION": "ALL"}, {C.DistributionEnabled: True, C.ClientDistributionMode: 3}),
    ({"DISTRIBUTION": "off"}, {C.DistributionEnabled: None, C.ClientDistributionMode: None}),
    ({"VARCHARMODE": "brisc", "CACHEDVIEWTS": "yes", "SCROLLABLERESULT": "TRUE",
      "TABLEOUTPUTPARAMETERSUPPORT": "1", "DESCRIBETABLEOUTPUTPARAMETER": "true"},
     {C.BriscVarcharMode: True, C.CachedViewProperty: True, C.ScrollableResultSet: True,
      C.TableOutputParameterMetadataSupport: True, C.DescribeTableOutputParameter: True}),
    ({"VARCHARMODE": "other", "CACHEDVIEWTS": "no"},
     {C.BriscVarcharMode: None, C.CachedViewProperty: None}),
    ({"ROWSLOTIMAGERESULT": "TRUE"}, {C.RowSlotImageResultSet: bytes.fromhex(
        "ec2a00600a000020" + "00" * 24)}),
    ({"CONNECTOPTIONS_ORIGINAL_ANCHORCONNID": "0"}, {C.OriginalAnchorConnectionID: None}),
    ({"CONNECTOPTIONS_ORIGINAL_ANCHORCONNID": "x"}, {C.OriginalAnchorConnectionID: None}),
    ({"CONNECTOPTIONS_ORIGINAL_ANCHORCONNID": "42", "CONNECTOPTIONS_RECONNECTTIMEOUT": "900",
      "ASSOCIATEDCONNECTIONID": "7"},
     {C.OriginalAnchorConnectionID: 42, C.ClientReconnectWaitTimeout: 900,
      C.AssociatedConnectionID: 7}),
    ({"LOCALE": "de_DE", "DATABASENAME": "DB1", "NETWORKGROUP": "internal"},
     {C.ClientLocale: b"de_DE", C.DatabaseName: b"DB1", C.TopologyNetworkGroup: b"internal"}),
    ({"STALE_PARAMETER_REEXECUTE": "FALSE"}, {C.ClientSideReExecutionSupported: None}),
    ({"COMPLETEARRAYEXECUTION": "TRUE", "LARGENUMBEROFPARAMETERSUPPORT": "YES",
      "NONTRANSACTIONALPREPARE": "1"},
     {C.CompleteArrayExecution: True, C.LargeNumberOfParametersSupport: True,
      C.NonTransactionalPrepare: True}),
    ({"SESSIONVARIABLE:APPLICATIONUSER": "sessionuser"}, {C.OSUser: b"sessionuser"}),
])
def test_options_for_properties(properties, expected):
    found = filled(properties)
    assert {k: found.get(k) for k in expected} == expected


@pytest.mark.parametrize("application_user, os_user", [(b"", b"osuser"), (None, b"osuser"),
                                                       (b"app", b"app")])
def test_os_user_falls_back_to_the_process_user(application_user, os_user):
    assert filled({}, application_user)[C.OSUser] == os_user


def test_row_slot_image_bits():
    bits = row_slot_image_types()
    assert [n for n in range(256) if bits[n // 8] >> (n % 8) & 1] == [
        2, 3, 5, 6, 7, 9, 11, 13, 29, 30, 33, 35, 61]


def test_table_order_is_the_client_order():
    assert [r.number for r in CLIENT_ROWS] == list(range(1, 39))
    assert len({r.id for r in CLIENT_ROWS}) == 38


def test_records_name_row_and_value():
    (first, *_, last) = records(fill_connect_options({}, b"u", b"o", b"::1"))
    assert first == {"position": 1, "row": 1, "id": 2, "name": "CompleteArrayExecution",
                     "type": 28, "value": False}
    assert last == {"position": 24, "row": 38, "id": 55, "name": "IPAddress", "type": 29,
                    "value": "::1", "hex": "3a3a31"}


BASE = fill_connect_options({}, b"u", b"o")
_AT = {o.id: n for n, o in enumerate(BASE)}


def _replaced(option_id, **change):
    return [dataclasses.replace(o, **change) if o.id == option_id else o for o in BASE]


@pytest.mark.parametrize("options, fault", [
    (BASE + [Option(C.ConnectionID, I, 1)], "no option a client sends"),
    (_replaced(C.FlagSet1, type=TypeCode.BIGINT), "type code 4, not 3"),
    (_replaced(C.OSUser, type=TypeCode.BSTRING), "type code 33, not 29"),
    (BASE[1:2] + BASE[:1] + BASE[2:], "out of order"),
    (BASE[:3] + BASE[2:], "out of order or repeated"),
    ([o for o in BASE if o.id != C.FlagSet1], "lacks the options FlagSet1"),
    ([o for o in BASE if o.id not in (C.OSUser, C.Endianness)], "lacks the options OSUser, "
                                                                   "Endianness"),
    (_replaced(C.QueryTimeoutSupported, value=False), "sent only as true"),
    ([], "lacks the options CompleteArrayExecution"),
])
def test_decoder_refuses_what_no_client_sends(options, fault):
    part = options_part(PartKind.CONNECTOPTIONS, options)
    with pytest.raises(ProtocolError, match=fault):
        decode_connect_options(part)
    with pytest.raises(ValueError, match=fault):
        connect_options_part(options)


def test_decoder_refuses_broken_option_bytes():
    good = connect_options_part(BASE)
    with pytest.raises(ProtocolError, match="bytes follow"):
        decode_connect_options(Part(PartKind.CONNECTOPTIONS, good.data, len(BASE) - 1))
    with pytest.raises(ProtocolError, match="not CONNECTOPTIONS"):
        decode_connect_options(Part(PartKind.CLIENT_CONTEXT, good.data, len(BASE)))


def test_model_command_prints_the_records(tmp_path, capsys):
    properties = tmp_path / "properties.json"
    properties.write_text(json.dumps({"compress": "true", "LOCALE": "fr"}))
    assert model_main(["--properties", str(properties), "--os-user", "me",
                       "--local-address", "10.1.1.1"]) == 0
    printed = [json.loads(line) for line in capsys.readouterr().out.splitlines()]
    assert printed == records(fill_connect_options({"COMPRESS": "TRUE", "LOCALE": "fr"}, b"",
                                                   b"me", b"10.1.1.1"))
    assert {r["name"]: r["value"] for r in printed}["OSUser"] == "me"
