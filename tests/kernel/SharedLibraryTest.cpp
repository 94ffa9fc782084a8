/*
 * Checks when a library handle opens and closes its library, by watching an environment variable
 * that the test library sets to loaded or unloaded from its constructor and destructor. The state
 * helper reads that variable between steps. Inner scopes make destructors run at known points, so
 * the next line can check their effect.
 */
#include "kernel/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
std::string state(const char* tag)
{
    const char* v = std::getenv(tag);
    // An unset variable reads as empty, which matches neither loaded nor unloaded.
    return v ? v : "";
}
} // namespace

TEST(SharedLibrary, OpensLooksUpAndClosesOnce)
{
    {
        Vorla::SharedLibrary lib(TESTLIB_A_PATH);
        ASSERT_TRUE(lib.isOpen());
        EXPECT_EQ(state("TESTLIB_A"), "loaded");
        auto answer = reinterpret_cast<int (*)()>(lib.symbol("testlib_answer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(lib.symbol("no_such_symbol"), nullptr);
    }
    EXPECT_EQ(state("TESTLIB_A"), "unloaded");
}

TEST(SharedLibrary, MissingLibraryGivesNullHandleAndNullSymbols)
{
    Vorla::SharedLibrary missing("/nonexistent/libnothing.so");
    EXPECT_FALSE(missing.isOpen());
    // The process itself has malloc; an empty handle must still give null.
    EXPECT_EQ(missing.symbol("malloc"), nullptr);
    Vorla::SharedLibrary empty;
    EXPECT_EQ(empty.symbol("malloc"), nullptr);
}

TEST(SharedLibrary, MoveAssignmentClosesTheOldLibraryFirst)
{
    Vorla::SharedLibrary a(TESTLIB_A_PATH);
    {
        Vorla::SharedLibrary b(TESTLIB_B_PATH);
        ASSERT_TRUE(a.isOpen());
        ASSERT_TRUE(b.isOpen());
        EXPECT_EQ(state("TESTLIB_A"), "loaded");
        EXPECT_EQ(state("TESTLIB_B"), "loaded");

        // The old library must go here, at the assignment, not when a is destroyed.
        a = std::move(b);
        EXPECT_EQ(state("TESTLIB_A"), "unloaded");
        EXPECT_EQ(state("TESTLIB_B"), "loaded");
        EXPECT_FALSE(b.isOpen());
        EXPECT_NE(a.symbol("testlib_answer"), nullptr);
    }
    // The moved-from b was destroyed and closed nothing.
    EXPECT_EQ(state("TESTLIB_B"), "loaded");

    Vorla::SharedLibrary c(std::move(a));
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(c.isOpen());
    // Assigning an empty handle is enough to close the library c took over.
    c = Vorla::SharedLibrary();
    EXPECT_EQ(state("TESTLIB_B"), "unloaded");
}
