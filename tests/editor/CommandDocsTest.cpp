// The README and the manual page name every command of the command table,
// so that a key binding can be written from them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "editor/CommandTable.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CommandDocs, EveryCommandIsInTheReadmeAndTheManualPage) {
    for (const char* document : {"/README.md", "/help/k.1"}) {
        SCOPED_TRACE(document);
        const std::string text = Read(std::string(K_SOURCE_DIR) + document);
        ASSERT_FALSE(text.empty());
        for (const CommandRow& row : CommandTable()) {
            if (row.code == CommandCode::InsertCharacter) {
                continue;  // typing is no command a key is bound to
            }
            EXPECT_NE(text.find(row.name), std::string::npos) << row.name;
        }
    }
}

}  // namespace
