"""Fixed-width text fields: blank-padded (0x20) on the right, no terminator."""


def pad(text: bytes | None, width: int) -> bytes:
    """The first width bytes of text, blank-filled; all blanks for no text."""
    if width <= 0:
        return b""
    return (text or b"")[:width].ljust(width, b" ")


def trim(field: bytes) -> bytes:
    """The field without its trailing blanks (only 0x20 counts)."""
    return field.rstrip(b" ")
