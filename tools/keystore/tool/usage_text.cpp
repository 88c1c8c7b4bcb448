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

}  // namespace

void printKeyStoreUsage() {
  zqtc::ostream& out = zqtc::cout();
  for (const char* line : USAGE) out << line << "\n";
  out.flush();
}
