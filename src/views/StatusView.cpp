#include "views/StatusView.h"

#include <cstdio>

#include "console/Display.h"
#include "platform/Exception.h"
#include "views/View.h"

void StatusView::Set(int column, int row, int width, int height)
{
    column_ = column;
    row_ = row;
    width_ = width;
    height_ = height;
}

void StatusView::Associate(Display& display)
{
    display_ = &display;
}

void StatusView::Associate(View& view)
{
    view_ = &view;
}

void StatusView::Unassociate(Display& display)
{
    if (display_ != &display)
        throw InvalidParamException("StatusView::Unassociate");
    display_ = nullptr;
}

void StatusView::Unassociate(View& view)
{
    if (view_ != &view)
        throw InvalidParamException("StatusView::Unassociate");
    view_ = nullptr;
}

std::string StatusView::GetStatusText() const
{
    if (!view_)
        return {};
    uint32_t line = 0, column = 0;
    view_->GetPosition(line, column);
    // Two numbers of up to 11 characters and the character fit easily.
    char text[84];
    int length;
    if (showChar_) {
        length = std::snprintf(text, sizeof text, "Line: %-4ld Col: %-4ld Char: %c",
                               static_cast<long>(line) + 1, static_cast<long>(column) + 1,
                               static_cast<unsigned char>(view_->GetCurrentChar()));
    } else {
        length = std::snprintf(text, sizeof text, "Line: %-4ld Col: %-4ld",
                               static_cast<long>(line) + 1, static_cast<long>(column) + 1);
    }
    if (length < 0)
        return {};
    return std::string(text, static_cast<std::size_t>(length));
}

void StatusView::Update()
{
    if (!view_ || !display_)
        return;
    std::string text = GetStatusText();
    display_->WriteText(text, width_, row_, column_);
}
