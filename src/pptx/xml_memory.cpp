#include "xml_memory.hpp"

#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace velmora::pptx {
namespace {

std::atomic<size_t> in_use{0};

// In front of each block: its size, for the count when it is freed.
constexpr size_t header = alignof(std::max_align_t);

void* counted_allocate(size_t size)
{
    size_t before = in_use.load();
    do {
        if (size > max_xml_memory - before)
            return nullptr;
    } while (!in_use.compare_exchange_weak(before, before + size));
    auto* block = static_cast<unsigned char*>(std::malloc(header + size));
    if (!block) {
        in_use -= size;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + header;
}

void counted_deallocate(void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - header;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    in_use -= size;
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

} // namespace velmora::pptx
