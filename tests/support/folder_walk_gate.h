#pragma once

// Holds a folder add's listing where it is until released (through
// Set_Folder_Walk_Hook), as a share that stops answering would.

#include <chrono>
#include <condition_variable>
#include <mutex>

class FolderWalkGate {
public:
    void Hold()
    {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        // Let go in the end, so a listing that is waited for still ends.
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
        held_ = false;
    }
    bool Wait_Held()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
    }
    bool Held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};
