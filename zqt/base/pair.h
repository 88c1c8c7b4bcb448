// zqtc::pair: two values, the element of zqtc::map.
//
// Besides the usual constructors a pair can be built on an allocator
// (a trailing zqtc::allocator& argument): each member whose type builds on an
// allocator (a string, a container) is built on that one, so that keys and
// values of a map live on the map's allocator. Members are built in place;
// nothing is copied twice.
#pragma once

#include <type_traits>
#include <utility>

#include "zqt/base/allocator.h"
#include "zqt/base/element_storage.h"

namespace zqtc {

namespace impl {

// Selects the pair constructor that builds the second member from a list of
// arguments (map::try_emplace).
struct second_from_args_t {
  explicit second_from_args_t() = default;
};
inline constexpr second_from_args_t second_from_args{};

}  // namespace impl

template <class First, class Second>
struct pair {
  using first_type = First;
  using second_type = Second;

  First first;
  Second second;

  pair() : first(), second() {}
  pair(const pair&) = default;
  pair(pair&&) = default;
  pair& operator=(const pair&) = default;
  pair& operator=(pair&&) = default;

  template <class U1, class U2>
  requires(std::is_constructible_v<First, U1>&& std::is_constructible_v<Second, U2>)
      pair(U1&& a, U2&& b)
      : first(std::forward<U1>(a)), second(std::forward<U2>(b)) {}
  template <class U1, class U2>
  requires(std::is_constructible_v<First, const U1&>&& std::is_constructible_v<Second, const U2&>)
      pair(const pair<U1, U2>& p)
      : first(p.first), second(p.second) {}
  template <class U1, class U2>
  requires(std::is_constructible_v<First, U1>&& std::is_constructible_v<Second, U2>)
      pair(pair<U1, U2>&& p)
      : first(std::forward<U1>(p.first)), second(std::forward<U2>(p.second)) {}

  // ---- On an allocator ----

  pair(const pair& p, allocator& a)
      : first(impl::make_on<First>(a, p.first)), second(impl::make_on<Second>(a, p.second)) {}
  pair(pair&& p, allocator& a)
      : first(impl::make_on<First>(a, std::forward<First>(p.first))),
        second(impl::make_on<Second>(a, std::forward<Second>(p.second))) {}
  template <class U1, class U2>
  requires(std::is_constructible_v<First, U1>&& std::is_constructible_v<Second, U2>)
      pair(U1&& x, U2&& y, allocator& a)
      : first(impl::make_on<First>(a, std::forward<U1>(x))),
        second(impl::make_on<Second>(a, std::forward<U2>(y))) {}
  // `first` from `x`, `second` from `args` (none: value-initialised).
  template <class U1, class... Args>
  pair(impl::second_from_args_t, allocator& a, U1&& x, Args&&... args)
      : first(impl::make_on<First>(a, std::forward<U1>(x))),
        second(impl::make_on<Second>(a, std::forward<Args>(args)...)) {}

  void swap(pair& other) noexcept(
      std::is_nothrow_swappable_v<First>&& std::is_nothrow_swappable_v<Second>) {
    using std::swap;
    swap(first, other.first);
    swap(second, other.second);
  }

  friend bool operator==(const pair& a, const pair& b) {
    return a.first == b.first && a.second == b.second;
  }
  // Ordered by first, then by second.
  friend bool operator<(const pair& a, const pair& b) {
    return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
  }
};

template <class U1, class U2>
pair(U1, U2) -> pair<U1, U2>;

template <class First, class Second>
pair<std::decay_t<First>, std::decay_t<Second>> make_pair(First&& a, Second&& b) {
  return {std::forward<First>(a), std::forward<Second>(b)};
}

}  // namespace zqtc
