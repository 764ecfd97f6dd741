/* Nothing but a module to carry (or lack) a version resource. */
__declspec(dllexport) int ModuleMarker(void)
{
    return 1;
}
