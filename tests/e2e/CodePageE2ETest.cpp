// The text is UTF-8: the console code page of the INI file changes no
// character of a file and bytes that are not UTF-8 show marked, while a file
// encoding reads the bytes of a file as the characters of its code page.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/Tmux.h"

namespace {

namespace fs = std::filesystem;

TEST(CodePageE2E, OnlyAFileEncodingReadsBytesAsTheCharactersOfACodePage) {
    struct Case {
        const char* setting;
        const char* shown;
    };
    // Bytes 0x82 and 0x9B, then a UTF-8 "é". Under UTF-8 each of the two
    // bytes shows as one replacement glyph; in 437 and 850 they are "é",
    // then "¢" in 437 and "ø" in 850, and the two bytes of the UTF-8 "é"
    // are two characters of the page.
    static const Case cases[] = {
        {"Console Code Page=437", "caf\ufffd \ufffd \u00e9"},
        {"Console Code Page=850", "caf\ufffd \ufffd \u00e9"},
        {"File Encoding=437", "caf\u00e9 \u00a2 \u251c\u2310"},
        {"File Encoding=850", "caf\u00e9 \u00f8 \u251c\u00ae"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        fs::path dir = fs::temp_directory_path() /
                       ("k-e2e-codepage-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "k.ini") << "[Editor Settings]\n" << c.setting << "\n";
        std::ofstream(dir / "text.txt", std::ios::binary) << "caf\x82 \x9b \xc3\xa9\n";
        Tmux tmux("sleep 0.2; cd " + Tmux::Quote(dir.string()) +
                  " && TOVEK_INI=" + Tmux::Quote((dir / "k.ini").string()) + " " + Tmux::Quote(K_BINARY) +
                  " -nosavesettings text.txt; echo K-ENDED; exec sleep 120");
        ASSERT_TRUE(tmux.WaitFor("Line: 1")) << tmux.Capture();
        EXPECT_EQ(tmux.Row(0).substr(0, std::string(c.shown).size()), c.shown) << tmux.Capture();
        tmux.SendKeys({"M-x"});
        EXPECT_TRUE(tmux.WaitFor("K-ENDED")) << tmux.Capture();
        fs::remove_all(dir);
    }
}

}  // namespace
