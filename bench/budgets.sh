# shellcheck shell=sh
# The size and memory budgets of the shipped programs, in one place: bench/run prints each figure
# beside its budget, and tools/test-release fails a release that exceeds one. Sizes are bytes of
# the release builds as shipped (stripped), memory the peak resident set in KB.

# The window: the target it had when it was 165 KB.
window_size_budget=$((200 * 1024))
# The console programs have no target of their own: each budget sits a little above what its
# release build came to when it was last set, so that growth is a decision and not an accident.
# zelvo-nat-cli.exe: 1006 KB on 2026-12-31, late, after names resolved through a socks5h proxy,
# the pair's TCP port learnt over TCP and the router part that stops with the groups (982.5 KB
# that evening, 774.5 KB that morning). The Linux zelvo-nat: 851 KB on 2027-01-01, once it carried
# the part of libstdc++ it uses: about 50 KB more than the 795 KB it was beside the shared
# library, whose pages cost every run 1.5 MB of resident memory.
cli_size_budget=$((1024 * 1024))
linux_size_budget=$((872 * 1024))
# The Linux console's peak resident memory in any run that does not sign (--help, a --classic
# run, the full report): under 4 MB. When set, 3.2 MB and 3.6 MB (libcrypto had taken it to
# 4.5-5.5 MB); 2.2 MB, 2.6 MB and 2.7 MB once the program carried its part of libstdc++.
rss_budget_kb=4096
