// The clock of the recorder thread: the moment at which the recorder took
// what its current task works on (a packet handed to process(), a stop, a
// new base name), not the moment the task runs. Records, index entries,
// CSV time stamps and the start and duration of index files are dated by it,
// so that a disk slower than the data, which writes a packet long after it
// came, stretches no recording's time line.
//
// The moment is taken on the steady clock alone (one reading for each packet
// handed over); its wall-clock time is that moment with the offset between
// the two clocks as it is when the task begins (sample), so that the time
// stamps of a task's packets keep the distances of their moments.
//
// Each task samples the offset and sets the moment before it runs; it is
// read and set on the recorder thread only.
#pragma once

#include <chrono>
#include <cstdint>

namespace Sarvik {

class TaskClock {
public:
    using Steady = std::chrono::steady_clock;
    using Wall = std::chrono::system_clock;

    // Reads the offset of the wall clock from the steady clock.
    void sample()
    {
        // The steady clock first: the wall-clock times come out no earlier
        // than the moments they stand for.
        const Steady::time_point steady = Steady::now();
        offset_ = Wall::now().time_since_epoch()
            - std::chrono::duration_cast<Wall::duration>(steady.time_since_epoch());
    }
    void set(Steady::time_point moment) { moment_ = moment; }

    Steady::time_point steady() const { return moment_; }
    Wall::time_point wall() const
    {
        return Wall::time_point(
            std::chrono::duration_cast<Wall::duration>(moment_.time_since_epoch()) + offset_);
    }
    // The wall clock in ms since 1970-01-01.
    int64_t wall_ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(wall().time_since_epoch()).count();
    }

private:
    Steady::time_point moment_ = Steady::now();
    Wall::duration offset_ {};
};

} // namespace Sarvik
