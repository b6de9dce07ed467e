// A tiny library that says which copy of it was loaded.
extern "C" __declspec(dllexport) int __stdcall WhichCopy() { return PROBE_COPY; }
