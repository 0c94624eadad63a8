/* SPDX-License-Identifier: MIT */
/* The public header compiles as C99 and its entry points link from C. */
#include <stdio.h>
#include <string.h>

#include "sdwfilter.h"

/* Calls the library from C and returns 1, 2 or 3 for the first check that fails, 0 when all pass. */
static int32_t count_chars(uint32_t code, VwUser user1, VwUser user2) {
    (void)code;
    (void)user2;
    ++*(int *)user1;
    return 0;
}

int main(void) {
    VwFunc table[VW_ENTRY_TABLE_SLOTS];
    VwProc *proc;
    uint32_t out = 0;
    uint16_t identifier = 0;
    int chars = 0;

    memset(table, 0, sizeof table);
    VwGetRtns(table, 30);
    /* The casts bring both sides to one function pointer type, which C needs to compare them. */
    if (table[0] != (VwFunc)VwStreamOpen || table[17] != (VwFunc)SODummy) return 1;
    proc = VwAllocProc();
    if (proc == NULL) return 2;
    VwLocalUp(7, &out, proc);
    VwSetSoRtn(VW_OUT_CHAR, (VwFunc)count_chars, proc);
    VwSetUser((VwUser)&chars, 0, proc);
    /* out began at 0, so 7 shows a call stored through the pointer given to VwLocalUp. */
    if (VwGetInfo(&identifier, 7) != 1 || identifier != 1165 || out != 7) return 3;
    VwFreeProc(proc);
    puts("c99 header ok");
    return 0;
}
