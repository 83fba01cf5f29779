// A few threads that run work handed to them, for walks of header files
// that can go on beside the reader's own thread. Threads are started as
// work comes, up to the bound; the pool's end runs what is still queued and
// joins every thread, so nothing of it outlives its owner.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace korvina::jam {

class WorkPool {
  public:
    // At most `threads` threads (at least one).
    explicit WorkPool(unsigned threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void Submit(std::function<void()> work);

    // The processor's cores, no more than eight: the walks read files in
    // the page cache, and more threads only wait on the memory bus.
    static unsigned DefaultThreads();

  private:
    void Work(std::stop_token stop);

    unsigned max_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> queue_;  // under mutex_
    unsigned idle_ = 0;                        // under mutex_
    // Last, so that the threads end before what they use.
    std::vector<std::jthread> threads_;
};

}  // namespace korvina::jam
