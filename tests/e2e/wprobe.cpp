// The end-to-end tests' probe of the panel's window: the verbs every test file uses.
#include "probe_core.h"

int main(int argc, char** argv) { return probe::Main(argc, argv, {probe::CommonVerbs()}); }
