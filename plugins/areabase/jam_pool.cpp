#include "plugins/areabase/jam_pool.h"

#include <algorithm>

namespace korvina::jam {

WorkPool::WorkPool(unsigned threads) : max_(std::max(threads, 1u)) {}

WorkPool::~WorkPool() {
    // Each thread is asked to stop, runs out the queue and is joined.
    for (std::jthread& t : threads_)
        t.request_stop();
    threads_.clear();
}

unsigned WorkPool::DefaultThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void WorkPool::Submit(std::function<void()> work) {
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        more = idle_ == 0 && threads_.size() < max_;
    }
    if (more)
        threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
    wake_.notify_one();
}

void WorkPool::Work(std::stop_token stop) {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            const bool got = wake_.wait(lock, stop, [this] { return !queue_.empty(); });
            --idle_;
            if (!got)
                return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

}  // namespace korvina::jam
