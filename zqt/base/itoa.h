// zqtc::itoa: the text of an integer written into a bounded character
// range, with an optional minimum width.
//
//   char field[8];
//   char* end = field + sizeof field;
//   zqtc::itoa<short>(7, field, end, 10, 4);  // "0007", end == field + 4
//
// Rules:
// * The range is [first, last); the text is written from `first` and `last`
//   is moved behind the last character written. Nothing is read from the
//   range and nothing is written past its end.
// * Width w > 0: the text is left-padded with '0' to exactly w characters
//   (the zeros stand in front of a minus sign too); no zero byte follows.
//   Width 0 (or negative): the text is followed by one zero byte, which
//   counts in the moved `last`.
// * Bases 8, 10 and 16 write through the digit writers (a negative value is
//   written with "-" in decimal, as its two's-complement bits in octal and
//   hexadecimal; the 16-bit type widened to 32 bits); other bases from 2 to
//   36 divide repeatedly with the lower-case digits "0-9a-z" and refuse
//   negative values.
// Errors (raised, nothing else changes): a base outside 2-36, or a negative
// value in a base other than 8, 10 and 16, raise the bad-data error
// (ERR_ZQT_BAD_DATA with the base); in the other bases a text with more
// characters than the width raises it too (with the width). A text longer
// than the range raises the out-of-range error (ERR_ZQT_OUTOFRANGE with the
// needed length, 0 and the range's length); in bases 8, 10 and 16 so does a
// text with more characters than the width (with the needed length, 0 and
// the width).
// Instantiated for unsigned char, short, int, unsigned int and long long.
#pragma once

namespace zqtc {

template <class T>
void itoa(T value, char* first, char*& last, int base, int width);

extern template void itoa<unsigned char>(unsigned char, char*, char*&, int, int);
extern template void itoa<short>(short, char*, char*&, int, int);
extern template void itoa<int>(int, char*, char*&, int, int);
extern template void itoa<unsigned int>(unsigned int, char*, char*&, int, int);
extern template void itoa<long long>(long long, char*, char*&, int, int);

}  // namespace zqtc
