// SPDX-License-Identifier: MIT
// Runs a fuzz target, without libFuzzer, over the inputs in the folders
// named on the command line (files directly in them; a missing folder is
// passed over) and over a fixed series of generated ones: what the fuzzer
// once found keeps being checked in every test run. A breach aborts.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_directory(argv[i], error)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
            std::fprintf(stderr, "%s\n", entry.path().c_str());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::mt19937 random(20261222);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(random() % 600);
        for (auto &b : bytes) b = static_cast<uint8_t>(random());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu saved inputs and 2000 generated ones\n", replayed);
    return 0;
}
