// A loopback listener that never accepts and whose accept queue is full, as
// a module busy with another client can be: a further connection attempt
// gets no answer at all (the system drops its handshake), so a connect
// without a time limit of its own waits through every retry of the system's.
#pragma once

#include <vector>

namespace testsupport {

class UnacceptingListener {
public:
    UnacceptingListener();
    ~UnacceptingListener();
    UnacceptingListener(const UnacceptingListener&) = delete;
    UnacceptingListener& operator=(const UnacceptingListener&) = delete;

    // Network byte order, as the connectors take it.
    unsigned short port() const { return port_; }
    // Whether the listener stands and its queue was filled.
    bool ready() const { return ready_; }

private:
    int listener_ = -1;
    // The connections that fill the queue, and one more whose handshake
    // already goes unanswered.
    std::vector<int> fillers_;
    unsigned short port_ = 0;
    bool ready_ = false;
};

} // namespace testsupport
