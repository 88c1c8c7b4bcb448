"""The Kerberos acceptor of the test server against a real KDC (a realm made
by kerberos_realm.py) and the system's GSS-API initiator: a granted logon,
and the denials of a principal without a database user, of a context token
of another principal than the one named, and of a token that is no context
token."""

import os
import shutil

import pytest

gssapi = pytest.importorskip("gssapi")

from calder_testserver import gss_logon, kerberos_realm, logon_methods  # noqa: E402
from calder_testserver.auth_tokens import encode_token  # noqa: E402
from calder_testserver.protocol import ProtocolError  # noqa: E402

pytestmark = pytest.mark.skipif(shutil.which("krb5kdc", path="/usr/sbin:/usr/bin") is None,
                                reason="no MIT KDC installed")

K5 = gss_logon.KERBEROS_5
NAME_TYPE = gss_logon.PRINCIPAL_NAME_TYPE


@pytest.fixture(scope="module")
def realm(tmp_path_factory):
    directory = tmp_path_factory.mktemp("realm")
    os.chmod(directory, 0o700)
    environment = {k: v for k, v in os.environ.items() if not k.startswith("KRB5")}
    kdc, facts = kerberos_realm.make_realm(str(directory), environment)
    saved = {k: os.environ.get(k) for k in ("KRB5_CONFIG", "KRB5CCNAME")}
    os.environ.update(KRB5_CONFIG=facts["krb5_config"], KRB5CCNAME=facts["valid_ccache"])
    yield facts
    for key, value in saved.items():
        if value is None:
            os.environ.pop(key, None)
        else:
            os.environ[key] = value
    kdc.terminate()
    kdc.wait(timeout=5)


def method(facts, users):
    settings = gss_logon.GssSettings(facts["service_principal"], facts["service_keytab"], users)
    return logon_methods.make_method("GSS", logon_methods.MethodContext(None, gss=settings))


def initiator(service_principal: str):
    name = gssapi.Name(service_principal, gssapi.NameType.kerberos_principal)
    return gssapi.SecurityContext(name=name, mech=gssapi.MechType.kerberos, usage="initiate",
                                  flags=[gssapi.RequirementFlag.mutual_authentication])


def name_request(principal: str) -> bytes:
    return encode_token([K5, b"\x01", NAME_TYPE, principal.encode()])


def test_a_ticket_of_the_named_principal_logs_on(realm):
    m = method(realm, {realm["user_principal"]: "KUSER"})
    reply = m.challenge(b"", name_request(realm["user_principal"]))
    assert reply == [K5, b"\x02", NAME_TYPE, realm["service_principal"].encode(), b"KUSER"]
    client = initiator(reply[3].decode())
    final = m.step(b"", encode_token([K5, b"\x03", client.step()]))
    assert final[:2] == [K5, b"\x06"] and not m.continues()
    assert client.step(final[2]) is None and client.complete
    with pytest.raises(ProtocolError, match="not the database user"):
        m.finish(b"OTHER", encode_token([K5, b"\x05"]))
    connect = m.finish(b"KUSER", encode_token([K5, b"\x05"]))
    assert connect[:2] == [K5, b"\x07"] and len(connect[2]) == logon_methods.COOKIE_SIZE


@pytest.mark.parametrize("case", ["unknown principal", "another principal", "not a token"])
def test_denials(realm, case):
    named = "someone@" + realm["realm"] if case == "another principal" else realm["user_principal"]
    m = method(realm, {} if case == "unknown principal" else {named: "KUSER"})
    reply = m.challenge(b"", name_request(named))
    if case == "unknown principal":
        assert reply is None
        return
    token = b"\x60\x01\x00" if case == "not a token" else initiator(reply[3].decode()).step()
    assert m.step(b"", encode_token([K5, b"\x03", token])) is None
    with pytest.raises(ProtocolError, match="before the security context"):
        m.finish(b"KUSER", encode_token([K5, b"\x05"]))
