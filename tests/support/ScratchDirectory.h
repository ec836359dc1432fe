#pragma once
// A directory of its own for one test, under the system's temporary
// directory: created empty when the fixture is constructed and removed with
// everything in it when the fixture goes (after the fixture's own members,
// so a tmux server or an editor has ended by then). Fixtures inherit it next
// to ::testing::Test.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/Files.h"

class ScratchDirectory {
protected:
    // `prefix` names the kind of test; the process id and a serial number
    // keep tests and parallel runs apart.
    explicit ScratchDirectory(const std::string& prefix) {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDirectory() {
        if (!keep_) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Leaves the directory behind, e.g. for a look after a failure.
    void Keep() { keep_ = true; }

    // Files of the directory.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& contents) const { support::WriteFile(Path(name), contents); }
    // The whole file; empty when it cannot be read.
    std::string Read(const std::string& name) const { return support::ReadFile(Path(name)); }

    std::filesystem::path dir_;

private:
    bool keep_ = false;
};
