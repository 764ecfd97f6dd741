/* Started by the file-tools tests: "filechild <exit code> [<milliseconds> [<marker file>]]" waits,
   writes the marker file and ends with the exit code. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    MSG message;
    /* A message queue, so that waiting for the program to be ready for input has an end. */
    PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
    if (argc > 2)
        Sleep((DWORD)atoi(argv[2]));
    if (argc > 3) {
        FILE* marker = fopen(argv[3], "w");
        if (marker)
            fclose(marker);
    }
    return argc > 1 ? atoi(argv[1]) : 0;
}
