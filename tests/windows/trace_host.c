/* SPDX-License-Identifier: MIT */
/*
 * trace_host: a host in plain C that loads the filter as a host framework
 * does, by library name and entry point name (LoadLibrary and GetProcAddress
 * on Windows, dlopen and dlsym elsewhere), serves each document's streams
 * from files and writes the call trace of every conversion in the form of
 * `sdwcat --format trace`, line for line and byte for byte.
 *
 *   trace_host [--filter LIBRARY] [--hostutil LIBRARY] --runs RUN[,RUN...]
 *              OUT DOCUMENT...
 *
 * Each DOCUMENT is a folder holding one file per stream of a document's
 * storage, named as stream_file_name.h says. Each RUN is whole-K or
 * stepped-K: the body read whole, or one paragraph per VwStreamRead (every
 * paragraph break answered 1), with a read buffer of K KiB (global option
 * 112); extended-K and extstepped-K are the same with extended delivery
 * (global option 113 set to 1; unset in the others). The trace of DOCUMENT in RUN goes to
 * OUT/RUN/NAME.trace, NAME being the folder's last path component; OUT/info gets VwGetInfo's
 * answers to codes 1, 2 and 7. Every run of every document happens in this one process.
 *
 * The driver is sdwcat's: VwStreamOpen; unless it failed, VwStreamSection
 * and, if that succeeded, VwStreamRead until the end-of-document break (a
 * read that delivers no break at all ends the loop); then VwStreamClose.
 * The streams answer as sdwcat's libgsf streams do.
 *
 * Exit status: 0 when every document was converted or refused by the filter;
 * 1 when the host met a problem (a library or entry point not found, an
 * entry table or export that disagrees, a sub-stream left open, a host Read
 * that wants other than option 112's buffer size, a file that cannot be read
 * or written); 2 for bad usage.
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sdwfilter.h"
#include "sdwhostutil.h"
#include "stream_file_name.h"

#if defined(_WIN32)
#  include <direct.h>
#  include <windows.h>
#  define DEFAULT_FILTER   "sdwfilter.dll"
#  define DEFAULT_HOSTUTIL "sdwhostutil.dll"
#else
#  include <dlfcn.h>
#  include <sys/stat.h>
#  define DEFAULT_FILTER   "libsdwfilter.so"
#  define DEFAULT_HOSTUTIL "libsdwhostutil.so"
#endif

/* ---------------------------------------------------------------------------
 * Libraries and entry points, by name.
 */

#if defined(_WIN32)
typedef HMODULE Library;

static Library OpenLibrary(const char *name) { return LoadLibraryA(name); }

/* Copies the bits of the found address into the common function type. A missing entry stays null
   through the copy, and Need relies on that to report it. */
static VwFunc FindEntry(Library library, const char *name) {
    FARPROC found = GetProcAddress(library, name);
    VwFunc entry;
    memcpy(&entry, &found, sizeof entry);
    return entry;
}
#else
typedef void *Library;

/* RTLD_NOW resolves the library's function references at load time, so an unresolved one fails
   here and not in the middle of a conversion. RTLD_LOCAL keeps its names out of the global scope,
   so the host reaches them through the handle. */
static Library OpenLibrary(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

static VwFunc FindEntry(Library library, const char *name) {
    void *found = dlsym(library, name);
    VwFunc entry;
    /* memcpy is used because ISO C defines no conversion from an object pointer such as dlsym's
       result to a function pointer. */
    memcpy(&entry, &found, sizeof entry);
    return entry;
}
#endif

/* These types must match the library's functions in arguments, result and calling convention. NEED
   casts a bare address to them, so the compiler cannot notice a mismatch. */
typedef void(VW_CALL *GetRtnsEntry)(VwFunc *table, uint16_t version);
typedef VwProc *(VW_CALL *AllocProcEntry)(void);
typedef void(VW_CALL *FreeProcEntry)(VwProc *proc);
typedef void(VW_CALL *LocalUpEntry)(uint32_t value, uint32_t *out, VwProc *proc);
typedef void(VW_CALL *SetUserEntry)(VwUser first, VwUser second, VwProc *proc);
typedef void(VW_CALL *SetSoRtnEntry)(int16_t id, VwFunc routine, VwProc *proc);
typedef uint32_t(VW_CALL *GetInfoEntry)(void *out, uint16_t code);
typedef uint16_t(VW_CALL *StreamOpenEntry)(VwHostStream *document, uint32_t unused1,
                                           uint32_t unused2, VwFileInfo *info, VwProc *proc);
/* Shared by VwStreamSection and VwStreamRead, which take the same arguments and both answer a
   status. */
typedef uint16_t(VW_CALL *StreamEntry)(VwHostStream *document, VwProc *proc);
typedef void(VW_CALL *StreamCloseEntry)(VwHostStream *document, VwProc *proc);
typedef int32_t(UT_CALL *SetGlobalOptionEntry)(uint32_t option, const void *value, uint32_t size);

/* The entry points the host calls. */
typedef struct Filter {
    GetRtnsEntry GetRtns;
    AllocProcEntry AllocProc;
    FreeProcEntry FreeProc;
    LocalUpEntry LocalUp;
    SetUserEntry SetUser;
    SetSoRtnEntry SetSoRtn;
    GetInfoEntry GetInfo;
    StreamOpenEntry StreamOpen;
    StreamEntry StreamSection;
    StreamEntry StreamRead;
    StreamCloseEntry StreamClose;
    SetGlobalOptionEntry SetGlobalOption;
} Filter;

/* Returns 0, the failure value of the functions that call it, so that a caller can report and fail
   in one expression. A null name is left out together with its space. */
static int Complain(const char *what, const char *name) {
    fprintf(stderr, "trace_host: %s%s%s\n", what, name ? " " : "", name ? name : "");
    return 0;
}

/* Finds one entry point; complains and answers null when it is missing. */
static VwFunc Need(Library library, const char *name) {
    VwFunc entry = FindEntry(library, name);
    if (entry == NULL) Complain("entry point not found:", name);
    return entry;
}

/* The cast is applied even to a null result, so callers still have to test for null before
   calling. */
#define NEED(library, name, type) ((type)Need((library), (name)))

/* Every exported name the entry table names must lead where the table leads,
 * and SODummy's three other names to SODummy. */
static int CheckEntryTable(Library filter) {
    /* Slots 15 and 16 have no exported name to compare with and are left out of the check. */
    static const struct {
        int slot;
        const char *name;
    } named[] = {
        {0, "VwStreamOpen"}, {1, "VwStreamSection"}, {2, "VwStreamRead"},   {3, "VwStreamTell"},
        {4, "VwStreamSeek"}, {5, "VwGetInfo"},       {6, "VwGetData"},      {7, "VwSetData"},
        {8, "VwLocalUp"},    {9, "VwLocalDown"},     {10, "VwAllocProc"},   {11, "VwFreeProc"},
        {12, "VwSetUser"},   {13, "VwSetSoRtn"},     {14, "VwStreamClose"}, {17, "SODummy"},
        {18, "VwDoSpecial"},
    };
    static const char *const dummyNames[] = {"VwGetSectionDataFunc", "VwSetSectionDataFunc",
                                             "VwStreamReadRecord"};
    VwFunc table[VW_ENTRY_TABLE_SLOTS];
    GetRtnsEntry getRtns = NEED(filter, "VwGetRtns", GetRtnsEntry);
    VwFunc dummy = Need(filter, "SODummy");
    size_t i;
    int good = getRtns != NULL && dummy != NULL;
    if (!good) return 0;
    /* A slot that VwGetRtns leaves unwritten stays null and so cannot match a found export in the
       loop below. */
    memset(table, 0, sizeof table);
    getRtns(table, 30);
    /* The loop goes on after a mismatch, so one start of the program reports every name that
       disagrees. */
    for (i = 0; i < sizeof named / sizeof named[0]; ++i) {
        VwFunc entry = Need(filter, named[i].name);
        if (entry == NULL || table[named[i].slot] != entry)
            good = Complain("the entry table disagrees with the export", named[i].name);
    }
    for (i = 0; i < sizeof dummyNames / sizeof dummyNames[0]; ++i)
        if (Need(filter, dummyNames[i]) != dummy)
            good = Complain("not an export of SODummy:", dummyNames[i]);
    return good;
}

static int LoadFilter(const char *filterName, const char *hostutilName, Filter *filter) {
    /* The utility library first, so that the filter's import of it finds
     * this very instance and the options set here. */
    Library hostutil = OpenLibrary(hostutilName);
    Library library;
    if (hostutil == NULL) return Complain("cannot load", hostutilName);
    library = OpenLibrary(filterName);
    if (library == NULL) return Complain("cannot load", filterName);
    /* Each lookup runs before the result is judged, so all missing names are reported together.
       The library handles are not kept and nothing unloads the libraries, so the pointers stay
       valid until the process ends. */
    filter->SetGlobalOption = NEED(hostutil, "UTSetGlobalOption", SetGlobalOptionEntry);
    filter->GetRtns = NEED(library, "VwGetRtns", GetRtnsEntry);
    filter->AllocProc = NEED(library, "VwAllocProc", AllocProcEntry);
    filter->FreeProc = NEED(library, "VwFreeProc", FreeProcEntry);
    filter->LocalUp = NEED(library, "VwLocalUp", LocalUpEntry);
    filter->SetUser = NEED(library, "VwSetUser", SetUserEntry);
    filter->SetSoRtn = NEED(library, "VwSetSoRtn", SetSoRtnEntry);
    filter->GetInfo = NEED(library, "VwGetInfo", GetInfoEntry);
    filter->StreamOpen = NEED(library, "VwStreamOpen", StreamOpenEntry);
    filter->StreamSection = NEED(library, "VwStreamSection", StreamEntry);
    filter->StreamRead = NEED(library, "VwStreamRead", StreamEntry);
    filter->StreamClose = NEED(library, "VwStreamClose", StreamCloseEntry);
    if (!CheckEntryTable(library)) return 0;
    return filter->SetGlobalOption && filter->GetRtns && filter->AllocProc && filter->FreeProc &&
           filter->LocalUp && filter->SetUser && filter->SetSoRtn && filter->GetInfo &&
           filter->StreamOpen && filter->StreamSection && filter->StreamRead && filter->StreamClose;
}

/* ---------------------------------------------------------------------------
 * The storage and its sub-streams, served from a folder of stream files.
 * Each record begins with its slots, so its address is the stream's handle.
 */

enum { kOk = 0, kNo = 1 };

/* One record serves one conversion. It lives on Convert's stack, and each SubStream points back to
   it to report its reads and its closing, so it must outlast them. */
typedef struct Storage {
    VwHostStream slots;
    const char *folder;
    uint32_t readSize;  /* what each Read should want: option 112's buffer */
    /* Holds the first differing size; later ones do not replace it. */
    uint32_t strayRead; /* a Read that wanted another size, or 0 */
    /* Raised by StorageOpen and lowered by SubClose. Convert expects 0 once the context has been
       freed. */
    int open;           /* sub-streams open now */
    /* Set for a read error or lack of memory, but not for a stream file that cannot be opened,
       which the filter simply sees as a stream that does not exist. */
    int failed;         /* a stream file could not be read */
} Storage;

/* Holds the whole file in memory and owns both bytes and itself until SubClose. The position stays
   between 0 and size, because SeekTo refuses anything else and SubRead stops at the end. */
typedef struct SubStream {
    VwHostStream slots;
    Storage *storage;
    unsigned char *bytes;
    int64_t size;
    int64_t position;
} SubStream;

/* The cast is valid because slots is the first member, so both addresses are the same. */
static SubStream *SubStreamOf(VwHostStream *stream) { return (SubStream *)stream; }

static int32_t VW_CALL SubClose(VwHostStream *stream) {
    SubStream *sub = SubStreamOf(stream);
    if (sub == NULL) return kNo;
    /* The count is lowered first, since the way to the storage goes through the record freed
       below. */
    sub->storage->open--;
    free(sub->bytes);
    free(sub);
    return kOk;
}

static int32_t VW_CALL SubRead(VwHostStream *stream, void *buffer, uint32_t wanted,
                               uint32_t *delivered) {
    SubStream *sub = SubStreamOf(stream);
    int64_t left;
    uint32_t count;
    if (sub == NULL || delivered == NULL || (buffer == NULL && wanted != 0)) return kNo;
    /* A Read that asks for another size is still served in full, so the trace goes on. Convert
       reports the size after the conversion. */
    if (wanted != sub->storage->readSize && sub->storage->strayRead == 0)
        sub->storage->strayRead = wanted;
    *delivered = 0;
    left = sub->size - sub->position;
    /* The comparison is made in 64 bits, so a large remainder is not truncated before it is
       compared. With size 10, position 8 and 4096 bytes wanted, left is 2 and count is 2. */
    count = left < (int64_t)wanted ? (uint32_t)left : wanted;
    /* The end of the stream is a success with 0 bytes delivered, not an error. */
    if (count == 0) return kOk;
    memcpy(buffer, sub->bytes + sub->position, count);
    sub->position += count;
    *delivered = count;
    return kOk;
}

/* Origin 0 from the start, 1 from here, 2 from the end; a position before
 * the start or past the end fails and leaves the position. */
static int32_t SeekTo(VwHostStream *stream, int32_t origin, int64_t offset) {
    SubStream *sub = SubStreamOf(stream);
    int64_t target;
    if (sub == NULL || origin < 0 || origin > 2) return kNo;
    /* With size 100 and position 40, origin 1 and offset -10 give 30, and origin 2 with the same
       offset gives 90. */
    target = origin == 0 ? offset : origin == 1 ? sub->position + offset : sub->size + offset;
    /* A target equal to size is allowed. It is the end position, where the next read delivers 0
       bytes. */
    if (target < 0 || target > sub->size) return kNo;
    sub->position = target;
    return kOk;
}

/* The position is unsigned and stays so when widened: 0xFFFFFFFF means 4294967295, not -1. Moving
   backwards from the current position or the end therefore takes SubSeek64. */
static int32_t VW_CALL SubSeek(VwHostStream *stream, int32_t origin, uint32_t position) {
    return SeekTo(stream, origin, (int64_t)position);
}

static int32_t VW_CALL SubSeek64(VwHostStream *stream, int32_t origin, int64_t position) {
    return SeekTo(stream, origin, position);
}

static int32_t VW_CALL SubTell(VwHostStream *stream, uint32_t *position) {
    if (stream == NULL || position == NULL) return kNo;
    *position = (uint32_t)SubStreamOf(stream)->position;
    return kOk;
}

static int32_t VW_CALL SubTell64(VwHostStream *stream, int64_t *position) {
    if (stream == NULL || position == NULL) return kNo;
    *position = SubStreamOf(stream)->position;
    return kOk;
}

/* The answer is the return value itself, and result is left untouched. kOk to this one query
   announces that the Seek64 and Tell64 slots are filled. */
static int32_t VW_CALL SubGetInfo(VwHostStream *stream, int32_t query, void *result) {
    (void)stream;
    (void)result;
    return query == VW_QUERY_SEEKS_64 ? kOk : kNo;
}

static int32_t VW_CALL SubOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                               int32_t mode) {
    (void)handle;
    (void)kind;
    (void)request;
    (void)mode;
    return kNo; /* a stream holds no streams of its own */
}

/* Nothing is freed here: the storage record belongs to Convert, which goes on using it after
   VwStreamClose. */
static int32_t VW_CALL StorageClose(VwHostStream *stream) {
    (void)stream;
    return kNo;
}

static int32_t VW_CALL StorageRead(VwHostStream *stream, void *buffer, uint32_t wanted,
                                   uint32_t *delivered) {
    (void)stream;
    (void)buffer;
    (void)wanted;
    /* The count is cleared even though the call fails, so a caller that looks at it finds no bytes
       delivered. */
    if (delivered != NULL) *delivered = 0;
    return kNo;
}

static int32_t VW_CALL StorageSeek(VwHostStream *stream, int32_t origin, uint32_t position) {
    (void)stream;
    (void)origin;
    (void)position;
    return kNo;
}

static int32_t VW_CALL StorageTell(VwHostStream *stream, uint32_t *position) {
    (void)stream;
    (void)position;
    return kNo;
}

/* A storage announces that it opens sub-streams and denies everything else, including 64-bit
   seeking, in keeping with its null Seek64 and Tell64 slots. */
static int32_t VW_CALL StorageGetInfo(VwHostStream *stream, int32_t query, void *result) {
    (void)stream;
    (void)result;
    return query == VW_QUERY_OPENS_SUBSTREAMS ? kOk : kNo;
}

/* The whole file, or null when it cannot be opened; *failed is set when it
 * opened and could not be read whole. */
static unsigned char *ReadWholeFile(const char *path, int64_t *size, int *failed) {
    FILE *file = fopen(path, "rb");
    unsigned char *bytes = NULL;
    size_t used = 0, capacity = 0;
    /* Leaves *failed alone, so StorageOpen can tell an absent stream from one that could not be
       read. */
    if (file == NULL) return NULL;
    for (;;) {
        size_t wanted, got;
        if (used == capacity) {
            /* The buffer starts at 64 KiB and doubles: 65536, 131072, 262144 and so on. */
            size_t grown = capacity ? capacity * 2 : 65536;
            unsigned char *larger = (unsigned char *)realloc(bytes, grown);
            /* The old buffer is still valid when realloc fails. It stays in bytes, and the check
               after the loop frees it, since the end of the file has not been reached. */
            if (larger == NULL) break;
            bytes = larger;
            capacity = grown;
        }
        wanted = capacity - used;
        got = fread(bytes + used, 1, wanted, file);
        used += got;
        /* A short count means the end of the file or an error, and the test below tells them
           apart. A file of exactly 65536 bytes fills the first buffer and needs a second round,
           which reads 0 bytes and meets the end. */
        if (got < wanted) break;
    }
    /* An empty file passes: its buffer was allocated before the first fread, so bytes is not null
       and the stream is served with size 0. */
    if (bytes == NULL || ferror(file) || !feof(file)) {
        *failed = 1;
        free(bytes);
        fclose(file);
        return NULL;
    }
    fclose(file);
    *size = (int64_t)used;
    return bytes;
}

/* Declared ahead because StorageOf compares against its address while StorageOpen itself calls
   StorageOf. */
static int32_t VW_CALL StorageOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                                   int32_t mode);

static Storage *StorageOf(VwHostStream *stream) {
    /* Only storage records carry this Open slot. */
    if (stream == NULL || stream->Open != StorageOpen) return NULL;
    return (Storage *)stream;
}

/* Opens one stream file as a SubStream. The storage comes from request->parent, and handle is used
   for output only, written once everything has succeeded. */
static int32_t VW_CALL StorageOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                                   int32_t mode) {
    Storage *storage;
    SubStream *sub;
    /* Large enough for the longest name the request's array can hold, even if each byte becomes a
       three-character piece. */
    char fileName[STREAM_FILE_NAME_MAX(sizeof request->name) + 1];
    char *path;
    size_t folderLength;
    if (handle == NULL || request == NULL || kind != VW_OPEN_SUBSTREAM || mode != VW_OPEN_READ)
        return kNo;
    /* A parent that is a sub-stream carries SubOpen in its Open slot, so StorageOf answers null
       and the request is refused. */
    storage = StorageOf(request->parent);
    if (storage == NULL) return kNo;
    /* StreamFileName runs to the NUL, so the name must be known to end inside its array first. */
    if (memchr(request->name, 0, sizeof request->name) == NULL) return kNo;
    if (StreamFileName(request->name, fileName, sizeof fileName) == 0) return kNo;
    /* Zeroed memory also puts the stream at position 0. */
    sub = (SubStream *)calloc(1, sizeof *sub);
    folderLength = strlen(storage->folder);
    path = (char *)malloc(folderLength + 1 + strlen(fileName) + 1);
    if (sub == NULL || path == NULL) {
        /* Either allocation may have succeeded alone, and free accepts null for the other. */
        free(sub);
        free(path);
        /* Marks the conversion as failed. Without it, lack of memory would look like a missing
           stream and the trace would be taken as good. */
        storage->failed = 1;
        return kNo;
    }
    memcpy(path, storage->folder, folderLength);
    path[folderLength] = '/';
    strcpy(path + folderLength + 1, fileName);
    sub->bytes = ReadWholeFile(path, &sub->size, &storage->failed);
    free(path);
    if (sub->bytes == NULL) {
        free(sub);
        return kNo; /* no such stream */
    }
    sub->slots.Close = SubClose;
    sub->slots.Read = SubRead;
    sub->slots.reserved = NULL;
    sub->slots.Seek = SubSeek;
    sub->slots.Tell = SubTell;
    sub->slots.GetInfo = SubGetInfo;
    sub->slots.Open = SubOpen;
    sub->slots.Seek64 = SubSeek64;
    sub->slots.Tell64 = SubTell64;
    sub->storage = storage;
    /* Counted once nothing more can fail, so each count belongs to a stream the filter holds and
       has to close. */
    storage->open++;
    *handle = &sub->slots;
    return kOk;
}

static void StorageInit(Storage *storage, const char *folder, uint32_t readSize) {
    memset(storage, 0, sizeof *storage);
    storage->readSize = readSize;
    storage->slots.Close = StorageClose;
    storage->slots.Read = StorageRead;
    storage->slots.reserved = NULL;
    storage->slots.Seek = StorageSeek;
    storage->slots.Tell = StorageTell;
    storage->slots.GetInfo = StorageGetInfo;
    storage->slots.Open = StorageOpen;
    storage->slots.Seek64 = NULL;
    storage->slots.Tell64 = NULL;
    /* The folder string is borrowed, not copied, and must remain valid for the whole conversion. */
    storage->folder = folder;
}

/* ---------------------------------------------------------------------------
 * The output routines: one trace line each. user1 is the session.
 */

typedef struct Session {
    FILE *out;
    int stopEveryParagraph;
    int sawEnd;
    /* Counts breaks of every kind. Convert compares it before and after a read to see whether the
       read made progress. */
    unsigned long breaks;
} Session;

static Session *SessionOf(VwUser user1) { return (Session *)user1; }

static void PutFields(FILE *out, const int32_t *fields, int count) {
    int i;
    if (fields == NULL) {
        fputc('-', out);
        return;
    }
    /* Commas go between the values and not after the last, as in 3,0,7. The casts to long make the
       format right whatever type int32_t stands for. */
    for (i = 0; i < count; ++i) fprintf(out, i ? ",%ld" : "%ld", (long)fields[i]);
}

static int32_t VW_CALL OutChar(uint32_t code, VwUser user1, VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutChar %lu\n", (unsigned long)code);
    return 0;
}

static int32_t VW_CALL OutSpecialChar(uint32_t kind, VwUser user1, VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutSpecialChar %lu\n", (unsigned long)kind);
    return 0;
}

/* The one routine here whose answer varies: it returns 1 at a paragraph break in the stepped runs
   and 0 otherwise. It also records the end of the document, which ends Convert's loop. */
static int32_t VW_CALL OutBreak(uint32_t kind, uint32_t zero, VwUser user1, VwUser user2) {
    Session *session = SessionOf(user1);
    (void)user2;
    fprintf(session->out, "OutBreak %lu %lu\n", (unsigned long)kind, (unsigned long)zero);
    session->breaks++;
    if (kind == VW_BREAK_DOCUMENT) session->sawEnd = 1;
    return session->stopEveryParagraph && kind == VW_BREAK_PARAGRAPH ? 1 : 0;
}

static int32_t VW_CALL OutSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser user1,
                                      VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutSectionInfo %lu %lu %lu\n", (unsigned long)a,
            (unsigned long)b, (unsigned long)c);
    return 0;
}

static int32_t VW_CALL OutError(uint32_t code, VwUser user1, VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutError %lu\n", (unsigned long)code);
    return 0;
}

static int32_t VW_CALL OutTagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info,
                                   VwUser user1, VwUser user2) {
    FILE *out = SessionOf(user1)->out;
    (void)user2;
    /* The kind is padded to eight hex digits, so 0x10 is written as 0x00000010. */
    fprintf(out, "OutTagBegin 0x%08lX %lu ", (unsigned long)kind, (unsigned long)tagId);
    if (info != NULL)
        fprintf(out, "%lu\n", (unsigned long)info->tagId);
    else
        fputs("-\n", out);
    return 0;
}

static int32_t VW_CALL OutTagEnd(uint32_t kind, int32_t minusOne, VwUser user1, VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutTagEnd 0x%08lX %ld\n", (unsigned long)kind, (long)minusOne);
    return 0;
}

static int32_t VW_CALL OutEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId,
                                            VwUser user1, VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutEmbeddedTextOwner %lu %lu %lu\n", (unsigned long)zero,
            (unsigned long)tagId, (unsigned long)objectId);
    return 0;
}

static int32_t VW_CALL OutEmbeddedTextRef(uint32_t kind, uint32_t tagId, VwUser user1,
                                          VwUser user2) {
    (void)user2;
    fprintf(SessionOf(user1)->out, "OutEmbeddedTextRef %lu %lu\n", (unsigned long)kind,
            (unsigned long)tagId);
    return 0;
}

static int32_t VW_CALL OutObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info,
                                     VwUser user1, VwUser user2) {
    FILE *out = SessionOf(user1)->out;
    (void)user2;
    fprintf(out, "OutObjectInfo %lu %lu ", (unsigned long)kind, (unsigned long)objectId);
    /* The count must match the length of the field array in VwObjectInfo, since PutFields cannot
       check it. A null info is written as a single dash. */
    PutFields(out, info ? info->field : NULL, 21);
    fputc('\n', out);
    return 0;
}

static int32_t VW_CALL OutSectionSetting(uint32_t selector, const VwSectionSetting *setting,
                                         uint32_t zero, VwUser user1, VwUser user2) {
    FILE *out = SessionOf(user1)->out;
    (void)user2;
    fprintf(out, "OutSectionSetting %lu ", (unsigned long)selector);
    PutFields(out, setting ? setting->field : NULL, 9);
    fprintf(out, " %lu\n", (unsigned long)zero);
    return 0;
}

/* The routines have different signatures, so they are cast to the common type for registration.
   The id tells the filter which signature to call through, so a wrong pairing in this table would
   pass the compiler unnoticed. */
static void RegisterRoutines(const Filter *filter, VwProc *proc) {
    static const struct {
        int16_t id;
        VwFunc routine;
    } routines[] = {
        {VW_OUT_CHAR, (VwFunc)OutChar},
        {VW_OUT_SPECIAL_CHAR, (VwFunc)OutSpecialChar},
        {VW_OUT_BREAK, (VwFunc)OutBreak},
        {VW_OUT_SECTION_INFO, (VwFunc)OutSectionInfo},
        {VW_OUT_ERROR, (VwFunc)OutError},
        {VW_OUT_TAG_BEGIN, (VwFunc)OutTagBegin},
        {VW_OUT_TAG_END, (VwFunc)OutTagEnd},
        {VW_OUT_EMBEDDED_TEXT_OWNER, (VwFunc)OutEmbeddedTextOwner},
        {VW_OUT_EMBEDDED_TEXT_REF, (VwFunc)OutEmbeddedTextRef},
        {VW_OUT_OBJECT_INFO, (VwFunc)OutObjectInfo},
        {VW_OUT_SECTION_SETTING, (VwFunc)OutSectionSetting},
    };
    size_t i;
    for (i = 0; i < sizeof routines / sizeof routines[0]; ++i)
        filter->SetSoRtn(routines[i].id, routines[i].routine, proc);
}

/* ---------------------------------------------------------------------------
 * One conversion.
 */

static void Call(Session *session, const char *entryPoint) {
    /* Written before the entry point is called, so the lines of the output routines stand between
       it and the status line. */
    fprintf(session->out, "call %s\n", entryPoint);
}

static void Status(Session *session, const char *entryPoint, unsigned status) {
    fprintf(session->out, "status %s %u\n", entryPoint, status);
}

/* Converts the document in folder, writing its trace to out, with every
 * host Read expected to want readSize bytes. Answers 0 when the host met a
 * problem. */
static int Convert(const Filter *filter, const char *folder, int stopEveryParagraph,
                   uint32_t readSize, FILE *out) {
    /* Storage and session live on this stack frame while the filter holds their addresses. Both
       stay valid until VwFreeProc has returned, and the checks of the storage come after that. */
    Storage storage;
    Session session;
    VwFileInfo info;
    VwProc *proc;
    uint32_t ignored;
    unsigned status;
    StorageInit(&storage, folder, readSize);
    memset(&session, 0, sizeof session);
    session.out = out;
    session.stopEveryParagraph = stopEveryParagraph;
    proc = filter->AllocProc();
    if (proc == NULL) return Complain("VwAllocProc gave no context for", folder);
    filter->LocalUp(0, &ignored, proc);
    RegisterRoutines(filter, proc);
    /* The session must be set before VwStreamOpen, since each output routine writes through user1. */
    filter->SetUser((VwUser)&session, 0, proc);

    memset(&info, 0, sizeof info);
    Call(&session, "VwStreamOpen");
    status = filter->StreamOpen(&storage.slots, 0, 0, &info, proc);
    Status(&session, "VwStreamOpen", status);
    /* A refusal by VwStreamOpen skips section, read and close. It is not a host problem: the trace
       records the status, and Convert can still answer 1. */
    if (status == VW_STATUS_OK) {
        Call(&session, "VwStreamSection");
        status = filter->StreamSection(&storage.slots, proc);
        Status(&session, "VwStreamSection", status);
        /* When VwStreamSection fails, the loop is skipped but VwStreamClose is still called,
           because the open succeeded. */
        while (status == VW_STATUS_OK && !session.sawEnd) {
            unsigned long before = session.breaks;
            Call(&session, "VwStreamRead");
            /* The read runs while the arguments are evaluated, so its output lines come before the
               status line. The status is recorded but does not end the loop. */
            Status(&session, "VwStreamRead", filter->StreamRead(&storage.slots, proc));
            /* Without this test a read that delivers no break would be repeated for ever. If
               breaks is 4 both before and after the call and the end was not seen, the loop stops. */
            if (session.breaks == before && !session.sawEnd) break;
        }
        Call(&session, "VwStreamClose");
        filter->StreamClose(&storage.slots, proc);
    }
    filter->FreeProc(proc);
    /* The first problem found is reported and the later ones are not looked at. */
    if (storage.open != 0) return Complain("the filter left a sub-stream open:", folder);
    if (storage.failed) return Complain("a stream file could not be read in", folder);
    if (storage.strayRead != 0) {
        fprintf(stderr,
                "trace_host: %s: the filter read %lu bytes at a time, not option 112's %lu\n",
                folder, (unsigned long)storage.strayRead, (unsigned long)readSize);
        return 0;
    }
    return 1;
}

/* ---------------------------------------------------------------------------
 * Runs, files and the command line.
 */

typedef struct Run {
    /* Also the name of the run's output folder, kept as typed. */
    char name[32];
    int stopEveryParagraph;
    int extended;
    uint32_t bufferKib;
} Run;

enum { kMaxRuns = 16 };

/* "whole-K", "stepped-K", "extended-K" or "extstepped-K", K from 1 to 65536. */
static int ParseRun(const char *text, size_t length, Run *run) {
    const char *dash = (const char *)memchr(text, '-', length);
    unsigned long kib = 0;
    size_t i;
    /* Refuses text without a dash, text that leaves no room for the NUL in name, and a dash with
       nothing after it. */
    if (dash == NULL || length >= sizeof run->name || dash + 1 == text + length) return 0;
    for (i = (size_t)(dash + 1 - text); i < length; ++i) {
        /* Testing the size before multiplying bounds the number: from 65536 one more digit gives
           at most 655369, which cannot overflow and is refused below. */
        if (text[i] < '0' || text[i] > '9' || kib > 65536) return 0;
        kib = kib * 10 + (unsigned long)(text[i] - '0');
    }
    if (kib < 1 || kib > 65536) return 0;
    run->extended = 0;
    /* The length is compared first, so memcmp stays inside the word and a longer or shorter word
       cannot match. */
    if ((size_t)(dash - text) == 5 && memcmp(text, "whole", 5) == 0) {
        run->stopEveryParagraph = 0;
    } else if ((size_t)(dash - text) == 7 && memcmp(text, "stepped", 7) == 0) {
        run->stopEveryParagraph = 1;
    } else if ((size_t)(dash - text) == 8 && memcmp(text, "extended", 8) == 0) {
        run->stopEveryParagraph = 0;
        run->extended = 1;
    } else if ((size_t)(dash - text) == 10 && memcmp(text, "extstepped", 10) == 0) {
        run->stopEveryParagraph = 1;
        run->extended = 1;
    } else {
        return 0;
    }
    memcpy(run->name, text, length);
    run->name[length] = 0;
    run->bufferKib = (uint32_t)kib;
    return 1;
}

static int ParseRuns(const char *list, Run *runs, int *count) {
    *count = 0;
    while (*list) {
        const char *comma = strchr(list, ',');
        size_t length = comma ? (size_t)(comma - list) : strlen(list);
        /* The limit is tested before the entry is written, so a seventeenth run is refused without
           touching memory past the array. */
        if (*count == kMaxRuns || !ParseRun(list, length, &runs[*count])) return 0;
        ++*count;
        /* Steps over the comma as well. A comma at the end of the list is accepted, while an empty
           item between two commas fails in ParseRun, which finds no dash. */
        list += length + (comma ? 1 : 0);
    }
    return *count > 0;
}

static int MakeFolder(const char *path) {
#if defined(_WIN32)
    int made = _mkdir(path);
#else
    int made = mkdir(path, 0777);
#endif
    /* A folder that already exists counts as success. The parent must exist, since one level is
       made at a time. */
    return made == 0 || errno == EEXIST;
}

static char *JoinPath(const char *a, const char *b, const char *c) {
    /* Room for both separators and the NUL: "out", "whole-4" and "letter.trace" need 3 + 1 + 7 + 1
       + 12 + 1 = 25 bytes. The caller frees the result. */
    size_t length = strlen(a) + 1 + strlen(b) + (c ? 1 + strlen(c) : 0) + 1;
    char *path = (char *)malloc(length);
    if (path == NULL) return NULL;
    strcpy(path, a);
    strcat(path, "/");
    strcat(path, b);
    if (c) {
        strcat(path, "/");
        strcat(path, c);
    }
    return path;
}

/* The last path component of a folder, trailing separators left out. */
static char *BaseName(const char *folder) {
    size_t end = strlen(folder), start;
    char *name;
    while (end > 0 && (folder[end - 1] == '/' || folder[end - 1] == '\\')) --end;
    start = end;
    while (start > 0 && folder[start - 1] != '/' && folder[start - 1] != '\\') --start;
    /* sizeof ".trace" is 7 and already includes the NUL. For "docs/letter/" end becomes 11 and
       start 5, which gives "letter.trace". */
    name = (char *)malloc(end - start + sizeof ".trace");
    if (name == NULL) return NULL;
    memcpy(name, folder + start, end - start);
    strcpy(name + (end - start), ".trace");
    return name;
}

static int ConvertToFile(const Filter *filter, const char *folder, const Run *run,
                         const char *outFolder) {
    char *name = BaseName(folder);
    /* A failed step passes null on to the next, so the single test of out covers lack of memory as
       well as a file that cannot be opened. */
    char *path = name ? JoinPath(outFolder, run->name, name) : NULL;
    /* Binary mode keeps each newline a single byte on Windows too, as a byte-for-byte comparison
       needs. */
    FILE *out = path ? fopen(path, "wb") : NULL;
    int good;
    free(name);
    if (out == NULL) {
        Complain("cannot write the trace of", folder);
        free(path);
        return 0;
    }
    /* Must come before the first output to the file; the standard does not allow it later. */
    setvbuf(out, NULL, _IOFBF, 1 << 16);
    /* The largest K, 65536, gives 67108864 bytes, which fits in 32 bits. */
    good = Convert(filter, folder, run->stopEveryParagraph, run->bufferKib * 1024u, out);
    /* Closing writes out what is still buffered, so a full disk may show up only here. The trace
       then counts as failed even if the conversion went well. */
    if (fclose(out) != 0) good = Complain("cannot write", path);
    free(path);
    return good;
}

/* VwGetInfo's answers about the filter's own sizes and its format. */
static int WriteInfo(const Filter *filter, const char *outFolder) {
    static const uint16_t codes[] = {1, 2, 7};
    char *path = JoinPath(outFolder, "info", NULL);
    FILE *out = path ? fopen(path, "wb") : NULL;
    size_t i;
    free(path);
    if (out == NULL) return Complain("cannot write", "info");
    for (i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        /* Starts at 0 for each code, so an answer that writes nothing shows as 0 and not as the
           previous value. */
        uint16_t value = 0;
        uint32_t answered = filter->GetInfo(&value, codes[i]);
        fprintf(out, "VwGetInfo %u %lu %u\n", (unsigned)codes[i], (unsigned long)answered,
                (unsigned)value);
    }
    return fclose(out) == 0;
}

/* Makes the run's folder and sets its read buffer size. */
static int StartRun(const Filter *filter, const Run *run, const char *outFolder) {
    char *runFolder = JoinPath(outFolder, run->name, NULL);
    uint32_t kib = run->bufferKib;
    const uint32_t extended = 1;
    int made = runFolder != NULL && MakeFolder(runFolder);
    free(runFolder);
    if (!made) return Complain("cannot make the folder of run", run->name);
    if (filter->SetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib) != 0)
        return Complain("cannot set option 112 for run", run->name);
    /* Options last for the whole process, so a run without extended delivery clears what an
       earlier run set. In the list extended-4,whole-4 the second run passes null and size 0 for
       this. */
    if (filter->SetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, run->extended ? &extended : NULL,
                                run->extended ? sizeof extended : 0) != 0)
        return Complain("cannot set option 113 for run", run->name);
    return 1;
}

static int Usage(void) {
    fputs(
        "usage: trace_host [--filter LIBRARY] [--hostutil LIBRARY] --runs RUN[,RUN...] "
        "OUT DOCUMENT...\n  RUN: whole-K, stepped-K, extended-K or extstepped-K, K the read "
        "buffer in KiB\n",
        stderr);
    return 2;
}

int main(int argc, char **argv) {
    const char *filterName = DEFAULT_FILTER, *hostutilName = DEFAULT_HOSTUTIL;
    const char *runList = NULL, *outFolder;
    Run runs[kMaxRuns];
    int runCount = 0, first = 1, good = 1, r, d;
    Filter filter;
    /* Options come in pairs of name and value before OUT. The first argument that does not begin
       with two dashes ends them, and a repeated option replaces the earlier value. */
    while (first < argc && strncmp(argv[first], "--", 2) == 0) {
        if (first + 1 >= argc) return Usage();
        if (strcmp(argv[first], "--filter") == 0)
            filterName = argv[first + 1];
        else if (strcmp(argv[first], "--hostutil") == 0)
            hostutilName = argv[first + 1];
        else if (strcmp(argv[first], "--runs") == 0)
            runList = argv[first + 1];
        else
            return Usage();
        first += 2;
    }
    /* At least two arguments must remain: OUT and one document. */
    if (runList == NULL || !ParseRuns(runList, runs, &runCount) || argc - first < 2) return Usage();
    outFolder = argv[first++];
    memset(&filter, 0, sizeof filter);
    if (!LoadFilter(filterName, hostutilName, &filter)) return 1;
    if (!MakeFolder(outFolder) || !WriteInfo(&filter, outFolder)) return 1;
    /* Runs form the outer loop because the options are process-wide: they are set once for a run
       and hold for all its documents. */
    for (r = 0; r < runCount; ++r) {
        /* A run that cannot be set up ends the program, whereas a document that fails below is
           noted and the others are still converted. */
        if (!StartRun(&filter, &runs[r], outFolder)) return 1;
        for (d = first; d < argc; ++d)
            if (!ConvertToFile(&filter, argv[d], &runs[r], outFolder)) good = 0;
    }
    return good ? 0 : 1;
}
