#include "detect/lifetime/lifetime_decision.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

namespace {

constexpr double kRungs[] = {5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 300, 600};
constexpr double kFinest = 2;
constexpr double kKeepaliveShare = 0.8;
// More inbound checks than this in the refresh test and the lifetime is not known closely enough
// for it.
constexpr int kMostRefreshChecks = 20;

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
  if (b.contradicted)
    reasons.push_back(Message(MessageId::LifetimeInconsistent,
                              {Message(which), seconds(b.contradicted->idle), seconds(*b.high)}));
  if (!b.high && b.settled(max)) {
    reasons.push_back(Message(MessageId::LifetimeLongerThanMax, {Message(which), seconds(max)}));
    return;
  }
  if (b.settled(max))
    return;
  if (interrupted)
    reasons.push_back(Message(MessageId::LifetimeNotSettled, {Message(which)}));
  else if (b.toConfirm)
    reasons.push_back(
        Message(MessageId::LifetimeUnconfirmed, {Message(which), seconds(*b.toConfirm)}));
  else if (lost)
    reasons.push_back(
        Message(b.any() ? MessageId::LifetimeServerLost : MessageId::LifetimeNothingChecked,
                {Message(which)}));
  else
    reasons.push_back(Message(MessageId::LifetimeNotSettled, {Message(which)}));
}

// A second closed check confirms a closure: one no more than half a resolution step older, or a
// younger one with no open check between them (that would make the younger one loss). Loss cannot
// be told from closure by one check alone, and the error allowed is half a step. An open check at
// the very age of either closure makes that one loss too, so "between" takes in both ends.
bool confirmed(const std::vector<LifetimeCheck>& checks, std::size_t at) {
  const double idle = checks[at].idle;
  const double within = idle + lifetimeResolution(idle) / 2;
  const auto openBetween = [&checks](double a, double b) {
    for (const LifetimeCheck& c : checks) {
      if (c.open && c.idle >= std::min(a, b) && c.idle <= std::max(a, b))
        return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (i != at && !checks[i].open && checks[i].idle <= within &&
        !openBetween(idle, checks[i].idle))
      return true;
  }
  return false;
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
  if (!low || !high || !settled(0))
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
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const LifetimeCheck& c = checks[i];
    if (!c.open && (!b.high || c.idle < *b.high) && confirmed(checks, i))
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
  for (const LifetimeCheck& c : checks) {
    if (!c.open && c.idle > b.low.value_or(0) && (!b.high || c.idle < *b.high) &&
        (!b.toConfirm || c.idle < *b.toConfirm))
      b.toConfirm = c.idle;
  }
  if (b.high && !b.low)
    b.low = 0;
  return b;
}

int RefreshPlan::checks() const {
  return every > 0 ? static_cast<int>(std::ceil(until / every - 1e-9)) : 0;
}

std::optional<RefreshPlan> planRefreshTest(const LifetimeBracket& single,
                                           const LifetimeBracket& established, Message* why) {
  const auto fail = [why](MessageId id) -> std::optional<RefreshPlan> {
    if (why != nullptr)
      *why = Message(id);
    return std::nullopt;
  };
  if (!single.high || !single.low)
    return fail(MessageId::RefreshNeedsExpiry);
  const double shorter = std::min(*single.low, established.low.value_or(0));
  const RefreshPlan plan{kKeepaliveShare * shorter,
                         *single.high + std::max(1.0, *single.high / 10)};
  if (shorter <= 0 || plan.checks() > kMostRefreshChecks)
    return fail(MessageId::RefreshBracketTooWide);
  return plan;
}

std::optional<int> keepaliveFor(const LifetimeBracket& single, const LifetimeBracket& established) {
  if (!single.low || !established.low || *single.low <= 0 || *established.low <= 0)
    return std::nullopt;
  const double shorter = std::min(*single.low, *established.low);
  return std::max(1, static_cast<int>(std::floor(kKeepaliveShare * shorter)));
}

LifetimeResult decideLifetime(const LifetimeObservations& o) {
  LifetimeResult r;
  r.partial = o.interrupted;
  if (!o.method && o.interrupted) {
    r.reasons.push_back(Message(MessageId::LifetimeInterrupted));
    return r;
  }
  if (!o.method) {
    bool refused = false, unheard = false;
    for (const Message& note : o.serverNotes) {
      r.reasons.push_back(note);
      refused = refused || note.id() == MessageId::LifetimeServerCannot;
      unheard = unheard || note.id() != MessageId::LifetimeServerCannot;
    }
    // "None can" needs every attempt refused; silence beside a refusal is only "did not answer".
    MessageId last = MessageId::LifetimeNoServerHeard;
    if (refused)
      last = unheard ? MessageId::LifetimeSomeUnheard : MessageId::LifetimeNoServer;
    r.reasons.push_back(Message(last));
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
                        : r.single.high   ? Message(MessageId::SamePortFirstUnanswered)
                                          : Message(MessageId::SamePortNeedsExpiry);
    r.reasons.push_back(Message(MessageId::SamePortUntold, {why}));
  }

  // Advice on a lifetime not narrowed down would be a guess; a partial result says it is one.
  r.keepalive = keepaliveFor(r.single, r.established);
  const bool settled = r.single.settled(o.max) && r.established.settled(o.max);
  if (r.keepalive && !settled && !o.interrupted) {
    r.keepalive.reset();
    r.reasons.push_back(Message(MessageId::LifetimeKeepaliveUnsettled));
  } else if (!r.keepalive) {
    r.reasons.push_back(Message(MessageId::LifetimeKeepaliveUntold));
  }
  r.keepaliveProvisional = r.keepalive && !settled;
  return r;
}

}  // namespace zelvo
