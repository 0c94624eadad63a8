// SPDX-License-Identifier: MIT
// Counts, packed dates and packed times as the text the host receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/context.h"
#include "properties/property_text.h"
#include "reader/stream_reader.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/recorder.h"

namespace {

using sdwtest::Bytes;

struct NumberCase {
    uint32_t value;
    const char *digits;
};

class DeliverNumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DeliverNumberText, SendsOneOutCharPerDigitMostSignificantFirst) {
    const NumberCase c = GetParam();
    VwProc *proc = VwAllocProc();
    sdwtest::Recorder recorder;
    recorder.Attach(proc);
    sdw::DeliverNumber(sdw::ContextOf(proc), c.value);
    EXPECT_EQ(recorder.Text(), c.digits);
    EXPECT_EQ(recorder.Lines().size(), std::strlen(c.digits));
    EXPECT_EQ(recorder.Lines("OutChar").size(), std::strlen(c.digits));
    EXPECT_TRUE(recorder.UserValuesIntact());
    VwFreeProc(proc);
}

INSTANTIATE_TEST_SUITE_P(Values, DeliverNumberText,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{7, "7"},
                                           NumberCase{10, "10"}, NumberCase{100, "100"},
                                           NumberCase{65535, "65535"},
                                           NumberCase{1000000000, "1000000000"},
                                           NumberCase{4294967295u, "4294967295"}));

// A packed value followed by a marker byte, so a reader that takes more or
// fewer than 4 bytes shows in the position.
Bytes PackedField(uint32_t value) {
    Bytes bytes;
    sdwtest::AppendU32(bytes, value);
    bytes.push_back(0x5A);
    return bytes;
}

struct ValueCase {
    uint32_t stored;
    const char *text;  // nullptr: invalid
};

std::string CaseName(const ::testing::TestParamInfo<ValueCase> &info) {
    return "v" + std::to_string(info.param.stored);
}

using ReadValueFn = bool (*)(sdw::StreamReader *, char *);

// Reads one field into a value text prefilled with '#', and checks the
// result, the text, the untouched tail after an invalid value and the 4
// bytes taken.
void ExpectValueText(ReadValueFn read, const ValueCase &c) {
    auto stream = sdwtest::MakeStream(PackedField(c.stored));
    sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
    char text[sdw::kValueTextSize];
    std::memset(text, '#', sizeof text);
    bool valid = read(reader, text);
    EXPECT_EQ(sdw::ReaderTell(reader), 4u);
    if (c.text != nullptr) {
        EXPECT_TRUE(valid);
        EXPECT_STREQ(text, c.text);
    } else {
        EXPECT_FALSE(valid);
        EXPECT_EQ(text[0], '\0');
        EXPECT_EQ(std::string(text + 1, 8), "########");
    }
    sdw::ReaderRelease(reader);
}

class DateText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DateText, IsMonthDayYearOrInvalid) { ExpectValueText(sdw::ReadDateText, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Dates, DateText,
    ::testing::Values(ValueCase{20150603, "06/03/15"}, ValueCase{19991231, "12/31/99"},
                      ValueCase{20000229, "02/29/00"},
                      ValueCase{20000231, "02/31/00"},  // days are not checked per month
                      ValueCase{20001301, nullptr},     // month 13
                      ValueCase{20000001, nullptr},     // month 0
                      ValueCase{20000100, nullptr},     // day 0
                      ValueCase{20000132, nullptr},     // day 32
                      ValueCase{1231, nullptr},         // year 0
                      ValueCase{0, nullptr}, ValueCase{0xFFFFFFFF, nullptr},
                      // the year is cut to 16 bits
                      ValueCase{655370101, "01/01/01"},  // year 65537
                      ValueCase{655360101, nullptr},     // year 65536 cuts to 0
                      ValueCase{100000101, "01/01/00"},  // year 10000
                      // 1 January 1601 is the format's "no date"
                      ValueCase{16010101, nullptr},
                      ValueCase{671370101, nullptr},  // year 67137 cuts to 1601
                      ValueCase{16010102, "01/02/01"}, ValueCase{16020101, "01/01/02"},
                      ValueCase{16000101, "01/01/00"}),
    CaseName);

class TimeText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TimeText, IsHoursMinutesSecondsOrInvalid) { ExpectValueText(sdw::ReadTimeText, GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Times, TimeText,
    ::testing::Values(ValueCase{10203040, "10:20:30"}, ValueCase{12595999, "12:59:59"},
                      ValueCase{0, "00:00:00"},
                      ValueCase{13000000, "13:00:00"},  // afternoon hours are times too
                      ValueCase{14224400, "14:22:44"}, ValueCase{23595999, "23:59:59"},
                      ValueCase{24000000, nullptr}, ValueCase{99000000, nullptr},
                      ValueCase{10600000, nullptr},                                // minute 60
                      ValueCase{12600000, nullptr}, ValueCase{10206000, nullptr},  // second 60
                      ValueCase{256000000, "00:00:00"},  // hour 256 cuts to 0
                      ValueCase{269000000, "13:00:00"},  // hour 269 cuts to 13
                      ValueCase{0xFFFFFFFF, nullptr}),   // hour 4294 cuts to 198
    CaseName);

// A field that the end of the stream cuts short is never a date or a time.
TEST(ValueText, FieldCutShortIsInvalid) {
    for (ReadValueFn read : {ReadValueFn{sdw::ReadDateText}, ReadValueFn{sdw::ReadTimeText}}) {
        for (size_t present = 0; present < 4; ++present) {
            Bytes bytes;
            sdwtest::AppendU32(bytes, 20150603);  // valid as a date and as a time
            bytes.resize(present);
            auto stream = sdwtest::MakeStream(bytes);
            sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
            char text[sdw::kValueTextSize] = "########";
            EXPECT_FALSE(read(reader, text)) << present << " bytes";
            EXPECT_EQ(text[0], '\0');
            sdw::ReaderRelease(reader);
        }
    }
}

}  // namespace
