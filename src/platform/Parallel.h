#pragma once
// Splits a large job over the processor's cores for the few places where one
// core cannot keep up with memory (reading a very large file).

#include <cstddef>
#include <functional>

namespace parallel {

// The most parts a job is split into.
constexpr size_t MaxParts = 8;

// How many parts a job over `bytes` bytes is worth: one for each `grain`
// bytes, at most one per core and at most MaxParts.
size_t PartsFor(size_t bytes, size_t grain);

// Runs work(0) ... work(parts - 1), each on a thread of its own (part 0 on
// the calling thread), and returns when all are done. When a thread cannot
// be started its part runs on the calling thread. `work` must not throw.
void Run(size_t parts, const std::function<void(size_t part)>& work);

}  // namespace parallel
