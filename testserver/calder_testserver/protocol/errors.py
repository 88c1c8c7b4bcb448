"""The one exception of the codec for bytes that break the protocol.

Decoders raise ProtocolError for every malformed input (a length past the
buffer, a bad alignment, a count out of range); they never read past the bytes
they were given. Encoders raise ValueError when asked to write something the
protocol cannot carry: that is a fault of the caller, not of a peer.
"""


class ProtocolError(ValueError):
    """Received bytes that do not form what the protocol allows.

    ``offset`` is the byte offset where the fault was found, when one is
    known: in the packet for the frame, in the part's data for its contents.
    """

    def __init__(self, message: str, offset: int | None = None):
        if offset is not None:
            message = f"{message} (at byte {offset})"
        super().__init__(message)
        self.offset = offset
