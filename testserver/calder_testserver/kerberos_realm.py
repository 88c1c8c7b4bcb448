"""A Kerberos realm of the tests: an MIT KDC on a loopback port, made from
nothing in a directory of the caller (kdb5_util, kadmin.local, krb5kdc), with
the test server's service principal and a user, their keytabs, and the
credential caches the Kerberos logon tests log on with.

    python3 -m calder_testserver.kerberos_realm --dir DIR --ready-file FILE \\
        [--lifetime S] [--exit-on-stdin-eof]

The realm's facts go to the ready file as one JSON object once the KDC
answers (written beside and renamed): realm, krb5_config, service_principal,
service_keytab, user_principal, and the caches valid_ccache (a ticket of the
user), expired_ccache (a ticket whose lifetime has run out) and
empty_ccache (no ticket at all). The programs that use the realm point
KRB5_CONFIG at krb5_config and KRB5CCNAME at one of the caches. No password
exists: every key is random and reaches the clients through keytabs. The KDC
is stopped when the process ends (lifetime, SIGTERM, standard input's end).
"""

import argparse
import json
import os
import secrets
import subprocess
import sys
import time

from .serving import Lifetime, common_arguments, free_port

REALM = "CALDER.TEST"
SERVICE = "calder/localhost"
USER = "kerberos_user"
START_BOUND = 20.0  # seconds for the KDC to answer, and for a ticket to run out
EXPIRED_LIFETIME = "2s"
KDC_ATTEMPTS = 5


def _files(directory: str, port: int) -> dict:
    krb5_conf = f"""[libdefaults]
    default_realm = {REALM}
    dns_lookup_kdc = false
    dns_lookup_realm = false
    rdns = false
    dns_canonicalize_hostname = false
    udp_preference_limit = 1
    forwardable = true
    clockskew = 1
[realms]
    {REALM} = {{
        kdc = 127.0.0.1:{port}
    }}
"""
    kdc_conf = f"""[kdcdefaults]
    kdc_listen = 127.0.0.1:{port}
    kdc_tcp_listen = 127.0.0.1:{port}
[realms]
    {REALM} = {{
        database_name = {directory}/principal
        key_stash_file = {directory}/stash
        acl_file = {directory}/kadm5.acl
        max_life = 1h
        max_renewable_life = 0
        supported_enctypes = aes256-cts-hmac-sha1-96:normal
    }}
[logging]
    kdc = FILE:{directory}/kdc.log
"""
    return {"krb5.conf": krb5_conf, "kdc.conf": kdc_conf, "kadm5.acl": ""}


def _run(command: list[str], environment: dict, stdin: bytes = b"") -> None:
    done = subprocess.run(command, input=stdin, env=environment, capture_output=True, timeout=30)
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]} failed ({done.returncode}): "
                           f"{done.stderr.decode(errors='replace').strip()}")


def _ticket_valid(cache: str, environment: dict) -> bool:
    return subprocess.run(["klist", "-s", "-c", cache], env=environment,
                          timeout=10).returncode == 0


def _wait(condition, bound: float, what: str) -> None:
    until = time.monotonic() + bound
    while not condition():
        if time.monotonic() >= until:
            raise RuntimeError(f"{what} within {bound} s")
        time.sleep(0.05)


def _start_kdc(directory: str, environment: dict, answers) -> subprocess.Popen:
    """krb5kdc on a free port, with the configuration files naming it, once
    `answers()` (a ticket issued) holds; a port another process took in the
    meantime (the KDC ends) is given up for another."""
    for _ in range(KDC_ATTEMPTS):
        port = free_port()
        for name, text in _files(directory, port).items():
            with open(os.path.join(directory, name), "w", encoding="utf-8") as out:
                out.write(text)
        kdc = subprocess.Popen(["krb5kdc", "-n", "-r", REALM], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            _wait(lambda: kdc.poll() is not None or answers(), START_BOUND,
                  "the KDC did not issue a ticket")
        except BaseException:
            kdc.kill()
            kdc.wait()
            raise
        if kdc.poll() is None:
            return kdc
    raise RuntimeError(f"krb5kdc did not start on any of {KDC_ATTEMPTS} ports")


def make_realm(directory: str, environment: dict) -> tuple[subprocess.Popen, dict]:
    """Creates the realm in `directory`, starts its KDC and gets the
    tickets; the KDC process and the facts of the ready file."""
    for name, text in _files(directory, 0).items():
        with open(os.path.join(directory, name), "w", encoding="utf-8") as out:
            out.write(text)
    environment.update(KRB5_CONFIG=os.path.join(directory, "krb5.conf"),
                       KRB5_KDC_PROFILE=os.path.join(directory, "kdc.conf"))
    # the master key is random and kept only in the stash file
    master = secrets.token_hex(24).encode("ascii")
    _run(["kdb5_util", "create", "-s", "-r", REALM], environment, master + b"\n" + master + b"\n")
    service_keytab = os.path.join(directory, "service.keytab")
    user_keytab = os.path.join(directory, "user.keytab")
    for query in (f"addprinc -randkey {SERVICE}", f"ktadd -k {service_keytab} {SERVICE}",
                  f"addprinc -randkey {USER}", f"ktadd -k {user_keytab} {USER}"):
        _run(["kadmin.local", "-r", REALM, "-q", query], environment)
    facts = {"realm": REALM, "krb5_config": environment["KRB5_CONFIG"],
             "service_principal": f"{SERVICE}@{REALM}", "service_keytab": service_keytab,
             "user_principal": f"{USER}@{REALM}",
             "valid_ccache": os.path.join(directory, "valid.ccache"),
             "expired_ccache": os.path.join(directory, "expired.ccache"),
             "empty_ccache": os.path.join(directory, "empty.ccache")}
    principal = facts["user_principal"]

    def kinit(cache: str, *options: str) -> bool:
        return subprocess.run(["kinit", *options, "-k", "-t", user_keytab, "-c", cache,
                               principal], env=environment, capture_output=True,
                              timeout=10).returncode == 0

    kdc = _start_kdc(directory, environment, lambda: kinit(facts["valid_ccache"]))
    try:
        if not kinit(facts["expired_ccache"], "-l", EXPIRED_LIFETIME):
            raise RuntimeError("kinit of the short ticket failed")
        _wait(lambda: not _ticket_valid(facts["expired_ccache"], environment), START_BOUND,
              "the short ticket did not run out")
    except BaseException:
        kdc.kill()
        kdc.wait()
        raise
    return kdc, facts


def _announce(facts: dict, path: str) -> None:
    partial = path + ".part"
    with open(partial, "w", encoding="utf-8") as out:
        json.dump(facts, out)
    os.replace(partial, path)


def main(argv=None) -> int:
    parser = common_arguments(argparse.ArgumentParser(description=__doc__.split("\n\n")[0]))
    parser.add_argument("--dir", required=True, help="an empty private directory for the realm")
    parser.add_argument("--ready-file", required=True, help="where the realm's facts go")
    args = parser.parse_args(argv)
    environment = {k: v for k, v in os.environ.items() if not k.startswith("KRB5")}
    with Lifetime(args) as life:
        kdc, facts = make_realm(os.path.abspath(args.dir), environment)
        try:
            _announce(facts, args.ready_file)
            life.wait()
        finally:
            kdc.terminate()
            try:
                kdc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                kdc.kill()
                kdc.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
