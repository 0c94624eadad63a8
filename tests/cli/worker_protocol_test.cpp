// SPDX-License-Identifier: MIT
// What crosses between sdwcat and its workers arrives whole: every field of
// the document record and of the job, and an output spilled to a file
// arrives as that file, over a real socketpair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "batch/worker_protocol.h"

namespace {

using sdwbatch::DocumentStatus;

// Encodes results and jobs, decodes them again and compares the fields, then sends encoded bytes
// through a socketpair to a MessageReader. FullResult supplies a filled message that most of the
// tests start from, with values chosen to show truncation, lost signs or strings cut short. A
// field added to the messages needs a value there or in the job test, and a comparison, or its
// loss goes unnoticed.
sdwbatch::ResultMessage FullResult() {
    sdwbatch::ResultMessage result;
    result.record.status = DocumentStatus::ReadInPart;
    result.record.reason = "the stream SwPageStyleSheets could not be read";
    // The list holds an empty string, which must not vanish, and bytes that are not valid UTF-8,
    // which must pass unchanged.
    result.record.warnings = {"2 bytes not in windows-1252, shown as U+FFFD", "", "\xE9t\xE9"};
    result.record.outputFile = "out/a.txt";
    result.record.characters = 1234567890123ull;
    result.record.size = 4096;
    // A negative value, so a decoder that loses the sign is caught.
    result.record.modifiedSeconds = -86400;
    result.record.sha256 = std::string(64, 'f');
    result.hasOutput = true;
    result.inArena = true;
    // Above 32 bits, as 65537 below is just above 16, so a field encoded too narrowly changes the
    // value.
    result.arenaStart = (uint64_t(1) << 40) + 3;
    result.arenaLength = 65537;
    result.spillSize = 1u << 20;
    // The length counts the embedded zero byte: 4 + 1 + 5 = 10. Without it the string would stop
    // after "tail".
    result.tail = std::string("tail\0bytes", 10);
    result.manifestLine = "{\"path\":\"a.sdw\"}\n";
    return result;
}

TEST(WorkerProtocol, ARecordComesBackWhole) {
    const sdwbatch::ResultMessage sent = FullResult();
    std::optional<sdwbatch::ResultMessage> got =
        sdwbatch::DecodeResult(sdwbatch::EncodeResult(sent));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->record.status, sent.record.status);
    EXPECT_EQ(got->record.reason, sent.record.reason);
    EXPECT_EQ(got->record.warnings, sent.record.warnings);
    EXPECT_EQ(got->record.outputFile, sent.record.outputFile);
    EXPECT_EQ(got->record.characters, sent.record.characters);
    EXPECT_EQ(got->record.size, sent.record.size);
    EXPECT_EQ(got->record.modifiedSeconds, sent.record.modifiedSeconds);
    EXPECT_EQ(got->record.sha256, sent.record.sha256);
    EXPECT_EQ(got->hasOutput, sent.hasOutput);
    EXPECT_EQ(got->inArena, sent.inArena);
    EXPECT_EQ(got->arenaStart, sent.arenaStart);
    EXPECT_EQ(got->arenaLength, sent.arenaLength);
    EXPECT_EQ(got->spillSize, sent.spillSize);
    EXPECT_EQ(got->tail, sent.tail);
    EXPECT_EQ(got->manifestLine, sent.manifestLine);

    // A message left at its defaults: the size and time that were not set must still test as false
    // after the round trip.
    sdwbatch::ResultMessage empty;
    got = sdwbatch::DecodeResult(sdwbatch::EncodeResult(empty));
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->record.size);
    EXPECT_FALSE(got->record.modifiedSeconds);
}

TEST(WorkerProtocol, AJobComesBackWhole) {
    sdwbatch::JobRequest sent;
    sent.place = {41, "out/sub/a-2.json", true};
    sent.input.display = "in/sub/a.sdw";
    sent.input.path = "in/sub/a.sdw";
    sent.input.fromDirectory = true;
    sent.input.error = "cannot search directory: Permission denied";
    sent.input.folderBelowRoot = "sub";
    std::optional<sdwbatch::JobRequest> got =
        sdwbatch::DecodeRequest(sdwbatch::EncodeRequest(sent));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->place.index, 41u);
    EXPECT_EQ(got->place.outputPath, sent.place.outputPath);
    EXPECT_TRUE(got->place.outputExists);
    EXPECT_EQ(got->input.display, sent.input.display);
    EXPECT_EQ(got->input.path, sent.input.path);
    // Not set in sent, while fromDirectory is, so a mix-up of the two flags would show.
    EXPECT_FALSE(got->input.standardInput);
    EXPECT_TRUE(got->input.fromDirectory);
    EXPECT_EQ(got->input.error, sent.input.error);
    EXPECT_EQ(got->input.folderBelowRoot, sent.input.folderBelowRoot);
}

TEST(WorkerProtocol, CutOrLengthenedMessagesAreRefused) {
    const std::string bytes = sdwbatch::EncodeResult(FullResult());
    // Tries each shorter prefix, from the empty message to one byte short, so a cut inside any
    // field must be noticed.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(sdwbatch::DecodeResult(bytes.substr(0, size))) << size;
    EXPECT_FALSE(sdwbatch::DecodeResult(bytes + "x"));
    std::string badStatus = bytes;
    // Relies on the status being at the start of the encoding; if the layout changes, this index
    // has to follow.
    badStatus[0] = 99;
    EXPECT_FALSE(sdwbatch::DecodeResult(badStatus));
}

TEST(WorkerProtocol, SeveralResultsComeBackInOneMessage) {
    sdwbatch::ResultMessage second;
    second.record.reason = "second";
    second.tail = "text";
    // The encodings are simply joined, with no count in front, so the decoder has to find where
    // the first result ends.
    const std::string bytes = sdwbatch::EncodeResult(FullResult()) + sdwbatch::EncodeResult(second);
    std::optional<std::vector<sdwbatch::ResultMessage>> got = sdwbatch::DecodeResults(bytes);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].record.sha256, FullResult().record.sha256);
    EXPECT_EQ((*got)[0].tail, FullResult().tail);
    EXPECT_EQ((*got)[1].record.reason, "second");
    EXPECT_EQ((*got)[1].tail, "text");
    EXPECT_FALSE(sdwbatch::DecodeResults(""));
    // Cuts 1 to 8 bytes off the end, all within the second result. The first is still whole, yet
    // the message must be refused rather than returned in part.
    for (size_t size = bytes.size() - 8; size < bytes.size(); ++size)
        EXPECT_FALSE(sdwbatch::DecodeResults(bytes.substr(0, size))) << size;
}

// A message larger than a packet goes in pieces; the descriptor rides along.
TEST(WorkerProtocol, LongMessagesAndDescriptorsCrossASocket) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    sdwbatch::ResultMessage sent = FullResult();
    // With the 100 warnings of 1000 bytes below, the message carries over 200000 bytes, enough to
    // need several packets.
    sent.tail = std::string(100000, 'x');
    sent.record.warnings.assign(100, std::string(1000, 'w'));
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string bytes = sdwbatch::EncodeResult(sent);
    std::string got;
    int fd = -1;
    // Sends from a second thread, because a send can block on a full socket buffer until this
    // thread reads.
    std::thread sender([&] { EXPECT_EQ(sdwbatch::SendMessage(ends[0], bytes, pipeEnds[1]), 0); });
    sdwbatch::MessageReader reader;
    sdwbatch::MessageReader::State state;
    while ((state = reader.ReadPacket(ends[1])) == sdwbatch::MessageReader::State::Partial) {
    }
    // Joined before the next ASSERT, which returns from the test on failure; destroying a thread
    // that is still joinable ends the whole program.
    sender.join();
    ASSERT_EQ(state, sdwbatch::MessageReader::State::Complete);
    EXPECT_EQ(reader.Message(), bytes);
    // The received descriptor is a new one for the same pipe, and the test closes it along with
    // the original.
    fd = reader.TakeFd();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "!", 1), 1);  // the pipe's own write end
    char c = 0;
    ASSERT_EQ(::read(pipeEnds[0], &c, 1), 1);
    EXPECT_EQ(c, '!');
    ::close(ends[0]);
    EXPECT_EQ(reader.ReadPacket(ends[1]), sdwbatch::MessageReader::State::Closed);
    for (int end : {ends[1], pipeEnds[0], pipeEnds[1], fd}) ::close(end);
}

// A worker that ends (killed) with jobs of ours unread: the results it sent
// before it ended still arrive whole, then the end.
TEST(WorkerProtocol, WhatAPeerSentBeforeItEndedArrivesThoughItLeftMessagesUnread) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    const std::string results = sdwbatch::EncodeResult(FullResult());
    ASSERT_EQ(sdwbatch::SendMessage(ends[1], results), 0);
    // Stays unread in the queue of ends[1] when that end closes. On Linux the other side may then
    // get a connection reset error on its next read, although the results are still waiting there.
    ASSERT_EQ(sdwbatch::SendMessage(ends[0], "jobs never read"), 0);
    ::close(ends[1]);
    sdwbatch::MessageReader reader;
    // The results must come out on the first call, with no reset reported in their place; the next
    // call then gives Closed.
    ASSERT_EQ(reader.ReadPacket(ends[0]), sdwbatch::MessageReader::State::Complete);
    EXPECT_EQ(reader.Message(), results);
    EXPECT_EQ(reader.ReadPacket(ends[0]), sdwbatch::MessageReader::State::Closed);
    ::close(ends[0]);
}

}  // namespace
