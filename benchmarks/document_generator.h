// SPDX-License-Identifier: MIT
// Large StarOffice Writer body streams for the benchmarks, nested the way
// the documents written by StarOffice are: top-level content records 'N',
// each holding a region record 'I' whose content record holds the text
// records 'T'. Each text record holds a group of formatting attributes;
// typed attributes, reference spans and object spans are mixed in at fixed
// intervals. The text is prose drawn from a word list with a fixed seed, so
// every run generates the same bytes.
#ifndef SDWFILTER_BENCHMARKS_DOCUMENT_GENERATOR_H
#define SDWFILTER_BENCHMARKS_DOCUMENT_GENERATOR_H

#include <cstdint>
#include <map>
#include <string>

#include "tests/support/memory_stream.h"

namespace sdwbench {

struct GeneratedBody {
    sdwtest::Bytes bytes;     // the "StarWriterDocument" stream
    uint64_t textBytes = 0;   // bytes of counted text runs, attribute strings included
    uint64_t paragraphs = 0;  // text records
    std::string text;         // those bytes, in stream order
};

// The character-set byte the stream header carries (1: Windows).
constexpr uint8_t kWindowsCharset = 1;

// A body of at least textBytes bytes of text.
GeneratedBody GenerateBody(uint64_t textBytes, uint8_t charsetByte = kWindowsCharset);

// The streams of a whole document storage around a generated body: the body,
// small page styles and a document information stream.
std::map<std::string, sdwtest::Bytes> DocumentStreams(const GeneratedBody &body);

}  // namespace sdwbench

#endif
