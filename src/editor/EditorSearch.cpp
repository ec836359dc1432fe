// Placeholders for search and translate.
#include "editor/CommandSearch.h"
#include "editor/Editor.h"
#include "views/View.h"

namespace {
constexpr const char* NotAvailable = "Not available yet.";
}

void Editor::Search(bool, bool) {
    ShowMessage("%s", NotAvailable);
}

bool Editor::AskSearchString() {
    ShowMessage("%s", NotAvailable);
    return false;
}

void Editor::Translate(bool, bool) {
    ShowMessage("%s", NotAvailable);
}

bool CommandSearch::Do() {
    CommandMove::Do();
    editor_.ShowMessage("%s", NotAvailable);
    target_.GetView().UpdateStatus();
    return true;
}
