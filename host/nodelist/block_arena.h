// Memory for a compile run: large blocks, handed out front to back and
// given back all at once (the first block is kept for the next run).
//
// A run holds every entry of every file until the listing is written, tens
// of megabytes for a weekly nodelist. Taking that in 2 MiB blocks that the
// kernel may back with huge pages saves most of the page faults that small
// pages cost, which otherwise take longer than reading the input.
#pragma once

#include <cstddef>
#include <vector>

namespace korvina::nodelist {

class BlockArena {
  public:
    static constexpr size_t kBlockSize = size_t{2} << 20;

    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena();

    // `size` contiguous bytes aligned to `align` (a power of two up to
    // alignof(max_align_t)). A request larger than what is left of the
    // current block starts a new one, of its own size when it is larger than
    // a block. Throws std::bad_alloc when the memory cannot be had.
    void* Allocate(size_t size, size_t align);
    // Gives the last `unused` bytes of the latest allocation back.
    void Trim(size_t unused) { blocks_.back().used -= unused; }
    // Forgets every allocation; keeps the first block, emptied, for reuse.
    void Clear();

    // Calls f(data, size) for the used part of every block, in order: with
    // align 1, the bytes of all allocations back to back.
    template <typename F>
    void ForEachBlock(F&& f) const {
        for (const Block& b : blocks_)
            f(static_cast<const char*>(b.memory), b.used);
    }

  private:
    struct Block {
        void* memory;
        size_t size;
        size_t used;
    };
    std::vector<Block> blocks_;
};

}  // namespace korvina::nodelist
