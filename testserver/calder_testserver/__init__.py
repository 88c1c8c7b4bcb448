"""Test server of the database wire protocol, written independently of the
client library so that the client's tests run against a second reading of the
protocol.

Layout:
- ``protocol``: the packet codec (pure functions on bytes; no sockets, no
  state). Requests are decoded, replies encoded, and valid replies can be
  broken on purpose for the client's malformed-reply tests.

The socket server, the logon exchange, SQL execution and the repository
procedure build on ``protocol`` and live in modules of their own.
"""
