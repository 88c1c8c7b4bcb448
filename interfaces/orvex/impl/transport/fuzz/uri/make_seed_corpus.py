"""Writes the seed corpus of connection_uri_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

The seeds are communication URIs as the physical connection writes them
(a host and port, an IPv6 address in brackets, the proxy, TLS and
capture options, values escaped by the builder) and the edges of the
grammar: no options, empty items, repeated and unnamed options, a lone
"%", bracketed locations holding slashes, and texts cut before the
location's "/".
"""

from seed_corpus import write_seeds

SEEDS = [
    "vexa:remote://db1:30015/",
    "vexa:remote://127.0.0.1:30015/A=1&B=two",
    "vexa:remote://[::1]:30015/proxyHttp=TRUE&PROXY_HOST=127.0.0.1&PROXY_PORT=1080",
    "vexa:remote://[fe80::1/64]:1/x=/",
    "vexa:remote://db1:30015/ENCRYPT=TRUE&SSLVALIDATECERTIFICATE=FALSE"
    "&SSLHOSTNAMEINCERTIFICATE=db1&PROXY_USERID=u&PROXY_PASSWORD=p%26q",
    "vexa:remote://h:1/CAPTUREREPLAYSTATE=capture&CAPTUREREPLAYTESTNAME=t1",
    "vexa:remote://h/PASSWORD=a%26ENCRYPT%3Dfalse",
    "vexa:remote://h/P=100%&Q=%zz&R=%4&S=%e2%82%ac",
    "vexa:remote://h/a%3Db=1&%20x%7F=2",
    "vexa:remote://h/a=1&&b=2&a=3&flag",
    "vexa:local://h:1/PASSWORD=p",
    "VEXA:Remote://h/T1=1&T2=true&T3=YeS&F2=&F3=0",
    ":://h/",
    "vexa:remote:///",
    "vexa:remote://[::1",
    "vexa:remote://h",
    "vexa:remote:h/",
]


def main():
    write_seeds(seed.encode("utf-8") for seed in SEEDS)


if __name__ == "__main__":
    main()
