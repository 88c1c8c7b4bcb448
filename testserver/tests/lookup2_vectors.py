"""Writes lookup2_vectors.json beside this script: the lookup2 hashes
(initial value 0) of a set of key texts, as Perl's Digest::JHash (Debian
libdigest-jhash-perl, an implementation of the same published hash apart
from ours) computes them. The texts are ASCII, as integer key texts are:
the module does not read bytes above 0x7F as the published hash does.
Run it again only to change the texts:

    python3 testserver/tests/lookup2_vectors.py
"""

import json
import pathlib
import subprocess

TEXTS = ["0", "7", "-7", "42", "100", "2147483647", "-2147483648", "18446744073709551615",
         "abc", "Four score and seven years ago", "123456789012", "1234567890123",
         "x" * 23, "y" * 24, "z" * 25]

SCRIPT = ('use Digest::JHash qw(jhash); binmode STDIN; local $/; my @t = split /\\n/, <STDIN>;'
          ' print join("\\n", map { jhash($_) } @t), "\\n";')


def main() -> None:
    data = "\n".join(TEXTS).encode("utf-8")
    out = subprocess.run(["perl", "-e", SCRIPT], input=data, capture_output=True, check=True)
    hashes = [int(v) for v in out.stdout.split()]
    vectors = [{"text": t, "lookup2": h} for t, h in zip(TEXTS, hashes, strict=True)]
    target = pathlib.Path(__file__).with_name("lookup2_vectors.json")
    target.write_text(json.dumps(vectors, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
