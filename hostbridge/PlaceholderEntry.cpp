// Stands in for the product's filter entry until the filter provides it:
// every selector succeeds and leaves the data word alone. Delete this file
// when the filter defines slave_ENTRYPOINT.

#include "hostbridge/FilterEntry.h"

void slave_ENTRYPOINT(int16, FilterRecord*, intptr_t*, int16* result)
{
    if (result)
        *result = 0;
}
