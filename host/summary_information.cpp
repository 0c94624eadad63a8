// SPDX-License-Identifier: MIT
#include "host/summary_information.h"

#include <gsf/gsf-input-memory.h>

#include <time.h>

#include <cstdio>
#include <cstring>

#include "host/gobject_ptr.h"

namespace sdwhost {

namespace {

// Reads the document's summary property set with libgsf and merges it into the metadata already
// taken from "SfxDocumentInfo". ReadSummaryInformation gets the stream, from plain bytes if it can
// and through libgsf otherwise, and ReadFrom has CollectItem sort the properties into dates,
// editing time and text items. MergeSummaryInformation then compares each UTC instant with the
// local time the metadata holds: a plausible difference becomes the time zone offset, any other
// becomes a warning. The metadata's own local times are not replaced.
constexpr const char *kStreamName = "\005SummaryInformation";
// Seconds from 1601-01-01 (the property set's FILETIME epoch) to 1970.
constexpr int64_t kFileTimeEpoch = 11644473600;
// An editing time longer than this is no editing time (StarOffice writes
// other values there).
constexpr int64_t kMaxEditingSeconds = 10LL * 366 * 24 * 3600;
// Time zones in use differ from UTC by whole quarter hours, so any other difference is no offset.
constexpr int64_t kQuarterHour = 15 * 60;
// The largest offset in use is UTC+14; MergeStamp applies the same limit to the west.
constexpr int64_t kMaxOffset = 14 * 3600;

// The items "SfxDocumentInfo" has already (or that say nothing of the
// document): not repeated.
bool KnownElsewhere(const char *name) {
    static const char *const known[] = {
        GSF_META_NAME_CREATOR,      GSF_META_NAME_DESCRIPTION,    GSF_META_NAME_KEYWORDS,
        GSF_META_NAME_SUBJECT,      GSF_META_NAME_TITLE,          GSF_META_NAME_LAST_SAVED_BY,
        GSF_META_NAME_TEMPLATE,     GSF_META_NAME_DATE_MODIFIED,  GSF_META_NAME_LAST_PRINTED,
        GSF_META_NAME_DATE_CREATED, GSF_META_NAME_REVISION_COUNT, GSF_META_NAME_EDITING_DURATION,
        "msole:codepage",
    };
    for (const char *other : known)
        if (std::strcmp(name, other) == 0) return true;
    return false;
}

std::optional<int64_t> TimestampOf(const GValue *value) {
    // The type is tested before the boxed value is taken out, since the cast below is right only
    // for a timestamp.
    if (!value || !G_VALUE_HOLDS(value, GSF_TIMESTAMP_TYPE)) return std::nullopt;
    const auto *stamp = static_cast<const GsfTimestamp *>(g_value_get_boxed(value));
    if (!stamp) return std::nullopt;
    return static_cast<int64_t>(stamp->timet);
}

// An item's value as text: strings as they are, numbers in decimal, a
// timestamp in ISO 8601; nothing for what has no plain text.
std::optional<std::string> TextOf(const GValue *value) {
    if (!value) return std::nullopt;
    if (G_VALUE_HOLDS_STRING(value)) {
        const char *text = g_value_get_string(value);
        // An empty string counts as no value, so no blank item is listed.
        if (!text || !*text) return std::nullopt;
        return std::string(text);
    }
    if (G_VALUE_HOLDS_INT(value)) return std::to_string(g_value_get_int(value));
    if (G_VALUE_HOLDS_UINT(value)) return std::to_string(g_value_get_uint(value));
    if (G_VALUE_HOLDS_BOOLEAN(value)) return g_value_get_boolean(value) ? "true" : "false";
    if (G_VALUE_HOLDS(value, GSF_TIMESTAMP_TYPE)) {
        const auto *stamp = static_cast<const GsfTimestamp *>(g_value_get_boxed(value));
        if (!stamp) return std::nullopt;
        // libgsf allocates this text, so it is copied and then freed.
        char *text = gsf_timestamp_as_string(stamp);
        std::string copy = text ? text : "";
        g_free(text);
        return copy.empty() ? std::nullopt : std::optional<std::string>(copy);
    }
    // Other types, floating-point numbers among them, are left out.
    return std::nullopt;
}

// Carries the target through the single user pointer of the libgsf callback.
struct Collect {
    SummaryInformation *summary;
};

// Called once per property. The dates and the editing time go to fields of their own; the rest
// become text items unless KnownElsewhere names them.
void CollectItem(gpointer key, gpointer prop, gpointer user) {
    auto *summary = static_cast<Collect *>(user)->summary;
    const char *name = static_cast<const char *>(key);
    const GValue *value = gsf_doc_prop_get_val(static_cast<GsfDocProp *>(prop));
    if (!name) return;
    if (std::strcmp(name, GSF_META_NAME_DATE_CREATED) == 0) {
        summary->created = TimestampOf(value);
    } else if (std::strcmp(name, GSF_META_NAME_DATE_MODIFIED) == 0) {
        summary->changed = TimestampOf(value);
    } else if (std::strcmp(name, GSF_META_NAME_LAST_PRINTED) == 0) {
        summary->printed = TimestampOf(value);
    } else if (std::strcmp(name, GSF_META_NAME_EDITING_DURATION) == 0) {
        // libgsf reads the duration as a date counted from 1601.
        if (auto stamp = TimestampOf(value)) {
            // Adding the epoch back undoes the shift to 1970: an hour and a half arrives as
            // -11644468200 and becomes 5400.
            const int64_t seconds = *stamp + kFileTimeEpoch;
            // A value out of range leaves the editing time unset.
            if (seconds >= 0 && seconds <= kMaxEditingSeconds) summary->editingSeconds = seconds;
        }
    } else if (!KnownElsewhere(name)) {
        if (auto text = TextOf(value)) summary->items.push_back(SummaryItem{name, *text});
    }
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, so that the leap day falls at the end; January and February
    // belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years too, where plain division would round toward zero.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // March is month 0 and February month 11; the fraction gives the days before each month
    // without a table. For 1 January, month 10 gives 1532 / 5 = 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01, era 4 gives 584388 and the day of the era is 135080, which comes to 0.
    return era * 146097 + dayOfEra - 719468;
}

// "YYYY-MM-DDTHH:MM:SS" read as if it were UTC, in seconds since 1970.
std::optional<int64_t> SecondsOf(const std::string &local) {
    // The form the document's stamps take, read without sscanf.
    static constexpr char kForm[] = "0000-00-00T00:00:00";
    bool plain = local.size() >= 19;
    // A '0' in the form stands for any digit, and every other character must match exactly. Text
    // after the 19th character is not looked at.
    for (size_t i = 0; plain && i < 19; ++i)
        plain = kForm[i] == '0' ? local[i] >= '0' && local[i] <= '9' : local[i] == kForm[i];
    if (plain) {
        auto number = [&local](size_t at, size_t digits) {
            int64_t value = 0;
            for (size_t i = at; i < at + digits; ++i) value = value * 10 + (local[i] - '0');
            return value;
        };
        // "1970-01-02T00:01:00" gives 1 * 86400 + 60 = 86460.
        return DaysFromCivil(number(0, 4), number(5, 2), number(8, 2)) * 86400 +
               number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Takes fields the strict form refuses, such as a month padded with a space, but still needs
    // 19 characters, which MergeStamp counts on.
    if (local.size() < 19 || std::sscanf(local.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month,
                                         &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The UTC date-time of an instant in years 1000 to 9999, as GLib writes it
// below but without its locale machinery; unset for other years.
std::optional<std::string> FourDigitYearText(int64_t seconds) {
    constexpr int64_t kYear1000 = -30610224000;   // 1000-01-01T00:00:00Z
    constexpr int64_t kYear10000 = 253402300800;  // 10000-01-01T00:00:00Z
    if (seconds < kYear1000 || seconds >= kYear10000) return std::nullopt;
    const time_t time = static_cast<time_t>(seconds);
    struct tm parts {};
    if (!gmtime_r(&time, &parts)) return std::nullopt;
    std::string text = "0000-00-00T00:00:00";
    // Writes digits from right to left, ending before end, and stops when the value is used up, so
    // the zeros of the template pad it: put(7, 3) changes only index 6 and gives "03".
    auto put = [&text](size_t end, int value) {
        for (size_t at = end; at-- > 0 && value > 0; value /= 10)
            text[at] = static_cast<char>('0' + value % 10);
    };
    // struct tm counts years from 1900 and months from 0.
    put(4, parts.tm_year + 1900);
    put(7, parts.tm_mon + 1);
    put(10, parts.tm_mday);
    put(13, parts.tm_hour);
    put(16, parts.tm_min);
    put(19, parts.tm_sec);
    return text;
}

std::string UtcText(int64_t seconds, const std::string &hundredths) {
    if (std::optional<std::string> text = FourDigitYearText(seconds))
        return *text + hundredths + "Z";
    GDateTime *time = g_date_time_new_from_unix_utc(seconds);
    // GLib gives null for an instant outside its range; the text is then empty.
    if (!time) return {};
    char *text = g_date_time_format(time, "%Y-%m-%dT%H:%M:%S");
    std::string out = text ? text : "";
    g_free(text);
    g_date_time_unref(time);
    return out.empty() ? out : out + hundredths + "Z";
}

// Changes the stamp only when both times are known and fit together. Local 14:00 against 12:00 UTC
// differs by 7200 seconds, a multiple of 900, and gives an offset of 120 minutes; local 14:07
// leaves a remainder of 420 and gives a warning.
void MergeStamp(const char *what, const std::optional<int64_t> &utc,
                std::optional<PreciseStamp> &stamp, std::vector<std::string> &warnings) {
    if (!utc || !stamp) return;
    const std::optional<int64_t> local = SecondsOf(stamp->local);
    if (!local) return;
    const int64_t offset = *local - *utc;
    // Has to come after SecondsOf has succeeded: that proves at least 19 characters, and substr
    // throws on a shorter text.
    const std::string hundredths = stamp->local.substr(19);  // ".hh"
    // The remainder is 0 for negative multiples as well, so -18000, five hours west, passes.
    if (offset % kQuarterHour != 0 || offset > kMaxOffset || offset < -kMaxOffset) {
        warnings.push_back("\"\\005SummaryInformation\" gives the " + std::string(what) + " as " +
                           UtcText(*utc, "") + ", not the instant of \"SfxDocumentInfo\"'s " +
                           stamp->local.substr(0, 19) + " in any time zone; " +
                           "\"SfxDocumentInfo\"'s is kept");
        return;
    }
    stamp->SetOffset(static_cast<int32_t>(offset / 60));
    stamp->utc = UtcText(*utc, hundredths);
}

// Hours are not carried into days: 5400 gives "PT1H30M0S" and 90000 gives "PT25H0M0S".
std::string DurationText(int64_t seconds) {
    return "PT" + std::to_string(seconds / 3600) + "H" + std::to_string(seconds / 60 % 60) + "M" +
           std::to_string(seconds % 60) + "S";
}

std::optional<SummaryInformation> ReadFrom(GsfInput *stream, std::string *problem) {
    GObjectPtr<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    SummaryInformation summary;
    // An error does not end the reading: it is put into words, and whatever properties libgsf did
    // store are still collected and returned.
    if (GError *error = gsf_doc_meta_data_read_from_msole(meta.get(), stream)) {
        if (problem)
            *problem = std::string("\"\\005SummaryInformation\" not read: ") +
                       (error->message ? error->message : "unknown error");
        g_error_free(error);
    }
    Collect collect{&summary};
    gsf_doc_meta_data_foreach(meta.get(), CollectItem, &collect);
    return summary;
}

}  // namespace

std::optional<SummaryInformation> ReadSummaryInformation(const OleDocument &document,
                                                         std::string *problem) {
    std::vector<uint8_t> bytes;
    // A missing stream is no problem to report: the result is empty and problem stays untouched.
    switch (document.ReadPlainStream(kStreamName, bytes)) {
        case OleDocument::PlainRead::Missing:
            return std::nullopt;
        case OleDocument::PlainRead::Read: {
            // With FALSE the input does not free the buffer. It reads from bytes, which is
            // declared outside the switch and so outlives it.
            GObjectPtr<GsfInput> stream(
                gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
            if (!stream) return std::nullopt;
            return ReadFrom(stream.get(), problem);
        }
        case OleDocument::PlainRead::AskLibgsf:
            break;
    }
    GObjectPtr<GsfInput> stream = document.ChildThroughLibgsf(kStreamName);
    if (!stream) return std::nullopt;
    return ReadFrom(stream.get(), problem);
}

std::vector<std::string> MergeSummaryInformation(const SummaryInformation &summary,
                                                 Metadata &metadata) {
    std::vector<std::string> warnings;
    MergeStamp("creation date", summary.created, metadata.creationPrecise, warnings);
    MergeStamp("date of the last change", summary.changed, metadata.changePrecise, warnings);
    MergeStamp("date of the last print", summary.printed, metadata.printPrecise, warnings);
    // Cleared first, so that merging again does not list the items twice.
    metadata.summaryItems.clear();
    // The editing time is added only where the metadata has none of its own, and it comes before
    // the other items.
    if (summary.editingSeconds && !metadata.editingDuration)
        metadata.summaryItems.push_back(
            SummaryItem{GSF_META_NAME_EDITING_DURATION, DurationText(*summary.editingSeconds)});
    for (const SummaryItem &item : summary.items) metadata.summaryItems.push_back(item);
    return warnings;
}

}  // namespace sdwhost
