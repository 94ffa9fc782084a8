#pragma once
// Intrusive reference counting shared by the storage, colour and processing
// objects.
//
// An object starts with a count of 0: it is created without an owner and the
// first holder takes the first reference. Taking a reference adds 1; dropping
// one subtracts 1, and the holder whose subtraction takes the count from 1 to
// 0 destroys the object through its virtual (deleting) destructor. Holders are
// reference pointers: `Vorla::RefPtr<T>` (a boost::intrusive_ptr), usually
// published by the users as `ptr_t`.

#include <atomic>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace Vorla {

// Locking policy: the count is one atomic signed 32-bit value changed with
// atomic increments and decrements.
struct MultiThreadedLocks {
  using Counter = std::atomic<int32_t>;

  // Returns the new count.
  static int32_t increment(Counter& c) noexcept { return c.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Returns the new count. Acquire-release so that the thread which destroys
  // the object sees every write made by the other holders.
  static int32_t decrement(Counter& c) noexcept { return c.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  static int32_t load(const Counter& c) noexcept { return c.load(std::memory_order_acquire); }
};

template <class Locks>
class RefCounted {
public:
  RefCounted() noexcept : refCount(0) {}
  // A copy is a new object: it has no holders yet.
  RefCounted(const RefCounted&) noexcept : refCount(0) {}
  // Assigning contents never changes who holds the object.
  RefCounted& operator=(const RefCounted&) noexcept { return *this; }
  virtual ~RefCounted() {}

  void addRef() const noexcept { Locks::increment(refCount); }
  // Drops one reference; destroys the object when it was the last one.
  void release() const noexcept {
    if (Locks::decrement(refCount) == 0)
      delete this;
  }
  int32_t useCount() const noexcept { return Locks::load(refCount); }

protected:
  mutable typename Locks::Counter refCount;
};

// Hooks for boost::intrusive_ptr, found by argument-dependent lookup for every
// class derived from RefCounted.
template <class Locks>
inline void intrusive_ptr_add_ref(const RefCounted<Locks>* p) noexcept { p->addRef(); }
template <class Locks>
inline void intrusive_ptr_release(const RefCounted<Locks>* p) noexcept { p->release(); }

template <class T>
using RefPtr = boost::intrusive_ptr<T>;

} // namespace Vorla
