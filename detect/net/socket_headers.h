// The system headers of the socket API: the one place where Winsock and POSIX are told apart by
// name. Everything else sees only the BSD socket types both of them share.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
