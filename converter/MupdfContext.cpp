/*
 * Gives MuPDF an allocator with a byte budget and a context that runs on it. MuPDF calls the
 * static allocator and lock functions with the owning object as user pointer, so that object must
 * stay at its address while the context lives. Allocation charges an atomic counter before
 * touching the heap and release gives the charge back, so threads can share one budget.
 */
#include "MupdfContext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "ConvError.h"

namespace conv {
namespace {
// Each block carries its size in front, so that free and realloc can account for it.
constexpr size_t kHeader = alignof(std::max_align_t);
} // namespace

MemoryCap::MemoryCap(size_t limitBytes) : m_limit(limitBytes)
{
    m_alloc = {this, &MemoryCap::allocate, &MemoryCap::reallocate, &MemoryCap::release};
}

// The first test keeps m_limit - size from wrapping. With a limit of 100 and 70 in use, a request
// for 40 is refused because 70 > 60.
bool MemoryCap::reserve(size_t size)
{
    size_t used = m_inUse.load(std::memory_order_relaxed);
    // A failed exchange reloads used, so the limit is checked again against the current total.
    do {
        if (size > m_limit || used > m_limit - size) {
            m_refusals.fetch_add(1);
            return false;
        }
    } while (!m_inUse.compare_exchange_weak(used, used + size));
    return true;
}

void *MemoryCap::allocate(void *self, size_t size)
{
    auto *cap = static_cast<MemoryCap *>(self);
    if (size > SIZE_MAX - kHeader || !cap->reserve(size))
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block) {
        // The heap failed, not the limit: the charge goes back and no refusal is counted.
        cap->m_inUse.fetch_sub(size);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void *MemoryCap::reallocate(void *self, void *old, size_t size)
{
    if (!old)
        return allocate(self, size);
    if (size == 0) {
        release(self, old);
        return nullptr;
    }
    auto *cap = static_cast<MemoryCap *>(self);
    auto *block = static_cast<unsigned char *>(old) - kHeader;
    size_t oldSize;
    std::memcpy(&oldSize, block, sizeof oldSize);
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    // Only the growth is charged, before realloc: 100 to 160 bytes reserves 60. On refusal the old
    // block and its charge stay valid.
    if (size > oldSize && !cap->reserve(size - oldSize))
        return nullptr;
    auto *grown = static_cast<unsigned char *>(std::realloc(block, size + kHeader));
    if (!grown) {
        if (size > oldSize)
            cap->m_inUse.fetch_sub(size - oldSize);
        return nullptr;
    }
    // A shrink is credited only once realloc has succeeded.
    if (size < oldSize)
        cap->m_inUse.fetch_sub(oldSize - size);
    std::memcpy(grown, &size, sizeof size);
    return grown + kHeader;
}

void MemoryCap::release(void *self, void *ptr)
{
    if (!ptr)
        return;
    auto *cap = static_cast<MemoryCap *>(self);
    auto *block = static_cast<unsigned char *>(ptr) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    cap->m_inUse.fetch_sub(size);
    std::free(block);
}

MupdfContext::MupdfContext(size_t memoryLimitBytes, Threads threads) : m_cap(memoryLimitBytes)
{
    m_locks = {this, &MupdfContext::lock, &MupdfContext::unlock};
    m_ctx.reset(fz_new_context(m_cap.allocator(), threads == Threads::Workers ? &m_locks : nullptr, 64 << 20));
    if (!m_ctx)
        throw ConvError(ExitFailed, "cannot start the PDF engine (out of memory)");
    fz_context *ctx = m_ctx.get();
    // MuPDF's own warnings would duplicate ours or mean nothing to a user.
    fz_set_warning_callback(ctx, [](void *, const char *) {}, nullptr);
    fz_set_error_callback(ctx, [](void *, const char *) {}, nullptr);
    try {
        fzCall(ctx, [&] { fz_register_document_handlers(ctx); });
    } catch (const MupdfError &) {
        throw ConvError(ExitFailed, "cannot start the PDF engine");
    }
}

void MupdfContext::lock(void *user, int lock)
{
    static_cast<MupdfContext *>(user)->m_mutexes[lock].lock();
}

void MupdfContext::unlock(void *user, int lock)
{
    static_cast<MupdfContext *>(user)->m_mutexes[lock].unlock();
}

size_t defaultMemoryLimit()
{
    if (const char *mb = std::getenv("PDFBATCH_MEMORY_MB")) {
        // Text that is not a number gives 0 and falls through to the default; a positive value is
        // not held to 4 GiB.
        const long long v = std::atoll(mb);
        if (v > 0)
            return size_t(v) << 20;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // 6 GiB of memory gives 3 GiB, 16 GiB gives 4, and unknown memory gives 1.
    size_t half = (pages > 0 && pageSize > 0) ? size_t(pages) * size_t(pageSize) / 2 : size_t(1) << 30;
    return std::min(half, size_t(4) << 30);
}

} // namespace conv
