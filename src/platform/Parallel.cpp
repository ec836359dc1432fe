/*
 * Runs the parts of a job at once, part 0 on the calling thread and the rest on threads of their
 * own, with the caller taking over parts that get none.
 */
#include "platform/Parallel.h"

#include <thread>
#include <vector>

namespace parallel {

size_t PartsFor(size_t bytes, size_t grain) {
    size_t cores = std::thread::hardware_concurrency();
    if (cores == 0)
        cores = 1;
    // Rounds down: 10 MB with a 4 MB grain gives 2 parts.
    size_t parts = grain == 0 ? 1 : bytes / grain;
    if (parts > cores)
        parts = cores;
    if (parts > MaxParts)
        parts = MaxParts;
    return parts == 0 ? 1 : parts;
}

void Run(size_t parts, const std::function<void(size_t part)>& work) {
    std::vector<std::thread> threads;
    std::vector<size_t> left;
    try {
        threads.reserve(parts);
        left.reserve(parts);
    } catch (...) {
        for (size_t part = 0; part < parts; ++part)
            work(part);
        return;
    }
    for (size_t part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(work, part);
        } catch (...) {
            left.push_back(part);
        }
    }
    // Runs only after the threads have started, so that they overlap.
    if (parts > 0)
        work(0);
    for (size_t part : left)
        work(part);
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace parallel
