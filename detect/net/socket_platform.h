// What each platform's socket file (udp_socket_posix.cpp, udp_socket_windows.cpp) provides to the
// socket code that both share (udp_socket.cpp).
#pragma once

#include <string>

namespace zelvo::platform {

// Makes the socket API usable; Winsock needs this once per process, POSIX never.
void startSockets();

// The text for a non-zero result of getaddrinfo.
std::string resolverErrorText(int status);

}  // namespace zelvo::platform
