// Test support: the certificates of the TLS tests, made by the openssl
// command and shared by every process of the test program's folder:
//   ca            "Calder Test CA", self-signed, the trusted root
//   intermediate  signed by ca; every server certificate below but the
//                 self-signed and the unknown-CA one is signed by it and
//                 served with it (<name>-chain.pem: leaf, intermediate)
//   good          DNS name db.calder.test, CN "Calder Test Server" (the name
//                 is found among the DNS names only)
//   expired       db.calder.test, its validity over before the test runs
//   wrongname     other.calder.test
//   second        b.calder.test, the certificate SNI chooses
//   selfsigned    db.calder.test, self-signed, trusted nowhere
//   unknownca     db.calder.test, signed by a CA nobody trusts
//   ec, dsa       CN "ec" and "dsa", self-signed, of an EC key (P-256) and a
//                 DSA key (1024 bits)
//   zerocn        signed by intermediate, CN "127.0.0.1\0.evil.example" (a
//                 zero byte inside), no subject alternative name
//   zerodns       signed by intermediate, CN "Calder Test Server", DNS name
//                 "db.calder.test\0.evil.example"
// The two names with a zero byte are made by Python's cryptography package
// (the openssl command cannot write one).
// Every other key is RSA 2048; every key is unencrypted, in <name>.key.
// der(name) is the certificate's DER form.
//
// Making the set takes seconds, and CTest runs each case in a process of
// its own: the set is made once into tls-certificates/<time made>/ beside
// the test program (owner-only) and taken by every later process while it
// is younger than a day (the certificates are valid for three). Processes
// take turns through a lock file, so that of those that start together one
// makes the set and the others wait for it; a set is complete once its
// file "complete" is there. Sets older than two days are removed; a process
// holds a set for far less than the day between.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace Crypto::testing {

class CertificateFiles {
 public:
  // The process's set, made on first use; ok() is false when openssl failed.
  static const CertificateFiles& get() {
    static const CertificateFiles files;
    return files;
  }

  bool ok() const { return ok_; }
  std::string pem(const std::string& name) const { return file(name + ".pem"); }
  std::string key(const std::string& name) const { return file(name + ".key"); }
  std::string der(const std::string& name) const { return file(name + ".der"); }
  // Leaf and intermediate, the form a server sends.
  std::string chain(const std::string& name) const { return file(name + "-chain.pem"); }
  const std::string& directory() const { return directory_; }
  // The whole text of a file of the set.
  static std::string text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  using Clock = std::chrono::system_clock;
  static constexpr std::chrono::hours kTakenWhileYoungerThan{24};
  static constexpr std::chrono::hours kRemovedWhenOlderThan{48};

  CertificateFiles() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path sets =
        fs::read_symlink("/proc/self/exe", error).parent_path() / "tls-certificates";
    fs::create_directories(sets, error);
    ::chmod(sets.c_str(), 0700);
    const int lock = ::open((sets / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
      if (lock >= 0) ::close(lock);
      return;
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    std::vector<long long> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(sets, error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") == std::string::npos)
        made.push_back(std::stoll(name));
    }
    long long newest = -1;
    for (const long long set : made) {
      const std::chrono::seconds age(now - set);
      if (age > kRemovedWhenOlderThan) {
        fs::remove_all(sets / std::to_string(set), error);
      } else if (age < kTakenWhileYoungerThan && set > newest &&
                 fs::exists(sets / std::to_string(set) / "complete", error)) {
        newest = set;
      }
    }
    if (newest >= 0) {
      directory_ = (sets / std::to_string(newest)).string();
      ok_ = true;
    } else {
      directory_ = (sets / std::to_string(now)).string();
      fs::remove_all(directory_, error);
      ok_ = fs::create_directory(directory_, error) && make() &&
            static_cast<bool>(std::ofstream(file("complete")));
    }
    ::close(lock);
  }

  std::string file(const std::string& name) const { return directory_ + "/" + name; }

  bool make() const {
    bool ok =
        root("ca", "Calder Test CA") && root("otherca", "Other Test CA") &&
        signedBy("intermediate", "Calder Test Intermediate", "ca", "", 3, true) &&
        signedBy("good", "Calder Test Server", "intermediate", "DNS:db.calder.test", 3) &&
        signedBy("expired", "db.calder.test", "intermediate", "DNS:db.calder.test", -1) &&
        signedBy("wrongname", "other.calder.test", "intermediate", "DNS:other.calder.test", 3) &&
        signedBy("second", "b.calder.test", "intermediate", "DNS:b.calder.test", 3) &&
        root("selfsigned", "db.calder.test", "DNS:db.calder.test") &&
        signedBy("unknownca", "db.calder.test", "otherca", "DNS:db.calder.test", 3) &&
        run("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 "
            "-out dsa.param") &&
        selfSigned("ec", "ec -pkeyopt ec_paramgen_curve:P-256") &&
        selfSigned("dsa", "dsa:dsa.param") && withZeroBytes();
    for (const char* name : {"good", "ec", "dsa"}) {
      ok = ok &&
           run(std::string("openssl x509 -in ") + name + ".pem -outform DER -out " + name + ".der");
    }
    return ok;
  }

  bool run(const std::string& command) const {
    return std::system(("cd '" + directory_ + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool root(const std::string& name, const std::string& cn, const std::string& san = "") const {
    return run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name +
               ".pem -days 3 -subj '/CN=" + cn + "'" +
               (san.empty() ? std::string(" -addext basicConstraints=critical,CA:TRUE")
                            : " -addext subjectAltName=" + san));
  }
  bool selfSigned(const std::string& name, const std::string& newKey) const {
    return run("openssl req -x509 -newkey " + newKey + " -nodes -keyout " + name + ".key -out " +
               name + ".pem -days 3 -subj /CN=" + name);
  }
  bool signedBy(const std::string& name, const std::string& cn, const std::string& issuer,
                const std::string& san, int days, bool ca = false) const {
    const std::string extensions = name + ".ext";
    {
      std::ofstream out(file(extensions));
      if (ca) out << "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign,cRLSign\n";
      if (!san.empty()) out << "subjectAltName=" << san << "\n";
    }
    const bool made = run("openssl req -newkey rsa:2048 -nodes -keyout " + name + ".key -out " +
                          name + ".csr -subj '/CN=" + cn + "'") &&
                      run("openssl x509 -req -in " + name + ".csr -CA " + issuer + ".pem -CAkey " +
                          issuer + ".key -CAcreateserial -days " + std::to_string(days) +
                          " -extfile " + extensions + " -out " + name + ".pem");
    return made && writeChain(name);
  }
  // <name>-chain.pem: the leaf, then the intermediate.
  bool writeChain(const std::string& name) const {
    std::ofstream chain(file(name + "-chain.pem"), std::ios::binary);
    chain << text(pem(name)) << text(pem("intermediate"));
    return static_cast<bool>(chain);
  }

  // zerocn and zerodns, each with its chain file.
  bool withZeroBytes() const {
    {
      std::ofstream script(file("zero.py"));
      script << R"py(import datetime
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

issuer = x509.load_pem_x509_certificate(open("intermediate.pem", "rb").read())
issuer_key = serialization.load_pem_private_key(open("intermediate.key", "rb").read(), None)
now = datetime.datetime.now(datetime.timezone.utc)
for name, cn, dns in (("zerocn", "127.0.0.1\0.evil.example", None),
                      ("zerodns", "Calder Test Server", "db.calder.test\0.evil.example")):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    builder = (x509.CertificateBuilder()
               .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)]))
               .issuer_name(issuer.subject).public_key(key.public_key())
               .serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(minutes=5))
               .not_valid_after(now + datetime.timedelta(days=3)))
    if dns is not None:
        builder = builder.add_extension(x509.SubjectAlternativeName([x509.DNSName(dns)]), False)
    leaf = builder.sign(issuer_key, hashes.SHA256())
    open(name + ".key", "wb").write(key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption()))
    open(name + ".pem", "wb").write(leaf.public_bytes(serialization.Encoding.PEM))
)py";
    }
    return run("python3 zero.py") && writeChain("zerocn") && writeChain("zerodns");
  }

  std::string directory_;
  bool ok_ = false;
};

}  // namespace Crypto::testing
