// The parameters a checkout reads, taken from the parameter store once at
// its start: the flags that choose the remote view and what a conflict
// does, and the switches of its messages.
#pragma once

#include "zqt/base/string.h"

namespace checkout {

struct CheckOutOptions {
  // The remote view: active versions, the user's inactive ones over them,
  // the base versions of the local copies, or the repository at a time.
  bool itsActive = false;
  bool itsInactive = false;
  bool itsBase = false;
  zqtc::string itsHistorical;
  zqtc::string itsHistoricalVersion;
  // Every object of the remote view is written; conflicts are resolved.
  bool itsForce = false;
  // A conflict is replaced by the repository version, or dropped.
  bool itsOverwrite = false;
  bool itsSkip = false;
  bool itsVerbose = false;
  bool itsTrace = false;
  bool itsDebug = false;
  bool itsNoTips = false;

  // True when one of the options that name a remote view of their own is
  // given (a local copy newer than the repository then still counts).
  bool namesRemoteView() const {
    return itsActive || itsInactive || itsBase || !itsHistorical.empty() ||
           !itsHistoricalVersion.empty();
  }
};

// The options as the parameter store holds them now.
CheckOutOptions readCheckOutOptions();

}  // namespace checkout
