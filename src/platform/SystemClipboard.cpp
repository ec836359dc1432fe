#include "platform/SystemClipboard.h"

#include "platform/ChildProcess.h"
#include "platform/FileNames.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kHelperTimeoutMilliseconds = 3000;
// More than any clipboard text is likely to be; a helper that writes more
// is taken to be broken.
constexpr size_t kPasteLimitBytes = size_t{128} << 20;

struct Provider {
    const char* name;
    const char* environment;  // the variable that must be set for it to apply
    std::vector<std::string> copy;
    std::vector<std::string> paste;
};

const std::vector<Provider>& Providers() {
    static const std::vector<Provider> providers = {
        {"wayland", "WAYLAND_DISPLAY", {"wl-copy"}, {"wl-paste", "--no-newline"}},
        {"xclip", "DISPLAY", {"xclip", "-selection", "clipboard", "-in"}, {"xclip", "-selection", "clipboard", "-out"}},
        {"xsel", "DISPLAY", {"xsel", "--clipboard", "--input"}, {"xsel", "--clipboard", "--output"}},
        {"tmux", "TMUX", {"tmux", "load-buffer", "-"}, {"tmux", "save-buffer", "-"}},
    };
    return providers;
}

}  // namespace

SystemClipboard::SystemClipboard(EnvironmentLookup environment) : environment_(std::move(environment)) {}

std::optional<std::string> SystemClipboard::Env(const std::string& name) const {
    if (environment_)
        return environment_(name);
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string SystemClipboard::ClipboardFilePath() const {
    auto state = Env("XDG_STATE_HOME");
    if (state && !state->empty() && (*state)[0] == '/')
        return *state + "/k/clipboard";
    auto home = Env("HOME");
    return (home && !home->empty() ? *home : std::string("/tmp")) + "/.local/state/k/clipboard";
}

bool SystemClipboard::Copy(const std::string& utf8) {
    for (const Provider& provider : Providers()) {
        auto set = Env(provider.environment);
        if (!set || set->empty())
            continue;
        ChildOptions options;
        options.input = utf8;
        options.timeoutMilliseconds = kHelperTimeoutMilliseconds;
        if (RunChild(provider.copy, options).Succeeded()) {
            lastProvider_ = provider.name;
            return true;
        }
    }
    // The terminal cannot be asked whether it took an OSC 52 copy, and most
    // refuse to give it back: keep the file too, so a paste in k still works.
    bool sentToTerminal = terminalCopy_ && terminalCopy_(utf8);
    bool wroteFile = WriteFile(utf8);
    if (sentToTerminal) {
        lastProvider_ = "osc52";
        return true;
    }
    if (wroteFile) {
        lastProvider_ = "file";
        return true;
    }
    return false;
}

std::optional<std::string> SystemClipboard::Paste() {
    for (const Provider& provider : Providers()) {
        auto set = Env(provider.environment);
        if (!set || set->empty())
            continue;
        ChildOptions options;
        options.captureOutput = true;
        options.timeoutMilliseconds = kHelperTimeoutMilliseconds;
        options.outputLimit = kPasteLimitBytes;
        ChildResult result = RunChild(provider.paste, options);
        if (result.Succeeded()) {
            lastProvider_ = provider.name;
            return result.output;
        }
    }
    auto text = ReadFile();
    if (text)
        lastProvider_ = "file";
    return text;
}

bool SystemClipboard::WriteFile(const std::string& utf8) {
    std::string path = ClipboardFilePath();
    std::string directory = path.substr(0, path.rfind('/'));
    if (!MakeDirectories(directory, 0700))
        return false;
    // Written beside and renamed over, so a reader never sees half a text.
    // The name is predictable and the directory may be a shared one (/tmp
    // without HOME): a link planted there is removed, never written through.
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    unlink(temporary.c_str());
    UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid())
        return false;
    bool ok = WriteAll(fd.Get(), utf8.data(), utf8.size());
    ok = fd.Reset() && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> SystemClipboard::ReadFile() const {
    UniqueFd fd(open(ClipboardFilePath().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return std::nullopt;
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}
