#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

namespace exameval {

// An allocator for the few arrays that grow to tens of megabytes and are read
// at random (the roster's exams, the conflict graph's index): it asks the
// kernel for transparent huge pages, which saves most page faults and TLB
// misses. Small arrays go to the ordinary allocator. Where huge pages are off,
// the hint does nothing.
//
// Elements made without a value are left uninitialised (for the trivial types
// stored here): `LargeVector<T> v(n)` costs no pass over memory, so that the
// threads that fill an array are the first to touch its pages, and none is
// written twice.
template <class T>
class HugePageAllocator {
 public:
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  explicit HugePageAllocator(const HugePageAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kThreshold) return std::allocator<T>{}.allocate(n);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Raw memory is what an allocator hands out: the one place that may.
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory == nullptr) throw std::bad_alloc();
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t n) noexcept {
    if (n * sizeof(T) < kThreshold) {
      std::allocator<T>{}.deallocate(memory, n);
    } else {
      std::free(memory);  // NOLINT(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
    }
  }

  template <class U>
  void construct(U* element) noexcept {
    ::new (static_cast<void*>(element)) U;
  }
  template <class U, class... Args>
  void construct(U* element, Args&&... args) {
    std::construct_at(element, std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const HugePageAllocator<U>& /*other*/) const noexcept {
    return true;
  }

 private:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kThreshold = std::size_t{4} << 20;
};

template <class T>
using LargeVector = std::vector<T, HugePageAllocator<T>>;

// The same policy as a memory resource, as the upstream of an arena that many
// small lists share (the conflict graph's).
class HugePageResource : public std::pmr::memory_resource {
 public:
  static HugePageResource& instance() {
    static HugePageResource resource;
    return resource;
  }

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (bytes < kThreshold || alignment > kHugePage) {
      return ::operator new (bytes, std::align_val_t{alignment});
    }
    return HugePageAllocator<std::byte>{}.allocate(bytes);
  }
  void do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) override {
    if (bytes < kThreshold || alignment > kHugePage) {
      // Unsized: clang provides sized deallocation only with -fsized-deallocation.
      ::operator delete (memory, std::align_val_t{alignment});
    } else {
      HugePageAllocator<std::byte>{}.deallocate(static_cast<std::byte*>(memory), bytes);
    }
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  static constexpr std::size_t kThreshold = std::size_t{4} << 20;
};

}  // namespace exameval
