"""The real logon methods of the test server, each driven over TCP by the
client models of testing/method_initiators.py: which method the server
chooses, the SCRAM and LDAP checks both ways, tickets and the session
cookie they grant, the token forms and token faults, the CONNECT reply's
option switches, the first-reply fault and DBCONNECTINFO."""

import pytest

from calder_testserver.auth_tokens import decode_token
from calder_testserver.db_connect_info import UNKNOWN_DATABASE_CODE
from calder_testserver.logon import AUTHENTICATION_FAILED
from calder_testserver.logon_methods import LdapKey
from calder_testserver.protocol import (Option, PartKind, TypeCode, decode_error_part,
                                        decode_options, option_value)
from calder_testserver.protocol.vocabulary import ConnectOption as C
from calder_testserver.testing.client import Channel, ClientError
from calder_testserver.testing.db_connect_info_client import database_name, db_connect_info
from calder_testserver.testing.logon_client import LogonError, authenticate_and_connect
from calder_testserver.testing.method_initiators import (Driver, LdapInitiator,
                                                         ScramInitiator,
                                                         SessionCookieInitiator,
                                                         TicketInitiator)
from calder_testserver.testing.processes import started
from calder_testserver.user_store import UserStore

PASSWORD = "pässword".encode()
USER = b"SCRAMUSER"
JWT, SAML, LOGON_TICKET = b"eyJhbGciOi.test.jwt", b"<Assertion>test</Assertion>", b"MYticket"
CLIENT_ID = b"4711@localhost"


def password_methods(password=PASSWORD):
    return [LdapInitiator(password), ScramInitiator("SCRAMPBKDF2SHA256", password),
            ScramInitiator("SCRAMSHA256", password)]


@pytest.fixture(scope="module")
def user_db(tmp_path_factory):
    path = tmp_path_factory.mktemp("users") / "users.sqlite"
    store = UserStore.open(str(path))
    for method in ("SCRAMSHA256", "SCRAMPBKDF2SHA256"):
        store.add_user(USER.decode(), method, PASSWORD)
    store.add_user("ITER14999", "SCRAMPBKDF2SHA256", PASSWORD, iterations=14999)
    store.add_user("ITER15000", "SCRAMPBKDF2SHA256", PASSWORD, iterations=15000)
    store.add_ticket("JWT", JWT, "JWTUSER")
    store.add_ticket("SAML", SAML, "SAMLUSER")
    store.add_ticket("TessanLogon", LOGON_TICKET, "TICKETUSER")
    store.close()
    # one LDAP key for every server of the module: a 2048-bit key takes a
    # server up to a second to make
    key = path.parent / "ldap.pem"
    LdapKey(str(key))
    return ["--user-db", str(path), "--ldap-key", str(key)]


def start(tmp_path, user_db, *args, lifetime=60):
    return started("serve", *user_db, *args, tmp_path=tmp_path, lifetime=lifetime)


@pytest.fixture(scope="module")
def server(tmp_path_factory, user_db):
    # it serves the whole module, however slow a loaded machine makes it
    with start(tmp_path_factory.mktemp("real-logon"), user_db, lifetime=600) as running:
        yield running


def logon(port, user, methods, **kw):
    driver = Driver(user, methods)
    with Channel.tcp(port, timeout=5) as channel:
        channel.open()
        result = authenticate_and_connect(channel, None, initiator=driver, client_id=CLIENT_ID,
                                          **kw)
    return result, driver


def error_of(result):
    (entry,) = decode_error_part(result.reply.segments[0].find(PartKind.ERROR))
    return entry.code, entry.text.decode()


# ------------------------------------------------------------ passwords


@pytest.mark.parametrize("offered, chosen", [
    (["LDAP", "SCRAMPBKDF2SHA256", "SCRAMSHA256"], "SCRAMPBKDF2SHA256"),
    (["LDAP", "SCRAMSHA256"], "SCRAMSHA256"),
    (["LDAP"], "LDAP"),
])
def test_password_logon_with_the_method_the_server_prefers(server, offered, chosen):
    methods = [m for m in password_methods() if m.name in offered]
    result, driver = logon(server.port, USER, methods)
    assert result.outcome == "connected" and driver.selected.name == chosen
    assert driver.error == ""


def test_server_order_switch(tmp_path, user_db):
    with start(tmp_path, user_db, "--methods", "SCRAMSHA256,LDAP") as running:
        _, driver = logon(running.port, USER, password_methods())
        assert driver.selected.name == "SCRAMSHA256"
        _, driver = logon(running.port, USER, password_methods()[:2])
        assert driver.selected.name == "LDAP"


@pytest.mark.parametrize("user, methods", [
    (USER, [ScramInitiator("SCRAMSHA256", b"wrong")]),
    (USER, [ScramInitiator("SCRAMPBKDF2SHA256", b"wrong")]),
    (USER, [LdapInitiator(b"wrong")]),
    (b"NOBODY", password_methods()),
])
def test_wrong_password_or_user_is_denied(server, user, methods):
    result, _ = logon(server.port, user, methods)
    assert result.outcome == "error"
    assert error_of(result) == (AUTHENTICATION_FAILED, "authentication failed")


@pytest.mark.parametrize("user, outcome", [(b"ITER15000", None),
                                           (b"ITER14999",
                                            "Number of iterations is too small: 14999")])
def test_iteration_bound(server, user, outcome):
    if outcome is None:
        assert logon(server.port, user, password_methods()[1:2])[0].outcome == "connected"
    else:
        with pytest.raises(LogonError, match=outcome):
            logon(server.port, user, password_methods()[1:2])


@pytest.mark.parametrize("args, methods, failure", [
    (["--salt-length", "15"], ["SCRAMPBKDF2SHA256"], "Salt length is too small: 15"),
    (["--salt-length", "17"], ["SCRAMPBKDF2SHA256"], "SaltLength must be 16 but is 17"),
    (["--send-iterations", "14999"], ["SCRAMPBKDF2SHA256"],
     "Number of iterations is too small: 14999"),
    (["--fault", "wrong-proof"], ["SCRAMPBKDF2SHA256"], "server proof differs"),
    (["--fault", "wrong-proof"], ["SCRAMSHA256"], "server proof differs"),
    (["--ldap-fault", "nonce"], ["LDAP"], "clientNonceResp not equal"),
    (["--ldap-fault", "key-581"], ["LDAP"], "wrong length: 581"),
    (["--ldap-fault", "key-1024"], ["LDAP"], "wrong size: 1024"),
    (["--ldap-fault", "capability-2"], ["LDAP"], "capabilityResult has wrong size: 2"),
    (["--ldap-fault", "capability-0"], ["LDAP"], "capabilityResult has wrong content: 0"),
    (["--ldap-fault", "nonce-65"], ["LDAP"], "FixedSizeBuffer"),
])
def test_method_faults_the_client_refuses(tmp_path, user_db, args, methods, failure):
    with start(tmp_path, user_db, *args) as running:
        with pytest.raises(LogonError, match=failure):
            logon(running.port, USER, [m for m in password_methods() if m.name in methods])


def test_ldap_key_file_is_made_owner_only_and_kept(tmp_path, user_db):
    key = tmp_path / "ldap.pem"
    written = []
    for _ in range(2):  # generated by the first run, read by the second
        with started("serve", user_db[0], user_db[1], "--ldap-key", str(key),
                     tmp_path=tmp_path) as running:
            assert logon(running.port, USER, [LdapInitiator(PASSWORD)])[0].outcome == "connected"
        assert key.stat().st_mode & 0o777 == 0o600
        written.append(key.read_bytes())
    assert written[0] == written[1] and b"PRIVATE KEY" in written[0]


class ReplyKeepingDriver(Driver):
    """A Driver that keeps the server's replies."""

    def __init__(self, user, methods):
        super().__init__(user, methods)
        self.replies = []

    def evaluate(self, reply):
        if reply is not None:
            self.replies.append(reply)
        return super().evaluate(reply)


@pytest.mark.parametrize("chosen, offered", [("LDAP", ["SCRAMPBKDF2SHA256", "SCRAMSHA256"]),
                                             ("SCRAMSHA256", ["LDAP"]),
                                             ("SCRAMPBKDF2SHA256", ["SCRAMSHA256"])])
def test_a_server_that_chooses_a_method_not_offered(tmp_path, user_db, chosen, offered):
    with start(tmp_path, user_db, "--choose-method", chosen) as running:
        driver = ReplyKeepingDriver(USER, [m for m in password_methods() if m.name in offered])
        with Channel.tcp(running.port, timeout=5) as channel:
            channel.open()
            with pytest.raises(LogonError, match="no method applicable"):
                authenticate_and_connect(channel, None, initiator=driver, client_id=CLIENT_ID)
    (reply,) = driver.replies
    name, data = decode_token(reply)
    assert name == chosen.encode()
    nested = decode_token(data)
    assert len(nested) == (4 if chosen == "LDAP" else 3 if chosen == "SCRAMPBKDF2SHA256" else 2)
    if chosen == "LDAP":
        assert b"PUBLIC KEY" in nested[2] and nested[3] == b"\x01"


def test_a_chosen_method_that_was_offered_is_served_as_usual(tmp_path, user_db):
    # the default order prefers SCRAMPBKDF2SHA256; the switch takes LDAP
    with start(tmp_path, user_db, "--choose-method", "LDAP") as running:
        result, driver = logon(running.port, USER, password_methods())
    assert result.outcome == "connected" and driver.selected.name == "LDAP"


# ------------------------------------------------------------ tickets and cookies


@pytest.mark.parametrize("name, ticket, user", [("JWT", JWT, b"JWTUSER"),
                                                ("SAML", SAML, b"SAMLUSER"),
                                                ("TessanLogon", LOGON_TICKET, b"TICKETUSER")])
def test_ticket_logon_then_the_granted_cookie(server, name, ticket, user):
    result, driver = logon(server.port, b"", [TicketInitiator(name, ticket)])
    assert result.outcome == "connected" and driver.logon_name == user
    cookie = driver.cookie
    assert len(cookie) == 32
    again, _ = logon(server.port, user, [SessionCookieInitiator(cookie, CLIENT_ID)])
    assert again.outcome == "connected"
    for other_user, other_cookie in [(b"SAMLUSER" if user != b"SAMLUSER" else b"JWTUSER",
                                      cookie), (user, b"x" * 32)]:
        denied, _ = logon(server.port, other_user,
                          [SessionCookieInitiator(other_cookie, CLIENT_ID)])
        assert error_of(denied)[0] == AUTHENTICATION_FAILED


def test_unknown_ticket_is_denied(server):
    result, _ = logon(server.port, b"", [TicketInitiator("JWT", b"eyUnknown")])
    assert error_of(result)[0] == AUTHENTICATION_FAILED


@pytest.mark.parametrize("length, kept", [(64, 64), (65, 0)])
def test_cookie_length_switch(tmp_path, user_db, length, kept):
    with start(tmp_path, user_db, "--cookie-length", str(length)) as running:
        _, driver = logon(running.port, b"", [TicketInitiator("JWT", JWT)])
        assert len(driver.cookie) == kept


# ------------------------------------------------------------ token forms and faults


@pytest.mark.parametrize("form", ["ff", "f6", "f7", "high", "short/second", "f7/second"])
def test_every_token_form_is_read(tmp_path, user_db, form):
    with start(tmp_path, user_db, "--token-form", form) as running:
        for methods in (password_methods()[1:], [LdapInitiator(PASSWORD)]):
            assert logon(running.port, USER, methods)[0].outcome == "connected"


@pytest.mark.parametrize("fault, failure", [
    ("too-short", "Could not parse input"), ("count-both", "Could not parse input"),
    ("count-more", "Could not parse input"), ("trailing-byte", "Could not parse input"),
    ("header-cut", "Could not parse input"), ("beyond-end", "Could not parse input"),
    ("three-parameters", "no method applicable \\(3"),
    ("wrong-method", "no method applicable"),
    ("nested-extra", "Wrong count of subParameters \\(4\\)"),
    ("nested-broken", "Could not read subParameters"),
])
def test_token_faults(tmp_path, user_db, fault, failure):
    with start(tmp_path, user_db, "--token-fault", fault) as running:
        with pytest.raises(LogonError, match=failure):
            logon(running.port, USER, password_methods()[1:2])


def test_token_fault_of_the_connect_reply(tmp_path, user_db):
    with start(tmp_path, user_db, "--token-fault", "nested-extra@connect") as running:
        with pytest.raises(LogonError, match="subParameters \\(2\\)") as raised:
            logon(running.port, USER, password_methods()[2:])
    assert raised.value.kind == "server-proof"


@pytest.mark.parametrize("switch", ["--first-reply-session-id", "--first-reply-packet-count"])
def test_first_reply_with_a_session_id_or_packet_count(tmp_path, user_db, switch):
    with start(tmp_path, user_db, switch, "7") as running:
        with pytest.raises(ClientError) as raised:
            logon(running.port, USER, password_methods())
    assert raised.value.kind == "not-calder-server"


# ------------------------------------------------------------ CONNECT reply and DBCONNECTINFO


def test_connect_reply_option_switches(tmp_path, user_db):
    args = ["--data-format-version", "9", "--server-version", "4.00.000.00.1700000000",
            "--database-name", "DB1", "--compression", "--idle-ping", "30",
            "--idle-ping-during-request", "--flag-set", "0x2",
            "--capability", "SupportsLargeBulkOperations", "--capability", "KtxEnabled=false"]
    with start(tmp_path, user_db, *args) as running:
        result, _ = logon(running.port, USER, password_methods())
    options = decode_options(result.reply.segments[0].find(PartKind.CONNECTOPTIONS))
    expected = {C.DataFormatVersion2: 9, C.FullVersionString: b"4.00.000.00.1700000000",
                C.DatabaseName: b"DB1", C.CompressionLevelAndFlags: 0x300,
                C.QUILMPingTime: 30, C.FlagSet1: 0x2 | 0x400 | 0x800,
                C.SupportsLargeBulkOperations: True, C.KtxEnabled: False,
                C.ConnectionID: 200001}
    assert {k: option_value(options, k) for k in expected} == expected


@pytest.mark.parametrize("name, fault, expected", [
    (b"HERE", None, [(4, True)]),
    (b"FAR", None, [(2, b"db.example"), (3, 30041), (4, False)]),
    (b"FAR", "unknown-option", [(2, b"db.example"), (3, 30041), (4, False), (6, 0)]),
    (b"HERE", "no-part", None),
    (b"NONE", None, UNKNOWN_DATABASE_CODE),
])
def test_db_connect_info(tmp_path, user_db, name, fault, expected):
    args = ["--database", "HERE", "--database", "FAR=db.example:30041"]
    args += [] if fault is None else ["--dbconnectinfo-fault", fault]
    with start(tmp_path, user_db, *args) as running:
        reply = db_connect_info(running.port, database_name(name), Option(5, TypeCode.STRING, b"g"))
        (event,) = running.wait_for_event("dbconnectinfo")
    assert (event["database"], event["network_group"]) == (name.decode(), "g")
    segment = reply.segments[0]
    if isinstance(expected, int):
        (entry,) = decode_error_part(segment.find(PartKind.ERROR))
        assert entry.code == expected
        return
    part = segment.find(PartKind.DBCONNECTINFO)
    if expected is None:
        assert part is None
    else:
        assert [(o.id, o.value) for o in decode_options(part)] == expected


def test_db_connect_info_request_off_its_layout_is_refused(server):
    reply = db_connect_info(server.port, Option(2, TypeCode.STRING, b"x"))
    (entry,) = decode_error_part(reply.segments[0].find(PartKind.ERROR))
    assert entry.code == 9001 and "option 2" in entry.text.decode()


class RawInitiator:
    """Offers fixed data under a method name, for requests off a layout."""

    def __init__(self, name, data):
        self.name, self.data = name, data

    def evaluate(self, data):
        return self.data, 2


@pytest.mark.parametrize("user, methods, reason", [
    (USER, [RawInitiator("SCRAMSHA256", b"c" * 63)], "client challenge of 63 bytes"),
    (USER, [RawInitiator("LDAP", [b"n" * 64, b"\x02" + bytes(7)])], "capability 0200"),
    (USER, [RawInitiator("SCRAMSHA256", b"c" * 64)] * 2, "offered twice"),
    (b"SOMEONE", [RawInitiator("JWT", JWT)], "a ticket logon has none"),
    (USER, [RawInitiator("SessionCookie", b"x" * 32)], "not a 32-byte cookie and PID@HOST"),
])
def test_client_tokens_off_the_layout_are_refused(server, user, methods, reason):
    result, _ = logon(server.port, user, methods)
    code, text = error_of(result)
    assert code == 9001 and reason in text
