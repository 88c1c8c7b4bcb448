"""A reply of the repository: its JSON members beside the three error
members, and its attachment pairs.

    Reply({"exists": "true"})
    Reply({"metadata": {...}}, pairs=[(b"text", b"")])
    json_of(reply) -> b'{"error-code":"0","error-msg":"","error-arg":"","exists":"true"}'
"""

import json
from dataclasses import dataclass, field


@dataclass
class Reply:
    members: dict = field(default_factory=dict)
    pairs: list = field(default_factory=list)  # (text, binary) attachment pairs
    code: str = "0"
    message: str = ""
    argument: str = ""


def json_of(reply: Reply) -> bytes:
    body = {"error-code": reply.code, "error-msg": reply.message, "error-arg": reply.argument}
    body.update(reply.members)
    return json.dumps(body, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
