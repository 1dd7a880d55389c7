/*
 * Lists the moments to send a probe, one fixed spacing apart from the first; the deadline itself
 * is left out, and a first moment not before it gives an empty list.
 */
#include "detect/net/hop_probe.h"

namespace zelvo {

std::vector<Deadline> hopProbeSendTimes(Deadline first, Deadline deadline) {
  std::vector<Deadline> times;
  for (Deadline at = first; at < deadline; at += kHopProbeSpacing)
    times.push_back(at);
  return times;
}

}  // namespace zelvo
