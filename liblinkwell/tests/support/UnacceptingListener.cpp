#include "support/UnacceptingListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

int connect_in_background(unsigned short port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = port;
    ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return s;
}

} // namespace

UnacceptingListener::UnacceptingListener()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A backlog of 0: the queue holds a single connection on Linux.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 0) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = address.sin_port;
    // The first filler completes its handshake into the queue, which is then
    // full; the second one's handshake is dropped from then on.
    const int first = connect_in_background(port_);
    if (first < 0)
        return;
    fillers_.push_back(first);
    pollfd connected { first, POLLOUT, 0 };
    if (::poll(&connected, 1, 5000) != 1)
        return;
    const int second = connect_in_background(port_);
    if (second < 0)
        return;
    fillers_.push_back(second);
    ready_ = true;
}

UnacceptingListener::~UnacceptingListener()
{
    for (int s : fillers_)
        ::close(s);
    if (listener_ >= 0)
        ::close(listener_);
}

} // namespace testsupport
