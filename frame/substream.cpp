// SPDX-License-Identifier: MIT
// Opening a named sub-stream through the storage's Open slot, and closing it
// once its reader is released.
#include "frame/substream.h"

namespace sdw {

namespace {

// Writes the name and its NUL into the request; the rest of the field keeps
// what it held. A name too long for the field is cut to fit.
void WriteName(VwSubStreamRequest *request, const char *name) {
    const int room = static_cast<int>(sizeof request->name) - 1;
    int length = 0;
    while (length < room && name[length] != '\0') {
        request->name[length] = name[length];
        ++length;
    }
    request->name[length] = '\0';
}

}  // namespace

StreamReader *OpenSubStream(VwHostStream *document, const char *name) {
    VwSubStreamRequest request;
    request.parent = document;
    WriteName(&request, name);
    VwHostStream *sub = nullptr;
    if (document->Open(&sub, VW_OPEN_SUBSTREAM, &request, VW_OPEN_READ) != 0) return nullptr;
    if (sub == nullptr) return nullptr;
    StreamReader *reader = ReaderCreate(sub);
    if (reader == nullptr) sub->Close(sub);
    return reader;
}

void ReleaseSubStream(StreamReader *reader) {
    if (reader == nullptr) return;
    VwHostStream *sub = ReaderRelease(reader);
    sub->Close(sub);
}

}  // namespace sdw
