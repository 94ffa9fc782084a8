/* A tiny library whose load and unload show in the environment variable
   named by TESTLIB_TAG, so a test can see when it is really opened and closed. */
#include <stdlib.h>

#define STR2(x) #x
#define STR(x) STR2(x)

__attribute__((constructor)) static void testlib_loaded(void) { setenv(STR(TESTLIB_TAG), "loaded", 1); }
__attribute__((destructor)) static void testlib_unloaded(void) { setenv(STR(TESTLIB_TAG), "unloaded", 1); }

__attribute__((visibility("default"))) int testlib_answer(void) { return 42; }
