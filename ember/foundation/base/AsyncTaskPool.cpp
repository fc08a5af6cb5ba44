/*
 * Runs background work on one of three worker threads, chosen by task kind, and hands completions
 * back to the main thread. Each worker owns a queue, a mutex, a condition variable and a thread:
 * enqueue pushes a job and wakes the thread, and run pops the job, executes it, then posts the
 * callback to the scheduler's main-loop queue. The singleton gives its workers the scheduler set
 * before it was made, so setMainLoopScheduler must come before the first getInstance.
 */
#include "ember/foundation/base/AsyncTaskPool.h"

#include "ember/foundation/scheduler/Scheduler.h"
#include "host/app/ProcessState.h"

#include <new>
#include <utility>

namespace ember {

namespace {
AsyncTaskPool* sharedPool = nullptr;
Scheduler* mainLoopScheduler = nullptr;
} // namespace

// ---- worker ----------------------------------------------------------------

AsyncTaskPool::Worker::Worker(Scheduler* scheduler) : scheduler_(scheduler) {
    // Started in the body, so every other member exists before run touches it.
    thread_ = std::thread(&Worker::run, this);
}

AsyncTaskPool::Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // Swapping with an empty queue discards pending jobs without running them; only a job
        // already popped by run completes.
        std::queue<Job>().swap(jobs_);
    }
    wakeUp_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AsyncTaskPool::Worker::enqueue(TaskCallback callback, void* callbackParam, Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        jobs_.push(Job{std::move(task), std::move(callback), callbackParam});
    }
    wakeUp_.notify_one();
}

void AsyncTaskPool::Worker::dropQueued() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::queue<Job>().swap(jobs_);
}

void AsyncTaskPool::Worker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate guards against spurious wakeups and returns at once if work was queued
            // before the wait.
            wakeUp_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop();
        }
        // Runs outside the lock, so a long task never blocks enqueue or dropQueued.
        if (job.task) job.task();
        if (!job.callback || !scheduler_) continue;
        // Posted under the lock so a pool being torn down drops every
        // completion, finished task or not. The scheduler runs its queue
        // outside its own lock, so the order of the two locks never flips.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        TaskCallback callback = std::move(job.callback);
        void* param = job.callbackParam;
        scheduler_->performFunctionInMainLoop([callback, param] { callback(param); });
    }
}

// ---- pool ------------------------------------------------------------------

AsyncTaskPool* AsyncTaskPool::getInstance() {
    if (!sharedPool) {
        sharedPool = new (std::nothrow) AsyncTaskPool(mainLoopScheduler);
        // Registered only on success; a failed allocation leaves sharedPool null, and the next
        // call tries again.
        if (sharedPool) host::ProcessState::add("ember.AsyncTaskPool", &AsyncTaskPool::destroyInstance);
    }
    return sharedPool;
}

void AsyncTaskPool::setMainLoopScheduler(Scheduler* scheduler) {
    mainLoopScheduler = scheduler;
}

void AsyncTaskPool::destroyInstance() {
    host::ProcessState::remove("ember.AsyncTaskPool");
    delete sharedPool;
    sharedPool = nullptr;
}

bool AsyncTaskPool::hasInstance() {
    return sharedPool != nullptr;
}

AsyncTaskPool::AsyncTaskPool(Scheduler* scheduler) {
    for (Worker*& worker : workers_)
        worker = new (std::nothrow) Worker(scheduler);
}

AsyncTaskPool::~AsyncTaskPool() {
    for (int i = kWorkerCount - 1; i >= 0; --i) {
        delete workers_[i];
        workers_[i] = nullptr;
    }
}

AsyncTaskPool::Worker* AsyncTaskPool::workerFor(TaskType type) {
    int index = static_cast<int>(type);
    // TASK_IO, TASK_NETWORK and TASK_OTHER map to indexes 0, 1 and 2; any other value cast into
    // the enum gives null.
    if (index < 0 || index >= kWorkerCount) return nullptr;
    return workers_[index];
}

void AsyncTaskPool::stopTasks(TaskType type) {
    if (Worker* worker = workerFor(type)) worker->dropQueued();
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallback callback, void* callbackParam, Task task) {
    if (Worker* worker = workerFor(type)) {
        worker->enqueue(std::move(callback), callbackParam, std::move(task));
    }
}

} // namespace ember
