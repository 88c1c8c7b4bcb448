"""The connect options a conforming client writes into its CONNECT request,
computed from the connect properties as the client's own rules say: the
Python client of the logon tests sends these, and a C++ test may compare
what the server received with them.

    fill_connect_options({"COMPRESS": "TRUE"}, application_user=b"Unknown",
                         os_user=b"me", local_address=b"127.0.0.1") -> [Option...]

    python3 -m calder_testserver.testing.connect_options_model \\
        [--properties FILE.json] [--application-user U] --os-user U [--local-address A]

prints the options as flat JSON objects, one a line, in the form of the
server's "connect-option" records (position, row, id, name, type, value,
and hex for a STRING).
"""

import argparse
import json
import re
import sys

from ..protocol import CLIENT_ROWS, Option, TypeCode, option_record
from ..protocol.vocabulary import ConnectOption as C

LIBRARY_VERSION = b"2.5.86.1591211272"
BUILD_PLATFORM = 9
ENDIANNESS = 1
DISTRIBUTION_PROTOCOL_VERSION = 6
ROW_SLOT_IMAGE_TYPES = (2, 3, 5, 6, 7, 9, 11, 13, 29, 30, 33, 35, 61)
FLAGS = 0x9F
TABLE_INPUT_FLAG = 0x200
IDLE_PING_FLAGS = 0xC00
_DISTRIBUTION = {"statement": 2, "statement_only": 2, "connection": 1, "all": 3}
_NUMBER = re.compile(r"\s*[+-]?[0-9]+")


def row_slot_image_types() -> bytes:
    bits = bytearray(32)
    for n in ROW_SLOT_IMAGE_TYPES:
        bits[n // 8] |= 1 << (n % 8)
    return bytes(bits)


def _decimal(text: str) -> int:
    """Plain decimal conversion: the leading number, 0 for text that is none."""
    match = _NUMBER.match(text)
    return int(match.group()) if match else 0


class _Properties:
    def __init__(self, properties: dict[str, str]):
        self._map = {k.upper(): v for k, v in properties.items()}

    def text(self, key: str) -> str | None:
        return self._map.get(key.upper())

    def boolean(self, key: str, default: bool = False) -> bool:
        value = self.text(key)
        return default if value is None else value.upper() in ("1", "TRUE", "YES")

    def number(self, key: str, default: int = 0) -> int:
        value = self.text(key)
        return default if value is None else _decimal(value)


def _version(value: str | None, absent: int, largest: int) -> int:
    """The protocol versions of rows 12 and 33: absent gives absent; "0",
    NO or FALSE give 0; else the number when within 0..largest, else absent."""
    if value is None:
        return absent
    if value == "0" or value.upper() in ("NO", "FALSE"):
        return 0
    number = _decimal(value)
    return number if 0 <= number <= largest else absent


def fill_connect_options(properties: dict[str, str], application_user: bytes | None,
                         os_user: bytes, local_address: bytes = b"") -> list[Option]:
    p = _Properties(properties)
    out: list[Option] = []

    def put(option_id: int, type_code: int, value) -> None:
        out.append(Option(option_id, type_code, value))

    def boolean(option_id: int, value: bool) -> None:
        put(option_id, TypeCode.BOOLEAN, value)

    def integer(option_id: int, value: int) -> None:
        put(option_id, TypeCode.INT, value)

    def string(option_id: int, value: str | bytes) -> None:
        put(option_id, TypeCode.STRING, value.encode() if isinstance(value, str) else value)

    boolean(C.CompleteArrayExecution, p.boolean("COMPLETEARRAYEXECUTION"))
    v = p.number("DATAFORMATSUPPORT", 8) & 0xFF
    integer(C.DataFormatVersion, v if v in (1, 3) else 1)
    if v in (1, 4, 5, 6, 7, 8):
        integer(C.DataFormatVersion2, v)
    anchor = p.number("CONNECTOPTIONS_ORIGINAL_ANCHORCONNID")
    if anchor:
        integer(C.OriginalAnchorConnectionID, anchor)
    if p.text("CONNECTOPTIONS_RECONNECTTIMEOUT") is not None:
        integer(C.ClientReconnectWaitTimeout, p.number("CONNECTOPTIONS_RECONNECTTIMEOUT"))
    boolean(C.LargeNumberOfParametersSupport, p.boolean("LARGENUMBEROFPARAMETERSUPPORT"))
    if p.text("LOCALE") is not None:
        string(C.ClientLocale, p.text("LOCALE"))
    mode = _DISTRIBUTION.get((p.text("DISTRIBUTION") or "").lower(), 0)
    if mode:
        boolean(C.DistributionEnabled, True)
        integer(C.ClientDistributionMode, mode)
    if (p.text("VARCHARMODE") or "").upper() == "BRISC":
        boolean(C.BriscVarcharMode, True)
    if p.boolean("CACHEDVIEWTS"):
        boolean(C.CachedViewProperty, True)
    integer(C.ActiveActiveProtocolVersion,
            _version(p.text("SYSTEMREPLICATION_PROTOCOL_VERSION"), 2, 2))
    site = p.number("SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE")
    integer(C.ActiveActiveConnectionOriginSite, site if 0 <= site <= 3 else 0)
    for option_id in (C.SelectForUpdateSupported, C.MasterCommitRedirectionSupported,
                      C.ImplicitXASessionSupported):
        boolean(option_id, True)
    boolean(C.NonTransactionalPrepare, p.boolean("NONTRANSACTIONALPREPARE"))
    integer(C.DistributionProtocolVersion, DISTRIBUTION_PROTOCOL_VERSION)
    for option_id, key in ((C.TableOutputParameterMetadataSupport, "TABLEOUTPUTPARAMETERSUPPORT"),
                           (C.DescribeTableOutputParameter, "DESCRIBETABLEOUTPUTPARAMETER")):
        if p.boolean(key):
            boolean(option_id, True)
    if p.boolean("ROWSLOTIMAGERESULT"):
        put(C.RowSlotImageResultSet, TypeCode.BSTRING, row_slot_image_types())
    if p.boolean("SCROLLABLERESULT"):
        boolean(C.ScrollableResultSet, True)
    if p.text("ASSOCIATEDCONNECTIONID") is not None:
        integer(C.AssociatedConnectionID, p.number("ASSOCIATEDCONNECTIONID"))
    session_user = p.text("SESSIONVARIABLE:APPLICATIONUSER")
    string(C.OSUser, session_user if session_user is not None else application_user or os_user)
    for option_id in (C.UpdateTopologyAnwhere, C.QueryTimeoutSupported,
                      C.XOpenXAProtocolSupported):
        boolean(option_id, True)
    string(C.FullVersionString, LIBRARY_VERSION)
    if p.text("DATABASENAME") is not None:
        string(C.DatabaseName, p.text("DATABASENAME"))
    integer(C.BuildPlatform, BUILD_PLATFORM)
    integer(C.Endianness, ENDIANNESS)
    if p.text("COMPRESS") is None or p.boolean("COMPRESS"):
        word = 0x100 if p.text("COMPRESS") is None else 0x300
        integer(C.CompressionLevelAndFlags, word | (0x600 if p.boolean("COMPRESSLOCAL") else 0))
    integer(C.ClientSideColumnEncryptionVersion,
            _version(p.text("CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION"), 3, 3))
    if p.boolean("STALE_PARAMETER_REEXECUTE", True):
        boolean(C.ClientSideReExecutionSupported, True)
    heartbeat = p.number("HEARTBEATTIME", 1) != 0 and p.text("WEBSOCKETURL") is None
    sender = p.text("HEARTBEATSENDER")
    if heartbeat and (sender is None or sender.upper() == "SERVER"):
        integer(C.QUILMPingTime, p.number("HEARTBEATTIME", 0))
    flags = FLAGS | (TABLE_INPUT_FLAG if p.boolean("tableInputParameterSupport") else 0)
    if heartbeat and (sender is None or sender.upper() == "CLIENT"):
        flags |= IDLE_PING_FLAGS
    integer(C.FlagSet1, flags)
    if p.text("NETWORKGROUP") is not None:
        string(C.TopologyNetworkGroup, p.text("NETWORKGROUP"))
    if local_address:
        string(C.IPAddress, local_address)
    return out


def records(options: list[Option]) -> list[dict]:
    """The options as the server's connect-option records (without the
    connection number)."""
    rows = {row.id: row.number for row in CLIENT_ROWS}
    return [{"position": n, "row": rows[o.id], **option_record(o)}
            for n, o in enumerate(options, start=1)]


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m calder_testserver.testing."
                                     "connect_options_model", description=__doc__.splitlines()[0])
    parser.add_argument("--properties", help="JSON object of the connect properties")
    parser.add_argument("--application-user", default="")
    parser.add_argument("--os-user", required=True)
    parser.add_argument("--local-address", default="")
    args = parser.parse_args(argv)
    properties = {}
    if args.properties:
        with open(args.properties, encoding="utf-8") as source:
            properties = json.load(source)
    options = fill_connect_options(properties, args.application_user.encode(),
                                   args.os_user.encode(), args.local_address.encode())
    sys.stdout.write("".join(json.dumps(r) + "\n" for r in records(options)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
