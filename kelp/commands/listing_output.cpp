// The byte-exact piece of a listing. The standard-output stream writes
// text (a zero byte ends the text before it), so contents go to the
// handle itself.
#include "kelp/commands/listing_output.h"

#include "platform/standard_handle.h"

void ListingOutput::writeBytes(const zqtc::string& theBytes) {
  zqtc::cout().flush();
  platform::write_standard(platform::standard_handle::output, theBytes.data(), theBytes.size());
  if (itsTrace) traceLog() << theBytes;
}
