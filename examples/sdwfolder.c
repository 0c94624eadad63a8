/* SPDX-License-Identifier: MIT */
/* sdwfolder: prints the text of a document whose storage is a folder holding
 * one file per stream ("StarWriterDocument", "SfxDocumentInfo", ...). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sdwfilter.h>

/* A storage (the folder) or one of its streams (a file). The record of slots
 * comes first, so the filter's VwHostStream * is the address of the whole. */
typedef struct Stream {
    VwHostStream slots;
    const char *folder; /* the storage: its folder; a stream: NULL */
    FILE *file;         /* a stream: the open file */
} Stream;

static int32_t stream_close(VwHostStream *handle) {
    Stream *stream = (Stream *)handle;
    fclose(stream->file);
    free(stream);
    return 0;
}

static int32_t stream_read(VwHostStream *handle, void *buffer, uint32_t wanted,
                           uint32_t *delivered) {
    Stream *stream = (Stream *)handle;
    size_t got = fread(buffer, 1, wanted, stream->file);
    *delivered = (uint32_t)got;
    return got == 0 && ferror(stream->file) ? 1 : 0;
}

static int32_t stream_seek(VwHostStream *handle, int32_t origin, uint32_t position) {
    Stream *stream = (Stream *)handle;
    (void)origin; /* always from the start */
    return fseek(stream->file, (long)position, SEEK_SET) == 0 ? 0 : 1;
}

static int32_t stream_tell(VwHostStream *handle, uint32_t *position) {
    Stream *stream = (Stream *)handle;
    long at = ftell(stream->file);
    *position = at < 0 ? 0 : (uint32_t)at;
    return 0;
}

/* The storage answers that its streams open by name; nothing else is
 * offered (so the filter positions with Seek and Tell). */
static int32_t stream_info(VwHostStream *handle, int32_t query, void *result) {
    Stream *stream = (Stream *)handle;
    (void)result;
    return query == VW_QUERY_OPENS_SUBSTREAMS && stream->folder != NULL ? 0 : 1;
}

/* Opens the stream request->name of the storage request->parent, to read.
 * Only plain names: never a path out of the folder. */
static int32_t stream_open(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                           int32_t mode) {
    const Stream *storage = (const Stream *)request->parent;
    char path[4096];
    Stream *stream;
    FILE *file;

    if (kind != VW_OPEN_SUBSTREAM || mode != VW_OPEN_READ || storage->folder == NULL) return 1;
    if (strchr(request->name, '/') != NULL || request->name[0] == '.') return 1;
    if (snprintf(path, sizeof path, "%s/%s", storage->folder, request->name) >= (int)sizeof path)
        return 1;
    file = fopen(path, "rb");
    if (file == NULL) return 1;
    stream = calloc(1, sizeof *stream);
    if (stream == NULL) {
        fclose(file);
        return 1;
    }
    stream->slots = storage->slots;
    stream->file = file;
    *handle = &stream->slots;
    return 0;
}

static int32_t on_char(uint32_t code, VwUser user1, VwUser user2) {
    (void)user1;
    (void)user2;
    putchar((int)(code & 0xFF)); /* a byte of the document's 8-bit character set */
    return 0;
}

static int32_t on_break(uint32_t kind, uint32_t zero, VwUser user1, VwUser user2) {
    (void)zero;
    (void)user2;
    if (kind == VW_BREAK_DOCUMENT)
        *(int *)user1 = 1;
    else
        putchar('\n');
    return 0; /* non-zero: return from VwStreamRead after this paragraph */
}

int main(int argc, char **argv) {
    Stream storage;
    VwProc *proc;
    VwFileInfo info;
    uint32_t out;
    int done = 0;
    uint16_t status;

    if (argc != 2) {
        fprintf(stderr, "usage: sdwfolder FOLDER\n");
        return 2;
    }
    memset(&storage, 0, sizeof storage);
    storage.slots.Close = stream_close;
    storage.slots.Read = stream_read;
    storage.slots.Seek = stream_seek;
    storage.slots.Tell = stream_tell;
    storage.slots.GetInfo = stream_info;
    storage.slots.Open = stream_open;
    storage.folder = argv[1];

    proc = VwAllocProc();
    if (proc == NULL) return 1;
    VwLocalUp(0, &out, proc); /* every routine: do nothing */
    VwSetUser((VwUser)&done, 0, proc);

    status = VwStreamOpen(&storage.slots, 0, 0, &info, proc);
    if (status == VW_STATUS_OK) {
        status = VwStreamSection(&storage.slots, proc); /* properties, page styles */
        /* The body's characters and breaks; property values and page-style
         * texts, delivered by VwStreamSection, went to the do-nothing routine. */
        VwSetSoRtn(VW_OUT_CHAR, (VwFunc)on_char, proc);
        VwSetSoRtn(VW_OUT_BREAK, (VwFunc)on_break, proc);
        while (status == VW_STATUS_OK && !done)
            VwStreamRead(&storage.slots, proc); /* the body, paragraph by paragraph */
        VwStreamClose(&storage.slots, proc);
    }
    VwFreeProc(proc);
    if (status != VW_STATUS_OK) fprintf(stderr, "sdwfolder: %s: not converted\n", argv[1]);
    return status == VW_STATUS_OK ? 0 : 1;
}
