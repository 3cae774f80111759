// cob_to_text IN.cob OUT.cob writes a binary COB scene of the scene builder
// (the bench scenes among them) as a text scene, for scripts/bench's
// comparison of the two forms.
#include "support/ascii_cob_writer.h"
#include "support/files.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cob_to_text IN.cob OUT.cob\n");
        return 2;
    }
    try {
        const std::string text = kft::write_ascii_cob(kft::read_file(argv[1]));
        kft::write_file(argv[2], {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cob_to_text: %s\n", e.what());
        return 1;
    }
    return 0;
}
