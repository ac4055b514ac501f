#pragma once
// UDP ports of this computer that nobody uses at this moment, for tests and benchmarks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A UDP socket on a port the system picks, on 127.0.0.1 or on every address.
struct BoundUdp {
    int fd;
    int port;
};

inline BoundUdp BindUdp(bool anyAddress = false, int flags = 0) {
    BoundUdp bound{socket(AF_INET, SOCK_DGRAM | flags, 0), 0};
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
    bind(bound.fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t size = sizeof at;
    getsockname(bound.fd, reinterpret_cast<sockaddr*>(&at), &size);
    bound.port = ntohs(at.sin_port);
    return bound;
}

inline int FreePort() {
    BoundUdp bound = BindUdp();
    close(bound.fd);
    return bound.port;
}
