// How a run ended: the verdict it reached, or why it reached none.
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
  SocketFailed
};

}  // namespace zelvo
