// The default key order of the ordered containers (zqtc::map, zqtc::set).
//
// zqtc::less<T> orders by operator<. For the strings of the library
// (zqt/base/string.h) that is the string key order: characters compared as
// unsigned code units over the shorter length, and when those are equal the
// shorter string first (ab < abc < abd); char strings thus sort in byte
// order, case-sensitive.
#pragma once

namespace zqtc {

template <class T>
struct less {
  bool operator()(const T& a, const T& b) const { return a < b; }
};

}  // namespace zqtc
