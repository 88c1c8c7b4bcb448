// The client proofs of both logon methods against the test server's own
// implementation of the server side (one scram_check process answers every
// case), across random passwords, salts, challenges and iteration counts;
// the key-schedule relations, the wipe of the work block and the refusals.
#include "crypto/shared/scram/scram.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/testing/wipe_checking_allocator.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::Primitive {
namespace {

using testing::Bytes;
using testing_support::lowerHex;
using testing_support::unhex;

// Runs the test server's reference once over all `requests` (JSON lines) and
// returns its answers, one per request.
std::vector<std::string> askReference(const std::vector<std::string>& requests) {
  char path[] = "/tmp/crypto_scram_requests_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  {
    std::ofstream out(path);
    for (const std::string& r : requests) out << r << '\n';
  }
  const std::string command = std::string("cd '") + CALDER_SOURCE_DIR "/testserver" +
                              "' && PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m "
                              "calder_testserver.scram_check < '" +
                              path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> answers;
  if (pipe != nullptr) {
    std::string line;
    int c;
    while ((c = std::fgetc(pipe)) != EOF) {
      if (c == '\n') {
        answers.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    pclose(pipe);
  }
  std::remove(path);
  return answers;
}

// The value of `"name": "..."` or `"name": true|false` in a flat JSON answer.
std::string field(const std::string& answer, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = answer.find(key);
  if (at == std::string::npos) return "<missing>";
  std::size_t begin = at + key.size();
  if (answer[begin] == '"') {
    const std::size_t end = answer.find('"', begin + 1);
    return answer.substr(begin + 1, end - begin - 1);
  }
  const std::size_t end = answer.find_first_of(",}", begin);
  return answer.substr(begin, end - begin);
}

struct Case {
  bool pbkdf2;
  std::uint64_t iterations;
  Bytes password, salt, clientChallenge, serverChallenge;
  std::string clientProof, serverProof;
};

std::string methodOf(const Case& c) { return c.pbkdf2 ? "SCRAMPBKDF2SHA256" : "SCRAMSHA256"; }

std::string common(const Case& c) {
  std::string s = "\"method\": \"" + methodOf(c) + "\", \"password\": \"" + lowerHex(c.password) +
                  "\", \"salt\": \"" + lowerHex(c.salt) + "\"";
  if (c.pbkdf2) s += ", \"iterations\": " + std::to_string(c.iterations);
  return s;
}

std::string verifyRequest(const Case& c, const std::string& proof) {
  return "{\"op\": \"verify\", " + common(c) + ", \"server_challenge\": \"" +
         lowerHex(c.serverChallenge) + "\", \"client_challenge\": \"" +
         lowerHex(c.clientChallenge) + "\", \"client_proof\": \"" + proof + "\"}";
}

std::unique_ptr<SCRAM> makeScram(const Case& c) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  if (c.pbkdf2) return std::make_unique<SCRAMPBKDF2SHA256>(c.iterations, a);
  return std::make_unique<SCRAM>(Algorithm::SHA256, a);
}

void computeProofs(Case& c) {
  auto scram = makeScram(c);
  std::uint8_t client[32], server[32];
  EXPECT_EQ(
      scram->generateClient(client, server, c.clientChallenge.data(), c.clientChallenge.size(),
                            c.salt.data(), c.salt.size(), c.serverChallenge.data(),
                            c.serverChallenge.size(), c.password.data(), c.password.size()),
      0);
  c.clientProof = lowerHex(client, 32);
  c.serverProof = lowerHex(server, 32);
}

TEST(SCRAM, ProofsAcceptedByTheTestServer) {
  std::mt19937_64 random(5802);
  std::vector<Case> cases;
  const std::uint64_t iterationCounts[] = {1, 2, 15000, 15001, 4096, 20000};
  for (int i = 0; i < 48; ++i) {
    Case c;
    c.pbkdf2 = i % 2 == 1;
    c.iterations = c.pbkdf2 ? iterationCounts[(i / 2) % std::size(iterationCounts)] : 0;
    c.password = testing::randomBytes(random, i == 0 ? 0 : 1 + random() % 90);
    c.salt = testing::randomBytes(random, c.pbkdf2 ? 16 : 1 + random() % 64);
    c.clientChallenge = testing::randomBytes(random, 64);
    c.serverChallenge = testing::randomBytes(random, 1 + random() % 80);
    computeProofs(c);
    cases.push_back(c);
  }
  std::vector<std::string> requests;
  for (const Case& c : cases) {
    requests.push_back(verifyRequest(c, c.clientProof));
    // One bit of the proof changed: refused.
    std::string wrong = c.clientProof;
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    requests.push_back(verifyRequest(c, wrong));
  }
  const std::vector<std::string> answers = askReference(requests);
  ASSERT_EQ(answers.size(), requests.size()) << "the test server's reference did not answer";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(methodOf(c) + " iterations " + std::to_string(c.iterations) + " password " +
                 lowerHex(c.password));
    EXPECT_EQ(field(answers[2 * i], "valid"), "true") << answers[2 * i];
    EXPECT_EQ(field(answers[2 * i], "server_proof"), c.serverProof);
    EXPECT_EQ(field(answers[2 * i + 1], "valid"), "false") << answers[2 * i + 1];
  }
}

TEST(SCRAM, KeyScheduleMatchesTheTestServerAndItsRelations) {
  std::mt19937_64 random(7677);
  std::vector<Case> cases;
  std::vector<std::string> requests;
  for (int i = 0; i < 10; ++i) {
    Case c;
    c.pbkdf2 = i % 2 == 0;
    c.iterations = 1 + random() % 3000;
    c.password = testing::randomBytes(random, 1 + random() % 40);
    c.salt = testing::randomBytes(random, c.pbkdf2 ? 16 : 1 + random() % 40);
    requests.push_back("{\"op\": \"derive\", " + common(c) + "}");
    cases.push_back(c);
  }
  const std::vector<std::string> answers = askReference(requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    auto scram = makeScram(c);
    std::uint8_t stored[32], server[32], client[32], storedOnly[32], serverOnly[32];
    scram->deriveKeys(stored, server, c.salt.data(), c.salt.size(), c.password.data(),
                      c.password.size(), client);
    EXPECT_EQ(lowerHex(client, 32), field(answers[i], "client_key"));
    EXPECT_EQ(lowerHex(stored, 32), field(answers[i], "stored_key"));
    EXPECT_EQ(lowerHex(server, 32), field(answers[i], "server_key"));
    // Without a ClientKey area the StoredKey area serves as it.
    scram->deriveKeys(storedOnly, serverOnly, c.salt.data(), c.salt.size(), c.password.data(),
                      c.password.size(), nullptr);
    EXPECT_EQ(lowerHex(storedOnly, 32), lowerHex(stored, 32));
    EXPECT_EQ(lowerHex(serverOnly, 32), lowerHex(server, 32));
    // StoredKey = H(ClientKey).
    EXPECT_EQ(lowerHex(stored, 32),
              lowerHex(testing::opensslDigest(3, Bytes(client, client + 32))));
  }
}

TEST(SCRAM, ProofRelationsAndChallengeOrder) {
  const Bytes password = testing::bytesOf("secret"), salt = Bytes(16, 0x5a);
  const Bytes first(64, 0x01), second(64, 0x02);
  SCRAM scram(Algorithm::SHA256, zqtc::allocator::get_default());
  std::uint8_t proof[32], serverProof[32], swappedProof[32], swappedServer[32];
  scram.generateClient(proof, serverProof, first.data(), 64, salt.data(), salt.size(),
                       second.data(), 64, password.data(), password.size());
  scram.generateClient(swappedProof, swappedServer, second.data(), 64, salt.data(), salt.size(),
                       first.data(), 64, password.data(), password.size());
  EXPECT_NE(lowerHex(proof, 32), lowerHex(swappedProof, 32));
  EXPECT_NE(lowerHex(serverProof, 32), lowerHex(swappedServer, 32));

  // proof XOR ClientSignature = ClientKey = H(SaltedPassword).
  const Bytes salted = testing::opensslHMAC(3, password, salt);
  const Bytes clientKey = testing::opensslDigest(3, salted);
  const Bytes storedKey = testing::opensslDigest(3, clientKey);
  Bytes message = salt;
  message.insert(message.end(), second.begin(), second.end());
  message.insert(message.end(), first.begin(), first.end());
  const Bytes signature = testing::opensslHMAC(3, storedKey, message);
  Bytes recovered(32);
  for (int i = 0; i < 32; ++i) recovered[i] = proof[i] ^ signature[i];
  EXPECT_EQ(lowerHex(recovered), lowerHex(clientKey));

  // Without a server proof output only the client proof is computed, and
  // the same object gives the same proof again.
  std::uint8_t again[32];
  EXPECT_EQ(scram.generateClient(again, nullptr, first.data(), 64, salt.data(), salt.size(),
                                 second.data(), 64, password.data(), password.size()),
            0);
  EXPECT_EQ(lowerHex(again, 32), lowerHex(proof, 32));
}

TEST(SCRAM, MD5AndSHA1ObjectsFollowTheSameSchedule) {
  const Bytes password = testing::bytesOf("pencil"), salt = testing::bytesOf("saltsalt");
  const Bytes clientChallenge(64, 0xc1), serverChallenge(48, 0x5e);
  const std::size_t lengths[] = {16, 20};
  for (std::int32_t number : {Algorithm::MD5, Algorithm::SHA1}) {
    SCRAM scram(number, zqtc::allocator::get_default());
    const std::size_t l = lengths[number - 1];
    EXPECT_EQ(scram.getLength(), l);
    std::uint8_t proof[32] = {}, server[32] = {};
    scram.generateClient(proof, server, clientChallenge.data(), clientChallenge.size(), salt.data(),
                         salt.size(), serverChallenge.data(), serverChallenge.size(),
                         password.data(), password.size());
    const Bytes salted = testing::opensslHMAC(number, password, salt);
    const Bytes serverKey = testing::opensslHMAC(number, salted, salt);
    const Bytes clientKey = testing::opensslDigest(number, salted);
    const Bytes storedKey = testing::opensslDigest(number, clientKey);
    Bytes signed1 = salt;
    signed1.insert(signed1.end(), serverChallenge.begin(), serverChallenge.end());
    signed1.insert(signed1.end(), clientChallenge.begin(), clientChallenge.end());
    const Bytes signature = testing::opensslHMAC(number, storedKey, signed1);
    Bytes expectedProof(l);
    for (std::size_t i = 0; i < l; ++i) expectedProof[i] = clientKey[i] ^ signature[i];
    Bytes signed2 = clientChallenge;
    signed2.insert(signed2.end(), salt.begin(), salt.end());
    signed2.insert(signed2.end(), serverChallenge.begin(), serverChallenge.end());
    EXPECT_EQ(lowerHex(proof, l), lowerHex(expectedProof)) << number;
    EXPECT_EQ(lowerHex(server, l), lowerHex(testing::opensslHMAC(number, serverKey, signed2)))
        << number;
  }
  EXPECT_THROW(SCRAM(4, zqtc::allocator::get_default()), zqtc::invalid_argument);
  EXPECT_THROW(SCRAM(0, zqtc::allocator::get_default()), zqtc::invalid_argument);
}

TEST(SCRAMPBKDF2SHA256, RefusesSaltsOtherThan16BytesLikeTheServer) {
  const Bytes password = testing::bytesOf("pw");
  std::vector<std::string> requests;
  for (std::size_t length : {15, 17}) {
    Case c;
    c.pbkdf2 = true;
    c.iterations = 15000;
    c.password = password;
    c.salt = Bytes(length, 0x11);
    requests.push_back("{\"op\": \"derive\", " + common(c) + "}");
    SCRAMPBKDF2SHA256 scram(15000, zqtc::allocator::get_default());
    std::uint8_t proof[32];
    const Bytes challenge(64, 1);
    try {
      scram.generateClient(proof, nullptr, challenge.data(), 64, c.salt.data(), length,
                           challenge.data(), 64, password.data(), password.size());
      ADD_FAILURE() << "nothing raised";
    } catch (const zqtc::runtime_error& e) {
      EXPECT_EQ(zqtc::testing::rendered(e),
                "SaltLength must be 16 but is " + std::to_string(length));
      EXPECT_STREQ(e.parameter_value("SaltLength"), std::to_string(length).c_str());
    }
  }
  const std::vector<std::string> answers = askReference(requests);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(field(answers[0], "error"), "SaltLength must be 16 but is 15");
  EXPECT_EQ(field(answers[1], "error"), "SaltLength must be 16 but is 17");
}

TEST(SCRAM, TheWorkBlockIsWipedAndFreed) {
  Crypto::testing::WipeCheckingAllocator a;
  const Bytes password = testing::bytesOf("pw"), salt(16, 3), challenge(64, 9);
  {
    SCRAMPBKDF2SHA256 scram(2, a);
    std::uint8_t proof[32], server[32];
    scram.generateClient(proof, server, challenge.data(), 64, salt.data(), 16, challenge.data(), 64,
                         password.data(), password.size());
  }
  EXPECT_EQ(a.live_blocks(), 0);
  int workBlocks = 0;
  for (const auto& [size, zero] : a.freed) {
    if (size != 4 * 32) continue;
    ++workBlocks;
    EXPECT_TRUE(zero);
  }
  EXPECT_EQ(workBlocks, 1);
}

// ---- Wipes ----
// Each place that wipes password-equivalent bytes is checked on its own: the
// two halves of the work block after generateClient, the work block when a
// key schedule fails, when the object is destroyed, and the PBKDF2
// variant's SaltedPassword block.

using Crypto::testing::WipeCheckingAllocator;

// The four L-byte areas of the work block, in order.
const char* const kAreas[] = {"ClientKey", "ClientSignature", "StoredKey", "ServerKey"};

// The object's work block: the last block its constructor allocates.
std::uint8_t* workBlockOf(const WipeCheckingAllocator& a, const SCRAM& scram) {
  const auto [block, size] = a.lastAllocated();
  EXPECT_EQ(size, 4 * scram.getLength());
  return block;
}

// Every area of the work block is all zero (each named on failure).
void expectAreasZero(const std::uint8_t* work, std::size_t l) {
  for (std::size_t area = 0; area < std::size(kAreas); ++area) {
    const std::uint8_t* begin = work + area * l;
    EXPECT_TRUE(std::all_of(begin, begin + l, [](std::uint8_t b) { return b == 0; }))
        << kAreas[area] << " area holds " << lowerHex(begin, l);
  }
}

struct Kind {
  const char* name;
  std::function<std::unique_ptr<SCRAM>(zqtc::allocator&)> make;
};

const Kind kKinds[] = {
    {"SCRAM MD5", [](zqtc::allocator& a) { return std::make_unique<SCRAM>(Algorithm::MD5, a); }},
    {"SCRAM SHA1", [](zqtc::allocator& a) { return std::make_unique<SCRAM>(Algorithm::SHA1, a); }},
    {"SCRAM SHA256",
     [](zqtc::allocator& a) { return std::make_unique<SCRAM>(Algorithm::SHA256, a); }},
    {"SCRAMPBKDF2SHA256",
     [](zqtc::allocator& a) { return std::make_unique<SCRAMPBKDF2SHA256>(2, a); }},
};

std::int32_t generate(SCRAM& scram, bool withServerProof) {
  static const Bytes password = testing::bytesOf("pencil"), salt(16, 3), challenge(64, 9);
  std::uint8_t proof[32], server[32];
  return scram.generateClient(proof, withServerProof ? server : nullptr, challenge.data(), 64,
                              salt.data(), salt.size(), challenge.data(), 64, password.data(),
                              password.size());
}

TEST(SCRAMWipes, GenerateClientLeavesEveryAreaOfTheWorkBlockZero) {
  for (const Kind& kind : kKinds) {
    for (bool withServerProof : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (withServerProof ? " with" : " without") +
                   " server proof");
      WipeCheckingAllocator a;
      const std::unique_ptr<SCRAM> scram = kind.make(a);
      const std::uint8_t* work = workBlockOf(a, *scram);
      ASSERT_EQ(generate(*scram, withServerProof), 0);
      expectAreasZero(work, scram->getLength());
    }
  }
}

// A key schedule that fails after it wrote into the work block.
class FailingHalfway : public SCRAM {
 public:
  explicit FailingHalfway(zqtc::allocator& a) : SCRAM(Algorithm::SHA256, a) {}
  void deriveKeys(std::uint8_t* storedKey, std::uint8_t* serverKey, const void*, std::size_t,
                  const void*, std::size_t, std::uint8_t* clientKey) override {
    std::memset(storedKey, 0x5A, getLength());
    std::memset(serverKey, 0x5A, getLength());
    std::memset(clientKey, 0x5A, getLength());
    zqtc::raise_exception(zqtc::runtime_error(__FILE__, __LINE__, "derivation failed"));
  }
};

TEST(SCRAMWipes, AFailedKeyScheduleLeavesTheWorkBlockZero) {
  WipeCheckingAllocator a;
  FailingHalfway scram(a);
  const std::uint8_t* work = workBlockOf(a, scram);
  EXPECT_THROW(generate(scram, true), zqtc::runtime_error);
  expectAreasZero(work, scram.getLength());
}

// Whatever the work block holds when the object goes (here: bytes a logon
// cut short could leave), it goes back to the allocator zeroed.
TEST(SCRAMWipes, TheDestructorWipesTheWorkBlockWhateverItHolds) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    WipeCheckingAllocator a;
    const std::uint8_t* work = nullptr;
    {
      const std::unique_ptr<SCRAM> scram = kind.make(a);
      std::uint8_t* block = workBlockOf(a, *scram);
      std::memset(block, 0x5A, 4 * scram->getLength());
      work = block;
    }
    EXPECT_EQ(a.zeroWhenFreed(work), std::optional<bool>(true));
    EXPECT_EQ(a.live_blocks(), 0);
  }
}

// SaltedPassword of the PBKDF2 variant lives in a block of the object's
// allocator, the only one a generateClient gives back, and goes back zeroed,
// also when the derivation refuses its input.
TEST(SCRAMWipes, ThePBKDF2SaltedPasswordGoesBackZeroed) {
  for (std::uint64_t iterations : {2, 0}) {  // 0: "rounds must be at least one"
    SCOPED_TRACE(iterations);
    WipeCheckingAllocator a;
    SCRAMPBKDF2SHA256 scram(iterations, a);
    const std::size_t before = a.freed.size();
    if (iterations == 0) {
      EXPECT_THROW(generate(scram, true), zqtc::runtime_error);
    } else {
      EXPECT_EQ(generate(scram, true), 0);
    }
    ASSERT_EQ(a.freed.size(), before + 1);
    EXPECT_EQ(a.freed.back(), (std::pair<std::size_t, bool>{32, true}));
  }
}

}  // namespace
}  // namespace Crypto::Primitive
