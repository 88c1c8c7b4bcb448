"""The CONNECTOPTIONS part a client sends in its CONNECT request.

It is an option part (options.py): uint8 option id, uint8 type code, the
value; one argument per option. The client writes the options of the table
below in the table's order; each option has one fixed type. Options marked
"always" are written whatever the client's settings say; "true" ones, when
written, are BOOLEAN true; the others are written only when a setting asks.

decode_connect_options checks a received part against the table (known ids,
their types, the order, every "always" option present, "true" options true)
and raises ProtocolError on the first fault; connect_options_part builds a
part that passes those checks (ValueError otherwise). The server's own
CONNECTOPTIONS reply is a plain option part and is built with options_part.
"""

from dataclasses import dataclass

from .errors import ProtocolError
from .options import Option, decode_options, options_part
from .packet import Part
from .vocabulary import ConnectOption as C
from .vocabulary import PartKind, TypeCode

INT, BOOLEAN, STRING, BSTRING = TypeCode.INT, TypeCode.BOOLEAN, TypeCode.STRING, TypeCode.BSTRING


@dataclass(frozen=True)
class Row:
    number: int  # 1-based position in the client's order
    id: int
    type: int
    always: bool = False  # written whatever the settings say
    true_only: bool = False  # a BOOLEAN written only with the value true


def _rows(*entries) -> tuple[Row, ...]:
    return tuple(Row(n, i, t, "always" in flags, "true" in flags)
                 for n, (i, t, *flags) in enumerate(entries, start=1))


CLIENT_ROWS = _rows(
    (C.CompleteArrayExecution, BOOLEAN, "always"),
    (C.DataFormatVersion, INT, "always"),
    (C.DataFormatVersion2, INT),
    (C.OriginalAnchorConnectionID, INT),
    (C.ClientReconnectWaitTimeout, INT),
    (C.LargeNumberOfParametersSupport, BOOLEAN, "always"),
    (C.ClientLocale, STRING),
    (C.DistributionEnabled, BOOLEAN, "true"),
    (C.ClientDistributionMode, INT),
    (C.BriscVarcharMode, BOOLEAN, "true"),
    (C.CachedViewProperty, BOOLEAN, "true"),
    (C.ActiveActiveProtocolVersion, INT, "always"),
    (C.ActiveActiveConnectionOriginSite, INT, "always"),
    (C.SelectForUpdateSupported, BOOLEAN, "always", "true"),
    (C.MasterCommitRedirectionSupported, BOOLEAN, "always", "true"),
    (C.ImplicitXASessionSupported, BOOLEAN, "always", "true"),
    (C.NonTransactionalPrepare, BOOLEAN, "always"),
    (C.DistributionProtocolVersion, INT, "always"),
    (C.TableOutputParameterMetadataSupport, BOOLEAN, "true"),
    (C.DescribeTableOutputParameter, BOOLEAN, "true"),
    (C.RowSlotImageResultSet, BSTRING),
    (C.ScrollableResultSet, BOOLEAN, "true"),
    (C.AssociatedConnectionID, INT),
    (C.OSUser, STRING, "always"),
    (C.UpdateTopologyAnwhere, BOOLEAN, "always", "true"),
    (C.QueryTimeoutSupported, BOOLEAN, "always", "true"),
    (C.XOpenXAProtocolSupported, BOOLEAN, "always", "true"),
    (C.FullVersionString, STRING, "always"),
    (C.DatabaseName, STRING),
    (C.BuildPlatform, INT, "always"),
    (C.Endianness, INT, "always"),
    (C.CompressionLevelAndFlags, INT),
    (C.ClientSideColumnEncryptionVersion, INT, "always"),
    (C.ClientSideReExecutionSupported, BOOLEAN, "true"),
    (C.QUILMPingTime, INT),
    (C.FlagSet1, INT, "always"),
    (C.TopologyNetworkGroup, STRING),
    (C.IPAddress, STRING),
)
ROW_OF_ID = {row.id: row for row in CLIENT_ROWS}


def check_client_options(options: list[Option]) -> list[Row]:
    """The table row of each option; ProtocolError for an option the client
    does not send, a wrong type, a wrong order or repetition, a "true"
    option that is false, or a missing "always" option."""
    rows = []
    for position, option in enumerate(options, start=1):
        row = ROW_OF_ID.get(option.id)
        where = f"CONNECTOPTIONS option {position} (id {option.id})"
        if row is None:
            raise ProtocolError(f"{where} is no option a client sends")
        if option.type != row.type:
            raise ProtocolError(f"{where} has the type code {option.type}, not {row.type}")
        if rows and row.number <= rows[-1].number:
            raise ProtocolError(f"{where} ({C(row.id).name}) comes after "
                                f"{C(rows[-1].id).name}: out of order or repeated")
        if row.true_only and option.value is not True:
            raise ProtocolError(f"{where} ({C(row.id).name}) is false; it is sent only as true")
        rows.append(row)
    present = {row.id for row in rows}
    missing = [C(row.id).name for row in CLIENT_ROWS if row.always and row.id not in present]
    if missing:
        raise ProtocolError(f"CONNECTOPTIONS lacks the options {', '.join(missing)}")
    return rows


def decode_connect_options(part: Part) -> list[Option]:
    """The options of a client's CONNECTOPTIONS part, checked against the
    table."""
    if part.kind != PartKind.CONNECTOPTIONS:
        raise ProtocolError(f"part kind {part.kind} is not CONNECTOPTIONS")
    options = decode_options(part)
    check_client_options(options)
    return options


def connect_options_part(options: list[Option]) -> Part:
    """A client's CONNECTOPTIONS part holding the options in order."""
    try:
        check_client_options(options)
    except ProtocolError as error:
        raise ValueError(str(error)) from None
    return options_part(PartKind.CONNECTOPTIONS, options)


def option_record(option: Option) -> dict:
    """A flat JSON-ready description of one option: id, name, type and
    value (int, bool, the text of a STRING with its bytes in hex beside it,
    or the hex of a BSTRING)."""
    try:
        name = C(option.id).name
    except ValueError:
        name = f"UNKNOWN({option.id})"
    record = {"id": option.id, "name": name, "type": option.type}
    if option.type == TypeCode.BSTRING:
        record["value"] = option.value.hex()
    elif isinstance(option.value, bytes):
        record["value"] = option.value.decode("utf-8", "backslashreplace")
        record["hex"] = option.value.hex()
    else:
        record["value"] = option.value
    return record
