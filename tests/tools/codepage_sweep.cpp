// Writes every Unicode scalar value, in order, as UTF-8 (scalars.utf8) and
// as the browser writes it to the gateway wire (scalars.gb18030), and texts
// with lost characters both ways (lost.utf8 as written, badwire.gb18030 as
// read, each with the browser's result beside it), into the folder it is
// given: the gateways' own checks compare their code page with these bytes
// (tests/scripts/codepage_sweep.php, JspCoreTest.java).
//   codepage_sweep DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "paxCodePage.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: codepage_sweep DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string all;
    for (unsigned long cp = 0; cp <= 0x10FFFF; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF) pax::AppendUtf8(all, cp);
    const std::string gb = pax::Utf8ToGb18030(all, pax::paxBadInput_Replacement);
    if (pax::Gb18030ToUtf8(gb, pax::paxBadInput_Replacement) != all) {
        std::fprintf(stderr, "the browser's own conversion does not read back what it writes\n");
        return 1;
    }
    // Lost characters: a stray byte, a surrogate, an overlong form, a
    // character cut short, a value beyond U+10FFFF; each becomes U+FFFD.
    const std::string lost = "a\xFF" "b\xED\xA0\x80" "c\xC0\x80" "d\xF4\x90\x80\x80" "e\xE4\xB8";
    // Bytes that are no GB18030 character: a stray byte, a lead byte before
    // a blank, four-byte codes of no character, one cut at the end; and the
    // euro byte of old GBK writers.
    const std::string badWire = "a\xFF" "b\x81 c\x84\x31\xA5\x30" "d\xE3\x32\x9A\x36" "e\x80" "f\xD6";
    if (!Write(dir + "/scalars.utf8", all) || !Write(dir + "/scalars.gb18030", gb) ||
        !Write(dir + "/lost.utf8", lost) ||
        !Write(dir + "/lost.gb18030", pax::Utf8ToGb18030(lost, pax::paxBadInput_Replacement)) ||
        !Write(dir + "/badwire.gb18030", badWire) ||
        !Write(dir + "/badwire.utf8", pax::Gb18030ToUtf8(badWire, pax::paxBadInput_Replacement))) {
        std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::printf("%zu bytes of UTF-8, %zu of GB18030\n", all.size(), gb.size());
    return 0;
}
