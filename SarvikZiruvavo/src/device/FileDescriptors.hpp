// What the process may still open: files, sockets, pipes, serial ports, and
// the wake-up of every thread with a Qt event loop. Running out aborts the
// program where Qt makes such a thread, so what opens descriptors in the
// background (the device search, the device list) asks first and leaves
// some to the rest of the program.
#pragma once

// The descriptors the background work leaves free for what the user does
// (the window, the settings and log files, a module opened, a recording).
constexpr int fileDescriptorsKeptFree = 16;

// How many more descriptors the process may open now: its limit (the soft
// RLIMIT_NOFILE) less those open. Counted, not reserved: another thread may
// take some meanwhile. 0 when none is left to count them with; a number
// beyond any need where the system sets no limit or cannot tell.
int freeFileDescriptors();

// Whether `count` more can be opened with fileDescriptorsKeptFree left over.
bool canSpareFileDescriptors(int count);

// The most descriptors the process may hold open (the soft RLIMIT_NOFILE);
// INT_MAX where the system sets no limit or cannot tell.
int fileDescriptorLimit();
