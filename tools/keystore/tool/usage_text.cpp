#include "tools/keystore/tool/usage_text.h"

#include "zqt/base/iostream.h"

namespace {

constexpr const char* USAGE[] = {
    "Usage: wydkeystore [options] command [arguments] ",
    "",
    "Options:",
    "  -h              this help message",
    "  -p              password to decrypt an encrypted key store",
    "  -v              verbose mode, print operations done",
    "  --version       print version information",
    "",
    "Commands (the command name is case insensitive):",
    "",
    "  Export [--uuid] <NAME>[,<NAME2>,...] <FILENAME> [<PASSWORD>]",
    "        Export the specified key or keys to a file.",
    "        <NAME>        The name of the key to be exported; '*' and '?' wildcards may be",
    "                      used to export all keys matching the pattern. A list of key names",
    "                      separated by commas may be supplied and each name in the list may",
    "                      contain wildcards.",
    "        <FILENAME>    The file to export the key to.",
    "        <PASSWORD>    Optional password to encrypt the private key in the exported file",
    "        --uuid        Keys are specified by UUID rather than by name. Wildcards are not",
    "                      supported for UUIDs.",
    "",
    "  Help",
    "        Print help message.",
    "",
    "  Import <FILENAME> [<PASSWORD>]",
    "        Import one or more keys from a file.",
    "        <FILENAME>    The file that contains the key to be imported.",
    "        <PASSWORD>    Password that the private key in the import file was encrypted with.",
    "",
    "  List",
    "        List all the keys in the store.",
    "",
    "  Remove [--uuid] <NAME>[,<NAME2>,...]",
    "        Removes the key <NAME> from the key store; '*' and '?' wildcards may be used to",
    "        remove all keys matching the pattern. A list of key names separated by commas may",
    "        be supplied and each name in the list may contain wildcards.",
    "        --uuid        Keys are specified by UUID rather than by name. Wildcards are not",
    "                      supported for UUIDs.",
    "",
};

// Lines after the usage text: the command and the options it leaves out,
// and what the cryptographic library needs.
constexpr const char* MORE[] = {
    "  Add <KEY>",
    "        Add one key to the key store; <KEY> is the key's text: ID, Name, DatabaseName,",
    "        Type, Algorithm, PrivateValue (or EncryptedPrivateValue) and PublicValue, separated",
    "        by commas, as Export writes it.",
    "",
    "More options:",
    "  --filename <FILE>   use the key store file <FILE> instead of the user's key store",
    "  --skip-validation   Add and Import store key pairs without checking them",
    "",
    "The environment variable KRYFORDIR must name an existing folder: the cryptographic",
    "library keeps its key files there, and without it no key store can be opened.",
};

}  // namespace

void printKeyStoreUsage() {
  zqtc::ostream& out = zqtc::cout();
  for (const char* line : USAGE) out << line << "\n";
  for (const char* line : MORE) out << line << "\n";
  out.flush();
}
