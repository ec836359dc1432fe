// The text is UTF-8: the console code page of the INI file changes no
// character of a file, and bytes that are not UTF-8 show marked.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Tmux.h"

namespace {

namespace fs = std::filesystem;

TEST(CodePageE2E, TheConsoleCodePageChangesNoCharacterOfTheText) {
    struct Case {
        const char* codePage;
        const char* shown;
    };
    // Bytes 0x82 and 0x9B are not UTF-8: each shows as one replacement
    // glyph; the UTF-8 "é" after them shows as itself.
    static const Case cases[] = {{"437", "caf\ufffd \ufffd \u00e9"}, {"850", "caf\ufffd \ufffd \u00e9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        fs::path dir = fs::temp_directory_path() / ("k-e2e-codepage-" + std::to_string(getpid()) + "-" + c.codePage);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "k.ini") << "[Editor Settings]\nConsole Code Page=" << c.codePage << "\n";
        std::ofstream(dir / "text.txt", std::ios::binary) << "caf\x82 \x9b \xc3\xa9\n";
        Tmux tmux("sleep 0.2; cd " + Tmux::Quote(dir.string()) + " && TOVEK_INI=" + Tmux::Quote((dir / "k.ini").string()) +
                  " " + Tmux::Quote(K_BINARY) + " -nosavesettings text.txt; echo K-ENDED; exec sleep 120");
        ASSERT_TRUE(tmux.WaitFor("Line: 1")) << tmux.Capture();
        EXPECT_EQ(tmux.Row(0).substr(0, std::string(c.shown).size()), c.shown) << tmux.Capture();
        tmux.SendKeys({"M-x"});
        EXPECT_TRUE(tmux.WaitFor("K-ENDED")) << tmux.Capture();
        fs::remove_all(dir);
    }
}

}  // namespace
