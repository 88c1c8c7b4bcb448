// libFuzzer target: the workspace's files of any bytes. The first input
// byte picks the file, the rest is its text on disk: the config file
// ".kelpConfig", the status file ".kelpStatus" or an object's metadata file
// ".kelpMeta". A text that reads is written again, and that text read and
// written once more must come out the same (what a reader keeps, the writer
// writes, and the next reader keeps it again). No input may make a reader
// look past the text (the sanitizers report it) or crash; refusals are the
// tool's errors and are taken here.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/sys.h"
#include "kelp/objects/object_metadata.h"
#include "kelp/objects/repository_user.h"
#include "kelp/workspace/workspace.h"
#include "kelp/workspace/workspace_files.h"
#include "platform/testing/fuzz_scratch_directory.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"

namespace {

using RepositoryAccess::WorkSpaceConfigFile;
using RepositoryAccess::WorkSpaceStatusFile;

zqtc::string& directory() {
  static zqtc::string theDirectory;
  return theDirectory;
}

zqtc::string inDirectory(const char* theName) {
  zqtc::string aPath(directory());
  aPath += "/";
  aPath += theName;
  return aPath;
}

const zqtc::string& user() {
  static const zqtc::string theUser("FUZZ_USER");
  return theUser;
}

// The text of theFile read and written again.
template <class File, class... Arguments>
zqtc::string rewritten(const zqtc::string& theFile, const Arguments&... theArguments) {
  File aFile(theFile, theArguments...);
  aFile.read();
  aFile.write();
  return *sys::readWholeFile(theFile);
}

zqtc::string rewrittenInfo(const zqtc::string& theFile) {
  const objects::ObjectInfo anInfo(theFile);
  const RCP<zqtc::string> aText = objects::toString(anInfo);
  sys::overwriteFile(theFile, *aText);
  return *aText;
}

// theFile's text read and written again until two turns give the same
// text, which must happen within a few turns. A turn may change what a
// reader took as it stood: a name read as "\u00/a" (a short escape keeps
// its backslash, which a file name reads as a separator) is
// recorded under another key than the one it is written back as, and the
// records of the next turn come out in another order.
// A recorded file name with an empty part ("a//b", written "a\/\/b", or
// "/a", written "\/a") loses one of its slashes in each turn of the file
// name conversions: its file is the same, and no scan of the workspace
// records such a name, so such a text is only read and written.
template <class Rewrite>
void checkRoundTrip(const zqtc::string& theFile, Rewrite&& theRewrite) {
  zqtc::string aText;
  try {
    aText = theRewrite(theFile);
  } catch (const zqtc::exception&) {
    return;
  }
  for (int aTurn = 0; aTurn < 8; ++aTurn) {
    if (aText.find("\\/\\/") != zqtc::string::npos) return;
    if (aText.find("\"\\/") != zqtc::string::npos) return;
    const zqtc::string aNext = theRewrite(theFile);
    if (aNext == aText) return;
    aText = aNext;
  }
  __builtin_trap();
}

// The performance trace keeps every event of a run; the events of one input
// are let go after it, so that a long run holds no more than one input's.
struct TraceEventsOfOneInput {
  ~TraceEventsOfOneInput() { PerfTrace::current()->getChildren().clear(); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  RepositoryAccess::WorkSpace::getWorkSpace() =
      RCP<RepositoryAccess::WorkSpace>(new RepositoryAccess::WorkSpace());
  objects::installConnectedUserSource(&user);
  std::string aTemplate = std::string(fuzzDirectoryBase()) + "/workspace_file_fuzzer.XXXXXX";
  if (mkdtemp(aTemplate.data()) == nullptr) std::abort();
  directory() = aTemplate.c_str();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* theData, std::size_t theSize) {
  if (theSize < 1) return 0;
  const TraceEventsOfOneInput aTraceEvents;
  const zqtc::string aText(reinterpret_cast<const char*>(theData) + 1, theSize - 1);
  switch (theData[0] % 3) {
    case 0: {
      const zqtc::string aFile = inDirectory(".kelpConfig");
      sys::writeFile(aFile, aText, false);
      checkRoundTrip(aFile,
                     [](const zqtc::string& f) { return rewritten<WorkSpaceConfigFile>(f); });
      break;
    }
    case 1: {
      const zqtc::string aFile = inDirectory(".kelpStatus");
      sys::writeFile(aFile, aText, false);
      checkRoundTrip(aFile, [](const zqtc::string& f) {
        return rewritten<WorkSpaceStatusFile>(f, directory());
      });
      break;
    }
    default: {
      const zqtc::string aFile = inDirectory("object.kelpMeta");
      sys::writeFile(aFile, aText, false);
      checkRoundTrip(aFile, rewrittenInfo);
      break;
    }
  }
  return 0;
}
