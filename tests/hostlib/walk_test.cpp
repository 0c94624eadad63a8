// SPDX-License-Identifier: MIT
// The input walk through its C interface: on a tree holding a FIFO, a
// socket, links to a folder, to a FIFO and to nothing, a folder it may not
// search and a folder deeper than any path reaches, it finds the inputs
// sdwcat's manifest lists, in the same order, with the same statuses and
// reasons for those not converted and the same size for the others; it
// passes over what it is told to exclude, reads a list after the inputs,
// and refuses what it does not take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"
#include "sdwhost.h"

namespace {

struct WalkFree {
    void operator()(sdwhost_walk *walk) const { sdwhost_walk_free(walk); }
};
using WalkPtr = std::unique_ptr<sdwhost_walk, WalkFree>;

constexpr int kDepth = 3000;  // "d/" a level: deeper than PATH_MAX

sdwfixture::Bytes LetterBytes() {
    return sdwfixture::BuildOle2(sdwfixture::Streams(sdwfixture::SampleLetter()));
}

void WriteAt(int folder, const char *name, const sdwfixture::Bytes &bytes) {
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// kDepth folders "d" below top, a letter at depth 10 and one at the bottom,
// made through folder descriptors as no path reaches them.
void MakeDeepTree(const std::string &top) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= kDepth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int inner = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(inner, 0);
        fd = inner;
        if (level == 10 || level == kDepth) WriteAt(fd, "doc.sdw", LetterBytes());
    }
    ::close(fd);
}

// Removes what MakeDeepTree made, from the bottom.
void RemoveDeepTree(const std::string &top) {
    std::vector<int> fds{::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (int fd; (fd = ::openat(fds.back(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;)
        fds.push_back(fd);
    while (fds.size() > 1) {
        ::unlinkat(fds.back(), "doc.sdw", 0);
        ::close(fds.back());
        fds.pop_back();
        ::unlinkat(fds.back(), "d", AT_REMOVEDIR);
    }
    ::close(fds.front());
}

class Tree {
public:
    Tree() {
        char pattern[] = "/tmp/sdwhost-walk-XXXXXX";
        path_ = ::mkdtemp(pattern);
        const std::string odd = path_ + "/odd";
        std::filesystem::create_directories(odd + "/sub");
        sdwfixture::WriteBytes(odd + "/sub/letter.sdw", LetterBytes());
        sdwfixture::WriteBytes(odd + "/b.sdw", LetterBytes());
        const std::string text = "not a document\n";
        sdwfixture::WriteBytes(odd + "/notes.txt", sdwfixture::Bytes(text.begin(), text.end()));
        ::mkfifo((odd + "/fifo").c_str(), 0644);
        ::symlink((odd + "/sub").c_str(), (odd + "/link-to-folder").c_str());
        ::symlink((odd + "/fifo").c_str(), (odd + "/link-to-fifo").c_str());
        ::symlink((odd + "/nothing").c_str(), (odd + "/link-to-nothing").c_str());
        ::symlink((odd + "/b.sdw").c_str(), (odd + "/link-to-file").c_str());
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = odd + "/socket";
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        ::bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        std::filesystem::create_directories(path_ + "/locked");
        sdwfixture::WriteBytes(path_ + "/locked/x.sdw", LetterBytes());
        ::chmod((path_ + "/locked").c_str(), 0);
        std::filesystem::create_directories(path_ + "/deep");
        MakeDeepTree(path_ + "/deep");
    }
    ~Tree() {
        ::close(socket_);
        ::chmod((path_ + "/locked").c_str(), 0755);
        RemoveDeepTree(path_ + "/deep");
        std::filesystem::remove_all(path_);
    }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int socket_ = -1;
};

struct Found {
    std::string name, path, status, reason;
    bool fromDirectory = false, unsearchable = false, hasSize = false;
    uint64_t size = 0;
};

std::vector<Found> Walk(sdwhost_walk *walk, sdwhost_status *ended = nullptr) {
    std::vector<Found> found;
    sdwhost_walk_entry entry{};
    entry.size = sizeof entry;
    for (;;) {
        const sdwhost_status status = sdwhost_walk_next(walk, &entry);
        if (ended) *ended = status;
        if (status != SDWHOST_OK || !entry.found) break;
        EXPECT_EQ(entry.index, found.size());
        found.push_back(Found{entry.name, entry.path,
                              entry.not_converted ? sdwhost_outcome_name(entry.status) : "",
                              entry.reason, entry.from_directory != 0, entry.unsearchable != 0,
                              entry.has_file_size != 0, entry.file_size});
    }
    return found;
}

// The manifest sdwcat writes for the arguments, one line each.
std::vector<std::string> SdwcatManifest(const std::vector<std::string> &arguments,
                                        const std::string &manifest) {
    std::string command =
        std::string("'") + SDWCAT_PATH + "' -q --format jsonl --manifest '" + manifest + "'";
    for (const std::string &argument : arguments) command += " '" + argument + "'";
    command += " >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), -1);
    std::ifstream in(manifest);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text of a JSON string member, for names and reasons without escapes.
std::string Member(const std::string &line, const std::string &key) {
    const std::string start = "\"" + key + "\":";
    const size_t at = line.find(start);
    if (at == std::string::npos) return "?";
    const size_t value = at + start.size();
    if (line.compare(value, 4, "null") == 0) return "";
    if (line[value] != '"') return line.substr(value, line.find(',', value) - value);
    return line.substr(value + 1, line.find('"', value + 1) - value - 1);
}

TEST(Walk, FindsWhatSdwcatsManifestListsInItsOrderWithItsReasons) {
    Tree tree;
    const std::vector<std::string> arguments{tree / "odd", tree / "locked", tree / "deep",
                                             tree / "odd/b.sdw"};
    WalkPtr walk(sdwhost_walk_new());
    for (const std::string &argument : arguments)
        ASSERT_EQ(sdwhost_walk_add_input(walk.get(), argument.c_str()), SDWHOST_OK);
    const std::vector<Found> found = Walk(walk.get());
    const std::vector<std::string> manifest = SdwcatManifest(arguments, tree / "manifest.jsonl");
    ASSERT_EQ(found.size(), manifest.size());
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(found[i].name);
        EXPECT_EQ(Member(manifest[i], "path"), found[i].name);
        if (!found[i].status.empty()) {
            EXPECT_EQ(Member(manifest[i], "status"), found[i].status);
            EXPECT_EQ(Member(manifest[i], "reason"), found[i].reason);
        } else {
            ASSERT_TRUE(found[i].hasSize);
            EXPECT_EQ(Member(manifest[i], "size"), std::to_string(found[i].size));
        }
    }
    // What each odd name is, and that nothing in a folder passed over is entered.
    const std::vector<std::pair<std::string, std::string>> odd{
        {"odd/b.sdw", ""},
        {"odd/fifo", "a FIFO"},
        {"odd/link-to-fifo", "a symbolic link to a FIFO"},
        {"odd/link-to-file", ""},
        {"odd/link-to-folder", "a symbolic link to a directory, not followed"},
        {"odd/link-to-nothing", "dangling symbolic link"},
        {"odd/notes.txt", ""},
        {"odd/socket", "a socket"},
        {"odd/sub/letter.sdw", ""},
    };
    ASSERT_GE(found.size(), odd.size());
    for (size_t i = 0; i < odd.size(); ++i) {
        EXPECT_EQ(found[i].name, tree / odd[i].first);
        EXPECT_EQ(found[i].reason, odd[i].second);
        EXPECT_TRUE(found[i].fromDirectory);
    }
    EXPECT_EQ(found[5].status, "unreadable");
    EXPECT_EQ(found[1].status, "passed over");
    // The locked folder: unsearchable unless the test runs with the right to
    // read any folder.
    const bool locked = ::access((tree / "locked").c_str(), R_OK) != 0;
    EXPECT_EQ(found[odd.size()].name, tree / (locked ? "locked" : "locked/x.sdw"));
    EXPECT_EQ(found[odd.size()].unsearchable, locked);
    // The deep tree: the folder no path reaches is one unreadable input
    // ("d" sorts before "doc.sdw"), the document a path reaches comes after.
    const Found &deepest = found[found.size() - 3];
    EXPECT_TRUE(deepest.unsearchable);
    EXPECT_EQ(deepest.status, "unreadable");
    EXPECT_EQ(deepest.reason, "cannot search directory: File name too long");
    EXPECT_EQ(found[found.size() - 2].name.substr(found[found.size() - 2].name.size() - 7),
              "doc.sdw");
    // A named file is taken as named.
    EXPECT_EQ(found.back().name, tree / "odd/b.sdw");
    EXPECT_FALSE(found.back().fromDirectory);
}

TEST(Walk, PassesOverWhatIsExcludedAndReadsTheListAfterTheInputs) {
    Tree tree;
    const std::string list = tree / "list";
    {
        std::ofstream out(list, std::ios::binary);
        out << tree / "odd/sub" << '\0' << tree / "odd/b.sdw" << '\0' << '\0';
    }
    WalkPtr walk(sdwhost_walk_new());
    ASSERT_EQ(sdwhost_walk_add_input(walk.get(), (tree / "odd/sub/letter.sdw").c_str()),
              SDWHOST_OK);
    ASSERT_EQ(sdwhost_walk_add_list(walk.get(), list.c_str(), '\0'), SDWHOST_OK);
    ASSERT_EQ(sdwhost_walk_exclude(walk.get(), (tree / "odd/sub").c_str(), "kept out"), SDWHOST_OK);
    const std::vector<Found> found = Walk(walk.get());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, tree / "odd/sub/letter.sdw");
    EXPECT_EQ(found[0].status, "");
    EXPECT_EQ(found[1].name, tree / "odd/sub");
    EXPECT_EQ(found[1].status, "passed over");
    EXPECT_EQ(found[1].reason, "kept out");
    EXPECT_EQ(found[2].name, tree / "odd/b.sdw");
    EXPECT_TRUE(found[2].fromDirectory);  // listed: taken as a folder's file
    EXPECT_EQ(sdwhost_walk_add_input(walk.get(), "more"), SDWHOST_ERROR_INVALID_ARGUMENT);
    sdwhost_walk_entry entry{};
    entry.size = sizeof entry;
    EXPECT_EQ(sdwhost_walk_next(walk.get(), &entry), SDWHOST_OK);
    EXPECT_EQ(entry.found, 0);  // ended, and stays so
}

TEST(Walk, AListThatCannotBeReadIsToldAtTheEnd) {
    WalkPtr walk(sdwhost_walk_new());
    ASSERT_EQ(sdwhost_walk_add_input(walk.get(), "-"), SDWHOST_OK);
    EXPECT_EQ(sdwhost_walk_add_list(walk.get(), "/nonexistent/list", '\n'), SDWHOST_ERROR_READ);
    sdwhost_status ended = SDWHOST_OK;
    const std::vector<Found> found = Walk(walk.get(), &ended);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "-");
    EXPECT_EQ(found[0].path, "");
    EXPECT_EQ(ended, SDWHOST_ERROR_READ);
    ASSERT_NE(sdwhost_walk_list_error(walk.get()), nullptr);
    EXPECT_NE(std::string(sdwhost_walk_list_error(walk.get())).find("/nonexistent/list"),
              std::string::npos);
}

TEST(Walk, RefusesWhatItDoesNotTake) {
    WalkPtr walk(sdwhost_walk_new());
    ASSERT_TRUE(walk);
    EXPECT_EQ(sdwhost_walk_add_input(walk.get(), ""), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_walk_add_input(nullptr, "a"), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_walk_add_list(walk.get(), "-", 'x'), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_walk_exclude(walk.get(), "a", nullptr), SDWHOST_ERROR_INVALID_ARGUMENT);
    sdwhost_walk_entry small{};
    small.size = sizeof small - 1;
    EXPECT_EQ(sdwhost_walk_next(walk.get(), &small), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_walk_next(walk.get(), nullptr), SDWHOST_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(sdwhost_walk_list_error(nullptr), nullptr);
    sdwhost_walk_free(nullptr);
}

}  // namespace
