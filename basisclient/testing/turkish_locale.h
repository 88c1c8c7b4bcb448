// Test support: a fixture that runs its tests with the C library's
// character classes (LC_CTYPE) set to tr_TR.ISO-8859-9, where the C
// library's case folding differs from ASCII: toupper('i') is 0xDD (the
// dotted capital I) and tolower('I') is 0xFD (the dotless i). A comparison
// or folding that follows the process locale fails there; the ASCII-only
// one (basisclient/ascii_case.h) does not.
//
// scripts/setup generates the locale. Where it cannot be had, or does not
// fold as described, each test is skipped with a message that says so. The
// locale is the process's: the fixture sets it for the test's thread and
// restores the previous one afterwards; no other thread may run meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

namespace Basis::testing {

class TurkishLocaleTest : public ::testing::Test {
 protected:
  // The locale, by the name scripts/setup generates it under.
  static constexpr const char* LOCALE = "tr_TR.ISO-8859-9";
  // The Turkish letters of ISO 8859-9 that the C library folds 'i' and 'I'
  // to in that locale.
  static constexpr unsigned char DOTTED_CAPITAL_I = 0xDD;
  static constexpr unsigned char DOTLESS_SMALL_I = 0xFD;

  void SetUp() override {
    previous_ = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, LOCALE) == nullptr) {
      GTEST_SKIP() << "the locale " << LOCALE
                   << " is not installed: run scripts/setup, which generates it";
    }
    set_ = true;
    if (libraryUpper('i') != DOTTED_CAPITAL_I || libraryLower('I') != DOTLESS_SMALL_I) {
      GTEST_SKIP() << "the locale " << LOCALE
                   << " does not fold 'i' to 0xDD and 'I' to 0xFD: it tests nothing here";
    }
  }

  // The C library's case folding of `c` in the process locale, called at
  // run time: an optimising compiler may fold a call with a constant
  // argument as in the "C" locale (GCC does at -O1).
  static int libraryUpper(int c) {
    volatile int v = c;
    return std::toupper(v);
  }
  static int libraryLower(int c) {
    volatile int v = c;
    return std::tolower(v);
  }

  void TearDown() override {
    if (set_) std::setlocale(LC_CTYPE, previous_.c_str());
  }

 private:
  std::string previous_;
  bool set_ = false;
};

}  // namespace Basis::testing
