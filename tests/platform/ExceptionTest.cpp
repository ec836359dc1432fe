// The editor's errors are standard exceptions that carry the operation's
// name, name their kind for the program's last line and give the user a
// plain sentence.
#include <exception>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Exception.h"

namespace {

TEST(ExceptionTest, EachKindIsCaughtAsAStandardExceptionWithItsTextAndName) {
    struct Case {
        std::function<void()> raise;
        const char* kind;
        const char* user;  // what the message field shows
    };
    const Case cases[] = {
        {[] { throw Exception("plain words"); }, "Exception", "plain words"},
        {[] { throw MemoryException("Paragraph::Alloc"); }, "Memory exception", "Out of memory."},
        {[] { throw LineTooLongException("Paragraph::Insert"); }, "Memory exception", "Line too long."},
        {[] { throw FileException("Buffer::Read"); }, "File exception", "File error."},
        {[] { throw FileException("No such file."); }, "File exception", "No such file."},
        {[] { throw InvalidParamException("View::Unassociate"); }, "Invalid parameter exception", "Internal error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& caught) {
            const auto* error = dynamic_cast<const Exception*>(&caught);
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(caught.what(), error->GetText().c_str());
            EXPECT_STREQ(error->Kind(), c.kind);
            EXPECT_EQ(UserMessage(*error), c.user);
        }
    }
}

}  // namespace
