// SPDX-License-Identifier: MIT
// VwStreamSection: the section start. Announces the section, delivers the
// document information, the version history and the body's statistics,
// walks the page styles and gives the two section settings. Each property
// and page-style sub-stream has a reader of its own, held in propertyReader
// from its creation to its release only.
#include "body/numbering_rules.h"
#include "body/style_sheets.h"
#include "body/walker.h"
#include "frame/context.h"
#include "frame/routines.h"
#include "frame/structure_state.h"
#include "frame/substream.h"
#include "properties/document_info.h"
#include "properties/document_statistics.h"
#include "properties/version_list.h"

namespace sdw {

namespace {

constexpr const char kDocumentInfoStream[] = "SfxDocumentInfo";
constexpr const char kVersionListStream[] = "VersionList";
constexpr const char kPageStylesStream[] = "SwPageStyleSheets";
constexpr const char kNumberingRulesStream[] = "SwNumRules";
constexpr const char kStyleSheetsStream[] = "SfxStyleSheets";

// The section setting record: all nine fields 0 but these two. The fifth
// field is 1 for the first call and 8 for the second, the eighth -1 for both.
constexpr int kSettingKindField = 4;
constexpr int kSettingEighthField = 7;
constexpr int32_t kFirstSettingKind = 1;
constexpr int32_t kSecondSettingKind = 8;
constexpr uint32_t kFirstSelector = 1;
constexpr uint32_t kSecondSelector = 2;

using SubStreamRead = void (*)(ProcContext *ctx, StreamReader *reader);

// Opens the sub-stream called name, runs read over it and releases it.
// False when it cannot be opened or its reader cannot be made.
bool ReadSubStream(VwHostStream *document, ProcContext *ctx, const char *name, SubStreamRead read) {
    StreamReader *reader = OpenSubStream(document, name);
    if (reader == nullptr) return false;
    ctx->area.propertyReader = reader;
    read(ctx, reader);
    ReleaseSubStream(reader);
    ctx->area.propertyReader = nullptr;
    return true;
}

// Under extended delivery the stream is read a second time for what the
// first reading leaves out, so the first reading's calls stay as they are.
void ReadInfo(ProcContext *ctx, StreamReader *reader) {
    ReadDocumentInfo(ctx, reader);
    if (ctx->extended.on == 0) return;
    ReaderSeek(reader, 0);
    ReadExtendedDocumentInfo(ctx, reader);
}
void ReadVersions(ProcContext *ctx, StreamReader *reader) { ReadVersionList(ctx, reader); }
void ReadRules(ProcContext *ctx, StreamReader *reader) { ReadNumberingRules(ctx, reader); }
void WalkPageStyles(ProcContext *ctx, StreamReader *reader) {
    WalkRecords(reader, kPageStyleMode, kWalkUntilStopped, ctx);
}

// Under extended delivery the style sheets are kept for the body walk's
// emphasis; a document without them, or without memory for them, is read
// without what they say.
void ReadStyles(ProcContext *ctx, StreamReader *reader) {
    StructureState *structure = ctx->extended.structure;
    if (structure->styles == nullptr) structure->styles = StyleSheetTableCreate();
    if (structure->styles != nullptr) ReadStyleSheets(reader, structure->styles);
}

void DeliverSectionSettings(const ProcContext *ctx) {
    VwSectionSetting setting{};
    setting.field[kSettingKindField] = kFirstSettingKind;
    setting.field[kSettingEighthField] = -1;
    OutSectionSetting(ctx, kFirstSelector, &setting);
    setting.field[kSettingKindField] = kSecondSettingKind;
    OutSectionSetting(ctx, kSecondSelector, &setting);
}

// Whatever was delivered before a failure stays delivered; the body is
// closed, as after VwStreamClose.
uint16_t Fail(VwHostStream *document, VwProc *proc) {
    VwStreamClose(document, proc);
    return VW_STATUS_FAILED;
}

}  // namespace

}  // namespace sdw

extern "C" VW_API uint16_t VW_CALL VwStreamSection(VwHostStream *document, VwProc *proc) {
    using namespace sdw;
    ProcContext *ctx = ContextOf(proc);
    // Without an open body there is no document to start a section of.
    if (ctx == nullptr || ctx->area.bodyReader == nullptr) return VW_STATUS_FAILED;
    if (document == nullptr) return Fail(document, proc);
    OutSectionInfo(ctx);
    if (!ReadSubStream(document, ctx, kDocumentInfoStream, ReadInfo)) return Fail(document, proc);
    ReadSubStream(document, ctx, kVersionListStream, ReadVersions);  // optional
    ReadDocumentStatistics(ctx, ctx->area.bodyReader);
    if (!ReadSubStream(document, ctx, kPageStylesStream, WalkPageStyles))
        return Fail(document, proc);
    if (ctx->extended.structure != nullptr)
        ReadSubStream(document, ctx, kStyleSheetsStream, ReadStyles);  // optional
    // The numbering rules deliver nothing themselves: the body's list items
    // tell their kinds and labels by them (extended delivery only).
    if (ctx->extended.structure != nullptr)
        ReadSubStream(document, ctx, kNumberingRulesStream, ReadRules);  // optional
    DeliverSectionSettings(ctx);
    return VW_STATUS_OK;
}
