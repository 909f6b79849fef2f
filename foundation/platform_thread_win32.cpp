// Threads on Windows: kernel threads, slim reader/writer locks used exclusively, and condition
// variables; nothing from a thread library, so the self-extractor stays small and self-contained.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform_thread.h"

#include <new>

namespace platform {
namespace {

// As on POSIX, the build stops when a system object would not fit its fixed room.
static_assert(sizeof(SRWLOCK) <= 64, "lock fits its room");
static_assert(sizeof(CONDITION_VARIABLE) <= 64, "condition fits its room");
static_assert(sizeof(HANDLE) <= 16, "thread fits its room");

SRWLOCK* lockIn(unsigned char* state) { return reinterpret_cast<SRWLOCK*>(state); }
CONDITION_VARIABLE* conditionIn(unsigned char* state) { return reinterpret_cast<CONDITION_VARIABLE*>(state); }
HANDLE* handleIn(unsigned char* state) { return reinterpret_cast<HANDLE*>(state); }

struct Start {
    Thread::Entry entry;
    void* argument;
};

// Same ownership as on POSIX: the block is copied and freed before entry runs.
DWORD WINAPI run(LPVOID start) {
    const Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.entry(s.argument);
    return 0;
}

}  // namespace

Mutex::Mutex() { InitializeSRWLock(new (state_) SRWLOCK); }
// Slim locks and condition variables need no destroy call, so both destructors are empty.
Mutex::~Mutex() {}
void Mutex::lock() { AcquireSRWLockExclusive(lockIn(state_)); }
void Mutex::unlock() { ReleaseSRWLockExclusive(lockIn(state_)); }

Condition::Condition() { InitializeConditionVariable(new (state_) CONDITION_VARIABLE); }
Condition::~Condition() {}
// Flags 0 wait in exclusive mode, matching lock(); the infinite timeout means no return for time
// alone.
void Condition::wait(Mutex& mutex) { SleepConditionVariableSRW(conditionIn(state_), lockIn(mutex.state_), INFINITE, 0); }
void Condition::notifyOne() { WakeConditionVariable(conditionIn(state_)); }
void Condition::notifyAll() { WakeAllConditionVariable(conditionIn(state_)); }

Thread::~Thread() { join(); }

bool Thread::start(Entry entry, void* argument) {
    if (started_) return false;
    Start* start = new (std::nothrow) Start{entry, argument};
    if (start == nullptr) return false;
    HANDLE handle = CreateThread(nullptr, 0, run, start, 0, nullptr);
    if (handle == nullptr) {
        delete start;
        return false;
    }
    *new (state_) HANDLE = handle;
    started_ = true;
    return true;
}

void Thread::join() {
    if (!started_) return;
    WaitForSingleObject(*handleIn(state_), INFINITE);
    // Closed right after the wait and started_ cleared, so the handle is closed exactly once.
    CloseHandle(*handleIn(state_));
    started_ = false;
}

uint32_t logicalProcessors() {
    // Counts the active processors of every processor group, not the affinity mask; a count of 0
    // becomes 1.
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? uint32_t(count) : 1;
}

}  // namespace platform
