/* SPDX-License-Identifier: MIT */
/* sdwtext: prints the title and the body text of StarOffice Writer documents. */
#include <stdio.h>
#include <string.h>

#include <sdwhost.h>

static int on_property(void *user, const char *name, uint32_t id, const char *value,
                       size_t length) {
    (void)user;
    (void)id;
    /* The precision limits printing to length bytes, so value needs no closing NUL. */
    if (strcmp(name, "title") == 0) printf("Title: %.*s\n\n", (int)length, value);
    return 0;
}

static int on_paragraph(void *user, sdwhost_part part, const char *text, size_t length) {
    (void)user;
    /* Text of other parts is dropped, yet 0 is still returned so that the conversion goes on to
       later body paragraphs. */
    if (part == SDWHOST_PART_BODY) {
        fwrite(text, 1, length, stdout); /* UTF-8 */
        putchar('\n');
    }
    return 0; /* non-zero stops the conversion */
}

int main(int argc, char **argv) {
    /* Zeroing first leaves any callback not assigned below null. */
    sdwhost_events events = {0};
    int failed = 0;
    int i;

    events.size = sizeof events;
    events.property = on_property;
    events.paragraph = on_paragraph;
    for (i = 1; i < argc; i++) {
        /* Reset for each file, so a result freed in the previous round is never seen again. */
        sdwhost_result *result = NULL;
        sdwhost_status status = sdwhost_convert_path(argv[i], NULL, &events, NULL, &result);
        size_t w;

        /* A failed file only marks the exit status; the remaining arguments are still converted.
           With two files of which the first fails, the second is printed and the program returns
           1. */
        if (status != SDWHOST_OK) {
            fprintf(stderr, "sdwtext: %s: %s\n", argv[i],
                    result ? sdwhost_result_message(result) : sdwhost_status_text(status));
            failed = 1;
        }
        for (w = 0; w < sdwhost_result_warning_count(result); w++)
            fprintf(stderr, "sdwtext: %s: warning: %s\n", argv[i],
                    sdwhost_result_warning(result, w));
        sdwhost_result_free(result);
    }
    return failed;
}
