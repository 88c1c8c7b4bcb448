"""A DBCONNECTINFO request as a client sends it on a fresh connection, and
its reply."""

from ..protocol import (MessageType, Option, Packet, PartKind, RequestSegment, TypeCode,
                        decode_reply, encode_request, options_part)
from .client import Channel


def db_connect_info(port: int, *options: Option) -> Packet:
    """The reply to a DBCONNECTINFO request of these options."""
    request = encode_request(Packet([RequestSegment(MessageType.DB_CONNECT_INFO, [
        options_part(PartKind.DBCONNECTINFO, list(options))])], 0, 0))
    with Channel.tcp(port, timeout=5) as channel:
        channel.open()
        channel.send(request)
        return decode_reply(channel.receive())


def database_name(text: bytes) -> Option:
    return Option(1, TypeCode.STRING, text)
