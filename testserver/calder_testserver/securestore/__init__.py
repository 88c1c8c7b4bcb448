"""An independent reading of the secure store's files, for the C++ store's tests.

Layout, bottom up:
- ``des``: DES on one block (FIPS 46-3 tables); ``hashes``: SHA-1, HMAC, CRC-32;
- ``key_material`` and ``settings``: the installation's key material;
- ``cipher``: DES-CBC, the three-pass store cipher, default and checksum keys;
- ``writer_info``, ``fixed_fields``, ``envelope``: the pieces of the files;
- ``data_file``, ``key_file``, ``lock_file``: the three files, byte for byte;
- ``store`` (a directory's files), ``profiles`` (four records per profile);
- ``lines`` and ``cli``: the text lines and the command line.

Everything works on bytes; only ``store``, ``lock_file`` and ``cli`` touch files.
"""
