#pragma once
// The editor's own error types. Each carries the name of the operation that
// raised it ("Buffer::InsertParagraph", "Settings::Load: Editor Settings/Tab Width");
// the main loop shows that text in the message field.

#include <string>
#include <utility>

class Exception {
public:
    explicit Exception(std::string text = {}) : text_(std::move(text)) {}
    virtual ~Exception() = default;

    virtual const std::string& GetText() const { return text_; }

private:
    std::string text_;
};

// Memory exhausted.
class MemoryException : public Exception {
public:
    using Exception::Exception;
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
};

// A setting out of range, or an object detached that was not attached.
class InvalidParamException : public Exception {
public:
    using Exception::Exception;
};

// Not raised by any operation; the program entry still reports them.
class IntegrityException : public Exception {
public:
    using Exception::Exception;
};

class InvalidStateException : public Exception {
public:
    using Exception::Exception;
};

// What the user is shown for an error: a plain sentence, never the name of
// the operation that the error carries.
inline std::string UserMessage(const Exception& error)
{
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
