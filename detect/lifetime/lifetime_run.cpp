#include "detect/lifetime/lifetime_run.h"

#include <algorithm>
#include <deque>

#include "detect/net/name_resolution.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using Id = TransactionEngine::Id;
using Seconds = std::chrono::duration<double>;

// Traffic both ways for longer than 2 s, as Linux conntrack and many gateways require before they
// call a flow established: two exchanges 2.5 s apart.
constexpr int kEstablishingExchanges = 2;
constexpr std::chrono::milliseconds kExchangeGap{2500};
// New probes open at most this often. Every transaction goes to the one server, which takes ten
// new ones a second: an established probe's second exchange follows its first, and the checks,
// whose timing is the measurement, must find room when they fall due.
constexpr std::chrono::milliseconds kOpenEvery{300};
constexpr std::chrono::milliseconds kLookEvery{200};
constexpr std::chrono::milliseconds kProgressEvery{500};
// Each check asks for its answer this many times over, each on the full retransmission schedule:
// under 20 % loss each way a mapping that is open still answers all but about one check in ten
// thousand.
constexpr int kRedirectCopies = 2;
// A check whose control went unanswered (the server or its path down) is taken again this much
// later, at most this many times, then its probe counts as lost.
constexpr std::chrono::milliseconds kRetakeAfter{1000};
constexpr int kMostRetakes = 15;
// How many second checks confirm a closure, per lifetime, before the rest is left unknown.
constexpr int kMostConfirmations = 6;

// A server that answered and would not send elsewhere, as opposed to one not heard (loss, an
// outage, a name that did not resolve), which may well do it.
bool refusesToRedirect(const Message& why) {
  return why.id() == MessageId::RedirectRefused || why.id() == MessageId::RedirectIgnored ||
         why.id() == MessageId::RedirectWrongSource;
}

Clock::duration after(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
}

double secondsBetween(Deadline from, Deadline to) {
  return std::chrono::duration_cast<Seconds>(to - from).count();
}

enum class Track { Single, Established, Refresh, Expiry };

struct Probe {
  Track track = Track::Single;
  double idle = 0;  // planned silence before the check
  Deadline opensAt{};
  bool opened = false, cancelled = false, finished = false;
  bool confirming = false;  // checks the age of a closure no second check has confirmed
  int checks = 0;           // checks taken, so a late answer is matched to its own
  bool heard = false;       // the latest check's answer came
  int retakes = 0;
  int refreshStep = 0;                  // the refresh test's checks so far
  std::optional<Deadline> refreshFrom;  // the refresh test's outbound exchange
  std::size_t socket = 0;
  int exchanges = 0;
  int exchangesAsked = 0;  // so a late answer to an exchange given up on is not counted twice
  std::optional<Deadline> lastCrossed;  // the last datagram through the NAT for this mapping
  std::optional<Endpoint> mapped;
};

// The measuring run proper: every probe's steps are scheduled actions of one engine.
class Measurement {
 public:
  Measurement(const LifetimeOptions& options, const Endpoint& local, const Resolved& server,
              ResponseTarget method, Pacer& pacer, LifetimeObservations& out)
      : options_(options),
        local_(local),
        server_(server),
        method_(method),
        out_(out),
        start_(Clock::now()),
        engine_(start_ + after(3 * options.max + 60), pacer, &options.trace) {}

  Error run() {
    auto asker = UdpSocket::bind(local_);
    if (!asker)
      return asker.error().within("listen udp " + options_.localAddress);
    asker_ = engine_.addSocket(std::move(asker).value());
    // The short rungs of both first: their answers come first.
    plan(Track::Expiry, 0, start_);
    double previous = 0;
    for (double rung : lifetimeLadder(options_.max)) {
      for (Track track : {Track::Single, Track::Established}) {
        plan(track, rung, start_);
        // Started early enough to be checked beside the rung above them.
        for (double idle : fineIdles(previous, rung))
          plan(track, idle, start_ + after(rung - idle));
      }
      previous = rung;
    }
    engine_.lookEvery(kLookEvery);
    engine_.stopWhen(
        [this] { return (options_.stopRequested && options_.stopRequested()) || finished(); });
    tick();
    Error e = engine_.run();
    out_.interrupted = !finished();
    return e;
  }

 private:
  Probe& plan(Track track, double idle, Deadline opensAt) {
    Probe& p = probes_.emplace_back();
    p.track = track;
    p.idle = idle;
    p.opensAt = opensAt;
    engine_.schedule(opensAt, [this, &p] {
      waiting_.push_back(&p);
      openNext();
    });
    return p;
  }

  // Opens the longest-waiting probe if the rate allows, else comes back when it does.
  void openNext() {
    while (!waiting_.empty() && waiting_.front()->cancelled)
      waiting_.pop_front();
    if (waiting_.empty() || openerDue_)
      return;
    const Deadline now = Clock::now();
    if (now < nextOpening_) {
      openerDue_ = true;
      engine_.schedule(nextOpening_, [this] {
        openerDue_ = false;
        openNext();
      });
      return;
    }
    Probe& p = *waiting_.front();
    waiting_.pop_front();
    nextOpening_ = now + kOpenEvery;
    open(p);
    openNext();
  }

  std::vector<LifetimeCheck>& checksOf(Track track) {
    return track == Track::Single ? out_.single : out_.established;
  }

  void open(Probe& p) {
    if (p.cancelled)
      return;
    auto socket = UdpSocket::bind(local_);
    if (!socket) {
      // Out of sockets, say: its track must not wait for a probe that never opened.
      p.finished = true;
      lost(p);
      return;
    }
    p.socket = engine_.addSocket(std::move(socket).value());
    p.opened = true;
    exchange(p);
  }

  // One binding request from the probe's own socket; the reply is the last datagram through
  // the NAT before the silence begins.
  void exchange(Probe& p) {
    const int serial = ++p.exchangesAsked;
    const Id id = engine_.request(p.socket, server_.endpoint, false, false, server_.name,
                                  [this, &p, serial](Id, const Arrival& arrival) {
                                    p.lastCrossed = Clock::now();
                                    if (serial != p.exchangesAsked)
                                      return;  // one given up on: its retake counts
                                    if (!p.mapped)
                                      p.mapped = arrival.mapped;
                                    answered(p, arrival);
                                  });
    whenSettled(id, [this, &p](const TransactionState& state) {
      if (state.arrival || p.cancelled || p.finished)
        return;
      // The server or its path down for a moment: the exchange is taken again a little later,
      // which only starts the silence later.
      if (++p.retakes <= kMostRetakes) {
        engine_.schedule(Clock::now() + kRetakeAfter, [this, &p] {
          if (!p.cancelled && !p.finished)
            exchange(p);
        });
        return;
      }
      p.finished = true;  // no mapping to test
      lost(p);
    });
  }

  void answered(Probe& p, const Arrival& arrival) {
    if (p.cancelled || p.finished)
      return;
    ++p.exchanges;
    switch (p.track) {
      case Track::Established:
        if (p.exchanges < kEstablishingExchanges) {
          engine_.schedule(Clock::now() + kExchangeGap, [this, &p] {
            if (!p.cancelled)
              exchange(p);
          });
          return;
        }
        [[fallthrough]];
      case Track::Single:
        engine_.schedule(*p.lastCrossed + after(p.idle), [this, &p] { check(p); });
        return;
      case Track::Refresh:
        p.refreshFrom = p.lastCrossed;
        scheduleRefreshCheck(p);
        return;
      case Track::Expiry:
        if (p.exchanges == 1) {
          out_.portBefore = arrival.mapped ? std::optional(arrival.mapped->port) : std::nullopt;
        } else {
          out_.portAfter = arrival.mapped ? std::optional(arrival.mapped->port) : std::nullopt;
          p.finished = true;
        }
        return;
    }
  }

  // Another socket asks the server to answer at this probe's mapping; nothing is sent from the
  // probe's own socket, which would refresh what is being measured. The asking socket's own plain
  // request at the same moment is the control: only with it answered does silence mean closed.
  void check(Probe& p) {
    if (p.cancelled || p.finished || !p.mapped)
      return;
    // The silence began with the last datagram through the NAT, which may be the late answer to
    // an earlier copy of the request rather than the answer that was taken.
    if (const auto last = engine_.lastReceivedOn(p.socket);
        p.track != Track::Refresh && last && (!p.lastCrossed || *last > *p.lastCrossed))
      p.lastCrossed = *last;
    const int serial = ++p.checks;
    p.heard = false;
    std::vector<Id> asked;
    for (int i = 0; i < kRedirectCopies; ++i)
      asked.push_back(engine_.requestRedirected(
          asker_, server_.endpoint, p.socket, method_, *p.mapped, server_.name,
          [this, &p, serial](Id, const Arrival& arrival) {
            if (serial != p.checks || p.heard)
              return;
            p.heard = true;
            const Deadline left =
                Clock::now() - std::chrono::duration_cast<Clock::duration>(arrival.roundTrip);
            checked(p, true, secondsBetween(*p.lastCrossed, left));
          }));
    const Id control = engine_.request(asker_, server_.endpoint, false, false, server_.name,
                                       [](Id, const Arrival&) {});
    whenSettled(asked.back(), [this, &p, serial, asked, control](const TransactionState&) {
      whenSettled(control, [this, &p, serial, asked, control](const TransactionState&) {
        if (serial == p.checks && !p.heard)
          unanswered(p, asked, control);
      });
    });
  }

  // No answer at the mapping: closed if the control was answered, else no check at all.
  void unanswered(Probe& p, const std::vector<Id>& asked, Id control) {
    if (p.finished || p.cancelled)
      return;
    bool serversDoing = !engine_.firstSent(asked.front());
    for (Id id : asked)
      serversDoing =
          serversDoing || engine_.state(id).answeredSender || engine_.state(id).refusedWith;
    if (serversDoing) {
      p.finished = true;  // the server's doing, not the NAT's
      lost(p);
      return;
    }
    if (engine_.state(control).arrival) {
      checked(p, false, secondsBetween(*p.lastCrossed, *engine_.firstSent(asked.front())));
      return;
    }
    if (p.track == Track::Refresh || ++p.retakes > kMostRetakes) {
      p.finished = true;
      lost(p);
      return;
    }
    engine_.schedule(Clock::now() + kRetakeAfter, [this, &p] { check(p); });
  }

  // A probe the server stopped answering: its track may have nothing left to wait for.
  void lost(const Probe& p) {
    if (p.track == Track::Single || p.track == Track::Established) {
      (p.track == Track::Single ? out_.singleLost : out_.establishedLost) = true;
      narrow(p.track);
    }
  }

  void checked(Probe& p, bool open, double idle) {
    if (p.finished)
      return;
    if (p.track == Track::Refresh) {
      refreshed(p, open);
      return;
    }
    p.finished = true;
    checksOf(p.track).push_back({idle, open});
    narrow(p.track);
  }

  // Probes whose answer the bracket already holds are not checked; a closure not yet confirmed
  // gets a second probe of its age.
  void narrow(Track track) {
    const LifetimeBracket b = bracketOf(checksOf(track));
    for (Probe& p : probes_) {
      if (p.track != track || p.finished || p.cancelled)
        continue;
      if ((b.high && p.idle >= *b.high) || (b.low && p.idle <= *b.low))
        p.cancelled = true;
    }
    confirm(track, b);
    if (track == Track::Single && pending(Track::Single) == 0)
      afterSingle(b);
    if (pending(Track::Single) == 0 && pending(Track::Established) == 0)
      afterBoth();
  }

  void confirm(Track track, const LifetimeBracket& b) {
    int& made = confirmations_[track == Track::Single ? 0 : 1];
    if (!b.toConfirm || made >= kMostConfirmations || b.settled(options_.max))
      return;
    for (const Probe& p : probes_) {
      if (p.track == track && p.confirming && !p.finished && !p.cancelled)
        return;
    }
    ++made;
    plan(track, *b.toConfirm, Clock::now()).confirming = true;
  }

  // Once the lifetime after one packet is known: the expiry test's socket, which has been silent
  // since the start, is past it; and the refresh test can be placed.
  void afterSingle(const LifetimeBracket& b) {
    if (singleDone_)
      return;
    singleDone_ = true;
    Probe* expiry = nullptr;
    for (Probe& p : probes_) {
      if (p.track == Track::Expiry)
        expiry = &p;
    }
    if (b.high && expiry && expiry->lastCrossed && !expiry->finished) {
      out_.samePortAsked = true;
      const Deadline at = *expiry->lastCrossed + after(*b.high + std::max(1.0, *b.high / 10));
      engine_.schedule(std::max(at, Clock::now()), [this, expiry] { exchange(*expiry); });
    } else if (expiry) {
      expiry->finished = true;
    }
  }

  // Once both lifetimes are known the refresh test can be placed: its inbound packets may hold
  // the mapping only as long as traffic both ways does.
  void afterBoth() {
    if (bothDone_)
      return;
    bothDone_ = true;
    refreshPlan_ =
        planRefreshTest(bracketOf(out_.single), bracketOf(out_.established), &out_.refreshWhy);
    if (refreshPlan_) {
      out_.refresh = RefreshRecord{};
      plan(Track::Refresh, refreshPlan_->until, Clock::now());
    }
  }

  void scheduleRefreshCheck(Probe& p) {
    ++p.refreshStep;
    engine_.schedule(*p.refreshFrom + after(refreshPlan_->every * p.refreshStep),
                     [this, &p] { check(p); });
  }

  void refreshed(Probe& p, bool open) {
    const bool last = p.refreshStep >= refreshPlan_->checks();
    if (!last && open) {
      scheduleRefreshCheck(p);
      return;
    }
    p.finished = true;
    if (!last) {
      out_.refresh->firstOpen = false;
      return;
    }
    out_.refresh->firstOpen = true;
    out_.refresh->secondOpen = open;
  }

  // Calls `then` once the transaction has had its window from its first copy (or could never
  // leave).
  void whenSettled(Id id, std::function<void(const TransactionState&)> then) {
    engine_.schedule(Clock::now() + options_.window,
                     [this, id, then = std::move(then)] { settle(id, then); });
  }

  void settle(Id id, const std::function<void(const TransactionState&)>& then) {
    const auto first = engine_.firstSent(id);
    const TransactionState& state = engine_.state(id);
    if (state.arrival || (state.problem && !first) ||
        (first && Clock::now() >= windowFrom(*first, options_.window))) {
      then(state);
      return;
    }
    engine_.schedule(first ? windowFrom(*first, options_.window) : Clock::now() + kLookEvery,
                     [this, id, then] { settle(id, then); });
  }

  std::size_t pending(Track track) const {
    std::size_t n = 0;
    for (const Probe& p : probes_)
      n += p.track == track && !p.finished && !p.cancelled ? 1 : 0;
    return n;
  }

  bool finished() const {
    return singleDone_ && bothDone_ && pending(Track::Single) == 0 &&
           pending(Track::Established) == 0 && pending(Track::Refresh) == 0 &&
           pending(Track::Expiry) == 0;
  }

  // When the last check still planned will be known, seconds from now.
  double longestWait() const {
    const Deadline now = Clock::now();
    double longest = 0;
    const double window = std::chrono::duration_cast<Seconds>(options_.window).count();
    for (const Probe& p : probes_) {
      if (p.finished || p.cancelled)
        continue;
      double idle = p.idle;
      if (p.track == Track::Expiry)
        idle = 0;
      const Deadline from = p.lastCrossed ? *p.lastCrossed : std::max(now, p.opensAt);
      const double setUp = !p.lastCrossed && p.track == Track::Established
                               ? std::chrono::duration_cast<Seconds>(kExchangeGap).count()
                               : 0;
      longest = std::max(longest, secondsBetween(now, from) + setUp + idle + window);
    }
    return longest;
  }

  void tick() {
    if (options_.progress && !finished()) {
      LifetimeProgress progress;
      progress.elapsed = secondsBetween(start_, Clock::now());
      progress.single = bracketOf(out_.single);
      progress.established = bracketOf(out_.established);
      progress.longestWait = longestWait();
      options_.progress(progress);
    }
    if (!finished())
      engine_.schedule(Clock::now() + kProgressEvery, [this] { tick(); });
  }

  const LifetimeOptions& options_;
  Endpoint local_;
  Resolved server_;
  ResponseTarget method_;
  LifetimeObservations& out_;
  Deadline start_;
  TransactionEngine engine_;
  std::size_t asker_ = 0;
  std::deque<Probe> probes_;    // stable addresses: the scheduled actions hold them
  std::deque<Probe*> waiting_;  // due to open, in the order they fell due
  Deadline nextOpening_{};
  bool openerDue_ = false;
  bool singleDone_ = false, bothDone_ = false;
  int confirmations_[2] = {0, 0};
  std::optional<RefreshPlan> refreshPlan_;
};

}  // namespace

LifetimeRun runLifetime(const LifetimeOptions& options) {
  LifetimeRun run;
  const Deadline start = Clock::now();
  run.observations.max = options.max;
  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local) {
    run.failure = modeFailure(RunOutcome::LocalAddressFailed, local.error());
    return run;
  }
  const Endpoint bindAt{local->address, 0};
  Pacer pacer;
  auto chosen = chooseRedirectingServer(options, bindAt, pacer, options.stopRequested, kLookEvery);
  if (!chosen) {
    run.failure = modeFailure(RunOutcome::SocketFailed, chosen.error());
    return run;
  }
  for (const RedirectRefusal& r : chosen->refusals)
    run.observations.serverNotes.push_back(Message(refusesToRedirect(r.why)
                                                       ? MessageId::LifetimeServerCannot
                                                       : MessageId::LifetimeServerUnheard,
                                                   {r.name, r.why}));
  const bool stopped = options.stopRequested && options.stopRequested();
  if (chosen->server && !stopped) {
    run.observations.server = chosen->server->name;
    run.observations.method = chosen->method;
    Measurement measurement(options, bindAt, *chosen->server, *chosen->method, pacer,
                            run.observations);
    if (Error e = measurement.run(); e.failed()) {
      run.failure = modeFailure(RunOutcome::SocketFailed, e);
    }
  }
  run.observations.interrupted = run.observations.interrupted || stopped;
  run.result = decideLifetime(run.observations);
  run.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return run;
}

}  // namespace zelvo
