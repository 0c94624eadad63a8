// SPDX-License-Identifier: MIT
// One document's conversion as the output routines see it: feeds the model
// builder and, when asked, the call trace, and answers the breaks.
#ifndef SDWHOST_CONVERSION_SESSION_H
#define SDWHOST_CONVERSION_SESSION_H

#include <optional>
#include <string>

#include "host/model_builder.h"
#include "host/output_events.h"
#include "host/storage_stream.h"
#include "host/trace_recorder.h"

namespace sdwhost {

// Once a call has failed (an allocation above all), the session asks for
// nothing more: every further routine call is ignored, the next paragraph
// break is answered with a stop, and the listener hears nothing more.
class ConversionSession final : public OutputEvents {
public:
    // With a listener, the body's text and the trace go to it (see
    // ConversionListener); TakeTrace then hands the rest of the trace to it.
    ConversionSession(const Charset &charset, bool stopEveryParagraph, bool recordTrace,
                      ConversionListener *listener = nullptr);

    void EnterPart(DocumentPart part);
    // Properties delivered while one of its stand-in streams is open are
    // left out: they come from no stored bytes.
    void SetStorage(const StorageStream *storage) { storage_ = storage; }
    // See ModelBuilder::SetOwnBodyText.
    void SetOwnBodyText(bool on) { model_.SetOwnBodyText(on); }
    void BeforeCall(const char *entryPoint);
    void AfterCall(const char *entryPoint, unsigned status);

    bool SawEndOfDocument() const { return sawEnd_; }
    unsigned long BreaksSeen() const { return breaks_; }
    bool Failed() const { return failed_; }
    bool OutOfMemoryFailure() const { return outOfMemory_; }
    std::string FailureText() const { return failure_.value_or("out of memory"); }

    // The model; after a failure as it stood, telling the listener nothing more.
    DocumentModel TakeModel();
    std::string TakeTrace();

    void OnChar(uint32_t code) override {
        if (failed_) return;
        if (trace_) trace_->Char(code);
        model_.Char(code);
    }
    // OnChar's common case, inline and allocation-free; false: call OnChar.
    // (With a trace, every character goes through OnChar: see CharRoutine.)
    // After a failure it declines: OnChar then ignores the character.
    bool TryQuickChar(uint32_t code) noexcept { return model_.TryQuickChar(code); }
    void OnSpecialChar(uint32_t kind) override;
    int32_t OnBreak(uint32_t kind, uint32_t zero) override;
    void OnSectionInfo(uint32_t a, uint32_t b, uint32_t c) override;
    void OnError(uint32_t code) override;
    void OnTagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info) override;
    void OnTagEnd(uint32_t kind, int32_t minusOne) override;
    void OnEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId) override;
    void OnEmbeddedTextRef(uint32_t kind, uint32_t tagId) override;
    void OnObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info) override;
    void OnSectionSetting(uint32_t selector, const VwSectionSetting *setting,
                          uint32_t zero) override;
    void Fail(const char *what) noexcept override;
    void OutOfMemory() noexcept override;
    VwOutCharRoutine CharRoutine() const override;

private:
    void PassTraceOn(size_t atLeast);

    ConversionListener *listener_;
    const StorageStream *storage_ = nullptr;
    ModelBuilder model_;
    std::optional<TraceRecorder> trace_;
    bool stopEveryParagraph_;
    bool sawEnd_ = false;
    unsigned long breaks_ = 0;
    bool failed_ = false;
    bool outOfMemory_ = false;
    std::optional<std::string> failure_;
};

}  // namespace sdwhost

#endif
