// Randomized differential test of zqtc::basic_string against
// std::basic_string, for both character forms.
//
// A pool of strings on two allocators (the default one and a counting
// allocator) is changed by random operations, each mirrored on a standard
// string; views of a fixed text join the pool. After every step the texts
// must agree and the copy-on-write invariants must hold: where the
// characters are (inline, heap, view) as the capacity says, the terminator,
// the reference count of every block equal to the number of pool strings
// holding it, sharing only within one allocator, and the growth and detach
// rules for the capacity. Runs are seeded; a failure names seed and step.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zqt/base/string.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

template <class C>
class differential {
 public:
  using S = basic_string<C>;
  using R = std::basic_string<C>;
  using size_type = typename S::size_type;
  static constexpr size_type limit = S::inline_capacity + 1;  // shortest shared length
  static constexpr int slots = 7;
  static constexpr int default_slots = 4;  // 0-3 on the default allocator, 4-6 counting
  static constexpr size_type view_text_length = 300;

  explicit differential(std::uint64_t seed) : rng_(seed) {
    view_text_ = random_text(view_text_length);
    view_text_.push_back(C());
    for (int i = 0; i < slots; ++i) pool_[i].emplace(home(i));
  }

  ~differential() {
    for (auto& s : pool_) s.reset();
    EXPECT_EQ(counting_.live_blocks(), 0);
  }

  void run(int steps) {
    for (step_ = 0; step_ < steps && !::testing::Test::HasFailure(); ++step_) {
      one_step();
      check_invariants();
    }
  }

 private:
  // What the capacity must be after an operation, from the state before it.
  struct before {
    size_type capacity;
    size_type size;
    bool shared;
    bool inline_buffer;
  };
  // growth: the growth rule for a want of `length`; detach: a shared string
  // kept to `length` characters gets a private copy of exactly that length;
  // write: the same for all its characters.
  enum class rule { none, growth, detach, write };

  // ---- Random choices ----

  size_type pick(size_type lo, size_type hi) {  // inclusive
    return std::uniform_int_distribution<size_type>(lo, hi)(rng_);
  }
  bool chance(int percent) { return pick(0, 99) < static_cast<size_type>(percent); }
  C letter() {
    static constexpr char16_t wide[] = {0xE9, 0x4E2D, 0xFFFF, 0x100};
    if constexpr (sizeof(C) > 1) {
      if (chance(5)) return static_cast<C>(wide[pick(0, 3)]);
    } else {
      if (chance(3)) return static_cast<C>(0xFF);
    }
    return static_cast<C>('a' + pick(0, 3));  // a small alphabet, so that searches hit
  }
  R random_text(size_type n) {
    R t;
    for (size_type i = 0; i < n; ++i) t.push_back(letter());
    return t;
  }
  // Lengths around the inline limit are as likely as short and long ones.
  size_type random_length() {
    switch (pick(0, 2)) {
      case 0:
        return pick(0, 8);
      case 1:
        return pick(limit - 5, limit + 5);
      default:
        return pick(0, 130);
    }
  }
  int slot() { return static_cast<int>(pick(0, slots - 1)); }
  allocator& home(int i) {
    return i < default_slots ? allocator::get_default() : static_cast<allocator&>(counting_);
  }

  S& s(int i) { return *pool_[i]; }
  bool is_view(int i) { return s(i).capacity() == S::npos; }
  bool is_shared(const S& x) {
    return x.capacity() != S::npos && x.capacity() >= limit && count_of(x) >= 2;
  }
  static std::int64_t count_of(const S& x) {
    return reinterpret_cast<const std::atomic<std::int64_t>*>(
               reinterpret_cast<const unsigned char*>(x.data()) - 8)
        ->load();
  }
  before state(int i) {
    const S& x = s(i);
    return {x.capacity(), x.size(), is_shared(x), x.capacity() == S::inline_capacity};
  }

  // ---- Running an operation on a slot and its mirror ----

  // Runs a changing operation on slot i: a view must refuse it and stay as
  // it was; any other string must change as its mirror does, with the
  // capacity that `r` asks for (`length` is the want of the growth rule or
  // the length kept by a detach).
  void change(int i, const std::function<void(S&)>& op, const std::function<void(R&)>& mirror,
              rule r = rule::none, size_type length = 0) {
    if (is_view(i)) {
      EXPECT_THROW(op(s(i)), rvalue_error) << where();
      return;
    }
    const before b = state(i);
    op(s(i));
    mirror(mirror_[i]);
    if (r == rule::growth) expect_growth(i, b, length);
    if (r == rule::detach && length != b.size) expect_detach(i, b, length);
    if (r == rule::write) expect_detach(i, b, length);
  }

  void expect_growth(int i, const before& b, size_type want) {
    want = std::max(want, b.size);
    size_type expected = b.capacity;
    if (b.capacity >= want) {
      if (b.shared) expected = want >= limit ? want : S::inline_capacity;
    } else {
      const size_type half = b.capacity / 2;
      expected = want <= b.capacity + half ? b.capacity + half + 1 : want;
    }
    EXPECT_EQ(s(i).capacity(), expected) << where() << " growth to " << want;
  }

  void expect_detach(int i, const before& b, size_type length) {
    const size_type expected =
        b.shared ? (length < limit ? S::inline_capacity : length) : b.capacity;
    EXPECT_EQ(s(i).capacity(), expected) << where() << " detach to " << length;
  }

  std::string where() const {
    return "step " + std::to_string(step_) + " operation " + std::to_string(operation_);
  }

  // ---- The operations ----

  void one_step() {
    const int i = slot();
    const int j = slot();
    const size_type size = s(i).size();
    const size_type pos = pick(0, size);
    operation_ = static_cast<int>(pick(0, 22));
    switch (operation_) {
      case 0: {  // append outside text
        const R t = random_text(random_length());
        change(
            i, [&](S& x) { x.append(t.data(), t.size()); }, [&](R& m) { m.append(t); },
            t.empty() ? rule::none : rule::growth, size + t.size());
        break;
      }
      case 1: {  // append part of itself through a pointer
        const size_type n = pick(0, size - pos);
        change(
            i, [&](S& x) { x.append(x.data() + pos, n); }, [&](R& m) { m.append(R(m, pos, n)); },
            n == 0 ? rule::none : rule::growth, size + n);
        break;
      }
      case 2: {  // append a substring of another slot, or of itself
        const size_type from = pick(0, s(j).size());
        const size_type n = chance(30) ? S::npos : pick(0, s(j).size());
        const size_type added = std::min(n, s(j).size() - from);
        const R source = mirror_[j];
        change(
            i, [&](S& x) { x.append(s(j), from, n); }, [&](R& m) { m.append(source, from, n); },
            added == 0 ? rule::none : rule::growth, size + added);
        break;
      }
      case 3: {  // append copies of a character, or one
        const size_type n = chance(50) ? 1 : pick(0, 60);
        const C c = letter();
        if (n == 1) {
          change(
              i, [&](S& x) { x.push_back(c); }, [&](R& m) { m.push_back(c); }, rule::growth,
              size + 1);
        } else {
          change(
              i, [&](S& x) { x.append(n, c); }, [&](R& m) { m.append(n, c); },
              n == 0 ? rule::none : rule::growth, size + n);
        }
        break;
      }
      case 4: {  // insert outside text or part of itself
        const bool self = chance(50);
        const size_type from = pick(0, size);
        const R t = self ? R(mirror_[i], from, pick(0, size - from)) : random_text(pick(0, 50));
        change(
            i, [&](S& x) { x.insert(pos, self ? x.data() + from : t.data(), t.size()); },
            [&](R& m) { m.insert(pos, t); }, t.empty() ? rule::none : rule::growth,
            size + t.size());
        break;
      }
      case 5: {  // insert one character at an iterator
        const C c = letter();
        change(
            i,
            [&](S& x) {
              const auto it = x.insert(x.cbegin() + pos, c);
              EXPECT_EQ(it, x.data() + pos) << where();
            },
            [&](R& m) { m.insert(m.begin() + static_cast<std::ptrdiff_t>(pos), c); }, rule::growth,
            size + 1);
        break;
      }
      case 6: {  // erase by position or by iterators
        const size_type n = chance(20) ? S::npos : pick(0, size - pos);
        const size_type removed = std::min(n, size - pos);
        if (chance(50)) {
          change(
              i, [&](S& x) { x.erase(pos, n); }, [&](R& m) { m.erase(pos, n); }, rule::detach,
              size - removed);
        } else {
          change(
              i,
              [&](S& x) {
                const auto it = x.erase(x.cbegin() + pos, x.cbegin() + pos + removed);
                EXPECT_EQ(it, x.data() + pos) << where();
              },
              [&](R& m) { m.erase(pos, removed); }, rule::detach, size - removed);
        }
        break;
      }
      case 7: {  // replace by a substring of another slot or of itself
        const size_type n = pick(0, size - pos);
        const size_type from = pick(0, s(j).size());
        const size_type m = pick(0, s(j).size() - from);
        const R source = mirror_[j];
        change(
            i, [&](S& x) { x.replace(pos, n, s(j), from, m); },
            [&](R& r) { r.replace(pos, n, source, from, m); }, m == 0 ? rule::detach : rule::growth,
            size - n + m);
        break;
      }
      case 8: {  // replace an iterator range by outside text or a part of itself
        const size_type n = pick(0, size - pos);
        const bool self = chance(50);
        const size_type from = pick(0, size);
        const R t = self ? R(mirror_[i], from, pick(0, size - from)) : random_text(pick(0, 50));
        change(
            i,
            [&](S& x) {
              const C* p = self ? x.data() + from : t.data();
              x.replace(x.cbegin() + pos, x.cbegin() + pos + n, p, p + t.size());
            },
            [&](R& r) { r.replace(pos, n, t); }, t.empty() ? rule::detach : rule::growth,
            size - n + t.size());
        break;
      }
      case 9: {  // assign outside text, a part of itself or a substring of a slot
        const int how = static_cast<int>(pick(0, 2));
        const size_type from = pick(0, s(j).size());
        const size_type n = pick(0, s(j).size() - from);
        const R t = how == 0 ? random_text(random_length())
                             : (how == 1 ? R(mirror_[i], pos, pick(0, size - pos))
                                         : R(mirror_[j], from, n));
        change(
            i,
            [&](S& x) {
              if (how == 0) x.assign(t.data(), t.size());
              if (how == 1) x.assign(x.data() + pos, t.size());
              if (how == 2) x.assign(s(j), from, n);
            },
            [&](R& m) { m = t; });
        break;
      }
      case 10:  // copy assignment, with the rules for views
        copy_assign(i, j);
        break;
      case 11: {                // move assignment of a copy of another slot
        if (is_view(i)) break;  // the rules for views are those of case 10
        S temporary(s(j), home(i));
        s(i) = std::move(temporary);
        mirror_[i] = mirror_[j];
        break;
      }
      case 12:  // copy construction on the slot's own allocator
        if (i != j) {
          S copy(s(j), home(i));
          const bool expect_share =
              !is_view(j) && &s(j).get_allocator() == &home(i) && s(j).size() >= limit;
          EXPECT_EQ(copy.data() == s(j).data(), expect_share) << where();
          pool_[i].emplace(std::move(copy));
          mirror_[i] = mirror_[j];
        }
        break;
      case 13: {  // assign a zero-terminated text, null or a character
        const R t = random_text(random_length());
        const C c = letter();
        switch (pick(0, 2)) {
          case 0:
            change(
                i, [&](S& x) { x = t.c_str(); }, [&](R& m) { m = t; });
            break;
          case 1:
            change(
                i, [&](S& x) { x = static_cast<const C*>(nullptr); }, [&](R& m) { m.clear(); });
            break;
          default:
            change(
                i, [&](S& x) { x = c; }, [&](R& m) { m = R(1, c); });
            EXPECT_TRUE(is_view(i) || s(i).capacity() == S::inline_capacity) << where();
        }
        break;
      }
      case 14: {  // resize
        const size_type n = pick(0, size + 50);
        const C c = letter();
        change(
            i, [&](S& x) { x.resize(n, c); }, [&](R& m) { m.resize(n, c); },
            n > size ? rule::growth : rule::detach, n);
        break;
      }
      case 15: {  // resize_uninitialized within the text
        const size_type n = pick(0, size);
        const bool shrink = chance(50);
        const bool stays_shared = n == size && !is_view(i) && is_shared(s(i));
        const bool moves_inline = shrink && n < limit && !stays_shared;
        change(
            i, [&](S& x) { x.resize_uninitialized(n, shrink); }, [&](R& m) { m.resize(n); },
            moves_inline ? rule::none : rule::detach, n);
        if (!is_view(i) && moves_inline) {
          EXPECT_EQ(s(i).capacity(), S::inline_capacity) << where();
        }
        break;
      }
      case 16: {  // reserve, clear
        if (chance(50)) {
          const size_type n = pick(0, 200);
          change(
              i, [&](S& x) { x.reserve(n); }, [](R&) {}, rule::growth, n);
        } else {
          change(
              i, [](S& x) { x.clear(); }, [](R& m) { m.clear(); });
        }
        break;
      }
      case 17:  // swap
        swap_slots(i, j);
        break;
      case 18: {  // write through the mutable iterators
        if (size == 0) break;
        const size_type k = pick(0, size - 1);
        const C c = letter();
        change(
            i, [&](S& x) { x.begin()[k] = c; }, [&](R& m) { m[k] = c; }, rule::write, size);
        break;
      }
      case 19: {                        // become a view of part of the fixed text
        if (i >= default_slots) break;  // views are on the view allocator
        const size_type from = pick(0, view_text_length);
        const size_type n = pick(0, view_text_length - from);
        pool_[i].emplace(S::view(view_text_.data() + from, n));
        mirror_[i] = R(view_text_.data() + from, n);
        break;
      }
      case 20:
        check_searches(i, j);
        break;
      case 21: {  // substrings, concatenation and comparison (no slot changes)
        const size_type n = chance(20) ? S::npos : pick(0, size - pos);
        const S sub = s(i).substr(pos, n);
        EXPECT_EQ(R(sub.data(), sub.size()), mirror_[i].substr(pos, n)) << where();
        EXPECT_EQ(&sub.get_allocator(), &s(i).get_allocator()) << where();
        const S sum = s(i) + s(j);
        EXPECT_EQ(R(sum.data(), sum.size()), mirror_[i] + mirror_[j]) << where();
        EXPECT_EQ(&sum.get_allocator(), &allocator::get_default()) << where();
        const int expected = mirror_[i].compare(mirror_[j]);
        const int got = s(i).compare(s(j));
        EXPECT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << where();
        EXPECT_EQ(s(i) == s(j), mirror_[i] == mirror_[j]) << where();
        EXPECT_EQ(s(i) < s(j), mirror_[i] < mirror_[j]) << where();
        break;
      }
      default: {  // a short-lived copy that shares and is dropped
        const S copy(s(i));
        EXPECT_EQ(R(copy.data(), copy.size()), mirror_[i]) << where();
        break;
      }
    }
  }

  void copy_assign(int i, int j) {
    if (i == j) {
      const S& same = s(i);
      s(i) = same;
      return;
    }
    const bool same_allocator = &s(i).get_allocator() == &s(j).get_allocator();
    const bool long_source = s(j).size() >= limit;
    if (is_view(i)) {
      if (long_source && same_allocator && is_view(j)) {
        s(i) = s(j);
        EXPECT_EQ(s(i).data(), s(j).data()) << where();
        mirror_[i] = mirror_[j];
      } else {
        EXPECT_THROW(s(i) = s(j), rvalue_error) << where();
      }
      return;
    }
    s(i) = s(j);
    mirror_[i] = mirror_[j];
    const bool expect_share = long_source && same_allocator && !is_view(j);
    EXPECT_EQ(s(i).data() == s(j).data(), expect_share) << where();
    if (!long_source) {
      EXPECT_EQ(s(i).capacity(), S::inline_capacity) << where();
    }
  }

  void swap_slots(int i, int j) {
    const bool same_allocator = &s(i).get_allocator() == &s(j).get_allocator();
    if (!same_allocator && (is_view(i) || is_view(j))) {
      EXPECT_THROW(s(i).swap(s(j)), rvalue_error) << where();
      return;
    }
    allocator* const ai = &s(i).get_allocator();
    allocator* const aj = &s(j).get_allocator();
    s(i).swap(s(j));
    std::swap(mirror_[i], mirror_[j]);
    EXPECT_EQ(&s(i).get_allocator(), ai) << where();
    EXPECT_EQ(&s(j).get_allocator(), aj) << where();
  }

  void check_searches(int i, int j) {
    const S& x = s(i);
    const R& m = mirror_[i];
    const size_type pos = chance(20) ? S::npos : pick(0, x.size() + 3);
    R needle;
    switch (pick(0, 2)) {
      case 0: {
        const size_type from = pick(0, m.size());
        needle = m.substr(from, pick(0, 6));
        break;
      }
      case 1:
        needle = random_text(pick(0, 4));
        break;
      default:
        needle = mirror_[j].substr(0, pick(0, 3));
    }
    const C* p = needle.data();
    const size_type n = needle.size();
    EXPECT_EQ(x.find(p, pos, n), m.find(p, pos, n)) << where();
    EXPECT_EQ(x.rfind(p, pos, n), m.rfind(p, pos, n)) << where();
    EXPECT_EQ(x.find_first_of(p, pos, n), m.find_first_of(p, pos, n)) << where();
    EXPECT_EQ(x.find_last_of(p, pos, n), m.find_last_of(p, pos, n)) << where();
    EXPECT_EQ(x.find_first_not_of(p, pos, n), m.find_first_not_of(p, pos, n)) << where();
    EXPECT_EQ(x.find_last_not_of(p, pos, n), m.find_last_not_of(p, pos, n)) << where();
    const C c = letter();
    EXPECT_EQ(x.find(c, pos), m.find(c, pos)) << where();
    EXPECT_EQ(x.rfind(c, pos), m.rfind(c, pos)) << where();
    EXPECT_EQ(x.starts_with(p, n), m.starts_with(needle)) << where();
    EXPECT_EQ(x.ends_with(p, n), m.ends_with(needle)) << where();
  }

  // ---- Invariants ----

  void check_invariants() {
    for (int i = 0; i < slots; ++i) {
      const S& x = s(i);
      const size_type cap = x.capacity();
      ASSERT_EQ(R(x.data(), x.size()), mirror_[i]) << where() << " slot " << i;
      if (cap == S::npos) {
        EXPECT_EQ(&x.get_allocator(), &allocator::get_for(allocator_purpose::read_only_views));
        continue;
      }
      EXPECT_EQ(&x.get_allocator(), &home(i)) << where() << " slot " << i;
      EXPECT_EQ(x.data()[x.size()], C()) << where() << " slot " << i;
      if (cap < limit) {
        EXPECT_EQ(cap, S::inline_capacity) << where();
        EXPECT_EQ(static_cast<const void*>(x.data()), static_cast<const void*>(&x)) << where();
        continue;
      }
      EXPECT_GE(cap, x.size()) << where();
      EXPECT_LT(cap, size_type{1} << 63) << where();
      // The count is the number of pool strings holding the block, all on
      // one allocator, and a shared block holds at least `limit` characters.
      std::int64_t holders = 0;
      for (int k = 0; k < slots; ++k) {
        if (s(k).data() != x.data()) continue;
        ++holders;
        EXPECT_EQ(&s(k).get_allocator(), &x.get_allocator()) << where();
        EXPECT_EQ(s(k).capacity(), cap) << where();
      }
      EXPECT_EQ(count_of(x), holders) << where() << " slot " << i;
      if (holders > 1) {
        EXPECT_GE(x.size(), limit) << where();
      }
    }
  }

  std::mt19937_64 rng_;
  testing::counting_allocator counting_;
  R view_text_;
  std::optional<S> pool_[slots];
  R mirror_[slots];
  int step_ = 0;
  int operation_ = 0;
};

TEST(StringDifferential, CharAgainstStdString) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    differential<char>(seed).run(4000);
    if (HasFailure()) break;
  }
}

TEST(StringDifferential, TwoByteAgainstStdU16String) {
  for (std::uint64_t seed = 101; seed <= 112; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    differential<char16_t>(seed).run(4000);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace zqtc
