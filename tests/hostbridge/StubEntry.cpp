// A filter entry for tests of the bridge alone: every selector succeeds and
// leaves the data word alone.

#include "hostbridge/FilterEntry.h"

void slave_ENTRYPOINT(int16, FilterRecord*, intptr_t*, int16* result)
{
    if (result)
        *result = 0;
}
