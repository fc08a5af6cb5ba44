#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace ember {

class Scheduler;

// Three worker threads, one per kind of task. A task runs on its worker;
// its completion callback then runs on the main thread through the
// scheduler's main-loop queue.
class AsyncTaskPool {
public:
    enum class TaskType { TASK_IO = 0, TASK_NETWORK = 1, TASK_OTHER = 2 };

    using Task = std::function<void()>;
    using TaskCallback = std::function<void(void*)>;

    // Main thread only: the pool is bound to the scheduler installed when it
    // is made (the director installs its own).
    static AsyncTaskPool* getInstance();
    // The scheduler whose main-loop queue runs the completions of a pool made
    // from now on; null (the default) drops them. Main thread only.
    static void setMainLoopScheduler(Scheduler* scheduler);
    // Stops the workers (queued work is dropped, a running task finishes)
    // and frees the pool. Without a pool it does nothing, however often.
    static void destroyInstance();
    static bool hasInstance();

    // Drops the tasks of that kind not yet started.
    void stopTasks(TaskType type);
    // Queues task on the worker of that kind; when it has run, callback(param)
    // is queued for the main thread. Either may be empty.
    void enqueue(TaskType type, TaskCallback callback, void* callbackParam, Task task);

    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

private:
    class Worker {
    public:
        explicit Worker(Scheduler* scheduler);
        ~Worker(); // stops and joins

        void enqueue(TaskCallback callback, void* callbackParam, Task task);
        void dropQueued();

    private:
        struct Job {
            Task task;
            TaskCallback callback;
            void* callbackParam;
        };

        void run();

        Scheduler* scheduler_; // outlives the pool: the director frees the pool first
        std::queue<Job> jobs_;
        std::mutex mutex_;
        std::condition_variable wakeUp_;
        bool stop_ = false;
        std::thread thread_; // last: started once the rest is ready
    };

    static constexpr int kWorkerCount = 3;

    explicit AsyncTaskPool(Scheduler* scheduler);
    ~AsyncTaskPool();

    Worker* workerFor(TaskType type);

    Worker* workers_[kWorkerCount] = {};
};

} // namespace ember
