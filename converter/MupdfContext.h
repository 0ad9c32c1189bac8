#pragma once
#include "MupdfHandle.h"

#include <atomic>
#include <cstddef>
#include <mutex>

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv {

// MuPDF's allocator with a ceiling: allocations that would take the total past the limit
// fail, which MuPDF reports as an error instead of the machine running out of memory
// (decompression bombs, huge pages). MuPDF first empties its store and retries.
class MemoryCap {
public:
    explicit MemoryCap(size_t limitBytes);
    fz_alloc_context *allocator() { return &m_alloc; }
    size_t limit() const { return m_limit; }
    size_t inUse() const { return m_inUse.load(); }
    size_t refusals() const { return m_refusals.load(); }

private:
    static void *allocate(void *self, size_t size);
    static void *reallocate(void *self, void *old, size_t size);
    static void release(void *self, void *ptr);
    bool reserve(size_t size);
    size_t m_limit;
    std::atomic<size_t> m_inUse{0};
    std::atomic<size_t> m_refusals{0};
    fz_alloc_context m_alloc;
};

// The base context of a run: capped allocator, lock callbacks so that worker threads can
// work on clones (fz_clone_context), and the document handlers.
class MupdfContext {
public:
    // Without worker threads MuPDF takes no locks (a tenth of the CPU time of reading text, which
    // allocates in small pieces), and fz_clone_context refuses to clone.
    enum class Threads { Workers, MainOnly };
    explicit MupdfContext(size_t memoryLimitBytes, Threads threads = Threads::Workers);
    MupdfContext(const MupdfContext &) = delete;
    MupdfContext &operator=(const MupdfContext &) = delete;

    fz_context *get() const { return m_ctx.get(); }
    const MemoryCap &cap() const { return m_cap; }

private:
    static void lock(void *user, int lock);
    static void unlock(void *user, int lock);
    std::mutex m_mutexes[FZ_LOCK_MAX];
    fz_locks_context m_locks;
    MemoryCap m_cap;
    ContextPtr m_ctx; // last: dropped before the cap and the locks it uses
};

// The default memory cap: PDFBATCH_MEMORY_MB when set, else half the physical memory,
// at most 4 GiB.
size_t defaultMemoryLimit();

} // namespace conv
