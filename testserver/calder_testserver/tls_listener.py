"""The TLS listener of the test server: with --tls-cert and --tls-key every
accepted connection runs the server's TLS handshake (Python's ssl module)
before the session starts, and the session then speaks through the TLS
stream. The versions offered (--tls-min-version, --tls-max-version) and the
certificates chosen by the server name the client sends (--tls-sni) make
the peers the client's TLS tests need: a server that offers only TLS 1.0,
a server whose certificate depends on SNI.

Each handshake is bounded (--tls-handshake-timeout seconds); its outcome is
logged as "tls-handshake" (ok, version, server name) or "tls-failed"
(error)."""

import argparse
import socket
import ssl

VERSIONS = {
    "1.0": ssl.TLSVersion.TLSv1,
    "1.1": ssl.TLSVersion.TLSv1_1,
    "1.2": ssl.TLSVersion.TLSv1_2,
    "1.3": ssl.TLSVersion.TLSv1_3,
}


def tls_arguments(parser: argparse.ArgumentParser) -> argparse.ArgumentParser:
    group = parser.add_argument_group("TLS listener")
    group.add_argument("--tls-cert", metavar="PEM",
                       help="the server certificate (with its chain after it); turns TLS on")
    group.add_argument("--tls-key", metavar="PEM", help="the certificate's private key")
    group.add_argument("--tls-min-version", choices=VERSIONS, help="lowest version offered")
    group.add_argument("--tls-max-version", choices=VERSIONS, help="highest version offered")
    group.add_argument("--tls-sni", action="append", default=[], metavar="NAME=CERT,KEY",
                       help="another certificate for a client that asks for NAME")
    group.add_argument("--tls-handshake-timeout", type=float, default=10.0, metavar="SECONDS")
    return parser


def _context(args: argparse.Namespace, cert: str, key: str) -> ssl.SSLContext:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if args.tls_min_version in ("1.0", "1.1") or args.tls_max_version in ("1.0", "1.1"):
        # Old versions need the lowest security level of this OpenSSL.
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    if args.tls_min_version:
        context.minimum_version = VERSIONS[args.tls_min_version]
    if args.tls_max_version:
        context.maximum_version = VERSIONS[args.tls_max_version]
    context.load_cert_chain(cert, key)
    return context


def server_context(args: argparse.Namespace) -> ssl.SSLContext | None:
    """The listener's context, None without --tls-cert; ValueError for
    options that do not go together."""
    if not args.tls_cert:
        return None
    if not args.tls_key:
        raise ValueError("--tls-cert needs --tls-key")
    context = _context(args, args.tls_cert, args.tls_key)
    by_name = {}
    for entry in args.tls_sni:
        name, _, files = entry.partition("=")
        cert, _, key = files.partition(",")
        if not name or not cert or not key:
            raise ValueError(f"--tls-sni {entry!r}: NAME=CERT,KEY")
        by_name[name.lower()] = _context(args, cert, key)

    def choose(sock: ssl.SSLObject, name: str | None, _context: ssl.SSLContext) -> None:
        chosen = by_name.get((name or "").lower())
        if chosen is not None:
            sock.context = chosen

    if by_name:
        context.sni_callback = choose
    return context


def wrap(args: argparse.Namespace, session):
    """session(sock, number, stopped, log) as it is without TLS; with it, a
    session that runs the handshake first and hands the TLS socket on.
    ValueError for options that do not go together or files that cannot be
    read."""
    try:
        context = server_context(args)
    except (OSError, ssl.SSLError) as error:
        raise ValueError(str(error)) from None
    if context is None:
        return session

    def tls_session(sock: socket.socket, number: int, stopped, log) -> None:
        tls = context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        tls.settimeout(args.tls_handshake_timeout)
        try:
            tls.do_handshake()
        except (ssl.SSLError, OSError) as error:
            log("tls-failed", connection=number, error=str(error))
            tls.close()
            return
        tls.settimeout(None)
        log("tls-handshake", connection=number, version=tls.version(),
            server_name=getattr(tls, "server_hostname", None))
        try:
            session(tls, number, stopped, log)
        finally:
            tls.close()

    return tls_session
