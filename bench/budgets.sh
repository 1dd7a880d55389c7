# shellcheck shell=sh
# The size and memory budgets of the shipped programs, in one place: bench/run prints each figure
# beside its budget, and tools/test-release fails a release that exceeds one. Sizes are bytes of
# the release builds as shipped (stripped), memory the peak resident set in KB.

# The window: the target it had when it was 165 KB.
window_size_budget=$((200 * 1024))
# The console programs have no target of their own: each budget sits a little above what its
# release build came to when it was last set, so that growth is a decision and not an accident.
# Last set on 2026-12-31, late: zelvo-nat-cli.exe 1006 KB and the Linux zelvo-nat 795 KB, after
# names resolved through a socks5h proxy, the pair's TCP port learnt over TCP with one TCP socket
# helper per platform, and the router part that stops with the groups (they were 982.5 KB and
# 775 KB that evening, 774.5 KB and 583 KB that morning).
cli_size_budget=$((1024 * 1024))
linux_size_budget=$((816 * 1024))
# The Linux console's peak resident memory in any run that does not sign (--help, a --classic
# run): under 4 MB (3.2 MB and 3.6 MB when set; libcrypto had taken it to 4.5-5.5 MB).
rss_budget_kb=4096
