#pragma once
// The editor's own error types. Each carries the name of the operation that
// raised it ("Buffer::InsertParagraph", "Settings::Load: Editor Settings/Tab Width");
// the main loop shows that text in the message field. They are standard
// exceptions, so that what() gives that text to any catch.

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string text = {}) : text_(std::move(text)) {}

    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& GetText() const noexcept { return text_; }
    // The kind of error, as the program's last line names it.
    virtual const char* Kind() const noexcept { return "Exception"; }

private:
    std::string text_;
};

// Memory exhausted.
class MemoryException : public Exception {
public:
    using Exception::Exception;
    const char* Kind() const noexcept override { return "Memory exception"; }
};

// A line would pass the longest a line may be; a memory error to the code,
// "Line too long." to the user.
class LineTooLongException : public MemoryException {
public:
    using MemoryException::MemoryException;
};

// A file could not be opened, read or written.
class FileException : public Exception {
public:
    using Exception::Exception;
    const char* Kind() const noexcept override { return "File exception"; }
};

// A setting out of range, or an object detached that was not attached.
class InvalidParamException : public Exception {
public:
    using Exception::Exception;
    const char* Kind() const noexcept override { return "Invalid parameter exception"; }
};

// What the user is shown for an error: a plain sentence, never the name of
// the operation that the error carries.
inline std::string UserMessage(const Exception& error) {
    if (dynamic_cast<const LineTooLongException*>(&error) != nullptr)
        return "Line too long.";
    if (dynamic_cast<const MemoryException*>(&error) != nullptr)
        return "Out of memory.";
    const std::string& text = error.GetText();
    if (text.find("::") == std::string::npos)
        return text;
    if (dynamic_cast<const FileException*>(&error) != nullptr)
        return "File error.";
    return "Internal error.";
}

// Inside a catch: the what() of the exception being handled, or "unknown
// error" for one that is no standard exception.
inline std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}
