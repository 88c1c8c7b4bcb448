"""DES on one block against the FIPS 46-3 example, the NIST known-answer
tables and the cryptography package (OpenSSL's DES)."""

import os

import pytest
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from calder_testserver.securestore import des


def openssl_des(key: bytes, block: bytes, decrypt: bool = False) -> bytes:
    # Triple DES with one 8-byte key repeated three times is single DES.
    cipher = Cipher(algorithms.TripleDES(key), modes.ECB())
    worker = cipher.decryptor() if decrypt else cipher.encryptor()
    return worker.update(block) + worker.finalize()


def check(key_hex: str, plain_hex: str, cipher_hex: str) -> None:
    key, plain, expected = (bytes.fromhex(x) for x in (key_hex, plain_hex, cipher_hex))
    schedule = des.key_schedule(key)
    assert des.encrypt_block(schedule, plain) == expected == openssl_des(key, plain)
    assert des.decrypt_block(schedule, expected) == plain


def test_the_standards_worked_example_and_its_round_keys():
    check("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405")
    schedule = des.key_schedule(bytes.fromhex("133457799BBCDFF1"))
    assert (schedule[0], schedule[6], schedule[15]) == (
        0b000110_110000_001011_101111_111111_000111_000001_110010,
        0b111011_001000_010010_110111_111101_100001_100010_111100,
        0b110010_110011_110110_001011_000011_100001_011111_110101)


def test_left_shift_totals_of_the_key_schedule():
    totals = [sum(des.SHIFTS[:i + 1]) for i in range(16)]
    assert totals == [1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28]


# Variable plaintext: key 0101010101010101, one plaintext bit set.
@pytest.mark.parametrize("plain, expected", [
    ("8000000000000000", "95F8A5E5DD31D900"), ("4000000000000000", "DD7F121CA5015619"),
    ("2000000000000000", "2E8653104F3834EA"), ("1000000000000000", "4BD388FF6CD81D4F"),
    ("0800000000000000", "20B9E767B2FB1456"), ("0400000000000000", "55579380D77138EF"),
    ("0200000000000000", "6CC5DEFAAF04512F"), ("0100000000000000", "0D9F279BA5D87260"),
    ("0080000000000000", "D9031B0271BD5A0A"), ("0040000000000000", "424250B37C3DD951"),
    ("0020000000000000", "B8061B7ECD9A21E5"), ("0010000000000000", "F15D0F286B65BD28"),
    ("0008000000000000", "ADD0CC8D6E5DEBA1"), ("0004000000000000", "E6D5F82752AD63D1"),
    ("0002000000000000", "ECBFE3BD3F591A5E"), ("0001000000000000", "F356834379D165CD"),
    ("0000000000000001", "166B40B44ABA4BD6")])
def test_variable_plaintext_known_answers(plain, expected):
    check("0101010101010101", plain, expected)


# Variable key: plaintext 0, one key bit set (parity bits left at 1).
@pytest.mark.parametrize("key, expected", [
    ("8001010101010101", "95A8D72813DAA94D"), ("4001010101010101", "0EEC1487DD8C26D5"),
    ("2001010101010101", "7AD16FFB79C45926"), ("1001010101010101", "D3746294CA6A6CF3"),
    ("0801010101010101", "809F5F873C1FD761"), ("0401010101010101", "C02FAFFEC989D1FC"),
    ("0201010101010101", "4615AA1D33E72F10"), ("0180010101010101", "2055123350C00858"),
    ("0140010101010101", "DF3B99D6577397C8"), ("0120010101010101", "31FE17369B5288C9"),
    ("0110010101010101", "DFDD3CC64DAE1642")])
def test_variable_key_known_answers(key, expected):
    check(key, "0000000000000000", expected)


# Permutation operation: plaintext 0, keys that exercise P.
@pytest.mark.parametrize("key, expected", [
    ("1046913489980131", "88D55E54F54C97B4"), ("1007103489988020", "0C0CC00C83EA48FD"),
    ("10071034C8980120", "83BC8EF3A6570183"), ("1046103489988020", "DF725DCAD94EA2E9"),
    ("1086911519190101", "E652B53B550BE8B0"), ("1086911519580101", "AF527120C485CBB0"),
    ("5107B01519580101", "0F04CE393DB926D5"), ("1007B01519190101", "C9F00FFC74079067"),
    ("3107915498080101", "7CFD82A593252B4E"), ("3107919498080101", "CB49A2F9E91363E3")])
def test_permutation_operation_known_answers(key, expected):
    check(key, "0000000000000000", expected)


# Substitution tables: keys and plaintexts that reach every S-box entry.
@pytest.mark.parametrize("key, plain, expected", [
    ("7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"),
    ("0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"),
    ("07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"),
    ("3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"),
    ("04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"),
    ("0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"),
    ("0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"),
    ("43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"),
    ("07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"),
    ("04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"),
    ("37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"),
    ("1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"),
    ("584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"),
    ("025816164629B007", "480D39006EE762F2", "A1F9915541020B56"),
    ("49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"),
    ("4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"),
    ("49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"),
    ("018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"),
    ("1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793")])
def test_substitution_table_known_answers(key, plain, expected):
    check(key, plain, expected)


def test_every_single_bit_of_plaintext_and_key_against_openssl():
    key = bytes.fromhex("0101010101010101")
    zero = bytes(8)
    for bit in range(64):
        one_bit = (1 << (63 - bit)).to_bytes(8, "big")
        assert des.encrypt_block(des.key_schedule(key), one_bit) == openssl_des(key, one_bit)
        flipped = bytes(a | b for a, b in zip(key, one_bit))
        assert des.encrypt_block(des.key_schedule(flipped), zero) == openssl_des(flipped, zero)


def test_iterated_encryption_and_decryption_reaches_the_published_value():
    # Sixteen steps, each keyed by the block itself, alternately enciphering
    # and deciphering: every step depends on all earlier ones.
    x = bytes.fromhex("9474B8E8C73BCA7D")
    for step in range(16):
        schedule = des.key_schedule(x)
        x = des.encrypt_block(schedule, x) if step % 2 == 0 else des.decrypt_block(schedule, x)
    assert x == bytes.fromhex("1B1A2DDB4C642438")


def test_random_keys_and_blocks_agree_with_openssl_both_ways():
    for _ in range(200):
        key, block = os.urandom(8), os.urandom(8)
        schedule = des.key_schedule(key)
        enciphered = des.encrypt_block(schedule, block)
        assert enciphered == openssl_des(key, block)
        assert des.decrypt_block(schedule, block) == openssl_des(key, block, decrypt=True)
        assert des.decrypt_block(schedule, enciphered) == block


def test_parity_bits_of_the_key_are_ignored():
    key = bytes.fromhex("133457799BBCDFF1")
    parity_flipped = bytes(b ^ 1 for b in key)
    block = bytes.fromhex("0123456789ABCDEF")
    assert (des.encrypt_block(des.key_schedule(parity_flipped), block)
            == des.encrypt_block(des.key_schedule(key), block))


@pytest.mark.parametrize("key, block", [(bytes(7), bytes(8)), (bytes(8), bytes(9))])
def test_wrong_sizes_are_refused(key, block):
    with pytest.raises(ValueError):
        des.encrypt_block(des.key_schedule(key), block)
