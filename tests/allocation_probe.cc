/*
 * Records the largest size requested through the replaced global operator new and array new, in
 * their throwing and nothrow forms, for tests to read. Every form calls Allocate, which raises one
 * shared atomic maximum and then calls malloc, and every delete calls free. A test calls
 * ResetLargestAllocation, does its work, then reads LargestAllocation.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zun::testing {
namespace {

std::atomic<size_t> largest{0};

void* Allocate(size_t n) {
  size_t seen = largest.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads `seen`, so the loop ends once the maximum is at least
  // n or the store succeeds. With 100 stored and n = 40, no store happens at all.
  while (n > seen && !largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
  }
  // malloc(0) may return null, which would make the throwing forms raise bad_alloc, so a zero-byte
  // request asks for one byte.
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

void ResetLargestAllocation() { largest.store(0); }
size_t LargestAllocation() { return largest.load(); }

}  // namespace zun::testing

// Every form of the plain operators, so that new and delete stay one malloc/free pair (the
// sanitizer build checks that they match).
void* operator new(size_t n) {
  if (void* p = zun::testing::Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = zun::testing::Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return zun::testing::Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return zun::testing::Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
