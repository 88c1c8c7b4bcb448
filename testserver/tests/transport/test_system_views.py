"""The system views over real sockets: the three facts a repository client
reads after its logon (the repository API version, the database name and
the user its own session runs as), the other sessions of the server seen as
not the reader's own, a server started without the API row, and client SQL
that may only read them."""

import json

import pytest

from calder_testserver.sql_text import SYNTAX_ERROR
from calder_testserver.testing.client import Channel
from calder_testserver.testing.logon_client import Credentials, authenticate_and_connect
from calder_testserver.testing.processes import started
from calder_testserver.testing.sql_client import SqlClient

BIGINT, NVARCHAR = 4, 11
API_VERSION = ("select feature_version from \"PUBLIC\".\"M_FEATURES\" "
               "where component_name='REPOSITORY' and feature_name='API'")
DATABASE_NAME = "select database_name from \"PUBLIC\".\"M_DATABASE\""
CURRENT_USER = ("select user_name from \"PUBLIC\".\"M_CONNECTIONS\" "
                "where own='TRUE' and connection_status='RUNNING'")
USER = Credentials(b"SYSTEM", b"system-password")


def start(tmp_path, *args):
    tmp_path.mkdir(parents=True, exist_ok=True)
    credentials = tmp_path / "credentials.json"
    credentials.write_text(json.dumps({"user": USER.user.decode(),
                                       "password": USER.password.decode()}))
    return started("serve", "--credentials-file", str(credentials), *args, tmp_path=tmp_path)


def logged_on(port: int) -> SqlClient:
    channel = Channel.tcp(port, timeout=10.0)
    channel.open()
    assert authenticate_and_connect(channel, USER).outcome == "connected"
    client = SqlClient(channel)
    client.count = 1  # the logon's requests came first
    return client


def single_value(client: SqlClient, text: str):
    (result,) = client.query(text).result_sets
    return [c.type_code for c in result.columns], result.rows


def test_the_three_facts_of_a_logged_on_session(tmp_path):
    with start(tmp_path) as server, logged_on(server.port) as client, \
            SqlClient.tcp(server.port) as anonymous:
        assert single_value(client, API_VERSION) == ([BIGINT], [[16]])
        assert single_value(client, DATABASE_NAME) == ([NVARCHAR], [["CALDER"]])
        assert single_value(client, CURRENT_USER) == ([NVARCHAR], [["SYSTEM"]])
        # each session is its own reader: the other one is listed, not owned
        assert anonymous.rows('SELECT CONNECTION_ID, USER_NAME, OWN, CONNECTION_STATUS '
                              'FROM "PUBLIC".M_CONNECTIONS ORDER BY CONNECTION_ID') == [
            [200001, "SYSTEM", "FALSE", "RUNNING"], [200002, None, "TRUE", "RUNNING"]]
        prepared = client.prepare(CURRENT_USER)
        (result,) = client.execute_prepared(prepared.statement_id).result_sets
        assert result.rows == [["SYSTEM"]]
    # a session that has gone is no longer listed
    with start(tmp_path / "again") as server, SqlClient.tcp(server.port) as first:
        with SqlClient.tcp(server.port) as second:
            second.ping()
        server.wait_for_event("closed", where=lambda e: e["connection"] == 2)
        assert first.rows('SELECT CONNECTION_ID, OWN FROM "PUBLIC".M_CONNECTIONS') == [
            [200001, "TRUE"]]

def test_a_server_without_the_api_row_and_of_another_database(tmp_path):
    with start(tmp_path, "--repository-api-version", "none", "--database-name", "OTHER") \
            as server, logged_on(server.port) as client:
        assert single_value(client, API_VERSION) == ([BIGINT], [])
        assert single_value(client, DATABASE_NAME)[1] == [["OTHER"]]
        assert single_value(client, CURRENT_USER)[1] == [["SYSTEM"]]


@pytest.mark.parametrize("text", [
    "INSERT INTO \"PUBLIC\".M_FEATURES VALUES ('REPOSITORY', 'API', 99)",
    "DELETE FROM \"PUBLIC\".M_DATABASE",
    "DROP VIEW \"PUBLIC\".M_CONNECTIONS",
    "CREATE TABLE \"PUBLIC\".M_OTHER (X INT)",
])
def test_client_sql_only_reads_the_system_views(tmp_path, text):
    with start(tmp_path) as server, SqlClient.tcp(server.port) as client:
        assert client.execute(text, auto_commit=True).error.code == SYNTAX_ERROR
        assert client.rows(API_VERSION.replace("feature_version", "count(*)")) == [[1]]
        assert client.rows(DATABASE_NAME) == [["CALDER"]]
