"""Logon reply tokens broken on purpose, for the client's token reader and
its methods' checks (README.md, `--token-fault`).

    faulty_token(kind, [name, data], form) -> the bytes sent

| kind | the token |
|---|---|
| too-short | the 2 bytes of a count of 1, no parameter |
| count-both | both count bytes non-zero |
| count-more | a count one above the parameters present |
| trailing-byte | one byte (an empty parameter) after the counted ones |
| header-cut | a further parameter whose 0xFF header is cut after one byte |
| beyond-end | a further parameter of 5 bytes with only 2 present |
| three-parameters | a well-formed token with an empty third parameter |
| wrong-method | a well-formed token naming the method NOSUCHMETHOD |
| nested-extra | the method's nested data with an empty parameter more |
| nested-broken | the method's data one zero byte, not a token |
"""

from .auth_tokens import DEFAULT_FORM, TokenForm, encode_token

TOKEN_FAULTS = ("too-short", "count-both", "count-more", "trailing-byte", "header-cut",
                "beyond-end", "three-parameters", "wrong-method", "nested-extra",
                "nested-broken")


def _count(n: int, form: TokenForm) -> bytes:
    return bytes((n, 0) if form.count == "first" else (0, n))


def faulty_token(kind: str, parameters: list, form: TokenForm = DEFAULT_FORM) -> bytes:
    name, data = parameters
    if kind == "too-short":
        return _count(1, form)
    if kind in ("three-parameters", "wrong-method", "nested-extra", "nested-broken"):
        if kind == "three-parameters":
            parameters = [name, data, b""]
        elif kind == "wrong-method":
            parameters = [b"NOSUCHMETHOD", data]
        elif kind == "nested-extra":
            parameters = [name, (data if isinstance(data, list) else [data]) + [b""]]
        else:
            parameters = [name, b"\x00"]
        return encode_token(parameters, form)
    token = encode_token(parameters, form)
    body = token[2:]
    if kind == "count-both":
        return bytes((len(parameters), 1)) + body
    if kind == "trailing-byte":
        return token + b"\x00"
    extra = {"count-more": b"", "header-cut": b"\xff\x01", "beyond-end": b"\x05ab"}[kind]
    return _count(len(parameters) + 1, form) + body + extra
