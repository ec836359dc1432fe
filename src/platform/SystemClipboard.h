#pragma once
// The system clipboard, reached through the first provider that works:
// Wayland (wl-copy, wl-paste) when WAYLAND_DISPLAY is set, X11 (xclip, else
// xsel) when DISPLAY is set, tmux's paste buffer when TMUX is set, the
// terminal itself through OSC 52 for copying, and a clipboard file in the
// user's state directory, so that copy and paste between k sessions always
// work. Text crosses as UTF-8; the caller converts code pages and line ends.

#include <functional>
#include <optional>
#include <string>

class SystemClipboard {
public:
    using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
    using TerminalCopy = std::function<bool(const std::string& utf8)>;

    // The default looks names up in the process environment.
    explicit SystemClipboard(EnvironmentLookup environment = {});

    // Sends a copy through OSC 52 (set by whoever owns the terminal).
    void SetTerminalCopy(TerminalCopy copy) { terminalCopy_ = std::move(copy); }

    // Puts the text on the clipboard; false when no provider took it.
    bool Copy(const std::string& utf8);

    // The clipboard's text, or none when no provider has any.
    std::optional<std::string> Paste();

    // The clipboard file: $XDG_STATE_HOME/k/clipboard, by default
    // ~/.local/state/k/clipboard.
    std::string ClipboardFilePath() const;

    // Which provider served the last Copy or Paste ("wayland", "xclip",
    // "xsel", "tmux", "osc52", "file"), for messages and tests.
    const std::string& LastProvider() const { return lastProvider_; }

private:
    std::optional<std::string> Env(const std::string& name) const;
    bool WriteFile(const std::string& utf8);
    std::optional<std::string> ReadFile() const;

    EnvironmentLookup environment_;
    TerminalCopy terminalCopy_;
    std::string lastProvider_;
};
