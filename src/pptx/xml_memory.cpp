#include "xml_memory.hpp"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Under AddressSanitizer every block stays a block of its own, so that overruns are caught at its edge.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_XML_BLOCKS_ALONE
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VELMORA_XML_BLOCKS_ALONE
#endif
#endif

namespace velmora::pptx {
namespace {

std::atomic<size_t> in_use{0};

// Blocks up to 1 MiB (pugixml's 32 KiB pages, most slides' text) are cut from chunks of 8 MiB that the kernel may
// back with 2 MiB pages: a large deck's XML touches hundreds of megabytes once, and faulting them in 4 KiB at a
// time cost a third of the package's load and save. A chunk goes back when its last block is freed.
#ifdef VELMORA_XML_BLOCKS_ALONE
constexpr bool blocks_alone = true;
#else
constexpr bool blocks_alone = false;
#endif
constexpr size_t chunk_bytes = 8u << 20;
constexpr size_t huge_page = 2u << 20;
constexpr size_t largest_in_chunk = 1u << 20;

struct chunk
{
    size_t live = 0; // blocks not yet freed
    size_t used = 0; // bytes handed out, this header included
};

// In front of each block: its chunk (none for a block of its own) and its size, for the count.
struct block_header
{
    chunk* owner;
    size_t size;
};
constexpr size_t alignment = alignof(std::max_align_t);
constexpr size_t round_up(size_t value, size_t to)
{
    return (value + to - 1) / to * to;
}
constexpr size_t header = round_up(sizeof(block_header), alignment);
constexpr size_t first_block = round_up(sizeof(chunk), alignment);

void* map_chunk()
{
#ifdef __linux__
    const size_t span = chunk_bytes + huge_page;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = round_up(raw, huge_page);
    if (start > raw)
        munmap(mapped, start - raw);
    if (raw + span > start + chunk_bytes)
        munmap(reinterpret_cast<void*>(start + chunk_bytes), raw + span - start - chunk_bytes);
    madvise(reinterpret_cast<void*>(start), chunk_bytes, MADV_HUGEPAGE); // a hint: 4 KiB pages work too
    return reinterpret_cast<void*>(start);
#else
    return std::malloc(chunk_bytes);
#endif
}

void unmap_chunk(chunk* unused)
{
#ifdef __linux__
    munmap(unused, chunk_bytes);
#else
    std::free(unused);
#endif
}

std::mutex chunks_mutex;
chunk* current_chunk = nullptr;
size_t chunks_held = 0;

// A block of `bytes` (header included) from the current chunk, or a new one; null when no memory is left.
unsigned char* cut_from_chunk(size_t bytes, chunk*& owner)
{
    std::lock_guard<std::mutex> lock(chunks_mutex);
    if (!current_chunk || current_chunk->used + bytes > chunk_bytes) {
        void* memory = map_chunk();
        if (!memory)
            return nullptr;
        ++chunks_held;
        // The chunk left behind goes back when its last block is freed (it has live blocks, or it would be reused).
        current_chunk = new (memory) chunk{0, first_block};
    }
    owner = current_chunk;
    unsigned char* block = reinterpret_cast<unsigned char*>(current_chunk) + current_chunk->used;
    current_chunk->used += bytes;
    ++current_chunk->live;
    return block;
}

void give_back_to_chunk(chunk* owner)
{
    std::lock_guard<std::mutex> lock(chunks_mutex);
    if (--owner->live > 0)
        return;
    if (owner == current_chunk) {
        owner->used = first_block;
    } else {
        unmap_chunk(owner);
        --chunks_held;
    }
}

void* counted_allocate(size_t size)
{
    size_t before = in_use.load();
    do {
        if (size > max_xml_memory - before)
            return nullptr;
    } while (!in_use.compare_exchange_weak(before, before + size));
    const size_t bytes = round_up(header + size, alignment);
    chunk* owner = nullptr;
    unsigned char* block = nullptr;
    if (!blocks_alone && bytes <= largest_in_chunk)
        block = cut_from_chunk(bytes, owner);
    else
        block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block) {
        in_use -= size;
        return nullptr;
    }
    const block_header front{owner, size};
    std::memcpy(block, &front, sizeof front);
    return block + header;
}

void counted_deallocate(void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - header;
    block_header front{};
    std::memcpy(&front, block, sizeof front);
    in_use -= front.size;
    if (front.owner)
        give_back_to_chunk(front.owner);
    else
        std::free(block);
}

} // namespace

void count_xml_memory()
{
    static const bool installed = [] {
        pugi::set_memory_management_functions(counted_allocate, counted_deallocate);
        return true;
    }();
    (void)installed;
}

// Before main: a document allocated by pugixml's own allocator and freed by ours would corrupt the heap.
[[maybe_unused]] const bool counting_from_the_start = (count_xml_memory(), true);

size_t xml_memory_in_use()
{
    return in_use.load();
}

size_t xml_memory_chunks_held()
{
    std::lock_guard<std::mutex> lock(chunks_mutex);
    return chunks_held;
}

} // namespace velmora::pptx
