/* A module whose accept queue is full (busy with another client, or hung)
 * never answers a connection's handshake. Creating a connection to it fails
 * within the connect's time limit, on every thread that tries at once,
 * instead of waiting through the system's retries for over two minutes: the
 * test's time limit (CMakeLists.txt) is far below that. */
#define _POSIX_C_SOURCE 200809L

#include "flat_check.h"

#include <linkwell/matlab_wrapper.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { unaccepted_callers = 8 };

struct FullListener {
    int listener;
    int fillers[2];
    unsigned short port; /* network byte order */
};

static int connect_in_background(unsigned short port)
{
    struct sockaddr_in address;
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = port;
    connect(s, (const struct sockaddr*)&address, sizeof address);
    return s;
}

/* A backlog of 0 holds one connection on Linux: the first filler completes
 * into the queue, the second one's handshake is dropped, and so is every
 * later one. 1 when the listener stands and its queue is full. */
static int full_listener_open(struct FullListener* full)
{
    struct sockaddr_in address;
    socklen_t length = sizeof address;
    struct pollfd connected;
    full->fillers[0] = full->fillers[1] = -1;
    full->port = 0;
    full->listener = socket(AF_INET, SOCK_STREAM, 0);
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (full->listener < 0 || bind(full->listener, (struct sockaddr*)&address, sizeof address) != 0
        || listen(full->listener, 0) != 0
        || getsockname(full->listener, (struct sockaddr*)&address, &length) != 0)
        return 0;
    full->port = address.sin_port;
    full->fillers[0] = connect_in_background(full->port);
    connected.fd = full->fillers[0];
    connected.events = POLLOUT;
    connected.revents = 0;
    if (full->fillers[0] < 0 || poll(&connected, 1, 5000) != 1)
        return 0;
    full->fillers[1] = connect_in_background(full->port);
    return full->fillers[1] >= 0;
}

static void full_listener_close(struct FullListener* full)
{
    int i;
    for (i = 0; i < 2; ++i)
        if (full->fillers[i] >= 0)
            close(full->fillers[i]);
    if (full->listener >= 0)
        close(full->listener);
}

struct Caller {
    unsigned short port;
    LinkwellHandle* handle;
};

static void* create_connection(void* argument)
{
    struct Caller* caller = argument;
    caller->handle = vmx_create_linkwell_tcpip(htonl(INADDR_LOOPBACK), caller->port, 0, 0);
    return NULL;
}

void group_unaccepted(void)
{
    struct FullListener full;
    struct Caller callers[unaccepted_callers];
    pthread_t threads[unaccepted_callers];
    int started[unaccepted_callers];
    int i;

    flat_case("one caller");
    CHECK(full_listener_open(&full));
    CHECK(vmx_create_linkwell_tcpip(htonl(INADDR_LOOPBACK), full.port, 0, 0) == NULL);

    flat_case("%d callers at once", unaccepted_callers);
    for (i = 0; i < unaccepted_callers; ++i) {
        callers[i].port = full.port;
        callers[i].handle = NULL;
        started[i] = pthread_create(&threads[i], NULL, create_connection, &callers[i]) == 0;
        CHECK(started[i]);
    }
    for (i = 0; i < unaccepted_callers; ++i) {
        if (!started[i])
            continue;
        pthread_join(threads[i], NULL);
        CHECK(callers[i].handle == NULL);
        vmx_destroy_linkwell(callers[i].handle);
    }
    full_listener_close(&full);
}
