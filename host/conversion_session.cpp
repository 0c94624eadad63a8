// SPDX-License-Identifier: MIT
#include "host/conversion_session.h"

#include <exception>
#include <new>

namespace sdwhost {

namespace {
// Trace text handed to the listener in pieces of about this size.
constexpr size_t kTracePiece = 1 << 16;
}  // namespace

// The listener goes to the model builder as well, so text and trace reach the same object. Whether
// trace_ holds a recorder is the only record of recordTrace; the other methods test that.
ConversionSession::ConversionSession(const Charset &charset, bool stopEveryParagraph,
                                     bool recordTrace, ConversionListener *listener)
    : listener_(listener), model_(charset, listener), stopEveryParagraph_(stopEveryParagraph) {
    if (recordTrace) trace_.emplace();
}

// Hands over all the trace recorded so far once it has reached atLeast bytes. The separate test
// for empty text matters when atLeast is 0, where the size test always passes and the listener
// would otherwise get an empty piece.
void ConversionSession::PassTraceOn(size_t atLeast) {
    if (failed_) return;
    if (listener_ && trace_ && trace_->Text().size() >= atLeast && !trace_->Text().empty())
        listener_->TraceText(trace_->Take());
}

// Finish may still tell the listener something, so a failed session takes the model through
// Abandon instead.
DocumentModel ConversionSession::TakeModel() {
    return failed_ ? model_.Abandon() : model_.Finish();
}

std::string ConversionSession::TakeTrace() {
    if (!trace_ || failed_) return {};
    if (!listener_) return trace_->Take();
    // A threshold of 0 flushes the tail that never grew to a full piece; the caller gets an empty
    // string because the listener now has it all.
    PassTraceOn(0);
    return {};
}

void ConversionSession::EnterPart(DocumentPart part) { model_.EnterPart(part); }

void ConversionSession::BeforeCall(const char *entryPoint) {
    if (trace_) trace_->Call(entryPoint);
}

void ConversionSession::AfterCall(const char *entryPoint, unsigned status) {
    if (trace_) trace_->Status(entryPoint, status);
    // The size is looked at only here and at breaks, so a piece can be larger than kTracePiece.
    PassTraceOn(kTracePiece);
}

namespace {

// user1 carries an OutputEvents pointer, so the cast back must go through that type before it goes
// down to the session. Registering a ConversionSession pointer directly would skip the base
// conversion.
ConversionSession *SessionOf(VwUser user1) {
    return static_cast<ConversionSession *>(reinterpret_cast<OutputEvents *>(user1));
}

// Exceptions end here, as the caller is the filter's character callback. They become the session's
// failure and the answer is still 0; the filter learns of it at the next paragraph break, which
// OnBreak answers with 1. bad_alloc has to be caught before std::exception, its base class.
[[gnu::noinline]] int32_t SessionCharSlowly(uint32_t code, VwUser user1) {
    ConversionSession *session = SessionOf(user1);
    try {
        session->ConversionSession::OnChar(code);
    } catch (const std::bad_alloc &) {
        session->OutOfMemory();
    } catch (const std::exception &error) {
        session->Fail(error.what());
    } catch (...) {
        session->Fail("unknown exception");
    }
    return 0;
}

// OutChar straight to the session (registered with it as user1): the
// common case without a call or a frame, the rest out of line.
int32_t VW_CALL SessionChar(uint32_t code, VwUser user1, VwUser) {
    // False covers both a character the quick path can't take and a failed session; in the second
    // case OnChar drops the character.
    if (SessionOf(user1)->TryQuickChar(code)) return 0;
    return SessionCharSlowly(code, user1);
}

}  // namespace

VwOutCharRoutine ConversionSession::CharRoutine() const { return trace_ ? nullptr : SessionChar; }

void ConversionSession::OnSpecialChar(uint32_t kind) {
    if (failed_) return;
    // The trace is written before the model is touched, here and in the other handlers, so a call
    // on which the model throws is still on record.
    if (trace_) trace_->SpecialChar(kind);
    model_.SpecialChar(kind);
}

int32_t ConversionSession::OnBreak(uint32_t kind, uint32_t zero) {
    if (failed_) return 1;  // stop: nothing more is asked for
    if (trace_) {
        trace_->Break(kind, zero);
        // The body's text comes between calls of the entry points, so the trace is also passed on
        // at breaks and doesn't grow with the document.
        PassTraceOn(kTracePiece);
    }
    ++breaks_;
    model_.Break(kind);
    // Set only after the model has taken the break: if Break throws, the end doesn't count as
    // seen.
    if (kind == VW_BREAK_DOCUMENT) sawEnd_ = true;
    // The answer matters only in the body: the filter reads the page styles
    // whole whatever the host answers there. After a failure the body read
    // ends at the next paragraph, so the driver can stop.
    return (stopEveryParagraph_ || failed_) && kind == VW_BREAK_PARAGRAPH ? 1 : 0;
}

void ConversionSession::OnSectionInfo(uint32_t a, uint32_t b, uint32_t c) {
    if (failed_) return;
    if (trace_) trace_->SectionInfo(a, b, c);
}

void ConversionSession::OnError(uint32_t code) {
    if (failed_) return;
    if (trace_) trace_->Error(code);
    model_.Error(code);
}

void ConversionSession::OnTagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info) {
    if (failed_) return;
    if (trace_) trace_->TagBegin(kind, tagId, info);
    model_.TagBegin(kind, tagId, kind == VW_TAG_PROPERTY && storage_ && storage_->StandInOpen());
}

void ConversionSession::OnTagEnd(uint32_t kind, int32_t minusOne) {
    if (failed_) return;
    if (trace_) trace_->TagEnd(kind, minusOne);
    model_.TagEnd(kind);
}

void ConversionSession::OnEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId) {
    if (failed_) return;
    if (trace_) trace_->EmbeddedTextOwner(zero, tagId, objectId);
    model_.Owner(tagId, objectId);
}

void ConversionSession::OnEmbeddedTextRef(uint32_t kind, uint32_t tagId) {
    if (failed_) return;
    if (trace_) trace_->EmbeddedTextRef(kind, tagId);
    model_.Reference(kind, tagId);
}

void ConversionSession::OnObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info) {
    if (failed_) return;
    if (trace_) trace_->ObjectInfo(kind, objectId, info);
    model_.Object(kind, objectId, info);
}

void ConversionSession::OnSectionSetting(uint32_t selector, const VwSectionSetting *setting,
                                         uint32_t zero) {
    if (failed_) return;
    if (trace_) trace_->SectionSetting(selector, setting, zero);
}

void ConversionSession::OutOfMemory() noexcept {
    // Set apart from the text, so that OutOfMemoryFailure holds even if an earlier failure already
    // supplied the words.
    outOfMemory_ = true;
    Fail("out of memory");
}

void ConversionSession::Fail(const char *what) noexcept {
    failed_ = true;
    // TryQuickChar doesn't look at failed_, so the builder itself must be told to decline from now
    // on.
    model_.StopQuickChars();
    try {
        // The first failure's text is kept and later ones don't replace it. If storing it throws,
        // failure_ stays empty and FailureText falls back to "out of memory".
        if (!failure_) failure_ = what ? what : "unknown failure";
    } catch (...) {
        // Nothing more can be recorded without memory.
    }
}

}  // namespace sdwhost
