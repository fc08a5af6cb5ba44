/*
 * Exercises the async task pool: tasks run on worker threads kept per task kind, their callbacks
 * run only when the main loop updates the scheduler handed to the pool, and stopping a kind or
 * destroying the pool drops queued work. The fixture installs a fresh Scheduler before each test;
 * TearDown destroys the pool first and only then detaches and releases that scheduler. Tasks that
 * must stay running block on a Gate, so the test decides exactly when they end.
 */
#include "ember/foundation/base/AsyncTaskPool.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ember {
namespace {

using TaskType = AsyncTaskPool::TaskType;

// A latch the main thread opens to let a blocked task finish.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        // Every waiter wakes, and open_ stays true, so any later wait() returns at once.
        opened_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers spurious wakeups and the case where open() ran before wait().
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override { AsyncTaskPool::setMainLoopScheduler(scheduler_); }

    void TearDown() override {
        AsyncTaskPool::destroyInstance();
        AsyncTaskPool::setMainLoopScheduler(nullptr);
        scheduler_->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs the main-loop queue until done() holds; bounded so a lost
    // completion fails instead of hanging.
    template <typename Done> bool runMainLoopUntil(Done done) {
        // With a sleep of at least 1 ms per round, 20000 rounds bound the wait at roughly 20
        // seconds or more.
        for (int i = 0; i < 20000 && !done(); ++i) {
            // Queued callbacks run inside this update, on the test thread, which is why the
            // callback's thread equals the main thread.
            scheduler_->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Made anew for each test and released in TearDown.
    Scheduler* scheduler_ = new Scheduler();
};

TEST_F(AsyncTaskPoolTest, DestroyingWithoutAPoolDoesNothingHoweverOften) {
    EXPECT_FALSE(AsyncTaskPool::hasInstance());
    for (int i = 0; i < 3; ++i)
        AsyncTaskPool::destroyInstance();
    EXPECT_FALSE(AsyncTaskPool::hasInstance());
}

TEST_F(AsyncTaskPoolTest, TaskRunsOnAWorkerAndItsCallbackOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id taskThread;
    std::thread::id callbackThread;
    void* received = nullptr;
    int param = 42;

    // The arguments are the kind, the callback, the pointer handed to the callback, and then the
    // task itself.
    AsyncTaskPool::getInstance()->enqueue(
        TaskType::TASK_IO,
        [&](void* p) {
            callbackThread = std::this_thread::get_id();
            received = p;
        },
        &param, [&] { taskThread = std::this_thread::get_id(); });

    ASSERT_TRUE(runMainLoopUntil([&] { return received != nullptr; }));
    EXPECT_EQ(received, &param);
    EXPECT_NE(taskThread, mainThread);
    EXPECT_EQ(callbackThread, mainThread);
}

TEST_F(AsyncTaskPoolTest, TasksOfOneKindRunInOrder) {
    std::vector<int> order; // written by the one IO worker only
    std::atomic<int> finished{0};
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    for (int i = 0; i < 5; ++i) {
        pool->enqueue(TaskType::TASK_IO, nullptr, nullptr, [&order, &finished, i] {
            order.push_back(i);
            ++finished;
        });
    }
    // No callbacks were given, so the loop only paces the wait while the worker counts up.
    ASSERT_TRUE(runMainLoopUntil([&] { return finished.load() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(AsyncTaskPoolTest, StoppingAKindDropsItsQueuedTasksOnly) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    Gate gate;
    std::promise<void> started;
    std::atomic<int> ranAfterStop{0};
    std::atomic<bool> otherKindRan{false};

    pool->enqueue(TaskType::TASK_NETWORK, nullptr, nullptr, [&] {
        started.set_value();
        gate.wait();
    });
    pool->enqueue(TaskType::TASK_NETWORK, nullptr, nullptr, [&] { ++ranAfterStop; });
    // Waiting here means the first network task is running and no longer queued, so the stop below
    // can drop only the second one.
    started.get_future().wait();

    pool->stopTasks(TaskType::TASK_NETWORK);
    pool->enqueue(TaskType::TASK_OTHER, nullptr, nullptr, [&] { otherKindRan = true; });
    // The gate opens only after the stop, so the blocked task cannot free the worker for the
    // second task before it is dropped.
    gate.open();

    ASSERT_TRUE(runMainLoopUntil([&] { return otherKindRan.load(); }));
    AsyncTaskPool::destroyInstance(); // joins: the network worker is idle by now
    EXPECT_EQ(ranAfterStop.load(), 0);
}

TEST_F(AsyncTaskPoolTest, DestroyingDropsQueuedWorkAndTheRunningTasksCallback) {
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    Gate gate;
    std::promise<void> started;
    std::atomic<int> tasksRun{0};
    int callbacksRun = 0;

    pool->enqueue(
        TaskType::TASK_IO, [&](void*) { ++callbacksRun; }, nullptr,
        [&] {
            started.set_value();
            gate.wait();
            ++tasksRun;
        });
    // Dropping the queued task opens the gate, so the running task ends only
    // once the teardown has begun.
    struct OpenOnDrop {
        Gate* gate;
        ~OpenOnDrop() { gate->open(); }
    };
    std::shared_ptr<OpenOnDrop> opener(new OpenOnDrop{&gate});
    pool->enqueue(
        TaskType::TASK_IO, [&](void*) { ++callbacksRun; }, nullptr, [&tasksRun, opener] { ++tasksRun; });
    opener.reset();
    pool->enqueue(
        TaskType::TASK_IO, [&](void*) { ++callbacksRun; }, nullptr, [&] { ++tasksRun; });
    started.get_future().wait();

    AsyncTaskPool::destroyInstance();

    EXPECT_FALSE(AsyncTaskPool::hasInstance());
    // Only the running task finished; the two queued ones were dropped.
    EXPECT_EQ(tasksRun.load(), 1);
    scheduler_->update(0);
    // An update after destruction still runs no callback, so even the running task's callback was
    // dropped.
    EXPECT_EQ(callbacksRun, 0);
}

} // namespace
} // namespace ember
