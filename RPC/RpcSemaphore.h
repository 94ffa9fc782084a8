#pragma once
// Named POSIX semaphores (sem_open; visible as /dev/shm/sem.<name>).
// Failures other than an interrupted call (retried) and a try or timed wait
// that finds no count are thrown as boost::interprocess::interprocess_exception.

#include <string>
#include <semaphore.h>

class RpcNamedSemaphore {
public:
    enum class Mode { CreateExclusive, OpenExisting };

    // A name without a leading "/" gets one. Created with count 0, mode 0600.
    RpcNamedSemaphore(Mode mode, const std::string& name);
    ~RpcNamedSemaphore();
    RpcNamedSemaphore(const RpcNamedSemaphore&) = delete;
    RpcNamedSemaphore& operator=(const RpcNamedSemaphore&) = delete;

    void post();
    void wait();
    bool try_wait();
    bool timed_wait(int milliseconds); // steady clock
    const std::string& name() const { return name_; }

    // Removes the name; a name that does not exist is not an error.
    static void remove(const std::string& name);

private:
    std::string name_;
    sem_t* sem_ = SEM_FAILED;
};
