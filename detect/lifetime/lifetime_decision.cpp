#include "detect/lifetime/lifetime_decision.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

constexpr double kRungs[] = {5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 300, 600};
constexpr double kFinest = 2;
constexpr double kKeepaliveShare = 0.8;
constexpr int kKeepaliveFloor = 10;

std::string seconds(double s) {
  const double tenths = std::round(s * 10) / 10;
  std::string text = std::to_string(tenths);
  text.erase(text.find('.') + 2);  // one decimal
  if (text.size() > 2 && text.substr(text.size() - 2) == ".0")
    text.erase(text.size() - 2);
  return text;
}

// What one lifetime's checks left unknown or odd, in words.
void explain(const LifetimeBracket& b, bool lost, double max, MessageId which, bool interrupted,
             std::vector<Message>& reasons) {
  if (!b.any()) {
    reasons.push_back(interrupted ? Message(MessageId::LifetimeNotSettled, {Message(which)})
                                  : Message(MessageId::LifetimeNothingChecked, {Message(which)}));
    return;
  }
  if (b.contradicted)
    reasons.push_back(Message(MessageId::LifetimeInconsistent,
                              {Message(which), seconds(b.contradicted->idle), seconds(*b.high)}));
  if (!b.high && b.settled(max))
    reasons.push_back(Message(MessageId::LifetimeLongerThanMax, {Message(which), seconds(max)}));
  else if (!b.settled(max))
    reasons.push_back(lost ? Message(MessageId::LifetimeNothingChecked, {Message(which)})
                           : Message(MessageId::LifetimeNotSettled, {Message(which)}));
}

}  // namespace

std::vector<double> lifetimeLadder(double max) {
  std::vector<double> ladder;
  for (double rung : kRungs) {
    if (rung < max)
      ladder.push_back(rung);
  }
  ladder.push_back(max);
  return ladder;
}

double lifetimeResolution(double s) {
  return std::max(kFinest, s / 10);
}

std::vector<double> fineIdles(double low, double high) {
  std::vector<double> idles;
  const double step = lifetimeResolution(low);
  for (double idle = low + step; idle < high - step / 4; idle += step)
    idles.push_back(idle);
  return idles;
}

std::optional<double> LifetimeBracket::estimate() const {
  if (!low || !high)
    return std::nullopt;
  return (*low + *high) / 2;
}

bool LifetimeBracket::settled(double max) const {
  if (!high)
    return low && *low >= max;
  return *high - low.value_or(0) <= lifetimeResolution(low.value_or(0)) + 0.5;
}

LifetimeBracket bracketOf(const std::vector<LifetimeCheck>& checks) {
  LifetimeBracket b;
  for (const LifetimeCheck& c : checks) {
    if (!c.open && (!b.high || c.idle < *b.high))
      b.high = c.idle;
  }
  for (const LifetimeCheck& c : checks) {
    if (!c.open)
      continue;
    if (b.high && c.idle >= *b.high) {
      if (!b.contradicted || c.idle > b.contradicted->idle)
        b.contradicted = c;
      continue;
    }
    if (!b.low || c.idle > *b.low)
      b.low = c.idle;
  }
  if (b.high && !b.low)
    b.low = 0;
  return b;
}

std::optional<RefreshPlan> planRefreshTest(const LifetimeBracket& single, Message* why) {
  const auto fail = [why](MessageId id) -> std::optional<RefreshPlan> {
    if (why != nullptr)
      *why = Message(id);
    return std::nullopt;
  };
  if (!single.high || !single.low)
    return fail(MessageId::RefreshNeedsExpiry);
  const double low = *single.low, high = *single.high;
  // Past the end by a margin, and each check well inside the lifetime of what came before it.
  const double second = high + std::max(1.0, high / 10);
  const double first = second - kKeepaliveShare * low;
  if (low <= 0 || first <= 0 || first > kKeepaliveShare * low)
    return fail(MessageId::RefreshBracketTooWide);
  return RefreshPlan{first, second};
}

std::optional<int> keepaliveFor(const LifetimeBracket& single, const LifetimeBracket& established) {
  std::optional<double> shortest;
  for (const LifetimeBracket* b : {&single, &established}) {
    if (b->low && *b->low > 0 && (!shortest || *b->low < *shortest))
      shortest = *b->low;
  }
  if (!shortest)
    return std::nullopt;
  int interval = static_cast<int>(std::floor(kKeepaliveShare * *shortest));
  // The floor only where it still leaves a margin of 2 s below the lifetime.
  if (interval < kKeepaliveFloor && *shortest >= kKeepaliveFloor + 2)
    interval = kKeepaliveFloor;
  return std::max(1, interval);
}

LifetimeResult decideLifetime(const LifetimeObservations& o) {
  LifetimeResult r;
  r.partial = o.interrupted;
  if (!o.method && o.interrupted) {
    r.reasons.push_back(Message(MessageId::LifetimeInterrupted));
    return r;
  }
  if (!o.method) {
    for (const Message& note : o.serverNotes)
      r.reasons.push_back(note);
    r.reasons.push_back(Message(MessageId::LifetimeNoServer));
    return r;
  }
  r.measured = true;
  r.single = bracketOf(o.single);
  r.established = bracketOf(o.established);
  explain(r.single, o.singleLost, o.max, MessageId::LifetimeWhichSingle, o.interrupted, r.reasons);
  explain(r.established, o.establishedLost, o.max, MessageId::LifetimeWhichEstablished,
          o.interrupted, r.reasons);

  if (!o.refresh) {
    r.reasons.push_back(
        Message(MessageId::RefreshUntold,
                {o.interrupted ? Message(MessageId::LifetimeInterrupted) : o.refreshWhy}));
  } else if (!o.refresh->firstOpen) {
    r.reasons.push_back(Message(MessageId::RefreshUntold, {Message(MessageId::RefreshNoAnswer)}));
  } else if (!*o.refresh->firstOpen) {
    r.reasons.push_back(
        Message(MessageId::RefreshUntold, {Message(MessageId::RefreshClosedEarly)}));
  } else if (!o.refresh->secondOpen) {
    r.reasons.push_back(Message(
        MessageId::RefreshUntold,
        {Message(o.interrupted ? MessageId::LifetimeInterrupted : MessageId::RefreshNoAnswer)}));
  } else {
    r.inboundRefreshes = *o.refresh->secondOpen;
  }

  if (o.portBefore && o.portAfter) {
    r.samePortAfterExpiry = *o.portBefore == *o.portAfter;
  } else {
    const Message why = o.interrupted     ? Message(MessageId::LifetimeInterrupted)
                        : o.samePortAsked ? Message(MessageId::SamePortNoAnswer)
                                          : Message(MessageId::RefreshNeedsExpiry);
    r.reasons.push_back(Message(MessageId::SamePortUntold, {why}));
  }

  r.keepalive = keepaliveFor(r.single, r.established);
  if (!r.keepalive)
    r.reasons.push_back(Message(MessageId::LifetimeKeepaliveUntold));
  return r;
}

}  // namespace zelvo
