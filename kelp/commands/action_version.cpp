// The version command: the tool's version, or with clientFormat the
// client format version of the workspace files, whole ("1.1.3", followed
// by " Opt" for the tool's) or as the components asked for, one a line in
// the order plain, major, minor, micro. It opens neither the workspace nor
// a connection.
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/commands/command.h"
#include "kelp/commands/listing_output.h"
#include "kelp/workspace/version.h"

void RepositoryAccess::actionVersion::execute() {
  const bool aClientFormat = isParameterSet(parameters::clientFormat());
  const Version aVersion(aClientFormat ? getClientFormatVersion() : getToolVersion());
  zqtc::string aText;
  aVersion.toString(aText);
  const bool aPlain = isParameterSet(parameters::plain());
  const bool aMajor = isParameterSet(parameters::major());
  const bool aMinor = isParameterSet(parameters::minor());
  const bool aMicro = isParameterSet(parameters::micro());
  ListingOutput anOutput;
  if (aPlain) anOutput << aText << "\n";
  if (aMajor) anOutput << aVersion.getMajor() << "\n";
  if (aMinor) anOutput << aVersion.getMinor() << "\n";
  if (aMicro) anOutput << aVersion.getMicro() << "\n";
  if (!aPlain && !aMajor && !aMinor && !aMicro)
    anOutput << aText << (aClientFormat ? "" : " Opt") << "\n";
  anOutput.end();
}
