// How a run ended: one of the classic verdicts, or why there is none. Every mode names its
// verdict or its failure with these, so they sit below all of them.
#pragma once

namespace zelvo {

enum class RunOutcome {
  OpenInternet,
  FullCone,
  RestrictedCone,
  PortRestrictedCone,
  Symmetric,
  UdpBlocked,
  NoServerReachable,
  LocalAddressFailed,
  SocketFailed,
};

}  // namespace zelvo
