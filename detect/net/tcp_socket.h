// The TCP socket every stream and opening starts from, made once a platform
// (tcp_socket_posix.cpp, tcp_socket_windows.cpp): non-blocking, and where a port is shared, shared
// on the platform's terms (tcp_stream.h says which).
#pragma once

#include <cstdint>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/socket_headers.h"

namespace zelvo::platform {

// A non-blocking TCP socket of one family, not inherited by a child process.
Result<NativeSocket> tcpSocket(bool ipv6);

// The same, bound to `local` with its port shared with our other TCP sockets on it; an IPv6 one
// takes IPv6 alone, so it shares nothing with an IPv4 socket on the port. `local`'s unspecified
// address of the other family means the socket's own any-address; port 0, one the system picks.
Result<NativeSocket> sharedTcpSocket(const Endpoint& local, bool ipv6);

// The port a socket is bound to.
Result<std::uint16_t> boundPort(NativeSocket socket);

}  // namespace zelvo::platform
