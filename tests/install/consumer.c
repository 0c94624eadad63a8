/* Links against the installed filter and asks it for its format identifier. */
#include <sdwfilter.h>
#include <stdio.h>

int main(void) {
    uint16_t identifier = 0;
    if (VwGetInfo(&identifier, 7) != 1 || identifier != 1165) return 1;
    puts("installed filter ok");
    return 0;
}
