"""Helpers of the pytest suite: a client of the wire protocol's transport,
and the starting and stopping of the servers and peers as processes."""
