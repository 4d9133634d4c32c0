#pragma once

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Work that may never end (a read that a share holds) on a thread of its own,
// waited for only a short while: a result that comes later goes to the
// receiver's thread, unless the receiver started other work, let it go or is
// gone. The thread itself is never waited for.
template <class Result>
class AwayWork {
public:
    explicit AwayWork(QObject* receiver) : receiver_(receiver) {}
    ~AwayWork() { Let_Go(); }
    AwayWork(const AwayWork&) = delete;
    AwayWork& operator=(const AwayWork&) = delete;

    // Runs `work`, the earlier work let go; its result when it comes within
    // `wait`, else none, and `late` is called with it when it comes.
    std::optional<Result> Start(std::function<Result()> work, std::chrono::milliseconds wait,
                                std::function<void(const Result&)> late)
    {
        Let_Go();
        link_ = std::make_shared<Link>();
        link_->receiver = receiver_;
        std::thread([link = link_, work = std::move(work)] {
            Result result = work();
            const std::lock_guard lock(link->lock);
            link->result = std::move(result);
            link->done.notify_all();
            if (link->late && link->receiver)
                QMetaObject::invokeMethod(
                    link->receiver,
                    [link] {
                        std::function<void(const Result&)> late;
                        {
                            const std::lock_guard lock(link->lock);
                            if (!link->receiver)
                                return;
                            late = link->late;
                        }
                        late(*link->result);
                    },
                    Qt::QueuedConnection);
        }).detach();
        std::unique_lock lock(link_->lock);
        if (link_->done.wait_for(lock, wait, [&] { return link_->result.has_value(); }))
            return link_->result;
        link_->late = std::move(late);
        return std::nullopt;
    }

    void Let_Go()
    {
        if (!link_)
            return;
        const std::shared_ptr<Link> link = std::move(link_);
        const std::lock_guard lock(link->lock);
        link->receiver = nullptr;
    }

private:
    struct Link {
        std::mutex lock;
        std::condition_variable done;
        QObject* receiver = nullptr;  // none once let go
        std::optional<Result> result;
        std::function<void(const Result&)> late;  // set once the wait is over
    };

    QObject* receiver_;
    std::shared_ptr<Link> link_;
};
