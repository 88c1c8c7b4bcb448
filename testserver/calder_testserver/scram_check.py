"""Reference answers for SCRAM and SHA1PRNG, one JSON line in, one out.

    python3 -m calder_testserver.scram_check

Reads one JSON object per line on stdin and writes one JSON object per line
on stdout, in the same order, flushed after each line; blank lines are
skipped. Bytes are hex strings (either case in, lower case out). "method" is
"SCRAMSHA256" or "SCRAMPBKDF2SHA256"; "iterations" is given for the second
only.

    {"op": "derive", "method": M, "password": H, "salt": H, "iterations": N}
      -> {"client_key": H, "stored_key": H, "server_key": H}
    {"op": "verify", "method": M, "password": H, "salt": H, "iterations": N,
     "server_challenge": H, "client_challenge": H, "client_proof": H}
      -> {"valid": true, "server_proof": H}   the proof is the password's
      -> {"valid": false}                     any other proof
    {"op": "sha1prng", "seed": H, "reads": [N, ...]}
      -> {"output": [H, ...]}                 one seed, then reads in order

A request that cannot be answered (bad JSON, unknown op, missing field, a
PBKDF2 salt other than 16 bytes: "SaltLength must be 16 but is 17") gets
{"error": TEXT} and the next line is read. The exit code is 0 at end of input.
"""

import json
import sys

from .hmac_sha1_generator import SHA1PRNG
from .scram import StoredVerifier, derive_keys, server_proof, verify_client_proof


def _bytes(request: dict, name: str) -> bytes:
    value = request[name]
    if not isinstance(value, str):
        raise ValueError(f"{name} must be a hex string")
    return bytes.fromhex(value)


def _scram_inputs(request: dict) -> tuple:
    return (request["method"], _bytes(request, "password"), _bytes(request, "salt"),
            request.get("iterations"))


def _derive(request: dict) -> dict:
    keys = derive_keys(*_scram_inputs(request))
    return {"client_key": keys.client_key.hex(), "stored_key": keys.stored_key.hex(),
            "server_key": keys.server_key.hex()}


def _verify(request: dict) -> dict:
    verifier = StoredVerifier.from_password(*_scram_inputs(request))
    challenges = {"server_challenge": _bytes(request, "server_challenge"),
                  "client_challenge": _bytes(request, "client_challenge")}
    if not verify_client_proof(verifier, client_proof=_bytes(request, "client_proof"),
                               **challenges):
        return {"valid": False}
    return {"valid": True, "server_proof": server_proof(verifier, **challenges).hex()}


def _sha1prng(request: dict) -> dict:
    generator = SHA1PRNG()
    generator.seed(_bytes(request, "seed"))
    return {"output": [generator.read(n).hex() for n in request["reads"]]}


_OPS = {"derive": _derive, "verify": _verify, "sha1prng": _sha1prng}


def answer(line: str) -> dict:
    """The reply object of one request line."""
    try:
        request = json.loads(line)
        if not isinstance(request, dict):
            raise ValueError("a request is a JSON object")
        op = _OPS.get(request.get("op"))
        if op is None:
            raise ValueError(f"unknown op {request.get('op')!r}")
        return op(request)
    except KeyError as missing:
        return {"error": f"missing field {missing}"}
    except (ValueError, TypeError, OverflowError) as error:
        return {"error": str(error)}


def main() -> int:
    for line in sys.stdin:
        if line.strip():
            sys.stdout.write(json.dumps(answer(line)) + "\n")
            sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
