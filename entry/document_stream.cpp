// SPDX-License-Identifier: MIT
// The per-document entry points: open, read, tell, seek and close the body.
//
// States, held in bodyReader: closed (null) from VwAllocProc, a failed open
// and VwStreamClose; open from a successful VwStreamOpen. Read, Tell and Seek
// do nothing in the closed state; Close is harmless there.
#include <cstring>

#include "body/walker.h"
#include "entry/identity.h"
#include "frame/context.h"
#include "frame/extended_option.h"
#include "frame/structure_state.h"
#include "frame/substream.h"
#include "reader/decoders.h"

using sdw::ContextOf;
using sdw::ProcContext;

namespace {

constexpr char kBodyStreamName[] = "StarWriterDocument";

// Bytes 0-7 and the display name from byte 16 with its NUL; bytes 8-15 and
// what follows the name keep what the host put there.
void FillFileInfo(VwFileInfo *info) {
    info->fileType = sdw::kFileType;
    info->version = sdw::kFileInfoVersion;
    std::memcpy(info->displayName, sdw::kDisplayName, sizeof sdw::kDisplayName);
}

// A fresh document: no readers, counters and walker state 0, nothing
// remembered to repeat. A body reader left open is not released here. With
// extended delivery the structure gets its state; when there is no memory
// for it, the document is read without its structure.
void ResetDocumentState(ProcContext *ctx) {
    ctx->area = sdw::FilterArea{};
    ctx->resume = sdw::BodyResume{};
    ctx->repeatedBytes = 0;
    ctx->family = sdw::LayoutFamily::kWriter5;
    sdw::StructureStateRelease(ctx->extended.structure);
    ctx->extended = sdw::ExtendedState{};
    ctx->extended.on = sdw::ExtendedDeliveryAsked() ? 1 : 0;
    if (ctx->extended.on != 0) ctx->extended.structure = sdw::StructureStateCreate();
}

}  // namespace

extern "C" {

VW_API uint16_t VW_CALL VwStreamOpen(VwHostStream *document, uint32_t, uint32_t, VwFileInfo *info,
                                     VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    if (ctx == nullptr) return VW_STATUS_FAILED;
    ResetDocumentState(ctx);
    if (document == nullptr ||
        document->GetInfo(document, VW_QUERY_OPENS_SUBSTREAMS, nullptr) != 0) {
        VwStreamClose(document, proc);
        return VW_STATUS_FAILED;
    }
    sdw::StreamReader *body = sdw::OpenSubStream(document, kBodyStreamName);
    if (body == nullptr) {
        VwStreamClose(document, proc);
        return VW_STATUS_FAILED;
    }
    ctx->area.bodyReader = body;
    // A lead cut short names no family, even where the zeros that stand for
    // its missing bytes would complete a magic ("SW3HDR" and no NUL).
    uint8_t lead[sdw::kHeaderLeadBytes];
    if (sdw::ReaderSkipHeaderKeepingLead(body, lead) == sdw::kHeaderLeadBytes)
        ctx->family = sdw::LayoutFamilyOf(lead);
    if (info != nullptr) FillFileInfo(info);
    return VW_STATUS_OK;
}

VW_API uint16_t VW_CALL VwStreamRead(VwHostStream *, VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    if (ctx == nullptr || ctx->area.bodyReader == nullptr) return VW_STATUS_OK;
    sdw::WalkRecords(ctx->area.bodyReader, sdw::kBodyMode, sdw::kWalkUntilStopped, ctx);
    return VW_STATUS_OK;
}

// Notes the walk's remembered start with the position, so that a return to
// exactly this point repeats what a repeat record would have repeated here,
// and the body's paragraph count and last run, so that it anchors the notes
// as the first time.
VW_API uint16_t VW_CALL VwStreamTell(VwHostStream *, VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    if (ctx == nullptr || ctx->area.bodyReader == nullptr) return VW_STATUS_OK;
    const uint32_t position = sdw::ReaderTell(ctx->area.bodyReader);
    ctx->area.save.savedPosition = position;
    ctx->resume.notedPosition = position;
    ctx->resume.notedRepeatStart = ctx->resume.repeatStart;
    ctx->resume.noted = 1;
    ctx->extended.notedParagraphs = ctx->extended.bodyParagraphs;
    ctx->extended.notedRun = ctx->extended.run;
    if (sdw::StructureState *structure = ctx->extended.structure) {
        structure->notedTables = structure->tables;
        structure->notedCounting = structure->lists.counting;
    }
    return VW_STATUS_OK;
}

// Any other position than the one noted last has nothing to repeat.
VW_API uint16_t VW_CALL VwStreamSeek(VwHostStream *, VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    if (ctx == nullptr || ctx->area.bodyReader == nullptr) return VW_STATUS_OK;
    const uint32_t position = ctx->area.save.savedPosition;
    sdw::ReaderSeek(ctx->area.bodyReader, position);
    const bool backToNoted = ctx->resume.noted != 0 && ctx->resume.notedPosition == position;
    ctx->resume.repeatStart = backToNoted ? ctx->resume.notedRepeatStart : 0;
    // The body's paragraphs are counted from the noted point on as the
    // first time; anywhere else no run is known to anchor in.
    if (backToNoted) {
        ctx->extended.bodyParagraphs = ctx->extended.notedParagraphs;
        ctx->extended.run = ctx->extended.notedRun;
        if (sdw::StructureState *structure = ctx->extended.structure) {
            structure->tables = structure->notedTables;
            structure->lists.counting = structure->notedCounting;
        }
    } else {
        ctx->extended.run.recordEnd = 0;
        if (sdw::StructureState *structure = ctx->extended.structure) {
            structure->tables.depth = 0;
            structure->lists.counting = sdw::ListCounting{};
        }
    }
    return VW_STATUS_OK;
}

VW_API void VW_CALL VwStreamClose(VwHostStream *, VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    if (ctx == nullptr) return;
    sdw::StructureStateRelease(ctx->extended.structure);
    ctx->extended.structure = nullptr;
    if (ctx->area.bodyReader == nullptr) return;
    sdw::ReleaseSubStream(ctx->area.bodyReader);
    ctx->area.bodyReader = nullptr;
}

}  // extern "C"
