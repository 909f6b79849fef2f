// The platform boundary for threads: a worker started on a function, a lock, a condition to wait
// on, and the number of logical processors. The Windows side uses the kernel's own threads, slim
// locks and condition variables, so that the self-extractor needs no thread library; the POSIX side
// uses pthreads. Objects are neither copied nor moved; each holds its system object in place.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();

private:
    friend class Condition;
    alignas(void*) unsigned char state_[64];
};

// Holds a mutex for the life of a scope.
class Lock {
public:
    explicit Lock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Lock() { mutex_.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Mutex& mutex_;
};

class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    // With mutex held: releases it while waiting and holds it again on return. May return without a
    // notification, so callers wait in a loop on their own condition.
    void wait(Mutex& mutex);
    void notifyOne();
    void notifyAll();

private:
    alignas(void*) unsigned char state_[64];
};

class Thread {
public:
    using Entry = void (*)(void* argument);
    Thread() = default;
    ~Thread();  // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Runs entry(argument) on a new thread. False when the system gives no thread.
    bool start(Entry entry, void* argument);
    bool running() const { return started_; }
    void join();

private:
    alignas(void*) unsigned char state_[16];
    bool started_ = false;
};

// Logical processors this process may run on; at least 1.
uint32_t logicalProcessors();

}  // namespace platform
