"""Writes the seed corpus of connect_text_fuzzer into a directory.

    make_seed_corpus.py DIRECTORY

The seeds are connect texts as applications write them (the server list,
user and password, a user store profile, the encoding and truncation
words, connect properties) and the edges of the syntax: quoted and
braced values holding ";", blanks around keys and values, quotes and
braces left open or followed by text, empty keys and values, and text
that is no pair.
"""

from seed_corpus import write_seeds

SEEDS = [
    "SERVER=127.0.0.1:30015;USER=me;PASSWORD={secret}",
    "SERVER=db1:30015,db2:30015;USER=SYSTEM;PASSWORD=\"a;b\";ENCODING=UCS2",
    "SERVER=@profile;ENCODING=ascii;TRUNCATIONERROR=yes",
    "  user  =  me  ;  Server = h:1 ;CURRENTSCHEMA=S1;ENCRYPT=TRUE;CONNECTTIMEOUT=5",
    "PASSWORD='a;\"b' ;X=1",
    "P={a; b };X=1;Q=x{a;b}  ;R=a=b",
    "P=\"\";Q='';R={};S=",
    "A=\"open;B=2",
    "A={x} y;B=2",
    "A=1;trailing words",
    "=v;B=2;;;",
    "ENCODING=UTF8;TruncationError=1;SCROLLABLERESULT=1",
]


def main():
    write_seeds(seed.encode("utf-8") for seed in SEEDS)


if __name__ == "__main__":
    main()
