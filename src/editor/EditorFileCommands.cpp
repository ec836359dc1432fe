// Placeholders for the file commands that ask for names; writing a named
// document works, so that closing and leaving never lose work.
#include "editor/Editor.h"
#include "platform/Exception.h"
#include "views/View.h"

namespace {
constexpr const char* NotAvailable = "Not available yet.";
}

void Editor::InsertFile() {
    ShowMessage("%s", NotAvailable);
}

bool Editor::SelectFile(const char*, std::string&) {
    return false;
}

void Editor::EditFile() {
    ShowMessage("%s", NotAvailable);
}

bool Editor::WriteCurrentBuffer() {
    EditorBuffer& buffer = GetCurrentBuffer();
    const char* name = buffer.GetText().GetName();
    if (name == nullptr || *name == '\0' || buffer.GetView().HasMark()) {
        ShowMessage("%s", NotAvailable);
        return false;
    }
    return buffer.GetView().Write();
}

bool Editor::SaveAll() {
    for (int place = 1; place < BufferCount(); ++place) {
        EditorBuffer& buffer = GetEditorBuffer(place);
        if (buffer.IsReadOnly() || !buffer.GetText().IsModified()) {
            continue;
        }
        const char* name = buffer.GetText().GetName();
        if (name == nullptr || *name == '\0') {
            ShowMessage("%s", NotAvailable);
            return false;
        }
        try {
            buffer.Write();
        } catch (const FileException&) {
            ShowMessage("Write failed!");
            return false;
        }
    }
    return true;
}
