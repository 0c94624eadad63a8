// SPDX-License-Identifier: MIT
// make_man_page FILE: writes sdwcat's manual page, from the text --help
// shows too, at build time.
#include <cstdio>
#include <fstream>

#include "cli/manual.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_man_page FILE\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << sdwcat::ManualPage(sdwcat::TheManual(), SDWCAT_VERSION);
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_man_page: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
