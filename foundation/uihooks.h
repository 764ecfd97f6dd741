// Connects the window framework to the foundation at start-up: link colours, popup menus per
// thread, the two edit behaviours, the owner of file dialogs and thread creator stacks.
#pragma once

// Call once, early, before forms and threads are made.
void InstallFormsHooks();
