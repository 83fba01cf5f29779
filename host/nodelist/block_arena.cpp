#include "host/nodelist/block_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace korvina::nodelist {

void* BlockArena::Allocate(size_t size, size_t align) {
    if (!blocks_.empty()) {
        Block& b = blocks_.back();
        const size_t at = (b.used + align - 1) & ~(align - 1);
        if (at <= b.size && size <= b.size - at) {
            b.used = at + size;
            return static_cast<char*>(b.memory) + at;
        }
    }
    size_t block = kBlockSize;
    if (size > block) {
        if (size > SIZE_MAX - kBlockSize)
            throw std::bad_alloc();
        block = (size + kBlockSize - 1) / kBlockSize * kBlockSize;
    }
    // Room first, so that no block can be lost between its allocation and
    // its record.
    if (blocks_.size() == blocks_.capacity())
        blocks_.reserve(blocks_.size() * 2 + 8);
    void* memory = std::aligned_alloc(kBlockSize, block);
    if (memory == nullptr)
        throw std::bad_alloc();
    ::madvise(memory, block, MADV_HUGEPAGE);  // a hint; without it, small pages
    blocks_.push_back({memory, block, size});
    return memory;
}

void BlockArena::Clear() {
    // The first block of standard size stays for the next run: a compiler
    // that runs again (Compile pressed twice, or a fuzz target's next input)
    // does not pay for a new 2 MiB block each time.
    const bool keep = !blocks_.empty() && blocks_.front().size == kBlockSize;
    for (size_t i = keep ? 1 : 0; i < blocks_.size(); ++i)
        std::free(blocks_[i].memory);
    if (keep) {
        blocks_.resize(1);
        blocks_.front().used = 0;
    } else {
        std::vector<Block>().swap(blocks_);
    }
}

BlockArena::~BlockArena() {
    for (const Block& b : blocks_)
        std::free(b.memory);
}

}  // namespace korvina::nodelist
