// SPDX-License-Identifier: MIT
#include "host/conversion.h"

#include <charconv>
#include <memory>

#include "host/conversion_session.h"
#include "host/drawing_layer.h"
#include "host/embedded_pictures.h"
#include "host/picture_files.h"
#include "host/log_capture.h"
#include "host/storage_stream.h"
#include "host/summary_information.h"
#include "sdwhostutil.h"

namespace sdwhost {

namespace {

// Runs one document through the filter and gathers the outcome in a ConversionResult. The Convert
// functions for files and bytes differ only in how they open the document: each hands an opener to
// OpenAndConvert, which captures log messages and turns exceptions into errors. ConvertDocument
// then sets up storage, session and proc, and Driver makes the filter calls in their required
// order: open, section, repeated reads, close. The session is the shared state, told of each call
// and asked afterwards for breaks seen, failures, model and trace. Warnings accumulate from
// several sources and are kept even when an error is set.
struct ProcFree {
    void operator()(VwProc *proc) const { VwFreeProc(proc); }
};
using ProcPtr = std::unique_ptr<VwProc, ProcFree>;

// The entry-point calls and their trace lines.
class Driver {
public:
    // Holds only borrowed pointers and a reference, so storage, proc and session must all outlive
    // the driver.
    Driver(VwHostStream *storage, VwProc *proc, ConversionSession &session)
        : storage_(storage), proc_(proc), session_(session) {}

    unsigned Open() {
        VwFileInfo info{};
        session_.BeforeCall("VwStreamOpen");
        unsigned status = VwStreamOpen(storage_, 0, 0, &info, proc_);
        session_.AfterCall("VwStreamOpen", status);
        return status;
    }
    unsigned Section() {
        // The part is set before the call, so it is already in force when the filter starts on the
        // section.
        session_.EnterPart(DocumentPart::PageStyles);
        session_.BeforeCall("VwStreamSection");
        unsigned status = VwStreamSection(storage_, proc_);
        session_.AfterCall("VwStreamSection", status);
        return status;
    }
    // The status goes to the session and is not returned: ReadBody judges progress by the breaks
    // the session counted, not by what a read reports.
    void Read() {
        session_.BeforeCall("VwStreamRead");
        unsigned status = VwStreamRead(storage_, proc_);
        session_.AfterCall("VwStreamRead", status);
    }
    void Close() {
        session_.BeforeCall("VwStreamClose");
        VwStreamClose(storage_, proc_);
    }

private:
    VwHostStream *storage_;
    VwProc *proc_;
    ConversionSession &session_;
};

// Reads the body until the end-of-document break. A read that delivers no
// break at all would be repeated for ever, so it ends the loop.
bool ReadBody(Driver &driver, ConversionSession &session) {
    session.EnterPart(DocumentPart::Body);
    // Both conditions are tested before the first read, so a session that has already failed or
    // seen the end causes no read. When this test ends the loop the result is true even after a
    // failure; ConvertDocument then asks the session itself about failures.
    while (!session.SawEndOfDocument() && !session.Failed()) {
        unsigned long before = session.BreaksSeen();
        driver.Read();
        // A read that reaches the end of the document counts as progress even if the break count
        // did not move.
        if (session.BreaksSeen() == before && !session.SawEndOfDocument()) return false;
    }
    return true;
}

std::string Count(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The body delivers clearly fewer characters than the document's own
// statistics count: fewer than nine tenths. Intact documents deliver the
// count or within a few characters of it (text in frames and fields counts
// there but is not body text), so only a body cut short falls below.
std::optional<std::string> ShortBody(const DocumentModel &model) {
    if (!model.statistics.characters) return std::nullopt;
    const std::string &text = *model.statistics.characters;
    uint64_t counted = 0;
    // The whole text must be a decimal number that fits 64 bits. An empty text, an overflowing
    // number or trailing characters, as in "1,200", where parsing stops at the comma, mean no
    // comparison and no warning.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), counted);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Cross-multiplied to stay in integers. With 1000 counted, 900 delivered gives 9000 >= 9000
    // and passes, while 899 gives 8990 and warns. A count of 0 can never warn.
    if (model.bodyCharacters * 10 >= counted * 9) return std::nullopt;
    return "the body gives " + std::to_string(model.bodyCharacters) +
           " characters, but the document's statistics count " + std::to_string(counted) +
           " (is it cut short?)";
}

std::vector<std::string> Warnings(const DocumentModel &model, const Charset &charset,
                                  int leftOpen) {
    std::vector<std::string> warnings;
    if (auto shortBody = ShortBody(model)) warnings.push_back(*shortBody);
    if (model.unmappedBytes)
        warnings.push_back(Count(model.unmappedBytes, "byte", "bytes") + " not in " +
                           charset.Name() + ", shown as U+FFFD");
    if (model.nonByteCodes)
        warnings.push_back(Count(model.nonByteCodes, "character code", "character codes") +
                           " above 255 delivered (a stream ended early?)");
    if (model.recordErrors)
        warnings.push_back("the filter reported " + Count(model.recordErrors, "error", "errors") +
                           " in the body's records");
    if (leftOpen)
        warnings.push_back("the filter left " + Count(leftOpen, "sub-stream", "sub-streams") +
                           " open");
    return warnings;
}

// The summary information's stamps and items, and its warnings.
void AddSummaryInformation(const OleDocument &document, ConversionResult &result) {
    std::string problem;
    std::optional<SummaryInformation> summary = ReadSummaryInformation(document, &problem);
    // The problem text and the summary are tested separately: a problem is reported whether or not
    // a summary came back, and a missing summary without a problem adds nothing.
    if (!problem.empty()) result.warnings.push_back(problem);
    if (!summary) return;
    for (std::string &warning : MergeSummaryInformation(*summary, result.model.metadata))
        result.warnings.push_back(std::move(warning));
}

}  // namespace

ConversionResult ConvertDocument(const OleDocument &document, const ConversionSettings &settings) {
    ConversionResult result;
    std::string charsetWarning;
    // Without a set in the settings, documentCharsets must not be null, as it is dereferenced to
    // choose one by the document's charset byte. Only that path can fill charsetWarning.
    const Charset &charset = settings.charset ? *settings.charset
                                              : settings.documentCharsets->For(
                                                    ReadCharsetByte(document), &charsetWarning);
    result.charset = charset.Name();
    // A plain document is served from its bytes with no libgsf root; otherwise the root is passed
    // along with the body stream the document already holds open.
    StorageStream storage(document.Plain() ? nullptr : document.Root(), &document.Check());
    if (document.Plain())
        storage.ServeFromBytes(document.Bytes().data(), document.Bytes().size());
    else
        storage.ServeOpened(kBodyStreamName, document.Body());
    // Declared after storage and before proc: destruction runs in reverse, so the proc goes first
    // and never outlives the session registered with it.
    ConversionSession session(charset, settings.stopEveryParagraph, settings.recordTrace,
                              settings.listener);
    session.SetStorage(&storage);
    session.SetOwnBodyText(settings.ownBodyText);
    ProcPtr proc(VwAllocProc());
    if (!proc) {
        result.error = DocumentError(ProblemKind::OutOfMemory, "out of memory (VwAllocProc)");
        return result;
    }
    RegisterOutputRoutines(proc.get(), &session);

    Driver driver(storage.Handle(), proc.get(), session);
    std::optional<DocumentError> error;
    // A failed open skips the close. Once the open succeeded, Close runs whatever the section call
    // or the reads gave.
    if (unsigned status = driver.Open(); status != VW_STATUS_OK) {
        error = DocumentError(ProblemKind::Refused, "refused by the filter (VwStreamOpen status " +
                                                        std::to_string(status) + ")");
    } else {
        if (unsigned status = driver.Section(); status != VW_STATUS_OK)
            error = DocumentError(
                ProblemKind::Refused,
                "refused by the filter (VwStreamSection status " + std::to_string(status) + ")");
        else if (!ReadBody(driver, session))
            error = DocumentError(ProblemKind::HostFailure,
                                  "the filter stopped delivering before the end of the document");
        driver.Close();
    }
    // Freed here and not at the end of the scope, so that the failure flags, the model and the
    // count of streams left open are all read after the filter has finished with them.
    proc.reset();
    // Running out of memory replaces any earlier error, since a refusal or a stalled read may only
    // be its consequence. Another session failure is reported only if no error is set yet.
    if (session.OutOfMemoryFailure())
        error = DocumentError(ProblemKind::OutOfMemory, "out of memory");
    else if (session.Failed() && !error)
        error = DocumentError(ProblemKind::HostFailure, "host failure: " + session.FailureText());

    result.model = session.TakeModel();
    result.trace = session.TakeTrace();
    // The side streams are read through libgsf (a plain file's summary
    // information is parsed by it), whose allocations end the process when
    // they fail: after a conversion that ran out of memory they are not
    // read at all.
    if (settings.readSideStorage && !session.OutOfMemoryFailure()) {
        AddSummaryInformation(document, result);
        // The list goes into the model first, because WritePictures works from it.
        result.model.pictures = ListPictures(document, &result.warnings);
        if (settings.picturesDirectory)
            WritePictures(document, result.model.pictures, *settings.picturesDirectory,
                          settings.picturePrefix, &result.warnings);
        if (auto drawing = DrawingLayerWarning(document))
            result.warnings.push_back(std::move(*drawing));
    }
    if (!charsetWarning.empty()) result.warnings.push_back(charsetWarning);
    result.warnings.insert(result.warnings.end(), storage.Problems().begin(),
                           storage.Problems().end());
    result.readInPart = storage.ReadInPart();
    // Asked after the side streams have been read, so a change during those reads counts too.
    if (auto changed = document.Changed()) {
        result.warnings.push_back(*changed);
        result.readInPart = true;
    }
    for (std::string &warning : Warnings(result.model, charset, storage.StillOpen()))
        result.warnings.push_back(std::move(warning));
    result.error = std::move(error);
    return result;
}

template <typename Open>
ConversionResult OpenAndConvert(Open &&open, const ConversionSettings &settings) {
    // Created before the document is opened and emptied after the try block, where the document is
    // already destroyed, so messages from opening and closing are captured as well.
    LogCapture log;
    ConversionResult result;
    try {
        OleDocument document = open();
        // If this throws, the assignment never happens: the result stays empty apart from the
        // error and any log messages.
        result = ConvertDocument(document, settings);
    } catch (const DocumentError &error) {
        result.error = error;
    } catch (const std::bad_alloc &) {
        result.error = DocumentError(ProblemKind::OutOfMemory, "out of memory");
    }
    try {
        for (std::string &message : log.Take()) result.warnings.push_back(std::move(message));
    } catch (const std::bad_alloc &) {
        // The messages are lost; the result stands.
    }
    return result;
}

ConversionResult ConvertFile(const std::filesystem::path &path,
                             const ConversionSettings &settings) {
    return OpenAndConvert([&] { return OleDocument::FromPath(path); }, settings);
}

ConversionResult ConvertOpenFile(int fd, const std::filesystem::path &path,
                                 const ConversionSettings &settings) {
    return OpenAndConvert([&] { return OleDocument::FromDescriptor(fd, path); }, settings);
}

ConversionResult ConvertExaminedFile(int fd, const std::filesystem::path &path,
                                     const struct stat &opened,
                                     const ConversionSettings &settings) {
    return OpenAndConvert([&] { return OleDocument::FromExamined(fd, path, opened); }, settings);
}

ConversionResult ConvertBytes(std::vector<uint8_t> bytes, const ConversionSettings &settings) {
    // The bytes are moved out when the opener runs, so it can be called only once; OpenAndConvert
    // does so before this function returns, which also keeps the by-reference capture valid.
    return OpenAndConvert([&] { return OleDocument::FromBytes(std::move(bytes)); }, settings);
}

void SetReaderBufferKib(uint32_t kib) {
    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib);
}

// Switching off passes a null pointer and size 0, which clears the option, in place of a stored
// value of 0.
void SetExtendedDelivery(bool on) {
    const uint32_t value = 1;
    if (on)
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, &value, sizeof value);
    else
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, nullptr, 0);
}

}  // namespace sdwhost
