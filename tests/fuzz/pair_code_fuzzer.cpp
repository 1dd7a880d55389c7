// libFuzzer target for what a pair test reads from a person or a peer: the pasted code, and the
// signed STUN checks (MESSAGE-INTEGRITY and FINGERPRINT verification). Beyond crashes, a code that
// is read must come out of the encoder the same, within the candidate limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "detect/pair/pair_code.h"
#include "detect/stun/stun_integrity.h"
#include "tests/fuzz/reading_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zelvo::CodeReading reading = zelvo::decodePairCode(text);
  CHECK(reading.code.has_value() != reading.problem.has_value());
  if (reading.code) {
    CHECK(!reading.code->candidates.empty());
    CHECK(reading.code->candidates.size() <= zelvo::kMaxCodeCandidates);
    const zelvo::CodeReading again = zelvo::decodePairCode(zelvo::encodePairCode(*reading.code));
    CHECK(again.code && again.code->candidates == reading.code->candidates &&
          again.code->secret == reading.code->secret && again.code->nat == reading.code->nat &&
          again.code->tcpPort == reading.code->tcpPort &&
          again.code->udpOnlyVersion == reading.code->udpOnlyVersion);
  }
  const std::span<const std::uint8_t> bytes(data, size);
  static const std::uint8_t kKey[] = {'k', 'e', 'y'};
  (void)zelvo::verifyMessageIntegrity(bytes, kKey);
  (void)zelvo::verifyFingerprint(bytes);
  return 0;
}
