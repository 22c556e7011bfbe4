#ifndef STROVEL_EDITORPAGE_H
#define STROVEL_EDITORPAGE_H

// The pages of the editor's window, in the order of its tabs. An edit
// remembers the page it was made on (the first three), so that its undo and
// redo can show that page again.
enum TPage
{
    PAGE_NONE = -1,
    PAGE_COMPONENTS = 0,
    PAGE_VARIABLES = 1,
    PAGE_GROUPS = 2,
    PAGE_REPORT = 3,
    PAGE_LOG = 4
};

#endif
