/* Nothing but a module to carry a version block. */
__declspec(dllexport) int VersionModuleMarker(void)
{
    return 1;
}
