// Connects the window framework to the foundation at start-up: link colours, popup menus per
// thread, the two edit behaviours, the owner of file dialogs, thread creator stacks and hints of
// threads outside the application loop, and the reader of streamed components.
#pragma once

// Call once, early, before forms and threads are made.
void InstallFormsHooks();
