/* SPDX-License-Identifier: MIT */
/* Links against the installed libraries: asks the filter for its format
 * identifier, then converts the document named with the host library and
 * prints its title and the number of its body paragraphs. */
#include <sdwfilter.h>
#include <sdwhost.h>
#include <stdio.h>

int main(int argc, char **argv) {
    uint16_t identifier = 0;
    sdwhost_result *result = NULL;
    const sdwhost_document *document;
    const char *title;

    if (VwGetInfo(&identifier, 7) != 1 || identifier != 1165) return 1;
    if (argc != 2) return 2;
    if (sdwhost_convert_path(argv[1], NULL, NULL, NULL, &result) != SDWHOST_OK) {
        fprintf(stderr, "consumer: %s\n", result ? sdwhost_result_message(result) : "no memory");
        sdwhost_result_free(result);
        return 3;
    }
    document = sdwhost_result_document(result);
    title = sdwhost_document_find_property(document, "title", NULL);
    printf("%s: %lu paragraphs\n", title ? title : "(no title)",
           (unsigned long)sdwhost_document_paragraph_count(document));
    sdwhost_result_free(result);
    return 0;
}
