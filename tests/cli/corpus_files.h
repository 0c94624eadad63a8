// SPDX-License-Identifier: MIT
// The corpus of real StarOffice Writer files: $SDW_CORPUS, else the shared
// corpus beside the repository.
#ifndef SDWCAT_TESTS_CORPUS_FILES_H
#define SDWCAT_TESTS_CORPUS_FILES_H

#include <string>
#include <vector>

namespace sdwcattest {

// The regular files of the corpus directory, sorted; empty when there is no
// corpus.
std::vector<std::string> CorpusFiles();

}  // namespace sdwcattest

#endif
