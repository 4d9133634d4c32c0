/*
 * Replaces read, fread, readdir and readdir64 with versions that sleep in 5 ms steps while their
 * descriptor is held, and then call the next definition found by dlsym(RTLD_NEXT). A descriptor is
 * held when the last part of its /proc/self/fd link equals the name given to Hold_Reads_Of and the
 * 30-second deadline has not passed. Hold_Reads_Of sets the name and the deadline under a mutex
 * and then raises the flag. Release_Reads lowers the flag, so waiters go on within one step. Any
 * file or folder of that name is held, whatever folder it is in.
 */
#include "support/held_reads.h"

#include <QFile>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr auto Longest_Hold = std::chrono::seconds(30);

std::atomic<bool> holding{false};
std::mutex heldLock;
std::string heldName;  // guarded by heldLock
std::chrono::steady_clock::time_point heldUntil;  // guarded by heldLock

bool Is_Held(int fd)
{
    // The atomic check comes first, so that while nothing is held a read costs no readlink and no
    // lock.
    if (!holding)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t size = readlink(link, target, sizeof target - 1);
    if (size <= 0)
        return false;
    target[size] = '\0';
    // Only the part after the last '/' is compared; for example, "/music/a.mp3" matches "a.mp3".
    const char* name = std::strrchr(target, '/');
    const std::lock_guard lock(heldLock);
    // Once the deadline passes, reads go on even if Release_Reads is never called.
    return name && heldName == name + 1 && std::chrono::steady_clock::now() < heldUntil;
}

void Wait_While_Held(int fd)
{
    while (Is_Held(fd))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

void Hold_Reads_Of(const QString& fileName)
{
    const std::lock_guard lock(heldLock);
    heldName = QFile::encodeName(fileName).toStdString();
    heldUntil = std::chrono::steady_clock::now() + Longest_Hold;
    holding = true;
}

void Release_Reads()
{
    holding = false;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
    // Looked up once, on the first call; RTLD_NEXT finds the definition that this one takes the
    // place of.
    static const auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    Wait_While_Held(fd);
    return real(fd, buffer, size);
}

// The C library's stdio reads through its own read, which no interposer reaches.
extern "C" size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    static const auto real = reinterpret_cast<size_t (*)(void*, size_t, size_t, FILE*)>(dlsym(RTLD_NEXT, "fread"));
    Wait_While_Held(fileno(stream));
    return real(buffer, size, count, stream);
}

// A folder's names come through readdir (or readdir64, where the program reads
// with 64-bit offsets); declared here, as <dirent.h> may name one for the other.
extern "C" {
struct __dirstream;
int dirfd(__dirstream* dir);

void* readdir(__dirstream* dir)
{
    static const auto real = reinterpret_cast<void* (*)(__dirstream*)>(dlsym(RTLD_NEXT, "readdir"));
    Wait_While_Held(dirfd(dir));
    return real(dir);
}

void* readdir64(__dirstream* dir)
{
    static const auto real = reinterpret_cast<void* (*)(__dirstream*)>(dlsym(RTLD_NEXT, "readdir64"));
    Wait_While_Held(dirfd(dir));
    return real(dir);
}
}
