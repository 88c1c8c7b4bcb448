// The random generators: SHA1PRNG against the test server's independent
// Python reference of the same HMAC-DRBG, its seeding rules; the system
// generator with a working and a failing source (the error-level trace);
// the entropy pool, also across fork.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/primitive/entropy_pool.h"
#include "crypto/shared/primitive/sha1_prng.h"
#include "crypto/shared/primitive/sys_rng.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "platform/testing/failing_system_random.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive {
namespace {

using Crypto::testing::TraceCapture;
using testing::Bytes;
using testing_support::lowerHex;
using testing_support::unhex;

using FailingSystemSource = platform::ScopedFailingSystemRandom;

struct PrngCase {
  Bytes seed;
  std::vector<std::size_t> reads;
};

std::vector<Bytes> readAfterSeed(const PrngCase& k) {
  SHA1PRNG generator;
  EXPECT_TRUE(generator.seed(k.seed.data(), k.seed.size()));
  std::vector<Bytes> out;
  for (std::size_t n : k.reads) {
    Bytes bytes(n + 1, 0xEE);
    EXPECT_TRUE(generator.read(bytes.data(), n));
    EXPECT_EQ(bytes[n], 0xEE) << "wrote past " << n;
    bytes.pop_back();
    out.push_back(bytes);
  }
  return out;
}

// The reference's outputs for every case, one request line per case; one
// run of the reference for all of them.
std::vector<std::vector<Bytes>> referenceOutputs(const std::vector<PrngCase>& cases) {
  char path[] = "/tmp/sha1prng-requests-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  std::string requests;
  for (const PrngCase& k : cases) {
    requests += "{\"op\": \"sha1prng\", \"seed\": \"" + lowerHex(k.seed) + "\", \"reads\": [";
    for (std::size_t i = 0; i < k.reads.size(); ++i) {
      requests += (i > 0 ? ", " : "") + std::to_string(k.reads[i]);
    }
    requests += "]}\n";
  }
  const bool written =
      write(fd, requests.data(), requests.size()) == static_cast<ssize_t>(requests.size());
  close(fd);
  std::vector<std::vector<Bytes>> outputs;
  if (written) {
    const std::string command = std::string("PYTHONPATH=") + CALDER_SOURCE_DIR "/testserver" +
                                " /usr/bin/python3 -m calder_testserver.scram_check < " + path;
    if (FILE* reply = popen(command.c_str(), "r")) {
      std::string line;
      for (int c; (c = std::fgetc(reply)) != EOF;) {
        if (c != '\n') {
          line += static_cast<char>(c);
          continue;
        }
        // {"output": ["..", ...]}: every quoted text after the key.
        std::vector<Bytes> output;
        std::size_t at = line.find("\"output\"");
        if (at != std::string::npos) {
          at = line.find('[', at);
          for (std::size_t open; (open = line.find('"', at + 1)) != std::string::npos;) {
            const std::size_t end = line.find('"', open + 1);
            output.push_back(unhex(line.substr(open + 1, end - open - 1)));
            at = end;
          }
        }
        outputs.push_back(output);
        line.clear();
      }
      pclose(reply);
    }
  }
  unlink(path);
  return outputs;
}

TEST(SHA1PRNG, MatchesTheIndependentReference) {
  std::mt19937_64 random(20240229);
  const std::vector<std::vector<std::size_t>> readPlans = {
      {0}, {1}, {19}, {20}, {21}, {40}, {20, 20}, {0, 5, 0}, {100, 1, 19, 64}, {1000}};
  std::vector<PrngCase> cases;
  for (std::size_t seedLength : {0, 1, 19, 20, 21, 55, 64, 65, 200}) {
    for (const std::vector<std::size_t>& reads : readPlans) {
      cases.push_back({testing::randomBytes(random, seedLength), reads});
    }
  }
  const std::vector<std::vector<Bytes>> expected = referenceOutputs(cases);
  ASSERT_EQ(expected.size(), cases.size()) << "the reference did not answer every request";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("seed " + lowerHex(cases[i].seed));
    EXPECT_EQ(readAfterSeed(cases[i]), expected[i]);
  }
}

TEST(SHA1PRNG, StateMovesOnAfterEveryRead) {
  const PrngCase once{testing::bytesOf("fixed entropy input"), {40}};
  const PrngCase twice{once.seed, {20, 20}};
  const std::vector<Bytes> a = readAfterSeed(once);
  const std::vector<Bytes> b = readAfterSeed(twice);
  EXPECT_EQ(readAfterSeed(once), a);  // a function of the seed alone
  // The first 20 bytes agree; the second request follows the state update.
  EXPECT_EQ(Bytes(a[0].begin(), a[0].begin() + 20), b[0]);
  EXPECT_NE(Bytes(a[0].begin() + 20, a[0].end()), b[1]);
}

TEST(SHA1PRNG, SeedStartsOver) {
  const Bytes seed = testing::bytesOf("abc");
  SHA1PRNG generator;
  EXPECT_EQ(generator.seedState(), SHA1PRNG::SeedState::NotSeeded);
  generator.seed(seed.data(), seed.size());
  EXPECT_EQ(generator.seedState(), SHA1PRNG::SeedState::Seeded);
  Bytes first(33), again(33);
  generator.read(first.data(), first.size());
  generator.seed(seed.data(), seed.size());
  generator.read(again.data(), again.size());
  EXPECT_EQ(first, again);
}

TEST(SHA1PRNG, UnseededGeneratorsDrawFromThePool) {
  SHA1PRNG a, b;
  Bytes x(64), y(64);
  EXPECT_TRUE(a.read(x.data(), x.size()));
  EXPECT_TRUE(b.read(y.data(), y.size()));
  EXPECT_EQ(a.seedState(), SHA1PRNG::SeedState::SeededFromPool);
  EXPECT_NE(x, y);
  // Also when the system generator fails.
  FailingSystemSource failing;
  SHA1PRNG c;
  Bytes z(64);
  EXPECT_TRUE(c.read(z.data(), z.size()));
  EXPECT_NE(z, x);
  EXPECT_NE(z, y);
}

TEST(SysRNG, ReadsTheSystemGenerator) {
  SysRNG generator;
  Bytes a(32, 0), b(32, 0);
  EXPECT_TRUE(generator.read(a.data(), a.size()));
  EXPECT_TRUE(generator.read(b.data(), b.size()));
  EXPECT_NE(a, b);
  EXPECT_NE(a, Bytes(32, 0));
  EXPECT_TRUE(generator.read(nullptr, 0));
  EXPECT_FALSE(generator.seed(a.data(), a.size()));
}

TEST(SysRNG, FailingSourceIsAnErrorInTheTrace) {
  TraceCapture trace(Diagnose::TraceTopic::Error);
  {
    FailingSystemSource failing;
    SysRNG generator;
    std::uint8_t bytes[64];
    EXPECT_FALSE(generator.read(bytes, sizeof bytes));
  }
  const std::vector<std::string> errors = trace.texts(Diagnose::TraceTopic::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Crypto::Primitive::SysRNG.read failed: system random source error " +
                                std::to_string(FailingSystemSource::error) + " (",
                            0),
            0u)
      << errors[0];
}

TEST(SysRNG, TheSourceIsChosenOnTheFirstRead) {
  std::uint8_t bytes[16];
  SysRNG working;
  ASSERT_TRUE(working.read(bytes, sizeof bytes));
  {
    FailingSystemSource failing;
    EXPECT_TRUE(working.read(bytes, sizeof bytes));
    SysRNG failed;
    EXPECT_FALSE(failed.read(bytes, sizeof bytes));
    EXPECT_FALSE(failed.read(bytes, sizeof bytes));
  }
}

TEST(EntropyPool, GatheringAndSeeds) {
  std::uint8_t first[EntropyPool::digestLength], second[EntropyPool::digestLength];
  EntropyPool::gather(first);
  EntropyPool::gather(second);
  EXPECT_NE(lowerHex(first, sizeof first), lowerHex(second, sizeof second));
  {
    FailingSystemSource failing;
    EntropyPool::gather(second);
    EXPECT_NE(lowerHex(first, sizeof first), lowerHex(second, sizeof second));
  }
  Bytes a(20), b(20);
  EntropyPool::get().read(a.data(), a.size());
  EntropyPool::get().read(b.data(), b.size());
  EXPECT_NE(a, b);
  EXPECT_EQ(&EntropyPool::get(), &EntropyPool::get());
}

TEST(EntropyPool, ForkedChildGathersItsOwnSeed) {
  Bytes parent(20);
  EntropyPool::get().read(parent.data(), parent.size());  // the pool is seeded here
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::uint8_t seed[20];
    EntropyPool::get().read(seed, sizeof seed);
    _exit(write(pipeEnds[1], seed, sizeof seed) == static_cast<ssize_t>(sizeof seed) ? 0 : 1);
  }
  close(pipeEnds[1]);
  Bytes fromChild(20);
  std::size_t got = 0;
  for (ssize_t n; got < fromChild.size() &&
                  (n = read(pipeEnds[0], fromChild.data() + got, fromChild.size() - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, fromChild.size());
  // Without gathering anew, the child would hand out the parent's next seed.
  Bytes parentNext(20);
  EntropyPool::get().read(parentNext.data(), parentNext.size());
  EXPECT_NE(fromChild, parentNext);
}

}  // namespace
}  // namespace Crypto::Primitive
