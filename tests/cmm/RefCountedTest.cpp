// The intrusive reference count shared by storage and colour objects.
#include "kernel/RefCounted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Probe : Vorla::RefCounted<Vorla::MultiThreadedLocks> {
  explicit Probe(int* deaths) : deaths(deaths) {}
  // Counts destructions in the test's own variable, which outlives the object.
  ~Probe() override { ++*deaths; }
  int* deaths;
};

TEST(RefCounted, StartsAtZeroAndDiesWithTheLastHolder) {
  int deaths = 0;
  auto* raw = new Probe(&deaths);
  EXPECT_EQ(raw->useCount(), 0);
  {
    // The count lives in the object, so raw can still be asked for it while a holder exists.
    Vorla::RefPtr<Probe> a(raw);
    EXPECT_EQ(raw->useCount(), 1);
    Vorla::RefPtr<Probe> b = a;
    EXPECT_EQ(raw->useCount(), 2);
    a.reset();
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(RefCounted, CopyIsANewObjectWithoutHolders) {
  int deaths = 0;
  Vorla::RefPtr<Probe> a(new Probe(&deaths));
  // A stack object that no RefPtr may adopt; neither copying nor assigning carries the count over.
  Probe copy(*a);
  EXPECT_EQ(copy.useCount(), 0);
  copy = *a;
  EXPECT_EQ(a->useCount(), 1);
  EXPECT_EQ(copy.useCount(), 0);
}

TEST(RefCounted, CountsAtomicallyAcrossThreads) {
  int deaths = 0;
  Vorla::RefPtr<Probe> a(new Probe(&deaths));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([a] {
      for (int i = 0; i < 20000; ++i) {
        Vorla::RefPtr<Probe> local = a;
      }
    });
  for (auto& t : threads) t.join();
  // The threads' captured holders are gone after the joins, so one lost update among 160000 copies
  // would show here.
  EXPECT_EQ(a->useCount(), 1);
  a.reset();
  EXPECT_EQ(deaths, 1);
}

} // namespace
