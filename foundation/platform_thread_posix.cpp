// Threads on POSIX: pthreads; the processor count honours the process's affinity mask.
#include "platform_thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <new>

namespace platform {
namespace {

// The header reserves fixed byte rooms so that it needs no pthread header; these stop the build
// when a system object would not fit its room or its alignment.
static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= alignof(void*), "mutex fits its room");
static_assert(sizeof(pthread_cond_t) <= 64 && alignof(pthread_cond_t) <= alignof(void*), "condition fits its room");
static_assert(sizeof(pthread_t) <= 16 && alignof(pthread_t) <= alignof(void*), "thread fits its room");

// Valid only after the constructor has placed the object in the room with placement new.
pthread_mutex_t* mutexIn(unsigned char* state) { return reinterpret_cast<pthread_mutex_t*>(state); }
pthread_cond_t* conditionIn(unsigned char* state) { return reinterpret_cast<pthread_cond_t*>(state); }
pthread_t* threadIn(unsigned char* state) { return reinterpret_cast<pthread_t*>(state); }

// pthread_create passes a single pointer, so the entry and its argument travel together in one
// heap block.
struct Start {
    Thread::Entry entry;
    void* argument;
};

// The block is copied and freed before entry runs, so it is released even while a long-running
// entry is still working; once creation succeeds, the new thread owns it.
void* run(void* start) {
    const Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.entry(s.argument);
    return nullptr;
}

}  // namespace

Mutex::Mutex() { pthread_mutex_init(new (state_) pthread_mutex_t, nullptr); }
Mutex::~Mutex() { pthread_mutex_destroy(mutexIn(state_)); }
void Mutex::lock() { pthread_mutex_lock(mutexIn(state_)); }
void Mutex::unlock() { pthread_mutex_unlock(mutexIn(state_)); }

Condition::Condition() { pthread_cond_init(new (state_) pthread_cond_t, nullptr); }
Condition::~Condition() { pthread_cond_destroy(conditionIn(state_)); }
void Condition::wait(Mutex& mutex) { pthread_cond_wait(conditionIn(state_), mutexIn(mutex.state_)); }
void Condition::notifyOne() { pthread_cond_signal(conditionIn(state_)); }
void Condition::notifyAll() { pthread_cond_broadcast(conditionIn(state_)); }

Thread::~Thread() { join(); }

bool Thread::start(Entry entry, void* argument) {
    // A second start while one is running gives false; after join, started_ is false again and the
    // object may start another thread.
    if (started_) return false;
    Start* start = new (std::nothrow) Start{entry, argument};
    if (start == nullptr) return false;
    if (pthread_create(new (state_) pthread_t, nullptr, run, start) != 0) {
        // Creation failed, so the block never reached a thread and is freed here.
        delete start;
        return false;
    }
    started_ = true;
    return true;
}

// A repeated call does nothing, and the destructor calls it, so a Thread leaving scope waits for
// its entry to return.
void Thread::join() {
    if (!started_) return;
    pthread_join(*threadIn(state_), nullptr);
    started_ = false;
}

uint32_t logicalProcessors() {
    cpu_set_t set;
    // The affinity mask counts only processors the process may use, so 4 allowed out of 16 gives
    // 4; the online count, then 1, are fallbacks.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return uint32_t(count);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? uint32_t(online) : 1;
}

}  // namespace platform
